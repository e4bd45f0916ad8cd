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
// skipped.
void writeDebugLog(const CString &line);

// Formats one line printf-style; with a non-empty context the line reads "text // context". Cut, never
// overflowed, at the limits above.
void debugLog(const CString &context, const char *format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 2, 3)))
#endif
    ;

} // namespace tarn
