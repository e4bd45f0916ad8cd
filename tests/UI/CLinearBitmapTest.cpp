/*
 * Tests a plain bitmap held in one block of memory at four bytes per pixel. It covers resizing and
 * copies, solid fills through a colour ramp, drawing run-coded image layers with clipping and
 * opacity, XOR, and blending one bitmap into another. Pixels are stored blue, green, red, then a
 * fourth byte. Fills and layer drawing leave the fourth byte as it was, while XOR and blends
 * change it. setCodedRows builds the coded block each layer test draws, and each case paints a
 * fresh bitmap so earlier cases cannot leak into later ones.
 */
#include "UI/CLinearBitmap.h"

#include "Other/CColor.h"
#include "Other/CImageLayer.h"
#include "Support/FrameBufferTestSupport.h"
#include "Support/StreamTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

using namespace tarn;
using namespace tarn::test;

namespace {

// Used to check that NaN opacities and weights are treated like 0.
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// A coded block from already coded rows: the row count, the offset table (0 for an empty row) and the runs.
void setCodedRows(CImageLayer &layer, uint32_t channels, uint32_t pixelWidth,
                  const std::vector<std::vector<uint8_t>> &rows) {
    // Two bytes of row count, then four bytes of offset per row, then the rows' bytes appended in
    // order.
    std::vector<uint8_t> block(2 + 4 * rows.size());
    // Row count little-endian, low byte first.
    block[0] = static_cast<uint8_t>(rows.size());
    block[1] = static_cast<uint8_t>(rows.size() >> 8);
    for (size_t r = 0; r < rows.size(); ++r) {
        // Offsets count from the start of the block, so the first row's offset is the header size:
        // for one row, 2 + 4 * 1 = 6, as the check in the two-channel test shows.
        const uint32_t offset = rows[r].empty() ? 0 : static_cast<uint32_t>(block.size());
        for (int i = 0; i < 4; ++i)
            block[2 + 4 * r + i] = static_cast<uint8_t>(offset >> (8 * i));
        block.insert(block.end(), rows[r].begin(), rows[r].end());
    }
    // The block becomes the layer's coded pixels; width equals pixel width and height equals pixel
    // height, one row per given row.
    layer.pixels.assign(block.data(), static_cast<int32_t>(block.size()));
    layer.channels = channels;
    layer.pixelWidth = layer.width = pixelWidth;
    layer.pixelHeight = layer.height = static_cast<uint32_t>(rows.size());
}

// ---------------------------------------------------------------- resize and copies

TEST(CLinearBitmap, ResizeToNothingOrBelowGivesAnEmptyBitmap) {
    const struct {
        int32_t width, height;
    } cases[] = {{0, 50}, {50, 0}, {0, 0}, {-3, 4}, {4, -3}, {std::numeric_limits<int32_t>::min(), 7}};
    for (const auto &c : cases) {
        CLinearBitmap bitmap;
        // Each case starts from an allocated 8 by 8 bitmap, so the resize must release memory and
        // not merely keep it null.
        ASSERT_EQ(bitmap.resize(8, 8), nullptr);
        EXPECT_EQ(bitmap.resize(c.width, c.height), nullptr) << c.width << " x " << c.height;
        EXPECT_EQ(bitmap.pixels, nullptr);
        EXPECT_EQ(bitmap.width, 0);
        EXPECT_EQ(bitmap.height, 0);
        EXPECT_EQ(bitmap.stride, 0);
    }
}

TEST(CLinearBitmap, ResizeToTheCurrentSizeKeepsThePixels) {
    CLinearBitmap bitmap;
    paint(bitmap, 5, 3, {1, 2, 3, 4});
    setPixel(bitmap, 4, 2, {9, 8, 7, 6});
    uint8_t *before = bitmap.pixels;
    // Same width and height: the block stays at the same address, the pixels are untouched and the
    // stride stays 5 * 4 = 20.
    EXPECT_EQ(bitmap.resize(5, 3), nullptr);
    EXPECT_EQ(bitmap.pixels, before);
    EXPECT_EQ(bitmap.stride, 20);
    EXPECT_EQ(pixelOf(bitmap, 4, 2), (Pixel{9, 8, 7, 6}));
    EXPECT_EQ(pixelOf(bitmap, 0, 0), (Pixel{1, 2, 3, 4}));
}

TEST(CLinearBitmap, ResizeBeyondTwoGigabytesFailsAndLeavesTheBitmapEmpty) {
    const struct {
        int32_t width, height;
        const char *message;
    } cases[] = {
        {65536, 8192, "A bitmap of 65536 x 8192 pixels is too large."}, // exactly 2^31 bytes
        {std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::max(),
         "A bitmap of 2147483647 x 2147483647 pixels is too large."},
        {536870912, 1, "A bitmap of 536870912 x 1 pixels is too large."},
    };
    // The limit is in bytes at four per pixel: 65536 * 8192 * 4 and 536870912 * 1 * 4 are both
    // exactly 2^31, and the largest int32 square is far beyond that.
    for (const auto &c : cases) {
        CLinearBitmap bitmap;
        ASSERT_EQ(bitmap.resize(4, 4), nullptr);
        // A failed resize returns two entries: the message, then a source location line.
        std::vector<std::string> error = entries(bitmap.resize(c.width, c.height));
        ASSERT_EQ(error.size(), 2u);
        EXPECT_EQ(error[0], c.message);
        EXPECT_EQ(error[1].rfind("Sources/UI/CLinearBitmap( ", 0), 0u) << error[1];
        EXPECT_EQ(bitmap.pixels, nullptr);
        EXPECT_EQ(bitmap.width, 0);
        EXPECT_EQ(bitmap.height, 0);
        EXPECT_EQ(bitmap.stride, 0);
        // The bitmap stays usable.
        EXPECT_EQ(bitmap.resize(2, 2), nullptr);
        // 2 * 4 = 8 bytes per row.
        EXPECT_EQ(bitmap.stride, 8);
    }
}

TEST(CLinearBitmap, CopyFromResizesTheTargetAndCopiesEveryByte) {
    CLinearBitmap source;
    paint(source, 3, 5, {10, 20, 30, 40});
    setPixel(source, 2, 4, {1, 2, 3, 4});
    setPixel(source, 0, 1, {5, 6, 7, 8});
    CLinearBitmap target;
    paint(target, 2, 2, {0, 0, 0, 0});
    // The 2 by 2 target is resized to the source's 3 by 5 and gets a stride of 3 * 4 = 12.
    target.copyFrom(source);
    ASSERT_EQ(target.width, 3);
    ASSERT_EQ(target.height, 5);
    EXPECT_EQ(target.stride, 12);
    EXPECT_EQ(snapshot(target), snapshot(source));

    CLinearBitmap empty;
    // Copying an empty bitmap empties the target and frees its pixels.
    target.copyFrom(empty);
    EXPECT_EQ(target.width, 0);
    EXPECT_EQ(target.pixels, nullptr);
}

TEST(CLinearBitmap, CopyRectFromCopiesOnlyTheRectangleInPlace) {
    CLinearBitmap source;
    paint(source, 6, 4, {1, 2, 3, 4});
    CLinearBitmap target;
    paint(target, 6, 4, {0, 0, 0, 0});
    // The rectangle is x 2, y 1, width 3, height 2, so only columns 2 to 4 of rows 1 and 2 change,
    // and the target keeps its size.
    target.copyRectFrom(source, {2, 1, 3, 2});
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 6; ++x) {
            const bool inside = x >= 2 && x < 5 && y >= 1 && y < 3;
            EXPECT_EQ(pixelOf(target, x, y), (inside ? Pixel{1, 2, 3, 4} : Pixel{0, 0, 0, 0})) << x << "," << y;
        }

