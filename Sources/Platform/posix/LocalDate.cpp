/*
 * Reads the current calendar date in the process's local time zone, and returns false if either
 * the clock read or the conversion fails.
 */
#include "Platform/LocalDate.h"

#include <ctime>

namespace tarn::platform {

bool systemLocalDate(LocalDate &date) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (now == static_cast<std::time_t>(-1) || ::localtime_r(&now, &local) == nullptr)
        return false;
    // std::tm counts years from 1900 and months from 0, while tm_mday is already 1-based.
    date.year = local.tm_year + 1900;
    date.month = local.tm_mon + 1;
    date.day = local.tm_mday;
    return true;
}

} // namespace tarn::platform
