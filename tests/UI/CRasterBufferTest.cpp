// Anti-aliased strokes: the coverage grid stamped along a polyline and blended into the bitmap.
#include "UI/CRasterBuffer.h"

#include "Other/CBrush.h"
#include "Other/CColor.h"
#include "Support/FrameBufferTestSupport.h"
#include "UI/CLinearBitmap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

using namespace tarn;
using namespace tarn::test;

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInfinity = std::numeric_limits<double>::infinity();

// Fills every brush field a stroke reads. stampReference is left null and the stamps go into
// stampCopy, and an empty vector clears that copy, giving a brush with no stamps at all.
void makeBrush(CBrush &brush, double size, int32_t stampSize, uint32_t subPixelBits, double centreOffset,
               const std::vector<uint8_t> &stamps) {
    brush.size = size;
    brush.stampSize = stampSize;
    brush.subPixelBits = subPixelBits;
    brush.centreOffset = centreOffset;
    brush.stampReference = nullptr;
    if (stamps.empty())
        brush.stampCopy.clear();
    else
        brush.stampCopy.assign(stamps.data(), static_cast<int32_t>(stamps.size()));
}

// A one-pixel brush of one stamp centred on its pixel: a point at a pixel centre covers that pixel.
void makeDot(CBrush &brush, uint8_t coverage, double size = 1.0) { makeBrush(brush, size, 1, 0, 0.5, {coverage}); }

// Two-point polyline along row y. The tests put its ends at .5 so they sit on pixel centres.
std::vector<CPoint> horizontal(double fromX, double toX, double y) { return {{fromX, y}, {toX, y}}; }

void stroke(CLinearBitmap &bitmap, const std::vector<CPoint> &points, const CBrush &brush, const CPixelRect &clip,
            const CColor *colour, double opacity, int32_t rampIndex = 0) {
    bitmap.drawPolyline(points.data(), static_cast<int32_t>(points.size()), 0, 0, brush, clip, colour, rampIndex,
                        opacity);
}

// Byte 2 is the one that takes the first component given to fillFlatRamp: red strokes over black
// read 254 here.
uint8_t redAt(const CLinearBitmap &bitmap, int32_t x, int32_t y) { return pixelOf(bitmap, x, y)[2]; }

// Full coverage 255 gives 0 + floor(255 * 255 / 256) = 254 from black and 255 + floor(-255 * 255 /
// 256) = 0 from white. The alpha byte 7 is never touched, and a shade equal to the destination
// leaves it as it was.
TEST(CRasterBuffer, FullCoverageAtFullOpacityComesOneShortOfTheColour) {
    // d + floor((s - d) * 255 / 256): black toward 255 ends at 254, white toward 0 reaches 0.
    const struct {
        Pixel destination;
        uint8_t shade;
        Pixel expected;
    } cases[] = {
        {{0, 0, 0, 7}, 255, {254, 254, 254, 7}},
        {{255, 255, 255, 7}, 0, {0, 0, 0, 7}},
        {{100, 100, 100, 7}, 100, {100, 100, 100, 7}},
    };
    CBrush dot;
    makeDot(dot, 255);
    for (const auto &c : cases) {
        CColor colour;
        fillFlatRamp(colour, c.shade, c.shade, c.shade, 1.0);
        CLinearBitmap bitmap;
        paint(bitmap, 32, 16, c.destination);
        stroke(bitmap, horizontal(2.5, 12.5, 4.5), dot, {0, 0, 32, 16}, &colour, 1.0);
        for (int32_t x = 0; x < 32; ++x) {
            // Columns 2 to 11 change. The stamp at the start point 2.5 lands in column 2, and none
            // reaches column 12 at the segment's end. Rows 3 and 5 keep their paint, so a
            // one-pixel dot spreads nothing vertically.
            EXPECT_EQ(pixelOf(bitmap, x, 4), (x >= 2 && x <= 11 ? c.expected : c.destination)) << x;
            EXPECT_EQ(pixelOf(bitmap, x, 3), c.destination);
            EXPECT_EQ(pixelOf(bitmap, x, 5), c.destination);
        }
    }
}