    CLinearBitmap other;
    // A target with no pixels is first sized to the whole source, then only the rectangle is
    // copied.
    other.copyRectFrom(source, {1, 1, 2, 2});
    ASSERT_EQ(other.width, 6);
    ASSERT_EQ(other.height, 4);
    EXPECT_EQ(pixelOf(other, 1, 1), (Pixel{1, 2, 3, 4}));
    EXPECT_EQ(pixelOf(other, 2, 2), (Pixel{1, 2, 3, 4}));
}

// ---------------------------------------------------------------- fills

TEST(CLinearBitmap, FillRectBlendsWithTheRoundedOpacityProduct) {
    // Ramp entry 255 is red 255, green 0, blue 127; the destination is blue 0, green 255, red 0.
    const struct {
        double colourOpacity, opacity;
        Pixel expected;
    } cases[] = {
        {1.0, 1.0, {127, 0, 255, 33}},  // exact
        {0.5, 1.0, {63, 127, 127, 33}}, // a = 128 (127.5 rounded away from zero)
        {1.0, 0.5, {63, 127, 127, 33}},
        {4.0, 1.0, {127, 0, 255, 33}}, // clamped to 1
        {1.0, std::numeric_limits<double>::infinity(), {127, 0, 255, 33}},
        {1.0, 0.001, {0, 255, 0, 33}}, // a = 0 draws nothing
        {1.0, 0.0, {0, 255, 0, 33}},
        {-1.0, 1.0, {0, 255, 0, 33}}, // clamped to 0
        {kNaN, 1.0, {0, 255, 0, 33}}, // NaN counts as 0
        {1.0, kNaN, {0, 255, 0, 33}},
    };
    // Each case multiplies colour opacity by opacity, clamped to 0..1 with NaN as 0. The weight is
    // that product times 255, rounded, so 0.5 gives 128 and 0.001 gives 0, which leaves the pixel
    // as it was. The fourth byte stays 33 in every case.
    for (const auto &c : cases) {
        CColor colour;
        fillTestRamp(colour, c.colourOpacity);
        CLinearBitmap bitmap;
        paint(bitmap, 4, 3, {0, 255, 0, 33});
        // Uses ramp index 255; only (1, 1) and (2, 1) lie inside the rectangle.
        bitmap.fillRect({1, 1, 2, 1}, &colour, 255, c.opacity);
        for (int32_t y = 0; y < 3; ++y)
            for (int32_t x = 0; x < 4; ++x) {
                const bool inside = y == 1 && (x == 1 || x == 2);
                EXPECT_EQ(pixelOf(bitmap, x, y), (inside ? c.expected : Pixel{0, 255, 0, 33}))
                    << c.colourOpacity << " x " << c.opacity << " at " << x << "," << y;
            }
    }
}

