/*
 * Routes localDate through one process-wide atomic pointer: a test's installed source answers when
 * set, otherwise the system's date.
 */
#include "Platform/LocalDate.h"

#include <atomic>

namespace tarn::platform {

namespace {
std::atomic<LocalDateSource> installedSource{nullptr};
}

bool localDate(LocalDate &date) {
    // One acquire read, so the null test and the call use the same source.
    LocalDateSource source = installedSource.load(std::memory_order_acquire);
    return source != nullptr ? source(date) : systemLocalDate(date);
}

void setLocalDateSource(LocalDateSource source) { installedSource.store(source, std::memory_order_release); }

} // namespace tarn::platform
