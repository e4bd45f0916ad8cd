#include "Core/DebugLog.h"

#include "Platform/CCriticalSection.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#ifndef TARN_DEBUG_LOG_PATH
#define TARN_DEBUG_LOG_PATH ""
#endif

namespace tarn {

namespace {

struct DebugLogState {
    CCriticalSection lock;
    std::string path = TARN_DEBUG_LOG_PATH;
    bool firstWrite = true;
    DebugLogHook hook = nullptr;
    void *hookContext = nullptr;
};

// Never destroyed: lines may still be written while static objects are torn down at unload.
DebugLogState &state() {
    static DebugLogState *instance = new DebugLogState;
    return *instance;
}

// The deferred lines: a bounded queue for any number of writing and flushing threads. Each record has a turn
// that says whether it is free for the writer of a position or filled for the reader of that position; a
// thread claims a position by advancing the shared counter, then fills or empties the record and passes
// the turn on. The turn is kept relative to the record's index, so that zero-initialised storage is the
// empty queue and the record is usable before any static constructor has run.
struct DeferredLine {
    std::atomic<uint64_t> turn{0};
    int32_t length = 0;
    char text[kDeferredLineLimit + 1] = {};
};

struct DeferredLog {
    DeferredLine lines[kDeferredLines];
    std::atomic<uint64_t> written{0};
    std::atomic<uint64_t> read{0};
    std::atomic<uint32_t> lost{0};
};

static_assert((kDeferredLines & (kDeferredLines - 1)) == 0, "the positions wrap by the record count");

constinit DeferredLog g_deferred;
// Deferral scopes open in the process.
constinit std::atomic<int32_t> g_deferrals{0};

uint64_t slotOf(uint64_t position) { return position % kDeferredLines; }

void keepLine(const CString &line) {
    uint64_t position = g_deferred.written.load(std::memory_order_relaxed);
    for (;;) {
        DeferredLine &record = g_deferred.lines[slotOf(position)];
        const uint64_t turn = record.turn.load(std::memory_order_acquire) + slotOf(position);
        const auto ahead = static_cast<int64_t>(turn - position);
        if (ahead == 0) {
            if (g_deferred.written.compare_exchange_weak(position, position + 1, std::memory_order_relaxed))
                break;
        } else if (ahead < 0) {
            // Every record is still waiting for a flush.
            g_deferred.lost.fetch_add(1, std::memory_order_relaxed);
            return;
        } else {
            position = g_deferred.written.load(std::memory_order_relaxed);
        }
    }
    DeferredLine &record = g_deferred.lines[slotOf(position)];
    const int32_t length = line.length() < kDeferredLineLimit ? line.length() : kDeferredLineLimit;
    for (int32_t i = 0; i < length; ++i)
        record.text[i] = static_cast<char>(line.charAt(i) & 0xFF);
    record.text[length] = 0;
    record.length = length;
    record.turn.store(position + 1 - slotOf(position), std::memory_order_release);
}

// Copies the oldest kept line out and frees its record; false when none is kept.
bool takeLine(char (&text)[kDeferredLineLimit + 1]) {
    uint64_t position = g_deferred.read.load(std::memory_order_relaxed);
    for (;;) {
        DeferredLine &record = g_deferred.lines[slotOf(position)];
        const uint64_t turn = record.turn.load(std::memory_order_acquire) + slotOf(position);
        const auto ahead = static_cast<int64_t>(turn - (position + 1));
        if (ahead == 0) {
            if (g_deferred.read.compare_exchange_weak(position, position + 1, std::memory_order_relaxed))
                break;
        } else if (ahead < 0) {
            return false;
        } else {
            position = g_deferred.read.load(std::memory_order_relaxed);
        }
    }
    DeferredLine &record = g_deferred.lines[slotOf(position)];
    std::memcpy(text, record.text, static_cast<std::size_t>(record.length) + 1);
    record.turn.store(position + kDeferredLines - slotOf(position), std::memory_order_release);
    return true;
}

// The hook and the file; the log's lock is held.
void emitLine(DebugLogState &s, const CString &line) {
    // A line the hook writes itself goes to the file only, or the hook would call itself without end.
    thread_local bool inHook = false;
    if (s.hook && !inHook) {
        inHook = true;
        s.hook(s.hookContext, line);
        inHook = false;
    }
    if (s.path.empty())
        return;
    if (s.firstWrite) {
        std::remove(s.path.c_str());
        s.firstWrite = false;
    }
    std::FILE *file = std::fopen(s.path.c_str(), "ab");
    if (!file)
        return;
    CString narrowLine(line);
    if (narrowLine.isWide())
        narrowLine.narrow();
    std::fwrite(narrowLine.text8(), 1, static_cast<std::size_t>(narrowLine.length()), file);
    std::fwrite("\r\n", 1, 2, file);
    std::fclose(file);
}

// The kept lines, oldest first, and the count of the lost ones; the log's lock is held.
void emitKeptLines(DebugLogState &s) {
    char text[kDeferredLineLimit + 1];
    while (takeLine(text))
        emitLine(s, CString(text));
    if (const uint32_t lost = g_deferred.lost.exchange(0, std::memory_order_relaxed)) {
        std::snprintf(text, sizeof text, "%u further lines were lost: the record of deferred lines was full.", lost);
        emitLine(s, CString(text));
    }
}

} // namespace

CDebugLogDeferral::CDebugLogDeferral() { g_deferrals.fetch_add(1, std::memory_order_acq_rel); }

CDebugLogDeferral::~CDebugLogDeferral() { g_deferrals.fetch_sub(1, std::memory_order_acq_rel); }

void flushDeferredDebugLog() {
    DebugLogState &s = state();
    CCriticalSectionLock hold(s.lock);
    emitKeptLines(s);
}

void setDebugLogPath(const char *path) {
    DebugLogState &s = state();
    CCriticalSectionLock hold(s.lock);
    s.path = path ? path : "";
    s.firstWrite = true;
}

bool isDebugLogOn() {
    DebugLogState &s = state();
    CCriticalSectionLock hold(s.lock);
    return !s.path.empty();
}

void setDebugLogHook(DebugLogHook hook, void *context) {
    DebugLogState &s = state();
    CCriticalSectionLock hold(s.lock);
    s.hook = hook;
    s.hookContext = context;
}

void writeDebugLog(const CString &line) {
    if (g_deferrals.load(std::memory_order_acquire) > 0) {
        keepLine(line);
        return;
    }
    DebugLogState &s = state();
    // Lines from several threads go out whole and one after the other.
    CCriticalSectionLock hold(s.lock);
    emitKeptLines(s);
    emitLine(s, line);
}

void debugLog(const CString &context, const char *format, ...) {
    char text[kDebugLogTextLimit + 1];
    std::va_list arguments;
    va_start(arguments, format);
    int written = std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    if (written < 0)
        text[0] = 0;
    if (context.isEmpty()) {
        writeDebugLog(CString(text));
        return;
    }
    CString narrowContext(context);
    if (narrowContext.isWide())
        narrowContext.narrow();
    char line[kDebugLogLineLimit + 1];
    std::snprintf(line, sizeof line, "%s // %s", text, narrowContext.text8());
    writeDebugLog(CString(line));
}

} // namespace tarn
