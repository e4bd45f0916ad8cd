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
// skipped. While audio is processed (below) the line is only kept; otherwise the kept lines go first.
void writeDebugLog(const CString &line);

// The audio thread must not wait for the file or for the log's lock. While any thread processes audio
// (inside a CDebugLogDeferral), every line, from whichever thread, goes into a fixed record in memory (its
// 8-bit form, cut at kDeferredLineLimit), without a lock or an allocation; the hook and the file get it at
// the next flush, or before the next line written when nothing is processed. The record holds
// kDeferredLines lines; further lines are counted, and the flush says how many were lost. The record is
// process-wide rather than per thread: thread-local storage of a library that the host unloads would stay
// behind in the host's threads.
constexpr int32_t kDeferredLines = 64;
constexpr int32_t kDeferredLineLimit = 511;
// Writes the kept lines in the order they came, then the count of lost lines if any. Takes the log's lock
// and writes the file: never while processing.
void flushDeferredDebugLog();

// Marks the time in which a thread processes audio; nests, and several threads may process at once.
class CDebugLogDeferral {
public:
    CDebugLogDeferral();
    ~CDebugLogDeferral();
    CDebugLogDeferral(const CDebugLogDeferral &) = delete;
    CDebugLogDeferral &operator=(const CDebugLogDeferral &) = delete;
};

// Formats one line printf-style; with a non-empty context the line reads "text // context". Cut, never
// overflowed, at the limits above.
void debugLog(const CString &context, const char *format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 2, 3)))
#endif
    ;

} // namespace tarn
