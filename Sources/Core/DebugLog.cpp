#include "Core/DebugLog.h"

#include "Platform/CCriticalSection.h"

#include <cstdarg>
#include <cstdio>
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

} // namespace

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
    DebugLogState &s = state();
    // Lines from several threads go out whole and one after the other.
    CCriticalSectionLock hold(s.lock);
    // A line the hook writes itself goes to the file only, or the hook would call itself without end.
    thread_local bool inHook = false;
    if (s.hook && !inHook) {
        inHook = true;
        s.hook(s.hookContext, line);
        inHook = false;
    }
    if (s.path.empty()) return;
    if (s.firstWrite) {
        std::remove(s.path.c_str());
        s.firstWrite = false;
    }
    std::FILE *file = std::fopen(s.path.c_str(), "ab");
    if (!file) return;
    CString narrowLine(line);
    if (narrowLine.isWide()) narrowLine.narrow();
    std::fwrite(narrowLine.text8(), 1, static_cast<std::size_t>(narrowLine.length()), file);
    std::fwrite("\r\n", 1, 2, file);
    std::fclose(file);
}

void debugLog(const CString &context, const char *format, ...) {
    char text[kDebugLogTextLimit + 1];
    std::va_list arguments;
    va_start(arguments, format);
    int written = std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    if (written < 0) text[0] = 0;
    if (context.isEmpty()) {
        writeDebugLog(CString(text));
        return;
    }
    CString narrowContext(context);
    if (narrowContext.isWide()) narrowContext.narrow();
    char line[kDebugLogLineLimit + 1];
    std::snprintf(line, sizeof line, "%s // %s", text, narrowContext.text8());
    writeDebugLog(CString(line));
}

} // namespace tarn