// A null colour and a colour with no ramp each leave every byte as it was.
TEST(CLinearBitmap, FillRectWithoutColourDrawsNothing) {
    CColor noRamp;
    CLinearBitmap bitmap;
    paint(bitmap, 3, 3, {1, 2, 3, 4});
    const std::vector<uint8_t> before = snapshot(bitmap);
    bitmap.fillRect({0, 0, 3, 3}, nullptr, 10, 1.0);
    bitmap.fillRect({0, 0, 3, 3}, &noRamp, 10, 1.0);
    EXPECT_EQ(snapshot(bitmap), before);
}

// ---------------------------------------------------------------- image layers

TEST(CLinearBitmap, DrawImageLayerDecodesTheRunsOfATwoChannelRow) {
    // Transparent, (index 20, alpha 128), opaque index 30.
    CImageLayer layer;
    setCodedRows(layer, 2, 3, {{0x08, 0x09, 0x14, 0x80, 0x0A, 0x1E}});
    ASSERT_EQ(contents(layer.pixels), (Bytes{0x01, 0x00, 0x06, 0x00, 0x00, 0x00, 0x08, 0x09, 0x14, 0x80, 0x0A, 0x1E}));
    CColor colour;
    fillTestRamp(colour, 1.0);
    CLinearBitmap bitmap;
    // Drawn over blue 200, green 100, red 0; the transparent first pixel keeps those values.
    paint(bitmap, 3, 1, {200, 100, 0, 77});
    bitmap.drawImageLayer(layer, 0, 0, {0, 0, 3, 1}, &colour, 1.0, false);
    EXPECT_EQ(pixelOf(bitmap, 0, 0), (Pixel{200, 100, 0, 77}));
    // Opaque index 20 would be blue 10, green 235, red 20; at alpha 128 the result lies about
    // halfway between that and the destination.
    EXPECT_EQ(pixelOf(bitmap, 1, 0), (Pixel{105, 167, 10, 77}));
    // Opaque index 30 replaces the colour outright, and the fourth byte stays 77.
    EXPECT_EQ(pixelOf(bitmap, 2, 0), (Pixel{15, 225, 30, 77}));
}

