/*
 * Rounds a double to the nearest 32-bit integer, saturating at either end.
 */
#include "Core/Nearest.h"

#include "Core/CString.h"

#include <cmath>
#include <limits>

namespace tarn {

int32_t nearest(double x) {
    if (!std::isfinite(x))
        return 0;
    const double rounded = roundHalfAway(x);
    // Range is checked as doubles before the cast, because casting an out-of-range double to
    // int32_t is undefined behaviour.
    if (rounded >= 2147483647.0)
        return std::numeric_limits<int32_t>::max();
    if (rounded <= -2147483648.0)
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(rounded);
}

} // namespace tarn
