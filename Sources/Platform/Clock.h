#pragma once
// Milliseconds since an arbitrary start (Windows: GetTickCount64; POSIX: the monotonic clock). Tests that
// need time to move on command install a source of their own.
#include <cstdint>

namespace tarn::platform {

using TickSource = std::uint64_t (*)();

std::uint64_t tickCount();
// The system clock itself, whatever source is installed.
std::uint64_t systemTickCount();
// Replaces the system clock for every thread; null restores it.
void setTickSource(TickSource source);

} // namespace tarn::platform
