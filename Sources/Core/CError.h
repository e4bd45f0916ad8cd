#pragma once
// The error value of the whole framework: every fallible operation returns a CError pointer, null meaning
// success. The entries are, oldest first, the message of the innermost failure and the locations (and any
// further messages) added by each caller on the way up. Whoever holds a non-null error owns it: it passes
// it on as its result (withLocation), or consumes it with getErrorText or CSystem::showFatalError, or ends
// it with logAndRelease.
#include "Core/CStringList.h"

#include <cstdint>

namespace tarn {

// Allocated with the runtime's new, not the pool, and discarded with delete.
class CError : public CStringList {
public:
    int32_t marker = 1;
};

// Extends previous (null: a new error) with the message, when there is one, and then one location entry,
// and returns it; never null. A message of the form "@identifier text" is stored as "text" (only when it
// begins with "@" and holds a space); %1 to %5 insert the arguments. The location reads
// "<sourcePath>( <line> )", followed by " // <context>" when the context is not empty.
CError *addError(CError *previous, const CString &sourcePath, int32_t line, const CString &context,
                 const CString &message, const CString &argument1 = emptyString, const CString &argument2 = emptyString,
                 const CString &argument3 = emptyString, const CString &argument4 = emptyString,
                 const CString &argument5 = emptyString);

// Empties text (keeping its width). For a null error returns false. Otherwise writes the first entry, or
// with allEntries every entry, each followed by CR LF, deletes the error and returns true.
bool getErrorText(CError *error, CString &text, bool allEntries);

// Writes every entry as one debug-log line, without a context. The error stays the caller's.
void logError(const CError *error);

// The one way to end an error that nobody passes on: writes every entry to the debug log and deletes it.
// A null error (success) does nothing. While audio is processed the entries wait in memory for the next
// flush, and no file is touched (Core/DebugLog.h).
void logAndRelease(CError *error);

// The one way to pass an error on: appends the caller's location ("<sourcePath>( <line> )", with " // context"
// when the context is not empty) and returns the error. A null error stays null, so a call site may wrap any
// result: return withLocation(step(), kUnit, __LINE__);
CError *withLocation(CError *error, const CString &sourcePath, int32_t line, const CString &context = emptyString);

} // namespace tarn
