/*
 * Milliseconds from the monotonic clock, which changes to the wall clock cannot move backwards.
 */
#include "Platform/Clock.h"

#include <ctime>

namespace tarn::platform {

std::uint64_t systemTickCount() {
    timespec now;
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::uint64_t>(now.tv_sec) * 1000u + static_cast<std::uint64_t>(now.tv_nsec) / 1000000u;
}

} // namespace tarn::platform