TEST(CLinearBitmap, DrawImageLayerPlainAndScaledRules) {
    // One-channel layer in ramp entry 255 (red 255, green 0, blue 255): a partly transparent pixel of alpha
    // 128 and an opaque one, drawn over blue 0, green 255, red 0.
    const struct {
        double colourOpacity, opacity;
        bool ignoreOpacity;
        Pixel partly, opaque;
    } cases[] = {
        {1.0, 1.0, false, {127, 127, 127, 5}, {255, 0, 255, 5}}, // plain
        {1.0, 0.5, false, {63, 191, 63, 5}, {127, 127, 127, 5}}, // q = 16384
        {0.5, 1.0, false, {63, 191, 63, 5}, {127, 127, 127, 5}},
        {1.0, 0.996, false, {126, 128, 126, 5}, {253, 1, 253, 5}}, // q = 32636: scaled
        {1.0, 0.997, false, {127, 127, 127, 5}, {255, 0, 255, 5}}, // q = 32669: plain
        {3.0, 1.0, false, {127, 127, 127, 5}, {255, 0, 255, 5}},   // clamped to 1
        {0.0, 0.0, true, {127, 127, 127, 5}, {255, 0, 255, 5}},    // full strength whatever the opacities
        {kNaN, 1.0, false, {0, 255, 0, 5}, {0, 255, 0, 5}},        // NaN counts as 0
        {-2.0, 1.0, false, {0, 255, 0, 5}, {0, 255, 0, 5}},
    };
    CImageLayer layer;
    // One row of two pixels shared by every case; only the colour and the opacities change.
    setCodedRows(layer, 1, 2, {{0x09, 0x80, 0x0A}});
    // As the case comments give it, q is the clamped opacity product times 32768, truncated. 0.5
    // gives 16384; 0.996 gives 32636 and still scales the colour, while 0.997 gives 32669 and
    // draws exactly as plain. With ignoreOpacity set, both opacities are 0, yet the layer draws at
    // full strength.
    for (const auto &c : cases) {
        CColor colour;
        fillFlatRamp(colour, 255, 0, 255, c.colourOpacity);
        CLinearBitmap bitmap;
        paint(bitmap, 2, 1, {0, 255, 0, 5});
        bitmap.drawImageLayer(layer, 0, 0, {0, 0, 2, 1}, &colour, c.opacity, c.ignoreOpacity);
        EXPECT_EQ(pixelOf(bitmap, 0, 0), c.partly) << c.colourOpacity << " x " << c.opacity;
        EXPECT_EQ(pixelOf(bitmap, 1, 0), c.opaque) << c.colourOpacity << " x " << c.opacity;
    }
}

TEST(CLinearBitmap, DrawImageLayerClipsColumnsThroughWholeAndPartRuns) {
    // Ten pixels: opaque indices 10-12, indices 20-23 at alpha 255, opaque indices 30-32.
    CImageLayer layer;
    setCodedRows(layer, 2, 10, {{0x1A, 10, 11, 12, 0x21, 20, 255, 21, 255, 22, 255, 23, 255, 0x1A, 30, 31, 32}});
    // The layer's offsets move it on the bitmap; the call below subtracts them, so layer column 0
    // lands at x = left and the row at y = 2.
    layer.offsetX = 2;
    layer.offsetY = 1;
    // Opaque indices follow the ramp exactly, for example index 10 gives {5, 245, 10}. Alpha 255
    // is not quite opaque, so index 20 gives {9, 234, 19} instead of {10, 235, 20}.
    const Pixel drawn[10] = {{5, 245, 10, 9},  {5, 244, 11, 9},  {6, 243, 12, 9},  {9, 234, 19, 9},  {9, 233, 20, 9},
                             {10, 232, 21, 9}, {10, 231, 22, 9}, {15, 225, 30, 9}, {15, 224, 31, 9}, {16, 223, 32, 9}};
    const struct {
        int32_t leftOfClip, clipWidth;
        int32_t firstColumn, lastColumn; // layer columns drawn
    } cases[] = {
        {5, 10, 5, 9}, // from the sixth column, in the middle of the partly transparent run
        {5, 3, 5, 7},  // and ending after the first pixel of the last run
        {3, 10, 3, 9}, // a whole run skipped
        {0, 1, 0, 0},  {0, 20, 0, 9}, {-2, 4, 0, 1}, // the layer begins inside the clip
        {9, 4, 9, 9},
    };
    CColor colour;
    fillTestRamp(colour, 1.0);
    for (const auto &c : cases) {
        CLinearBitmap bitmap;
        paint(bitmap, 32, 4, {0, 0, 0, 9});
        const int32_t clipX = 12;
        // leftOfClip is how many layer columns lie left of the clip. With -2 and width 4, left is
        // 14 and the clip spans x 12 to 15, so only columns 0 and 1 are inside. With 9 and width
        // 4, left is 3, but the layer ends at column 9.
        const int32_t left = clipX - c.leftOfClip;
        bitmap.drawImageLayer(layer, left - layer.offsetX, 2 - layer.offsetY, {clipX, 0, c.clipWidth, 4}, &colour, 1.0,
                              false);
        for (int32_t x = 0; x < 32; ++x) {
            const int32_t column = x - left;
            const bool isDrawn = column >= c.firstColumn && column <= c.lastColumn;
            EXPECT_EQ(pixelOf(bitmap, x, 2), (isDrawn ? drawn[column] : Pixel{0, 0, 0, 9}))
                << "skip " << c.leftOfClip << " width " << c.clipWidth << " at " << x;
            // The layer has one row, so rows 1 and 3 inside the clip must stay untouched.
            EXPECT_EQ(pixelOf(bitmap, x, 1), (Pixel{0, 0, 0, 9}));
            EXPECT_EQ(pixelOf(bitmap, x, 3), (Pixel{0, 0, 0, 9}));
        }
    }
}