// Colour opacity and stroke opacity combine into the coverage used in the blend. The cases fit d +
// floor((s - d) * a / 256) with a = 128 at one half: 127.5 floors to 127 from black and 255 -
// 127.5 floors to 127 from white. At a quarter a = 64 gives 63 and 191.
TEST(CRasterBuffer, OpacityScalesTheCoverageByTheRoundedProduct) {
    const struct {
        double colourOpacity, opacity;
        uint8_t fromBlack, fromWhite;
    } cases[] = {
        {1.0, 1.0, 254, 0},   {1.0, 0.5, 127, 127},                     // P = 16384
        {0.5, 1.0, 127, 127}, {1.0, 0.25, 63, 191}, {2.0, 1.0, 254, 0}, // clamped to 1
        {1.0, kNaN, 0, 255},                                            // NaN counts as 0
        {1.0, -1.0, 0, 255},
    };
    CBrush dot;
    makeDot(dot, 255);
    for (const auto &c : cases) {
        CColor red, noRed;
        fillFlatRamp(red, 255, 0, 0, c.colourOpacity);
        // noRed carries no red and is drawn over white, so the red byte shows the same coverage
        // falling from 255.
        fillFlatRamp(noRed, 0, 255, 255, c.colourOpacity);
        CLinearBitmap bitmap;
        paint(bitmap, 32, 16, {0, 0, 0, 0});
        stroke(bitmap, horizontal(2.5, 12.5, 4.5), dot, {0, 0, 32, 16}, &red, c.opacity);
        EXPECT_EQ(redAt(bitmap, 5, 4), c.fromBlack) << c.colourOpacity << " x " << c.opacity;
        paint(bitmap, 32, 16, {255, 255, 255, 0});
        stroke(bitmap, horizontal(2.5, 12.5, 4.5), dot, {0, 0, 32, 16}, &noRed, c.opacity);
        EXPECT_EQ(redAt(bitmap, 5, 4), c.fromWhite) << c.colourOpacity << " x " << c.opacity;
    }
}

TEST(CRasterBuffer, StampsFallAtEqualStepsShortOfTheSegmentEnd) {
    // Sixteen sub-pixel positions per axis; stamp i is one pixel of coverage i, so the coverage a pixel gets
    // names the stamp: (sy << 4) + sx. Red 255 over black at full coverage a ends at a - 1.
    std::vector<uint8_t> stamps(256);
    for (int i = 0; i < 256; ++i)
        stamps[i] = static_cast<uint8_t>(i);
    CBrush brush;
    // With subPixelBits 4 the 256-entry table fills exactly 16 x 16 sub-pixel positions. Size 4.5
    // gives the noted step 1.125, a quarter of the size, as size 10 gives 2.5 further down.
    makeBrush(brush, 4.5, 1, 4, 0.0, stamps); // step length 1.125
    CColor red;
    fillFlatRamp(red, 255, 0, 0, 1.0);
    const struct {
        double length;
        std::vector<uint8_t> reds; // bitmap columns 0 to 7 of row 4
    } cases[] = {
        // n = 4 stamps at 0, 0.9, 1.8 and 2.7 pixels from x = 2.5 (sub-pixel rows 8, columns 8, 6, 4, 3).
        {4.5, {0, 0, 135, 133, 131, 130, 0, 0}},
        {1.0, {0, 0, 0, 0, 0, 0, 0, 0}}, // shorter than a step: no stamp
    };
    for (const auto &c : cases) {
        CLinearBitmap bitmap;
        paint(bitmap, 32, 16, {0, 0, 0, 0});
        // The cases fit n = floor(length / step) stamps spaced length / (n + 1). 4.5 / 1.125 gives
        // 4 stamps 0.9 apart, and 1.0 / 1.125 gives 0. Coverage 136 blends red to floor(255 * 136
        // / 256) = 135.
        stroke(bitmap, horizontal(2.5, 2.5 + c.length, 4.5), brush, {0, 0, 32, 16}, &red, 1.0);
        for (int32_t x = 0; x < 8; ++x)
            EXPECT_EQ(redAt(bitmap, x, 4), c.reds[x]) << c.length << " at " << x;
        for (int32_t x = 0; x < 32; ++x) {
            EXPECT_EQ(redAt(bitmap, x, 3), 0);
            EXPECT_EQ(redAt(bitmap, x, 5), 0);
        }
    }
}

