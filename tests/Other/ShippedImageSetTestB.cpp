// The embedded image sets of the frames, shadows, scroll bars, ruler and control surface: what each holds
// (ranges, images, layers, colour slots, channels and sizes at scale 1.0), that every blob is a whole version-1
// set whose layers carry the scales 0.8, 1.0 and 1.25 in this order with sizes that follow the scale, and the
// shade each frame fills its centre with.
#include "Core/CMemoryReader.h"
#include "Core/CResourceReader.h"
#include "Core/CString.h"
#include "Other/CColor.h"
#include "Other/CImage.h"
#include "Other/CImageLayer.h"
#include "Other/CImageSet.h"
#include "UI/CLinearBitmap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "Support/FrameBufferTestSupport.h"
#include "Support/ImageSetWalk.h"
#include "Support/StreamTestSupport.h"
#include "Support/UIScaleOverride.h"

namespace tarn {
namespace {

// ---- The blob as stored ----

struct StoredVariant {
    double scale = 0;
    uint32_t width = 0, height = 0;
    int32_t offsetX = 0, offsetY = 0;
    uint32_t pixelWidth = 0, pixelHeight = 0;
};

struct StoredLayer {
    uint32_t slot = 0, channels = 0;
    std::vector<StoredVariant> variants;
};

struct StoredSet {
    uint32_t version = 0;
    std::map<std::string, std::pair<uint32_t, uint32_t>> ranges;
    std::map<uint32_t, std::vector<StoredLayer>> images;
    int64_t bytesLeft = -1;
};

const CResourceEntry *embedded(const std::string &name) {
    CResourceReader::buildIndex();
    return CResourceReader::findResource(CString(("../../../Gfx/Imagesets/" + name + ".is").c_str()));
}

// The set as stored: the stream walked record by record (colour slots, channels and every layer's scales, in
// order), and each variant's geometry as the reader keeps it at that variant's UI scale.
void collect(const std::string &name, StoredSet &set) {
    const CResourceEntry *entry = embedded(name);
    ASSERT_NE(entry, nullptr) << name << " is not embedded";
    CMemoryReader in(entry->data, entry->size);
    test::WalkedImageSet walked;
    ASSERT_NO_FATAL_FAILURE(test::walkImageSet(in, walked));
    set.version = walked.version;
    set.bytesLeft = in.bytesLeft();
    for (const test::WalkedImage &image : walked.images)
        for (const test::WalkedLayer &walkedLayer : image.layers) {
            StoredLayer layer;
            layer.slot = walkedLayer.colorSlot;
            layer.channels = walkedLayer.channels;
            // Only glyphs move a pen.
            EXPECT_EQ(walkedLayer.advances, (std::vector<double>{0.0, 0.0, 0.0})) << name << " image " << image.index;
            for (double scale : walkedLayer.scales)
                layer.variants.push_back({scale});
            set.images[image.index].push_back(layer);
        }
    for (double scale : {0.8, 1.0, 1.25}) {
        test::UIScaleOverride override(scale);
        CMemoryReader reader(entry->data, entry->size);
        CImageSet read;
        ASSERT_EQ(test::message(read.read(reader)), "") << name << " at " << scale;
        if (scale == 1.0)
            for (const auto &range : read.ranges)
                set.ranges[test::text(range.key)] = {static_cast<uint32_t>(range.value.first),
                                                     static_cast<uint32_t>(range.value.last)};
        for (auto &[index, layers] : set.images)
            for (size_t j = 0; j < layers.size(); ++j)
                for (StoredVariant &v : layers[j].variants) {
                    if (v.scale != scale)
                        continue;
                    const CImageLayer &layer =
                        *read.images[static_cast<int32_t>(index)]->layers[static_cast<int32_t>(j)];
                    v.width = layer.width;
                    v.height = layer.height;
                    v.offsetX = layer.offsetX;
                    v.offsetY = layer.offsetY;
                    v.pixelWidth = layer.pixelWidth;
                    v.pixelHeight = layer.pixelHeight;
                }
    }
}

// ---- What each set holds ----

// Images first to last, each with these layers (colour slots, bottom first) and this nominal size at 1.0.
struct ImageRun {
    uint32_t first, last;
    std::vector<uint32_t> slots;
    uint32_t width, height;
};

struct SetRow {
    const char *name;
    std::map<std::string, std::pair<uint32_t, uint32_t>> ranges;
    std::vector<ImageRun> images;
};

// The eight pieces of a frame at images 1 to 8: bottom, left, right and top edge, then the corners.
std::vector<ImageRun> framePieces(uint32_t cornerWidth, uint32_t cornerHeight, uint32_t edge) {
    return {{1, 1, {0}, edge, cornerHeight},
            {2, 3, {0}, cornerWidth, edge},
            {4, 4, {0}, edge, cornerHeight},
            {5, 8, {0}, cornerWidth, cornerHeight}};
}

const std::vector<SetRow> &setRows() {
    static const std::vector<SetRow> rows = {
        {"frame", {{"", {1, 8}}}, framePieces(7, 7, 8)},
        {"popup", {{"", {1, 8}}}, framePieces(8, 8, 8)},
        {"popup2", {{"", {1, 8}}}, framePieces(6, 6, 8)},
        {"editbox", {{"", {1, 8}}}, framePieces(6, 6, 8)},
        {"statusbar", {{"", {1, 8}}}, framePieces(5, 5, 8)},
        {"groupcaption", {{"", {1, 8}}}, framePieces(7, 7, 8)},
        {"instancename", {{"", {1, 8}}}, framePieces(10, 10, 8)},
        {"shadow", {{"", {1, 8}}}, framePieces(27, 27, 8)},
        {"shadowhard", {{"", {1, 8}}}, framePieces(15, 15, 8)},
        {"scroller",
         {{"VBase", {0, 0}},
          {"HBase", {1, 1}},
          {"VBar", {2, 6}},
          {"HBar", {7, 11}},
          {"VPrev", {12, 12}},
          {"VNext", {13, 13}},
          {"HPrev", {14, 14}},
          {"HNext", {15, 15}}},
         {{0, 0, {0}, 22, 32},
          {1, 1, {0}, 32, 22},
          {2, 4, {0}, 22, 8},
          {5, 6, {1}, 22, 8},
          {7, 9, {0}, 8, 22},
          {10, 11, {1}, 8, 22},
          // The end buttons' arrows, squares as thick as the bar.
          {12, 15, {0}, 22, 22}}},
        // Per kind (minor 3, major 6, edge 9 long): top and bottom hairlines stand, left and right ones lie.
        {"ruler",
         {{"", {0, 23}}},
         {{0, 3, {0}, 1, 3},
          {4, 7, {0}, 3, 1},
          {8, 11, {0}, 1, 6},
          {12, 15, {0}, 6, 1},
          {16, 19, {0}, 1, 9},
          {20, 23, {0}, 9, 1}}},
        {"csurface",
         {},
         {{0, 0, {0}, 20, 20},     {1, 1, {0}, 21, 20},     {2, 2, {0}, 20, 21},      {3, 3, {0}, 21, 21},
          {10, 13, {0}, 20, 20},   {20, 23, {0}, 20, 20},   {30, 30, {0}, 30, 30},    {31, 31, {0}, 31, 30},
          {32, 32, {0}, 30, 31},   {33, 33, {0}, 31, 31},   {40, 43, {0}, 30, 30},    {70, 73, {0}, 30, 30},
          {50, 53, {0}, 53, 2},    {60, 63, {0}, 2, 53},    {100, 102, {0}, 25, 40},  {103, 103, {0}, 25, 480},
          {104, 105, {0}, 25, 40}, {200, 202, {0}, 40, 25}, {203, 203, {0}, 480, 25}, {204, 205, {0}, 40, 25}}},
    };
    return rows;
}

class ShippedImageSetB : public ::testing::TestWithParam<SetRow> {};

TEST_P(ShippedImageSetB, HoldsItsRangesImagesLayersAndSizes) {
    const SetRow &row = GetParam();
    StoredSet stored;
    ASSERT_NO_FATAL_FAILURE(collect(row.name, stored));
    EXPECT_EQ(stored.version, 1u);
    EXPECT_EQ(stored.bytesLeft, 0) << "bytes after the last record";
    EXPECT_EQ(stored.ranges, row.ranges);

    std::map<uint32_t, const ImageRun *> expected;
    for (const ImageRun &run : row.images)
        for (uint32_t index = run.first; index <= run.last; ++index)
            expected[index] = &run;
    std::vector<uint32_t> present, wanted;
    for (const auto &image : stored.images)
        present.push_back(image.first);
    for (const auto &image : expected)
        wanted.push_back(image.first);
    EXPECT_EQ(present, wanted);

    for (const auto &[index, layers] : stored.images) {
        SCOPED_TRACE(std::string(row.name) + " image " + std::to_string(index));
        const auto found = expected.find(index);
        if (found == expected.end())
            continue;
        const ImageRun &run = *found->second;
        ASSERT_EQ(layers.size(), run.slots.size());
        for (size_t j = 0; j < layers.size(); ++j) {
            const StoredLayer &layer = layers[j];
            EXPECT_EQ(layer.slot, run.slots[j]);
            EXPECT_EQ(layer.channels, 2u);
            ASSERT_EQ(layer.variants.size(), 3u);
            const double scales[] = {0.8, 1.0, 1.25};
            const StoredVariant &one = layer.variants[1];
            EXPECT_EQ(one.width, run.width);
            EXPECT_EQ(one.height, run.height);
            for (size_t k = 0; k < 3; ++k) {
                const StoredVariant &v = layer.variants[k];
                const double s = scales[k];
                EXPECT_EQ(v.scale, s);
                // Every length of a variant is the 1.0 length times the scale, halves away from zero.
                EXPECT_EQ(v.width, static_cast<uint32_t>(std::lround(one.width * s)));
                EXPECT_EQ(v.height, static_cast<uint32_t>(std::lround(one.height * s)));
                EXPECT_EQ(v.offsetX, static_cast<int32_t>(std::lround(one.offsetX * s)));
                EXPECT_EQ(v.offsetY, static_cast<int32_t>(std::lround(one.offsetY * s)));
                // A block as large as the box scales like it; a larger one (spilling outward) has both its edges
                // scaled, so that it still meets the box's edges.
                const bool spills = one.pixelWidth != one.width || one.pixelHeight != one.height;
                if (!spills) {
                    EXPECT_EQ(v.pixelWidth, v.width);
                    EXPECT_EQ(v.pixelHeight, v.height);
                } else {
                    EXPECT_EQ(v.offsetX + static_cast<int64_t>(v.pixelWidth),
                              std::lround((one.offsetX + static_cast<double>(one.pixelWidth)) * s));
                    EXPECT_EQ(v.offsetY + static_cast<int64_t>(v.pixelHeight),
                              std::lround((one.offsetY + static_cast<double>(one.pixelHeight)) * s));
                }
            }
        }
    }
}

TEST_P(ShippedImageSetB, ReadsWholeAtEveryScale) {
    const SetRow &row = GetParam();
    const CResourceEntry *entry = embedded(row.name);
    ASSERT_NE(entry, nullptr);
    for (double scale : {0.8, 1.0, 1.25}) {
        test::UIScaleOverride override(scale);
        CMemoryReader in(entry->data, entry->size);
        CImageSet set;
        ASSERT_EQ(test::message(set.read(in)), "") << row.name << " at " << scale;
        EXPECT_EQ(in.bytesLeft(), 0);
    }
}

std::string rowName(const ::testing::TestParamInfo<SetRow> &info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(Sets, ShippedImageSetB, ::testing::ValuesIn(setRows()), rowName);

// ---- The frames' centre shade ----

// The frame fills its centre with the shade sampled from the first row of its bottom-right corner (image 6):
// that row opens with an opaque run whose first two pixels have the shade, at every scale.
TEST(ShippedImageSetBFrames, TheBottomRightCornerOpensWithTheCentreShade) {
    const struct {
        const char *name;
        int32_t shade;
    } frames[] = {{"frame", 214},        {"popup", 210},        {"popup2", 190}, {"editbox", 228},   {"statusbar", 204},
                  {"groupcaption", 222}, {"instancename", 200}, {"shadow", 255}, {"shadowhard", 255}};
    for (const auto &frame : frames)
        for (double scale : {0.8, 1.0, 1.25}) {
            SCOPED_TRACE(std::string(frame.name) + " at " + std::to_string(scale));
            test::UIScaleOverride override(scale);
            const CResourceEntry *entry = embedded(frame.name);
            ASSERT_NE(entry, nullptr);
            CMemoryReader in(entry->data, entry->size);
            CImageSet set;
            ASSERT_EQ(test::message(set.read(in)), "");
            ASSERT_GT(set.images.count(), 6);
            ASSERT_NE(set.images[6], nullptr);
            const CImageLayer &corner = *set.images[6]->layers[0];
            EXPECT_EQ(corner.firstColorIndex, frame.shade);
            // The first row's first code: an opaque run (type 2) of two pixels or more, all of the shade.
            const uint8_t *block = corner.codedPixels();
            ASSERT_NE(block, nullptr);
            const uint32_t offset = block[2] | block[3] << 8 | block[4] << 16 | static_cast<uint32_t>(block[5]) << 24;
            ASSERT_GT(offset, 0u);
            uint32_t code = block[offset];
            uint32_t at = offset + 1;
            if (code & 4)
                code |= block[at++] << 8;
            EXPECT_EQ(code & 3, 2u);
            const uint32_t length = code >> 3;
            ASSERT_GE(length, 2u);
            EXPECT_EQ(block[at], frame.shade);
            EXPECT_EQ(block[at + 1], frame.shade);
        }
}

// A frame drawn as the frame view draws it (corners at the corners, edges repeated from their aligned start,
// each piece clipped to its place, the centre filled with the shade of the bottom-right corner), three edge
// lengths larger than its smallest size: the edges repeat seamlessly, the corners run on into them and the
// centre continues the body, so every row from the corners' last row to the bottom corners' first row is the
// same, and every column likewise.
TEST(ShippedImageSetBFrames, PiecesAndCentreJoinSeamlessly) {
    // Piece k (image k + 1) by column and row.
    const int32_t cells[8][2] = {{1, 2}, {0, 1}, {2, 1}, {1, 0}, {0, 2}, {2, 2}, {0, 0}, {2, 0}};
    // The button frames' unnamed ranges are images 1 to 8 as well.
    for (const char *name : {"frame", "popup", "popup2", "editbox", "statusbar", "groupcaption", "instancename",
                             "shadow", "shadowhard", "button", "buttonreal", "buttonab"})
        for (double scale : {0.8, 1.0, 1.25}) {
            SCOPED_TRACE(std::string(name) + " at " + std::to_string(scale));
            test::UIScaleOverride override(scale);
            const CResourceEntry *entry = embedded(name);
            ASSERT_NE(entry, nullptr);
            CMemoryReader in(entry->data, entry->size);
            CImageSet set;
            ASSERT_EQ(test::message(set.read(in)), "");
            auto piece = [&](int32_t k) -> const CImageLayer & { return *set.images[k + 1]->layers[0]; };
            const int32_t cornerWidth = static_cast<int32_t>(piece(6).width);
            const int32_t cornerHeight = static_cast<int32_t>(piece(6).height);
            const int32_t edge = static_cast<int32_t>(piece(3).width);
            const int32_t margin = 16, width = 2 * cornerWidth + 3 * edge, height = 2 * cornerHeight + 3 * edge;
            const int32_t columnX[] = {0, cornerWidth, cornerWidth + 3 * edge};
            const int32_t rowY[] = {0, cornerHeight, cornerHeight + 3 * edge};
            const int32_t columnWidth[] = {cornerWidth, 3 * edge, cornerWidth};
            const int32_t rowHeight[] = {cornerHeight, 3 * edge, cornerHeight};

            CLinearBitmap bitmap;
            test::paint(bitmap, width + 2 * margin, height + 2 * margin, {10, 20, 30, 0});
            CColor colour;
            test::fillTestRamp(colour, 1.0);
            bitmap.fillRect({margin + cornerWidth, margin + cornerHeight, 3 * edge, 3 * edge}, &colour,
                            piece(5).firstColorIndex, 1.0);
            for (int32_t k = 0; k < 8; ++k) {
                const int32_t c = cells[k][0], r = cells[k][1];
                const CImageLayer &layer = piece(k);
                const CPixelRect slot{margin + columnX[c], margin + rowY[r], columnWidth[c], rowHeight[r]};
                const int32_t w = static_cast<int32_t>(layer.width), h = static_cast<int32_t>(layer.height);
                const int32_t x = slot.x + (c == 2 ? slot.width - w : 0), y = slot.y + (r == 2 ? slot.height - h : 0);
                for (int32_t ty = y; ty < slot.y + slot.height; ty += (r == 1 ? h : slot.height))
                    for (int32_t tx = x; tx < slot.x + slot.width; tx += (c == 1 ? w : slot.width))
                        bitmap.drawImageLayer(layer, tx, ty, slot, &colour, 1.0, false);
            }

            for (int32_t y = cornerHeight - 1; y <= height - cornerHeight; ++y)
                for (int32_t x = 0; x < width; ++x)
                    ASSERT_EQ(test::pixelOf(bitmap, margin + x, margin + y),
                              test::pixelOf(bitmap, margin + x, margin + cornerHeight))
                        << "row " << y << ", column " << x;
            for (int32_t x = cornerWidth - 1; x <= width - cornerWidth; ++x)
                for (int32_t y = 0; y < height; ++y)
                    ASSERT_EQ(test::pixelOf(bitmap, margin + x, margin + y),
                              test::pixelOf(bitmap, margin + cornerWidth, margin + y))
                        << "column " << x << ", row " << y;
        }
}

// The rows (along x) or columns (along y) of a layer as drawn, block-wide, through the test ramp.
std::vector<std::vector<test::Pixel>> linesOf(const CImageLayer &layer, bool columns) {
    CLinearBitmap bitmap;
    test::paint(bitmap, static_cast<int32_t>(layer.pixelWidth), static_cast<int32_t>(layer.pixelHeight),
                {10, 20, 30, 0});
    CColor colour;
    test::fillTestRamp(colour, 1.0);
    bitmap.drawImageLayer(layer, -layer.offsetX, -layer.offsetY, {0, 0, bitmap.width, bitmap.height}, &colour, 1.0,
                          false);
    std::vector<std::vector<test::Pixel>> lines(columns ? bitmap.width : bitmap.height);
    for (int32_t y = 0; y < bitmap.height; ++y)
        for (int32_t x = 0; x < bitmap.width; ++x)
            lines[columns ? x : y].push_back(test::pixelOf(bitmap, x, y));
    return lines;
}

// Pieces that repeat along an axis are the same at every step, and the pieces that end them run on into them:
// the scroll bars' tracks and thumb middles between the thumb's caps, the sliders' track bodies between their
// caps and the selection area's edges.
TEST(ShippedImageSetBPieces, RepeatedPiecesJoinSeamlessly) {
    const struct {
        const char *set;
        int32_t repeated;
        bool alongY;
        int32_t before, after; // pieces whose last / first line continues the repeated one; -1 for none
    } rows[] = {{"scroller", 0, true, -1, -1},   {"scroller", 1, false, -1, -1},  {"scroller", 2, true, 4, 3},
                {"scroller", 7, false, 9, 8},    {"csurface", 103, true, -1, -1}, {"csurface", 203, false, -1, -1},
                {"csurface", 50, false, -1, -1}, {"csurface", 60, true, -1, -1}};
    for (const auto &row : rows)
        for (double scale : {0.8, 1.0, 1.25}) {
            SCOPED_TRACE(std::string(row.set) + " image " + std::to_string(row.repeated) + " at " +
                         std::to_string(scale));
            test::UIScaleOverride override(scale);
            const CResourceEntry *entry = embedded(row.set);
            ASSERT_NE(entry, nullptr);
            CMemoryReader in(entry->data, entry->size);
            CImageSet set;
            ASSERT_EQ(test::message(set.read(in)), "");
            // Lines across the axis, taken one after the other along it.
            const auto lines = linesOf(*set.images[row.repeated]->layers[0], !row.alongY);
            ASSERT_FALSE(lines.empty());
            for (const auto &line : lines)
                EXPECT_EQ(line, lines[0]);
            if (row.before >= 0) {
                EXPECT_EQ(linesOf(*set.images[row.before]->layers[0], !row.alongY).back(), lines[0]);
            }
            if (row.after >= 0) {
                EXPECT_EQ(linesOf(*set.images[row.after]->layers[0], !row.alongY).front(), lines[0]);
            }
        }
}

// The shadows reach beyond the frame's pieces: their outer pieces are drawn on larger blocks placed by
// negative offsets, the lit frames on exactly their boxes.
TEST(ShippedImageSetBFrames, OnlyTheShadowsSpillBeyondTheirPieces) {
    for (const char *name :
         {"frame", "popup", "popup2", "editbox", "statusbar", "groupcaption", "instancename", "shadow", "shadowhard"}) {
        SCOPED_TRACE(name);
        const bool isShadow = std::string(name).rfind("shadow", 0) == 0;
        StoredSet stored;
        ASSERT_NO_FATAL_FAILURE(collect(name, stored));
        // Image 7 is the top-left corner, image 6 the bottom-right one.
        const StoredVariant &topLeft = stored.images[7][0].variants[1];
        const StoredVariant &bottomRight = stored.images[6][0].variants[1];
        EXPECT_EQ(topLeft.offsetX < 0 && topLeft.offsetY < 0, isShadow);
        EXPECT_EQ(topLeft.pixelWidth > topLeft.width, isShadow);
        EXPECT_EQ(bottomRight.pixelHeight > bottomRight.height, isShadow);
        EXPECT_EQ(bottomRight.offsetX, 0);
    }
}

// A ruler draws each hairline at the ruled view's edge: an outward hairline runs away from the view, an inward
// one into it, so the image reaches back from its point (a negative offset) on exactly one side of each pair.
TEST(ShippedImageSetBRuler, HairlinesRunFromTheViewsEdgeInwardOrOutward) {
    const struct {
        int32_t side;
        bool outward;
        int32_t offsetX, offsetY; // of the edge kind (9 long) at scale 1.0
    } rows[] = {{0, false, 0, 0}, {0, true, 0, -9}, {1, false, 0, -9}, {1, true, 0, 0},
                {2, false, 0, 0}, {2, true, -9, 0}, {3, false, -9, 0}, {3, true, 0, 0}};
    StoredSet stored;
    ASSERT_NO_FATAL_FAILURE(collect("ruler", stored));
    for (const auto &row : rows) {
        const uint32_t index = 2 * 8 + row.side * 2 + (row.outward ? 1 : 0);
        SCOPED_TRACE("image " + std::to_string(index));
        ASSERT_EQ(stored.images.count(index), 1u);
        const StoredVariant &v = stored.images[index][0].variants[1];
        EXPECT_EQ(v.offsetX, row.offsetX);
        EXPECT_EQ(v.offsetY, row.offsetY);
    }
}

} // namespace
} // namespace tarn