TEST(CLinearBitmap, DrawImageLayerSkipsRowsAboveTheClipAndRowsWithoutOffset) {
    CImageLayer layer;
    // The middle row is empty, so the helper gives it offset 0.
    setCodedRows(layer, 2, 2, {{0x12, 40, 41}, {}, {0x12, 50, 51}});
    CColor colour;
    fillTestRamp(colour, 1.0);
    const Pixel untouched{1, 1, 1, 1};
    const struct {
        int32_t clipY, clipHeight;
        bool row0, row2;
    } cases[] = {{0, 5, true, true}, {1, 4, false, true}, {0, 1, true, false}, {1, 1, false, false}};
    for (const auto &c : cases) {
        CLinearBitmap bitmap;
        paint(bitmap, 2, 5, untouched);
        bitmap.drawImageLayer(layer, 0, 0, {0, c.clipY, 2, c.clipHeight}, &colour, 1.0, false);
        // Index 40 opaque is blue 20, green 215, red 40; the fourth byte 1 is kept.
        EXPECT_EQ(pixelOf(bitmap, 0, 0), (c.row0 ? Pixel{20, 215, 40, 1} : untouched));
        EXPECT_EQ(pixelOf(bitmap, 1, 0), (c.row0 ? Pixel{20, 214, 41, 1} : untouched));
        EXPECT_EQ(pixelOf(bitmap, 0, 1), untouched); // offset 0: not drawn at all
        EXPECT_EQ(pixelOf(bitmap, 1, 1), untouched);
        EXPECT_EQ(pixelOf(bitmap, 0, 2), (c.row2 ? Pixel{25, 205, 50, 1} : untouched));
        EXPECT_EQ(pixelOf(bitmap, 1, 2), (c.row2 ? Pixel{25, 204, 51, 1} : untouched));
        EXPECT_EQ(pixelOf(bitmap, 0, 3), untouched);
    }
}

