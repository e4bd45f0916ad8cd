/*
 * Milliseconds since the system started, from the 64-bit tick count.
 */
#include "Platform/Clock.h"
#include "Platform/win32/Win32.h"

namespace tarn::platform {

std::uint64_t systemTickCount() { return ::GetTickCount64(); }

} // namespace tarn::platform
