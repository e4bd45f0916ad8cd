#pragma once
// Opening a web page in the user's default browser. The call never waits for the browser: Windows hands the
// address to the shell's "open" verb (ShellExecuteW) on a thread of its own, so a slow shell, an absent
// browser or a dead network never holds up the editor; POSIX only records the request (the product opens
// no pages there, and tests read the record). Tests may put an opener of their own in place of the system's
// on every platform, so that no test reaches a browser or the network.
#include "Platform/SystemError.h"

#include <string>
#include <vector>

namespace tarn::platform {

// Told when the shell could not open the page, on the opening thread: the address and the error number.
using WebPageFailure = void (*)(const char16_t *address, SystemError error);
using WebPageOpener = void (*)(const char16_t *address, WebPageFailure onFailure);

// The address is a NUL-terminated 16-bit text, already checked and encoded by the caller; onFailure may be
// null. Returns at once.
void openWebPage(const char16_t *address, WebPageFailure onFailure);
// The system's own opener, whatever opener is installed.
void systemOpenWebPage(const char16_t *address, WebPageFailure onFailure);
// Replaces the system's opener for every thread; null restores it.
void setWebPageOpener(WebPageOpener opener);

// POSIX: the addresses the system's opener was given, oldest first. Windows: always empty.
std::vector<std::u16string> recordedWebPages();
void clearRecordedWebPages();

} // namespace tarn::platform
