#pragma once
// The operating system's error number of a failed call (GetLastError on Windows, errno elsewhere), as quoted
// in the framework's messages. Zero means success.
#include <cstdint>

namespace tarn::platform {

using SystemError = std::uint32_t;

} // namespace tarn::platform
