#pragma once
// The one rounding of a value to an index or a count: the nearest integer with halves away from zero
// (roundHalfAway), held inside 32 bits. Beyond the 32-bit range the nearest end is taken, so a huge value
// never wraps into a small or negative index; a value that is not finite (NaN, either infinity) gives 0.
#include <cstdint>

namespace tarn {

int32_t nearest(double x);

} // namespace tarn
