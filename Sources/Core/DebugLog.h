#pragma once
// The debug log: a text file of diagnostic lines, switched off while its path is empty (the default; a build
// may set TARN_DEBUG_LOG_PATH, and tests set a path of their own). The first line written in a run replaces
// the previous run's file. Lines never fail towards the caller.
#include "Core/CString.h"

namespace tarn {

// Lines longer than this (terminator excluded) are cut: the formatted text, and the text with its context.
constexpr int32_t kDebugLogTextLimit = 1023;
constexpr int32_t kDebugLogLineLimit = 2047;

// An empty or null path switches the log off. A new path starts a fresh file at its first line.
void setDebugLogPath(const char *path);
bool isDebugLogOn();

// Receives every line before the file does, whether the log is on or off; for tests and tools. Null removes
// it. Lines the hook writes itself go to the file only.
using DebugLogHook = void (*)(void *context, const CString &line);
void setDebugLogHook(DebugLogHook hook, void *context);

// Appends the line (its 8-bit form: the low byte of each unit) and CR LF to the log file, which is opened
// and closed again for each line. Does nothing while the log is off; a file that cannot be opened is
// skipped. On a thread that defers its lines (below) the line is only kept for the next flush.
void writeDebugLog(const CString &line);

// The audio thread must not wait for the file or for the log's lock. While a thread defers, each of its
// lines (its 8-bit form, cut at kDeferredLineLimit) goes into a fixed record in memory, without a lock or
// an allocation, and the hook and the file get it only when another thread flushes. The record holds
// kDeferredLines lines; further lines are counted and the flush says how many were lost.
constexpr int32_t kDeferredLines = 64;
constexpr int32_t kDeferredLineLimit = 255;
// For the calling thread; returns the previous state.
bool setDebugLogDeferred(bool deferred);
// Writes the kept lines, from every thread, in the order they came, then the count of lost lines if any.
// On a thread that defers it writes nothing.
void flushDeferredDebugLog();

// Defers the calling thread's lines while it exists; nests.
class CDebugLogDeferral {
public:
    CDebugLogDeferral() : m_previous(setDebugLogDeferred(true)) {}
    ~CDebugLogDeferral() { setDebugLogDeferred(m_previous); }
    CDebugLogDeferral(const CDebugLogDeferral &) = delete;
    CDebugLogDeferral &operator=(const CDebugLogDeferral &) = delete;

private:
    bool m_previous;
};

// Formats one line printf-style; with a non-empty context the line reads "text // context". Cut, never
// overflowed, at the limits above.
void debugLog(const CString &context, const char *format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 2, 3)))
#endif
    ;

} // namespace tarn
