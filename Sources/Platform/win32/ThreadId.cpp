/*
 * Returns the calling thread's system identifier.
 */
#include "Platform/ThreadId.h"
#include "Platform/win32/Win32.h"

namespace tarn::platform {

std::uint32_t currentThreadId() { return ::GetCurrentThreadId(); }

} // namespace tarn::platform