TEST(CLinearBitmap, DrawImageLayerReadsTwoByteCodesAndZeroLengthRuns) {
    CColor colour;
    fillFlatRamp(colour, 200, 100, 50, 1.0);
    {
        // 40 transparent pixels (two-byte code 44 01), then 10 opaque ones of indices 60-69.
        CImageLayer layer;
        setCodedRows(layer, 2, 50, {{0x44, 0x01, 0x52, 60, 61, 62, 63, 64, 65, 66, 67, 68, 69}});
        CColor ramp;
        fillTestRamp(ramp, 1.0);
        CLinearBitmap bitmap;
        paint(bitmap, 50, 1, {0, 0, 0, 0});
        // The clip starts at x 42, so opaque indices 60 and 61 are cut off, and the transparent
        // pixels draw nothing either way.
        bitmap.drawImageLayer(layer, 0, 0, {42, 0, 8, 1}, &ramp, 1.0, false);
        for (int32_t x = 0; x < 50; ++x) {
            // Opaque column x holds index 20 + x, since the indices begin at 60 in column 40; for
            // example x 45 is index 65, giving blue 32, green 190, red 65.
            const uint8_t index = static_cast<uint8_t>(20 + x);
            EXPECT_EQ(pixelOf(bitmap, x, 0),
                      (x >= 42 ? Pixel{static_cast<uint8_t>(index / 2), static_cast<uint8_t>(255 - index), index, 0}
                               : Pixel{0, 0, 0, 0}))
                << x;
        }
    }
    {
        // One channel: the second row begins with an opaque run of length 0 (02).
        CImageLayer layer;
        setCodedRows(layer, 1, 2, {{0x12}, {0x02, 0x11, 128, 64}});
        CLinearBitmap bitmap;
        paint(bitmap, 2, 2, {0, 0, 0, 0});
        bitmap.drawImageLayer(layer, 0, 0, {0, 0, 2, 2}, &colour, 1.0, false);
        // The flat ramp's arguments come out as red 200, green 100, blue 50. The zero-length run
        // adds no pixel; row 1's two pixels come out at half and a quarter of the full colour over
        // black.
        EXPECT_EQ(pixelOf(bitmap, 0, 0), (Pixel{50, 100, 200, 0}));
        EXPECT_EQ(pixelOf(bitmap, 1, 0), (Pixel{50, 100, 200, 0}));
        EXPECT_EQ(pixelOf(bitmap, 0, 1), (Pixel{25, 50, 100, 0}));
        EXPECT_EQ(pixelOf(bitmap, 1, 1), (Pixel{12, 25, 50, 0}));
    }
    {
        // Four channels carry their own colour: (blue 100, green 50, red 200, alpha 128), then opaque 1, 2, 3.
        CImageLayer layer;
        setCodedRows(layer, 4, 2, {{0x09, 100, 50, 200, 128, 0x0A, 1, 2, 3}});
        CLinearBitmap bitmap;
        paint(bitmap, 2, 1, {0, 0, 0, 44});
        // The ramp is ignored here: the colours come from the layer's own bytes, and the
        // half-alpha pixel gives half of blue 100, green 50, red 200 over black.
        bitmap.drawImageLayer(layer, 0, 0, {0, 0, 2, 1}, &colour, 1.0, false);
        EXPECT_EQ(pixelOf(bitmap, 0, 0), (Pixel{50, 25, 100, 44}));
        EXPECT_EQ(pixelOf(bitmap, 1, 0), (Pixel{1, 2, 3, 44}));
    }
}

TEST(CLinearBitmap, DrawImageLayerDrawsNothingWithoutColourClipOrPixels) {
    CImageLayer layer;
    setCodedRows(layer, 1, 2, {{0x12}});
    CImageLayer threeChannels;
    setCodedRows(threeChannels, 3, 2, {{0x12, 1, 2, 1, 2}});
    CImageLayer noPixels;
    // Sized, but with no coded pixels at all.
    noPixels.channels = 1;
    noPixels.pixelWidth = noPixels.pixelHeight = 2;
    CColor colour;
    fillFlatRamp(colour, 9, 9, 9, 1.0);
    CColor noRamp;
    // The first two cases set ignoreOpacity, so only the missing colour can stop the drawing.
    const struct {
        const char *name;
        const CImageLayer *layer;
        const CColor *colour;
        CPixelRect clip;
        bool ignoreOpacity;
    } cases[] = {
        {"null colour", &layer, nullptr, {0, 0, 2, 2}, true},
        {"colour without ramp", &layer, &noRamp, {0, 0, 2, 2}, true},
        {"clip width 0", &layer, &colour, {0, 0, 0, 2}, false},
        {"clip height 0", &layer, &colour, {0, 0, 2, 0}, false},
        {"three channels", &threeChannels, &colour, {0, 0, 2, 2}, false},
        {"no coded pixels", &noPixels, &colour, {0, 0, 2, 2}, false},
    };
    // Every case must leave each byte equal to the snapshot taken before drawing.
    for (const auto &c : cases) {
        CLinearBitmap bitmap;
        paint(bitmap, 2, 2, {1, 2, 3, 4});
        const std::vector<uint8_t> before = snapshot(bitmap);
        bitmap.drawImageLayer(*c.layer, 0, 0, c.clip, c.colour, 1.0, c.ignoreOpacity);
        EXPECT_EQ(snapshot(bitmap), before) << c.name;
    }
}