// Within one polyline each pixel keeps the largest coverage any stamp gave it, and the grid is
// blended once. Two separate calls blend twice, so the shared pixel moves further toward the
// colour.
TEST(CRasterBuffer, CrossingsInOneStrokeKeepTheLargerCoverageWhileTwoStrokesBlendTwice) {
    CBrush dot;
    makeDot(dot, 128);
    CColor red;
    fillFlatRamp(red, 255, 0, 0, 1.0);
    // Three segments: along row 5, then from (10.5, 5.5) up to (6.5, 1.5), then down column 6
    // through the row.
    const std::vector<CPoint> across{{2.5, 5.5}, {10.5, 5.5}, {6.5, 1.5}, {6.5, 9.5}};

    CLinearBitmap once;
    paint(once, 32, 16, {0, 0, 0, 0});
    stroke(once, across, dot, {0, 0, 32, 16}, &red, 1.0);
    // Coverage 128 blends to floor(255 * 128 / 256) = 127. The crossing is stamped by two segments
    // yet reads the same.
    EXPECT_EQ(redAt(once, 6, 5), 127); // the crossing, as any other covered pixel
    EXPECT_EQ(redAt(once, 4, 5), 127);
    EXPECT_EQ(redAt(once, 6, 8), 127);

    CLinearBitmap twice;
    paint(twice, 32, 16, {0, 0, 0, 0});
    stroke(twice, horizontal(2.5, 10.5, 5.5), dot, {0, 0, 32, 16}, &red, 1.0);
    stroke(twice, {{6.5, 1.5}, {6.5, 9.5}}, dot, {0, 0, 32, 16}, &red, 1.0);
    EXPECT_EQ(redAt(twice, 6, 5), 191); // 127 + floor(128 * 128 / 256)
    EXPECT_EQ(redAt(twice, 4, 5), 127);
    EXPECT_EQ(redAt(twice, 6, 8), 127);
}

TEST(CRasterBuffer, OverlappingStampsOfOneStrokeKeepTheLargerCoverage) {
    // Each stamp covers its pixel fully and the one to its right by a quarter; drawn leftwards, every stamp
    // overlaps the full pixel of the one before with its quarter.
    CBrush brush;
    // stampSize 2 and subPixelBits 0 make a single 2 x 2 stamp: top row 255 then 64, bottom row
    // empty.
    makeBrush(brush, 4.0, 2, 0, 0.5, {255, 64, 0, 0});
    CColor red;
    fillFlatRamp(red, 255, 0, 0, 1.0);
    CLinearBitmap bitmap;
    paint(bitmap, 32, 16, {0, 0, 0, 0});
    stroke(bitmap, horizontal(10.5, 2.5, 5.5), brush, {0, 0, 32, 16}, &red, 1.0);
    for (int32_t x = 0; x < 16; ++x)
        EXPECT_EQ(redAt(bitmap, x, 5), x >= 3 && x <= 10 ? 254 : x == 11 ? 63 : 0) << x;
}

TEST(CRasterBuffer, GapsBetweenSparseStampsStayUncoveredWhateverTheGridHeldBefore) {
    // Step length 2.5 with a one-pixel stamp: seven stamps 2.25 pixels apart along 18 pixels.
    CBrush sparse;
    // Size 10 with a one-pixel stamp spaces stamps well apart. The dense dot of size 1 leaves no
    // gaps.
    makeDot(sparse, 255, 10.0);
    CBrush dense;
    makeDot(dense, 255);
    CColor red;
    fillFlatRamp(red, 255, 0, 0, 1.0);
    const std::vector<int32_t> covered{2, 4, 6, 8, 11, 13, 15};
    for (const bool leftward : {false, true}) {
        CLinearBitmap bitmap;
        paint(bitmap, 32, 16, {0, 0, 0, 0});
        // An earlier stroke leaves full coverage in the grid's bytes of the whole row.
        stroke(bitmap, horizontal(0.5, 31.5, 5.5), dense, {0, 0, 32, 16}, &red, 1.0);
        // Repainting resets only the bitmap; the grid still holds the dense stroke's bytes.
        paint(bitmap, 32, 16, {0, 0, 0, 0});
        // Leftward, the stroke also spans 18 pixels and runs past the left edge, yet the expected
        // columns are the same list.
        const std::vector<CPoint> points = leftward ? horizontal(16.0, -2.0, 5.5) : horizontal(2.5, 20.5, 5.5);
        stroke(bitmap, points, sparse, {0, 0, 32, 16}, &red, 1.0);
        for (int32_t x = 0; x < 32; ++x) {
            const bool isCovered = std::find(covered.begin(), covered.end(), x) != covered.end();
            // Only the seven stamped columns may change. Bytes the dense stroke left between them
            // must not be blended.
            EXPECT_EQ(redAt(bitmap, x, 5), isCovered ? 254 : 0) << (leftward ? "leftward " : "") << x;
        }
    }
}

