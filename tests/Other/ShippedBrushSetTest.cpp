// The brush set the library embeds: its size, the stamp geometry of every brush at every UI scale, and stamps
// that are the coverage of a disc of the brush's diameter.
#include "Other/CBrushSet.h"

#include "Core/CMemoryReader.h"
#include "Core/CResourceReader.h"
#include "Support/StreamTestSupport.h"
#include "Support/UIScaleOverride.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace tarn::test {
namespace {

using Lines = std::vector<std::string>;

const char kName[] = "../../../Gfx/Brushes/brushes.bs";
constexpr int32_t kPositions = 16; // 2^b with b = 4

struct Geometry {
    int32_t stampSize;
    double centreOffset;
};

struct BrushRow {
    double size;
    Geometry at[3]; // scales 0.8, 1.0, 1.25
};

constexpr double kScales[] = {0.8, 1.0, 1.25};

const BrushRow kBrushes[] = {
    {0.0, {{2, 0.5}, {2, 0.5}, {2, 0.5}}},
    {1.48, {{4, 1.092}, {4, 1.24}, {4, 1.425}}},
    {2.5, {{4, 1.5}, {5, 1.75}, {6, 2.0625}}},
    {4.5, {{6, 2.3}, {7, 2.75}, {8, 3.3125}}},
};

class ShippedBrushSetTest : public testing::Test {
protected:
    void SetUp() override {
        CResourceReader::buildIndex();
        m_entry = CResourceReader::findResource(CString(kName));
        ASSERT_NE(m_entry, nullptr);
    }

    // Reads the embedded bytes in place, as the library does, at the current UI scale.
    void read(CBrushSet &set) const {
        CMemoryReader reader(m_entry->data, m_entry->size);
        ASSERT_EQ(entries(set.read(reader)), Lines{});
        EXPECT_EQ(reader.bytesLeft(), 0);
    }

    // Stamp position (sx, sy) of a brush as k rows of k bytes.
    static const uint8_t *stamp(const CBrush &brush, int32_t sx, int32_t sy) {
        return brush.stamps() + (sy * kPositions + sx) * brush.stampSize * brush.stampSize;
    }

    const CResourceEntry *m_entry = nullptr;
};

TEST_F(ShippedBrushSetTest, ReadsToItsLastByte) {
    EXPECT_EQ(m_entry->size, 73576);
    CBrushSet set;
    read(set);
    ASSERT_EQ(set.getBrushCount(), 4);
}

TEST_F(ShippedBrushSetTest, StampGeometryPerBrushAndScale) {
    for (int32_t s = 0; s < 3; ++s) {
        SCOPED_TRACE(kScales[s]);
        UIScaleOverride scale(kScales[s]);
        CBrushSet set;
        read(set);
        ASSERT_EQ(set.getBrushCount(), 4);
        for (int32_t i = 0; i < 4; ++i) {
            SCOPED_TRACE(i);
            const CBrush &brush = *set.getBrush(i);
            EXPECT_EQ(brush.size, kBrushes[i].size);
            EXPECT_EQ(brush.subPixelBits, 4u);
            EXPECT_EQ(brush.stampSize, kBrushes[i].at[s].stampSize);
            EXPECT_NEAR(brush.centreOffset, kBrushes[i].at[s].centreOffset, 1e-12);
            // Used in place in the embedded resource.
            EXPECT_NE(brush.stampReference, nullptr);
        }
    }
}

TEST_F(ShippedBrushSetTest, TheEmptyBrushCoversNothing) {
    for (double s : kScales) {
        SCOPED_TRACE(s);
        UIScaleOverride scale(s);
        CBrushSet set;
        read(set);
        ASSERT_GE(set.getBrushCount(), 1);
        const CBrush &brush = *set.getBrush(0);
        ASSERT_EQ(brush.stampSize, 2);
        const uint8_t *bytes = brush.stamps();
        int32_t nonZero = 0;
        for (int32_t i = 0; i < kPositions * kPositions * 4; ++i)
            nonZero += bytes[i] != 0 ? 1 : 0;
        EXPECT_EQ(nonZero, 0);
    }
}

// Centred on a pixel (position 12 puts the centre 2.75 + 0.75 = 3.5 from the corner, the middle of pixel 3),
// the widest brush covers that pixel fully and is symmetric under every mirror and the swap of x and y.
TEST_F(ShippedBrushSetTest, TheWidestBrushIsFullAndSymmetricAboutAPixelCentre) {
    CBrushSet set;
    read(set);
    ASSERT_EQ(set.getBrushCount(), 4);
    const CBrush &brush = *set.getBrush(3);
    ASSERT_EQ(brush.stampSize, 7);
    const uint8_t *bytes = stamp(brush, 12, 12);
    auto at = [bytes](int32_t x, int32_t y) { return bytes[y * 7 + x]; };
    EXPECT_EQ(at(3, 3), 255);
    EXPECT_EQ(at(0, 0), 0);
    for (int32_t y = 0; y < 7; ++y)
        for (int32_t x = 0; x < 7; ++x) {
            SCOPED_TRACE(testing::Message() << x << ", " << y);
            EXPECT_EQ(at(x, y), at(6 - x, y));
            EXPECT_EQ(at(x, y), at(x, 6 - y));
            EXPECT_EQ(at(x, y), at(y, x));
        }
    // A row through the centre: full in the middle, falling off to the edges.
    EXPECT_EQ(at(2, 3), 255);
    EXPECT_GT(at(1, 3), 0);
    EXPECT_LT(at(1, 3), 255);
}

// At every centre position the coverage adds up to the disc's area: the disc lies wholly inside its stamp,
// so no position loses coverage at an edge.
TEST_F(ShippedBrushSetTest, EveryStampHoldsTheWholeDisc) {
    for (double s : kScales) {
        UIScaleOverride scale(s);
        CBrushSet set;
        read(set);
        ASSERT_EQ(set.getBrushCount(), 4);
        for (int32_t i = 1; i < 4; ++i) {
            const CBrush &brush = *set.getBrush(i);
            const double diameter = brush.size * s;
            const double area = std::numbers::pi * diameter * diameter / 4;
            const int32_t k = brush.stampSize;
            // Each byte is rounded to the nearest 1/255 of a pixel.
            const double tolerance = k * k * 0.5 / 255 + 1e-9;
            for (int32_t sy = 0; sy < kPositions; ++sy)
                for (int32_t sx = 0; sx < kPositions; ++sx) {
                    const uint8_t *bytes = stamp(brush, sx, sy);
                    double sum = 0;
                    for (int32_t p = 0; p < k * k; ++p)
                        sum += bytes[p] / 255.0;
                    ASSERT_NEAR(sum, area, tolerance) << "brush " << i << " scale " << s << " at " << sx << ", " << sy;
                    // The outermost row and column stay clear at position 0 (the centre then lies nearest the
                    // top-left corner).
                    if (sx == 0 && sy == 0)
                        for (int32_t x = 0; x < k; ++x) {
                            EXPECT_EQ(bytes[(k - 1) * k + x], 0);
                            EXPECT_EQ(bytes[x * k + k - 1], 0);
                        }
                }
        }
    }
}

} // namespace
} // namespace tarn::test
