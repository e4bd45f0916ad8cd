#pragma once
// The last-resort error display of the library's entry points. Windows: a topmost window with the
// explanation above a read-only box of details, shown until the user closes it (the call blocks and runs a
// message loop on the calling thread). POSIX: the same texts on standard error.
#include "Platform/WindowMessage.h"

#include <cstdint>

namespace tarn::platform {

// The window class the fatal error window is registered under, only while it is shown.
inline constexpr const char *fatalErrorWindowClass = "ErrorWindowClass";

// True when the texts were shown to the user in a window and the user closed it; false when no window could
// be shown (the POSIX backend writes the texts to standard error and returns false). procedure is the
// window class's window procedure; it must post the quit message when the window is asked to close.
bool showFatalErrorWindow(const char *title, const char16_t *explanation, const char16_t *details,
                          WindowProcedure procedure);

// Building blocks of that window procedure (with windowMessageClose of WindowMessage.h).
void postQuitMessage(std::int32_t exitCode);

} // namespace tarn::platform