TEST(CRasterBuffer, OnlyWhatCrossesTheClipIsDrawn) {
    CBrush dot;
    makeDot(dot, 255);
    CColor red;
    fillFlatRamp(red, 255, 0, 0, 1.0);
    // The expected span of columns 16 to 23 matches an x of 16 and a width of 8. Row 5 lies inside
    // the clip's rows.
    const CPixelRect clip{16, 2, 8, 10};
    const struct {
        const char *name;
        std::vector<CPoint> points;
        int32_t firstColumn, lastColumn; // drawn in row 5; none when first > last
    } cases[] = {
        {"left of the clip box", horizontal(1.5, 6.5, 5.5), 1, 0},
        {"crossing", horizontal(4.5, 36.5, 5.5), 16, 23},
        {"crossing from the right", horizontal(36.5, 4.5, 5.5), 16, 23},
        {"far off on both sides", horizontal(-1e300, 1e300, 5.5), 16, 23},
        {"above the clip box", horizontal(4.5, 36.5, -20.5), 1, 0},
    };
    for (const auto &c : cases) {
        CLinearBitmap bitmap;
        paint(bitmap, 40, 16, {0, 0, 0, 0});
        stroke(bitmap, c.points, dot, clip, &red, 1.0);
        for (int32_t y = 0; y < 16; ++y)
            for (int32_t x = 0; x < 40; ++x) {
                // Every other pixel, inside the clip or not, must stay 0.
                const bool drawn = y == 5 && x >= c.firstColumn && x <= c.lastColumn;
                EXPECT_EQ(redAt(bitmap, x, y), drawn ? 254 : 0) << c.name << " at " << x << "," << y;
            }
    }
}

// A right or bottom clip edge at 495 still draws up to its last column or row. The hostile cases
// show an edge at 496 draws nothing.
TEST(CRasterBuffer, ClipsUpToTheFixedPointLimitDraw) {
    CBrush dot;
    makeDot(dot, 255);
    CColor red;
    fillFlatRamp(red, 255, 0, 0, 1.0);
    CLinearBitmap bitmap;
    paint(bitmap, 512, 512, {0, 0, 0, 0});
    // 470 + 25 = 495, so column 494 is the last one drawn.
    stroke(bitmap, horizontal(400.5, 600.5, 5.5), dot, {470, 0, 25, 16}, &red, 1.0); // right edge 495
    EXPECT_EQ(redAt(bitmap, 494, 5), 254);
    EXPECT_EQ(redAt(bitmap, 470, 5), 254);
    stroke(bitmap, {{5.5, 400.5}, {5.5, 600.5}}, dot, {0, 470, 16, 25}, &red, 1.0); // bottom edge 495
    EXPECT_EQ(redAt(bitmap, 5, 494), 254);
}

TEST(CRasterBuffer, TheGridFollowsTheBitmapSize) {
    CBrush dot;
    makeDot(dot, 255);
    CColor red;
    fillFlatRamp(red, 255, 0, 0, 1.0);
    CLinearBitmap bitmap;
    paint(bitmap, 20, 20, {0, 0, 0, 0});
    stroke(bitmap, horizontal(2.5, 8.5, 3.5), dot, {0, 0, 20, 20}, &red, 1.0);
    EXPECT_EQ(redAt(bitmap, 4, 3), 254);
    // The same bitmap is repainted larger, and the stroke on row 288 must land, so the grid grows
    // with the bitmap. Pixel (4, 3) reads 0 because the first stroke's coverage is not blended
    // again.
    paint(bitmap, 300, 290, {0, 0, 0, 0});
    stroke(bitmap, horizontal(250.5, 299.5, 288.5), dot, {0, 0, 300, 290}, &red, 1.0);
    EXPECT_EQ(redAt(bitmap, 290, 288), 254);
    EXPECT_EQ(redAt(bitmap, 4, 3), 0);
}