// ---------------------------------------------------------------- XOR and blend

TEST(CLinearBitmap, XorRectFlipsTheGivenBitsAndTwiceRestores) {
    CLinearBitmap bitmap;
    paint(bitmap, 4, 4, {0x0F, 0x00, 0xFF, 0x12});
    setPixel(bitmap, 2, 2, {0xA5, 0x5A, 0x3C, 0xC3});
    const std::vector<uint8_t> before = snapshot(bitmap);
    const CPixelRect rect{1, 1, 2, 2};
    // The last argument, 64, lands on byte 0 and the three 255s on bytes 1 to 3: 0x0F ^ 0x40 =
    // 0x4F and 0x12 ^ 0xFF = 0xED.
    bitmap.xorRect(rect, 255, 255, 255, 64);
    EXPECT_EQ(pixelOf(bitmap, 1, 1), (Pixel{0x4F, 0xFF, 0x00, 0xED}));
    EXPECT_EQ(pixelOf(bitmap, 2, 2), (Pixel{0xE5, 0xA5, 0xC3, 0x3C}));
    EXPECT_EQ(pixelOf(bitmap, 0, 0), (Pixel{0x0F, 0x00, 0xFF, 0x12}));
    EXPECT_EQ(pixelOf(bitmap, 3, 1), (Pixel{0x0F, 0x00, 0xFF, 0x12}));
    // XOR with the same values twice restores every byte, the outside pixels included.
    bitmap.xorRect(rect, 255, 255, 255, 64);
    EXPECT_EQ(snapshot(bitmap), before);
}

TEST(CLinearBitmap, BlendRectFromMixesEveryByteByTheRoundedWeight) {
    const struct {
        double weight;
        uint8_t fromZero, fromFull; // destination 0 toward 255, and 255 toward 0
    } cases[] = {
        {0.5, 128, 128}, {1.0, 255, 0}, {0.0, 0, 255}, {0.25, 64, 191}, {2.0, 255, 0}, {-1.0, 0, 255}, {kNaN, 0, 255},
    };
    // Weight 0.25 gives 64 going from 0 toward 255 and 191 going from 255 toward 0, since 255 *
    // 0.25 = 63.75 rounds to 64. Weights clamp to 0..1 and NaN counts as 0. All four bytes mix,
    // the fourth included.
    for (const auto &c : cases) {
        CLinearBitmap target, source;
        paint(target, 3, 2, {0, 255, 0, 255});
        paint(source, 3, 2, {255, 0, 255, 0});
        // The rectangle x 1, y 0, width 2, height 1 covers only (1, 0) and (2, 0).
        target.blendRectFrom(source, c.weight, {1, 0, 2, 1});
        EXPECT_EQ(pixelOf(target, 1, 0), (Pixel{c.fromZero, c.fromFull, c.fromZero, c.fromFull})) << c.weight;
        EXPECT_EQ(pixelOf(target, 2, 0), (Pixel{c.fromZero, c.fromFull, c.fromZero, c.fromFull})) << c.weight;
        EXPECT_EQ(pixelOf(target, 0, 0), (Pixel{0, 255, 0, 255}));
        EXPECT_EQ(pixelOf(target, 1, 1), (Pixel{0, 255, 0, 255}));
    }
}

TEST(CLinearBitmap, BlendRectFromIgnoresABitmapOfAnotherSize) {
    CLinearBitmap target, source;
    paint(target, 3, 2, {0, 0, 0, 0});
    paint(source, 2, 3, {255, 255, 255, 255});
    // A 3 by 2 target and a 2 by 3 source have the same pixel count but different sizes; the blend
    // changes nothing and neither bitmap is resized.
    target.blendRectFrom(source, 1.0, {0, 0, 2, 2});
    EXPECT_EQ(pixelOf(target, 0, 0), (Pixel{0, 0, 0, 0}));
    EXPECT_EQ(target.width, 3);
    EXPECT_EQ(source.width, 2);
}

} // namespace
