#pragma once
#include <cstdint>

namespace tarn::platform {

// The system's id of the calling thread; unique among the running threads of the process.
std::uint32_t currentThreadId();

} // namespace tarn::platform