// Each stroke follows a good one that left its coverage in the grid: drawing nothing means that coverage is
// not blended again either.
TEST(CRasterBuffer, HostileStrokesDrawNothing) {
    CColor red;
    fillFlatRamp(red, 255, 0, 0, 1.0);
    CColor noRamp;
    const std::vector<CPoint> line = horizontal(2.5, 28.5, 5.5);
    // 256 bytes of coverage 128, enough for 16 x 16 positions.
    std::vector<uint8_t> sixteenStamps(256, 128);
    struct Case {
        std::string name;
        std::vector<CPoint> points;
        double size = 1.0;
        int32_t stampSize = 1;
        uint32_t subPixelBits = 0;
        std::vector<uint8_t> stamps{128};
        CPixelRect clip{0, 0, 32, 16};
        const CColor *colour = nullptr;
        // -1 means the whole point list. 0 also passes a null pointer below.
        int32_t count = -1; // of the points unless set
        int32_t bitmapSize = 32;
        CPixelRect goodClip{0, 0, 32, 16};
        // goodClip and goodPoints draw the earlier stroke that fills the grid and the bitmap.
        std::vector<CPoint> goodPoints;
    };
    std::vector<Case> cases;
    // The returned reference stays valid only until the next push_back may reallocate, so each
    // case is edited before the next add.
    auto add = [&](const std::string &name) -> Case & {
        cases.push_back(Case{});
        cases.back().name = name;
        cases.back().points = line;
        cases.back().goodPoints = line;
        cases.back().colour = &red;
        return cases.back();
    };
    add("brush size 0").size = 0.0;
    add("negative brush size").size = -4.0;
    add("brush size NaN").size = kNaN;
    add("brush size infinite").size = kInfinity;
    add("point at infinity").points = {{2.5, 5.5}, {kInfinity, 5.5}};
    add("NaN point between good ones").points = {{2.5, 5.5}, {kNaN, 5.5}, {20.5, 5.5}};
    add("NaN coordinate").points = {{2.5, kNaN}, {20.5, 5.5}};
    add("infinite last point after a good segment").points = {{2.5, 5.5}, {20.5, 5.5}, {20.5, -kInfinity}};
    // At a quarter of 1e-12 per step, the 26-pixel line would need about 1e14 stamps.
    add("more stamps than 32 bits count").size = 1e-12;
    add("brush without stamps").stamps = {};
    add("stamp size 0").stampSize = 0;
    add("negative stamp size").stampSize = -1;
    {
        // Four sub-pixel bits need 16 x 16 = 256 stamps; 255 is one short.
        Case &c = add("stamp table short of its sub-pixel positions");
        c.subPixelBits = 4;
        c.stamps = std::vector<uint8_t>(255, 128);
    }
    {
        Case &c = add("sub-pixel bits beyond the fixed point");
        c.subPixelBits = 23;
        c.stamps = sixteenStamps;
    }
    add("no colour").colour = nullptr;
    add("colour without ramp").colour = &noRamp;
    add("one point").count = 1;
    add("no points").count = 0;
    add("clip outside the bitmap").clip = {20, 0, 16, 16};
    add("negative clip width").clip = {10, 0, -4, 16};
    for (const bool bottom : {false, true}) {
        Case &c = add(bottom ? "clip bottom at 496" : "clip right edge at 496");
        c.bitmapSize = 512;
        // 470 + 26 = 496 is the edge that must draw nothing. The good clip ends at 460 + 30 = 490.
        c.clip = bottom ? CPixelRect{0, 470, 16, 26} : CPixelRect{470, 0, 26, 16};
        c.goodClip = bottom ? CPixelRect{0, 460, 16, 30} : CPixelRect{460, 0, 30, 16};
        c.points = bottom ? std::vector<CPoint>{{5.5, 400.5}, {5.5, 511.5}} : horizontal(400.5, 511.5, 5.5);
        c.goodPoints = c.points;
    }
    {
        Case &c = add("clip far beyond the limit");
        c.bitmapSize = 512;
        c.clip = {0, 0, 512, 512};
        // The hostile clip ends at 512, while the good stroke keeps to an edge of 480.
        c.goodClip = {0, 0, 480, 480};
    }

    CBrush good;
    makeDot(good, 128);
    for (const Case &c : cases) {
        CLinearBitmap bitmap;
        paint(bitmap, c.bitmapSize, c.bitmapSize, {0, 0, 0, 0});
        stroke(bitmap, c.goodPoints, good, c.goodClip, &red, 1.0);
        const std::vector<uint8_t> before = snapshot(bitmap);
        // The good stroke must have changed something. Otherwise an unchanged snapshot would prove
        // nothing.
        ASSERT_NE(before, std::vector<uint8_t>(before.size(), 0)) << c.name;
        CBrush brush;
        makeBrush(brush, c.size, c.stampSize, c.subPixelBits, 0.5, c.stamps);
        const int32_t count = c.count >= 0 ? c.count : static_cast<int32_t>(c.points.size());
        // A count of 0 is paired with a null pointer, so no points are read.
        bitmap.drawPolyline(c.count == 0 ? nullptr : c.points.data(), count, 0, 0, brush, c.clip, c.colour, 0, 1.0);
        EXPECT_EQ(snapshot(bitmap), before) << c.name;
    }
}

