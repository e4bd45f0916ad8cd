/*
 * Checks that nearest rounds a double to a 32-bit integer with halves away from zero, clamps
 * finite values outside the int32 range to its ends, and gives 0 for NaN and both infinities. It
 * also checks that parseInt reads integer texts too large for 32 bits by keeping only their low 32
 * bits, still reporting success. The quarter-step test compares nearest with roundHalfAway
 * wherever no clamping can happen.
 */
#include "Core/Nearest.h"

#include "Core/CString.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

namespace tarn {
namespace {

// The two saturation ends that out-of-range finite inputs must land on.
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
constexpr int32_t kMin = std::numeric_limits<int32_t>::min();

TEST(Nearest, RoundsHalvesAwayFromZeroAndSaturatesTo32Bits) {
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        double x;
        int32_t expected;
    } cases[] = {
        {0.0, 0},
        {-0.0, 0},
        {0.5, 1},
        {-0.5, -1},
        {2.5, 3},
        {-2.5, -3},
        {2.4999, 2},
        {-2.4999, -2},
        {2.5000001, 3},
        {7.0, 7},
        {-7.49, -7},
        // The ends of the range and just beyond.
        {2147483646.5, kMax},
        {2147483647.0, kMax},
        {2147483647.4, kMax},
        {2147483648.0, kMax},
        {-2147483648.0, kMin},
        {-2147483648.4, kMin},
        {-2147483648.5, kMin},
        {-2147483647.5, kMin},
        {-2147483646.5, -2147483647},
        {4294967296.0, kMax},
        {-4294967297.0, kMin},
        {1e300, kMax},
        {-1e300, kMin},
        {std::numeric_limits<double>::max(), kMax},
        {std::numeric_limits<double>::lowest(), kMin},
        // Not finite.
        {std::nan(""), 0},
        {-std::nan(""), 0},
        {inf, 0},
        {-inf, 0},
    };
    // The value is streamed on failure so the failing case can be identified.
    for (const auto &c : cases)
        EXPECT_EQ(nearest(c.x), c.expected) << c.x;
}

// Each x is an exact multiple of 0.25, so the range holds exact halves such as ±0.5 and ±39.5,
// where the two roundings must agree on the direction.
TEST(Nearest, AgreesWithTheRoundingOfValuesInsideTheRange) {
    // Every quarter step from -40 to 40: the index is the rounded value itself.
    for (int32_t quarter = -160; quarter <= 160; ++quarter) {
        const double x = quarter * 0.25;
        // The integer result is widened to double so it can be compared with roundHalfAway's
        // value.
        EXPECT_EQ(static_cast<double>(nearest(x)), roundHalfAway(x)) << x;
    }
}

// Worked wraps: "2147483648" is 2^31, whose bit pattern as int32 is kMin. For "-2147483649" the
// negation mod 2^32 gives 2147483647. "4294967297" is 2^32 + 1, which leaves 1. The nine-digit hex
// text keeps eight F's, so all 32 bits are set, which is -1.
TEST(Nearest, IntegerTextsBeyond32BitsWrapWithoutSignedOverflow) {
    // The accumulation runs in unsigned 32-bit arithmetic; each of these overflows a signed accumulator.
    const struct {
        const char *text;
        int32_t expected;
    } cases[] = {
        {"2147483648", kMin},
        {"-2147483649", kMax},
        {"4294967297", 1},
        {"-4294967295", 1},
        {"99999999999", static_cast<int32_t>(99999999999ull & 0xFFFFFFFFull)},
        {"0xFFFFFFFFF", -1},
        {"-0x80000000", kMin},
    };
    for (const auto &c : cases) {
        // ok starts false, so the check below proves that parseInt set it, even for texts that
        // overflowed.
        bool ok = false;
        EXPECT_EQ(parseInt(c.text, &ok), c.expected) << c.text;
        EXPECT_TRUE(ok) << c.text;
    }
}

} // namespace
} // namespace tarn
