/*
 * Answers tickCount from a source installed in an atomic pointer, or from the system clock while
 * it is null.
 */
#include "Platform/Clock.h"

#include <atomic>

namespace tarn::platform {

namespace {
std::atomic<TickSource> installedSource{nullptr};
}

std::uint64_t tickCount() {
    TickSource source = installedSource.load(std::memory_order_acquire);
    return source ? source() : systemTickCount();
}

void setTickSource(TickSource source) { installedSource.store(source, std::memory_order_release); }

} // namespace tarn::platform