TEST(CRasterBuffer, FarOffPointsAreClippedQuietly) {
    CBrush dot;
    makeDot(dot, 255);
    CColor red;
    fillFlatRamp(red, 255, 0, 0, 1.0);
    CLinearBitmap bitmap;
    paint(bitmap, 32, 16, {0, 0, 0, 0});
    // The clipping arithmetic overflows to infinities here; nothing undefined may follow from it.
    stroke(bitmap, {{-1.7e308, -1.7e308}, {1.7e308, 1.7e308}, {-1.7e308, 1.7e308}}, dot, {0, 0, 32, 16}, &red, 1.0);
    stroke(bitmap, {{-1e300, -1e300}, {1e300, 1e300}}, dot, {0, 0, 32, 16}, &red, 1.0);
    stroke(bitmap, {{1e300, 1e300}, {-1e300, -1e300}, {-1e300, 1e300}}, dot, {0, 0, 32, 16}, &red, 1.0);
    // Whatever these drew lies in the clip, and a good stroke still draws afterwards.
    stroke(bitmap, horizontal(2.5, 20.5, 5.5), dot, {0, 0, 32, 16}, &red, 1.0);
    // A pixel on the good stroke still gets full coverage after the overflowing calls.
    EXPECT_EQ(redAt(bitmap, 10, 5), 254);
}

TEST(CRasterBuffer, AGridThatCannotBeHadSkipsTheStroke) {
    CRasterBuffer grid;
    // 2^30 * 2^30 = 2^60 bytes is far past 2^31 - 1, so fitTo reports failure.
    EXPECT_FALSE(grid.fitTo(1 << 30, 1 << 30)); // more coverage bytes than 2^31 - 1
    CBrush dot;
    makeDot(dot, 255);
    CColor red;
    fillFlatRamp(red, 255, 0, 0, 1.0);
    CLinearBitmap bitmap;
    paint(bitmap, 32, 16, {0, 0, 0, 0});
    const std::vector<CPoint> line = horizontal(2.5, 20.5, 5.5);
    // Stamping and blending after a failed fitTo leave all 32 * 16 * 4 bitmap bytes at zero.
    grid.stampPolyline(line.data(), 2, 0.0, 0.0, dot, {0, 0, 32, 16});
    grid.blendToBitmap(bitmap, {0, 0, 32, 16}, red, 0, 1.0);
    EXPECT_EQ(snapshot(bitmap), std::vector<uint8_t>(32 * 16 * 4, 0));

    // Once fitTo succeeds, the same calls draw, so an earlier failure does not leave the grid
    // unusable.
    ASSERT_TRUE(grid.fitTo(32, 16));
    grid.stampPolyline(line.data(), 2, 0.0, 0.0, dot, {0, 0, 32, 16});
    grid.blendToBitmap(bitmap, {0, 0, 32, 16}, red, 0, 1.0);
    EXPECT_EQ(redAt(bitmap, 10, 5), 254);
}

} // namespace
