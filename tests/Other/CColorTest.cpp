// Colours: one record read in place or copied, written back, and the conversion of opacities to weights.
#include "Other/CColor.h"

#include "Core/CMemoryReader.h"
#include "Core/CMemoryWriteBuffer.h"
#include "Support/GraphicDataBytes.h"
#include "Support/StreamTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>

namespace tarn::test {
namespace {

using Lines = std::vector<std::string>;

// Builds a colour record: the opacity as an 8-byte double, then the ramp seededRamp derives from
// the seed. The short-record cases below cut at 8 + 767, so a whole record is 8 + 768 = 776 bytes.
DataBytes colorBytes(double opacity, uint32_t seed) {
    DataBytes bytes;
    putDouble(bytes, opacity);
    std::vector<uint8_t> ramp = seededRamp(seed);
    bytes.insert(bytes.end(), ramp.begin(), ramp.end());
    return bytes;
}

TEST(CColorTest, AMemoryStreamLendsItsRampUnlessACopyIsAsked) {
    const DataBytes bytes = colorBytes(0.4, 9);
    // The same record goes through both read modes. false lends the ramp out of the reader's
    // memory, and true copies it into storage the colour owns.
    for (bool copy : {false, true}) {
        SCOPED_TRACE(copy ? "copy" : "in place");
        CColor color;
        // The colour gets an own ramp first, so the in-place case shows that read drops it rather
        // than keeping it beside the lent pointer.
        color.ownRamp(); // an earlier own ramp is given up for the resource's
        CMemoryReader reader(bytes.data(), static_cast<int32_t>(bytes.size()));
        ASSERT_EQ(entries(color.read(reader, copy)), Lines{});
        // read must consume exactly the 8 opacity bytes and the ramp, leaving nothing behind.
        EXPECT_EQ(reader.bytesLeft(), 0);
        EXPECT_EQ(color.opacity, 0.4);
        if (copy) {
            EXPECT_NE(color.ownedRamp(), nullptr);
            EXPECT_EQ(color.resourceRamp(), nullptr);
        } else {
            EXPECT_EQ(color.ownedRamp(), nullptr);
            // In place, the ramp pointer sits 8 bytes into the caller's buffer, so bytes must
            // outlive color here.
            EXPECT_EQ(color.resourceRamp(), bytes.data() + 8);
        }
        EXPECT_EQ(std::memcmp(color.ramp(), seededRamp(9).data(), 768), 0);
        // Entry 1 of the ramp seeded with 9; the blue check casts so the sum wraps like a uint8_t:
        // 254 + 9 = 263 becomes 7.
        EXPECT_EQ(color.red(1), 10);
        EXPECT_EQ(color.green(1), 12);
        EXPECT_EQ(color.blue(1), static_cast<uint8_t>(254 + 9));

        // Writing back must reproduce the input byte for byte in both modes, so a lent ramp and a
        // copied one serialize alike.
        CMemoryWriteBuffer out;
        ASSERT_EQ(entries(color.write(out)), Lines{});
        EXPECT_EQ(contents(out), bytes);
    }
}

TEST(CColorTest, AShortRecordFailsWithTheColourLocationAndLeavesNoRampPastTheEnd) {
    const DataBytes whole = colorBytes(1.0, 3);
    struct Case {
        size_t length;
        bool copy;
        const char *location;
    };
    // The cuts fall at 4 bytes, inside the opacity, and at 775 bytes, one short of the ramp, in
    // each read mode. Each case expects its own location string as the last error entry.
    const Case cases[] = {
        {4, false, "Sources/Other/CColor( 90 )"},
        {8 + 767, false, "Sources/Other/CColor( 104 )"},
        {8 + 767, true, "Sources/Other/CColor( 115 )"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.location);
        // The prefix is copied into its own vector, so the reader meets a real end of memory
        // rather than the rest of whole.
        const DataBytes bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(c.length));
        CColor color;
        CMemoryReader reader(bytes.data(), static_cast<int32_t>(bytes.size()));
        Lines errors = entries(color.read(reader, c.copy));
        ASSERT_FALSE(errors.empty());
        EXPECT_EQ(errors.back(), c.location);
        // Only the in-place read is checked for a null ramp; ramp() is left unchecked in the copy
        // case.
        if (!c.copy) {
            EXPECT_EQ(color.ramp(), nullptr);
        }
    }
}

TEST(CColorTest, CopiesShareResourceRampsAndDuplicateOwnOnes) {
    const DataBytes bytes = colorBytes(0.5, 1);
    CMemoryReader reader(bytes.data(), static_cast<int32_t>(bytes.size()));
    CColor lent;
    ASSERT_EQ(entries(lent.read(reader, false)), Lines{});
    CColor owning;
    owning.makeGrey();

    // Copy-constructing from a colour that lends its ramp shares the same pointer and owns
    // nothing.
    CColor copy(lent);
    EXPECT_EQ(copy.ramp(), lent.ramp());
    EXPECT_EQ(copy.ownedRamp(), nullptr);
    // Assigning from an owning colour gives copy its own ramp, equal in content but at another
    // address.
    copy = owning;
    EXPECT_NE(copy.ownedRamp(), nullptr);
    EXPECT_NE(copy.ramp(), owning.ramp());
    EXPECT_EQ(std::memcmp(copy.ramp(), owning.ramp(), 768), 0);
    copy = lent; // gives the own ramp up again
    EXPECT_EQ(copy.ownedRamp(), nullptr);
    EXPECT_EQ(copy.ramp(), lent.ramp());
}

TEST(CColorTest, OpacitiesAreClampedBeforeTheyBecomeWeights) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    struct Case {
        double opacity;
        double clamped;
        int32_t weight; // of 32768
    };
    // fixedOpacity scales the clamped opacity by the full weight and rounds. Example: 0.75 * 0.8 =
    // 0.6, and 0.6 * 32768 = 19660.8, which rounds to 19661. NaN of either sign clamps to 0, and
    // the infinities clamp to the ends.
    const Case cases[] = {
        {0.0, 0.0, 0},
        {1.0, 1.0, 32768},
        {0.5, 0.5, 16384},
        {0.25, 0.25, 8192},
        {1.5, 1.0, 32768},
        {-0.5, 0.0, 0},
        {nan, 0.0, 0},
        {-nan, 0.0, 0},
        {infinity, 1.0, 32768},
        {-infinity, 0.0, 0},
        {1e300, 1.0, 32768},
        {0.75 * 0.8, 0.75 * 0.8, 19661},
        {1.0 / 65536.0, 1.0 / 65536.0, 1}, // half a step rounds away from zero
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.opacity);
        EXPECT_EQ(CColor::clampedOpacity(c.opacity), c.clamped);
        EXPECT_EQ(CColor::fixedOpacity(c.opacity, 32768), c.weight);
    }
    // With 255 as the full weight, 0.5 gives 127.5, which rounds away from zero to 128; 2.0 clamps
    // to 1.0 and gives 255.
    EXPECT_EQ(CColor::fixedOpacity(0.5, 255), 128);
    EXPECT_EQ(CColor::fixedOpacity(2.0, 255), 255);
}

} // namespace
} // namespace tarn::test
