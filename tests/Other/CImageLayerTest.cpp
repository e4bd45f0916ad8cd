/*
 * Exercises CImageLayer's run-length encoder, its choice of a single scale variant when reading,
 * and the write/read round trip. encode turns 8-, 24- or 32-bit source pixels into a coded block,
 * stored in the layer itself or in a variant keyed by scale, depending on its last argument. read
 * keeps only the variant nearest the current UI scale, checks just that block, and samples
 * firstColorIndex from its first row. The support byte helpers build the records that read expects
 * and write must produce.
 */
#include "Other/CImageLayer.h"

#include "Core/CDataSet.h"
#include "Core/CMemoryReader.h"
#include "Core/CMemoryWriteBuffer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Support/ImageSetBytes.h"
#include "Support/StreamTestSupport.h"
#include "Support/UIScaleOverride.h"

namespace tarn {
namespace {

using test::Bytes;
using test::VariantBytes;

// 32-bit source pixels from (byte 0, alpha) pairs: a ramp index, or the blue of a colour, with its alpha.
Bytes rgba(const std::vector<std::pair<uint8_t, uint8_t>> &pixels) {
    // The second and third bytes of each pixel stay zero, so the cases vary only the first byte
    // and the alpha.
    Bytes out;
    for (auto [first, alpha] : pixels)
        out.insert(out.end(), {first, 0, 0, alpha});
    return out;
}

Bytes ownBlock(const CImageLayer &layer) { return test::contents(layer.pixels); }

// A layer without coded pixels gives an empty vector instead of reading through null.
Bytes coded(const CImageLayer &layer) {
    const uint8_t *p = layer.codedPixels();
    return p == nullptr ? Bytes() : Bytes(p, p + layer.codedSize());
}

struct EncodeCase {
    const char *name;
    uint32_t channels;
    int32_t bitsPerPixel;
    int32_t width;
    int32_t height;
    Bytes source;
    Bytes expected;
};

TEST(CImageLayerTest, EncoderWritesTheWorkedExamples) {
    // 40 pixels of index 9 with alpha 0, then ten opaque pixels 100 to 109, whose indices end the
    // expected bytes.
    Bytes forty = rgba(std::vector<std::pair<uint8_t, uint8_t>>(40, {9, 0}));
    Bytes ten;
    Bytes fortyTenExpected = {0x01, 0x00, 0x06, 0x00, 0x00, 0x00, 0x44, 0x01, 0x52};
    for (uint8_t i = 0; i < 10; ++i) {
        Bytes pixel = rgba({{static_cast<uint8_t>(100 + i), 255}});
        ten.insert(ten.end(), pixel.begin(), pixel.end());
        fortyTenExpected.push_back(static_cast<uint8_t>(100 + i));
    }
    forty.insert(forty.end(), ten.begin(), ten.end());

    const std::vector<EncodeCase> cases = {
        {"one row of three pixels, 2 channels",
         2,
         32,
         3,
         1,
         rgba({{20, 0}, {20, 128}, {30, 255}}),
         {0x01, 0x00, 0x06, 0x00, 0x00, 0x00, 0x08, 0x09, 0x14, 0x80, 0x0A, 0x1E}},
        {"40 transparent then 10 opaque: a two-byte code", 2, 32, 50, 1, forty, fortyTenExpected},
        {"alpha 3, 4, 248, 249: transparent, partly, partly, opaque",
         1,
         32,
         4,
         1,
         rgba({{0, 3}, {0, 4}, {0, 248}, {0, 249}}),
         {0x01, 0x00, 0x06, 0x00, 0x00, 0x00, 0x08, 0x11, 0x04, 0xF8, 0x0A}},
        {"a row that starts partly transparent after an opaque end begins with the lone 02",
         1,
         32,
         2,
         2,
         rgba({{0, 100}, {0, 255}, {0, 100}, {0, 0}}),
         {0x02, 0x00, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x00, 0x00, 0x00, 0x09, 0x64, 0x0A, 0x02, 0x09, 0x64, 0x08}},
        {"a transparent row has offset 0 and keeps its code; the next row adds no empty run",
         1,
         32,
         2,
         2,
         rgba({{0, 0}, {0, 0}, {0, 255}, {0, 255}}),
         {0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x0B, 0x00, 0x00, 0x00, 0x10, 0x12}},
        {"sources without alpha are opaque: 24-bit colour",
         4,
         24,
         2,
         1,
         {1, 2, 3, 4, 5, 6},
         {0x01, 0x00, 0x06, 0x00, 0x00, 0x00, 0x12, 1, 2, 3, 4, 5, 6}},
        {"8-bit ramp indices", 2, 8, 2, 1, {7, 8}, {0x01, 0x00, 0x06, 0x00, 0x00, 0x00, 0x12, 7, 8}},
        {"partly transparent colour carries blue, green, red, alpha",
         4,
         32,
         1,
         1,
         {1, 2, 3, 128},
         {0x01, 0x00, 0x06, 0x00, 0x00, 0x00, 0x09, 1, 2, 3, 128}},
        {"no rows", 2, 32, 5, 0, {}, {0x00, 0x00}},
    };
    for (const EncodeCase &c : cases) {
        CImageLayer layer;
        // Scale 1.0, slot 0, no offsets or advance, and false as the last argument, so the block
        // goes into the layer itself.
        CImageLayer::encode(layer, 1.0, 0, c.source.data(), c.width, c.height, c.bitsPerPixel, 0, 0, 0, 0, 0.0,
                            c.channels, false);
        EXPECT_EQ(ownBlock(layer), c.expected) << c.name;
    }
}

TEST(CImageLayerTest, EncoderSplitsRunsAt8191) {
    const Bytes source(8192, 42);
    CImageLayer layer;
    CImageLayer::encode(layer, 1.0, 0, source.data(), 8192, 1, 8, 0, 0, 0, 0, 0.0, 2, false);
    const Bytes block = ownBlock(layer);
    // From the message below: 6 leading bytes, a two-byte code followed by 8191 indices, then a
    // one-byte code followed by the last index.
    ASSERT_EQ(block.size(), 6u + 2 + 8191 + 1 + 1);
    EXPECT_EQ(block[6], 0xFE) << "opaque, long, length 8191: 2 + 4 + 8 x 8191 = 0xFFFE";
    EXPECT_EQ(block[7], 0xFF);
    EXPECT_EQ(block[8 + 8191], 0x0A) << "then an opaque run of 1";
    EXPECT_EQ(block.back(), 42);
}

// With false as the last argument the layer's own fields are filled; with true, the variant of
// that scale.
TEST(CImageLayerTest, EncoderFillsTheChosenVariantOrTheVariantOfItsScale) {
    const Bytes source = rgba({{5, 255}, {6, 255}});
    CImageLayer layer;
    layer.firstColorIndex = 77;
    // No variant is made, so scale 9.0 goes unused. width and height add the arguments after the
    // offsets to the 2 × 1 source, 2 + 1 = 3 and 1 + 2 = 3, while pixelWidth and pixelHeight keep
    // 2 and 1.
    CImageLayer::encode(layer, 9.0, 3, source.data(), 2, 1, 32, -4, -12, 1, 2, 2.5, 2, false);
    EXPECT_EQ(layer.colorSlot, 3u);
    EXPECT_EQ(layer.channels, 2u);
    EXPECT_EQ(layer.width, 3u);
    EXPECT_EQ(layer.height, 3u);
    EXPECT_EQ(layer.advance, 3.0) << "halves round away from zero";
    EXPECT_EQ(layer.offsetX, -4);
    EXPECT_EQ(layer.offsetY, -12);
    EXPECT_EQ(layer.pixelWidth, 2u);
    EXPECT_EQ(layer.pixelHeight, 1u);
    EXPECT_EQ(layer.firstColorIndex, 77) << "encoding does not sample";
    EXPECT_TRUE(layer.variants.isEmpty());

    // Both 1.25 calls land in one variant: the later one sets offsetX to 7, and -2.5 rounds to -3.
    CImageLayer::encode(layer, 1.25, 1, source.data(), 2, 1, 32, 0, 0, 0, 0, -2.5, 2, true);
    CImageLayer::encode(layer, 0.8, 1, source.data(), 1, 1, 32, 0, 0, 0, 0, 0.0, 2, true);
    CImageLayer::encode(layer, 1.25, 1, source.data(), 2, 1, 32, 7, 0, 0, 0, -2.5, 2, true);
    EXPECT_EQ(layer.width, 3u) << "the chosen variant stays";
    ASSERT_EQ(layer.variants.count(), 2) << "the same scale is the same variant";
    // Variants are ordered by scale key, so 0.8 comes first.
    EXPECT_EQ(layer.variants.first()->key, 0.8);
    const CImageLayerVariant &variant = *layer.variants.last()->value;
    EXPECT_EQ(variant.advance, -3.0);
    EXPECT_EQ(variant.offsetX, 7);
    EXPECT_EQ(test::contents(variant.pixels), (Bytes{0x01, 0x00, 0x06, 0x00, 0x00, 0x00, 0x12, 5, 6}));
}

// Values beyond 1e20 and infinities come back unchanged, and NaN stays NaN. 4294967296.5 lies past
// the 32-bit range yet still rounds half away from zero, to 4294967297.
TEST(CImageLayerTest, AdvancesThatNoIntegerHoldsAreRoundedWithoutOverflow) {
    const Bytes source = {1};
    const double cases[] = {std::numeric_limits<double>::quiet_NaN(), 1e300, -1e300,
                            std::numeric_limits<double>::infinity(), 4294967296.5};
    for (double advance : cases) {
        CImageLayer layer;
        CImageLayer::encode(layer, 1.0, 0, source.data(), 1, 1, 8, 0, 0, 0, 0, advance, 1, false);
        // NaN never compares equal, so it needs its own check.
        if (std::isnan(advance))
            EXPECT_TRUE(std::isnan(layer.advance));
        else
            EXPECT_EQ(layer.advance, std::fabs(advance) > 1e20 ? advance : 4294967297.0) << advance;
    }
}

// A layer of three variants at 0.8, 1.0 and 1.25, told apart by their width.
Bytes threeScaleLayer() {
    // Every variant has the same one-byte block, and only its width, 10 + i, tells which one read
    // kept.
    std::vector<VariantBytes> variants;
    const double scales[] = {0.8, 1.0, 1.25};
    for (int i = 0; i < 3; ++i) {
        VariantBytes v;
        v.scale = scales[i];
        v.width = 10u + static_cast<uint32_t>(i);
        v.pixels = test::codedBlock({{0x0A}});
        variants.push_back(v);
    }
    return test::layerRecord(0, 1, variants);
}

TEST(CImageLayerTest, ReadingKeepsTheVariantNearestToTheUIScale) {
    struct Case {
        double uiScale;
        std::vector<double> scales;
        int32_t expected;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // 1.125 lies halfway between 1.0 and 1.25 and keeps 1.0. A NaN scale is passed over, and a
    // list with no usable scale gives -1.
    const std::vector<Case> cases = {
        {1.0, {0.8, 1.0, 1.25}, 1}, {1.1, {0.8, 1.0, 1.25}, 1}, {1.125, {0.8, 1.0, 1.25}, 1},
        {0.9, {0.8, 1.0, 1.25}, 0}, {2.0, {0.8, 1.0, 1.25}, 2}, {1.0, {}, -1},
        {1.0, {nan, 1.25}, 1},      {1.0, {nan}, -1},
    };
    for (const Case &c : cases) {
        test::UIScaleOverride scale(c.uiScale);
        EXPECT_EQ(chooseScaleVariant(c.scales.data(), static_cast<int32_t>(c.scales.size())), c.expected)
            << "ui scale " << c.uiScale;
        // Only the three-scale cases match threeScaleLayer, so only they are also read from bytes.
        if (c.scales.size() != 3)
            continue;
        CImageLayer layer;
        ASSERT_EQ(test::readFrom(layer, threeScaleLayer()), nullptr);
        EXPECT_EQ(layer.width, 10u + static_cast<uint32_t>(c.expected)) << "ui scale " << c.uiScale;
        // After reading, the chosen variant's fields sit in the layer itself and the variant map
        // is empty.
        EXPECT_TRUE(layer.variants.isEmpty()) << "reading keeps one variant only";
    }

    test::UIScaleOverride scale(1.0);
    CImageLayer layer;
    layer.firstColorIndex = 9;
    // A record without variants still reads, and firstColorIndex is reset from 9 to 128.
    ASSERT_EQ(test::readFrom(layer, test::layerRecord(2, 2, {})), nullptr);
    EXPECT_EQ(layer.codedPixels(), nullptr) << "no variant, no pixels";
    EXPECT_EQ(layer.colorSlot, 2u);
    EXPECT_EQ(layer.firstColorIndex, 128);
}

TEST(CImageLayerTest, FirstColorIndexIsSampledFromTheFirstRow) {
    struct Case {
        const char *name;
        uint32_t channels;
        uint32_t pixelWidth;
        Bytes block;
        int32_t expected;
    };
    // The first row is twenty zero bytes and then 0x08.
    Bytes missRow(20, 0x00);
    missRow.push_back(0x08);
    const std::vector<Case> cases = {
        {"opaque run of one index", 2, 3, test::codedBlock({{0x1A, 7, 7, 7}}), 7},
        {"no rows", 2, 0, test::codedBlock({}), 255},
        {"the byte after the hit lies past the block", 1, 1, test::codedBlock({{0x0A}}), 128},
        {"the next probe lies past the block", 1, 2, test::codedBlock({{0x08, 0x0A}}), 128},
        {"ten probes without a hit", 1, 1, test::codedBlock({missRow}), 128},
        {"an empty first row probes the row table", 2, 1, test::codedBlock({{}, {0x0A, 3}}), 0},
    };
    // UI scale 1.0 makes the one variant in each record the chosen one.
    test::UIScaleOverride scale(1.0);
    for (const Case &c : cases) {
        VariantBytes v;
        v.pixelWidth = c.pixelWidth;
        // pixelHeight is taken from the block's first byte, so the record agrees with the block it
        // carries.
        v.pixelHeight = static_cast<uint32_t>(c.block[0]);
        v.pixels = c.block;
        CImageLayer layer;
        ASSERT_EQ(test::readFrom(layer, test::layerRecord(0, c.channels, {v})), nullptr) << c.name;
        EXPECT_EQ(layer.firstColorIndex, c.expected) << c.name;
    }
}

// The 0.8 variant holds a run type the reader refuses. At UI scale 1.0 that variant is never
// chosen, so the read succeeds.
TEST(CImageLayerTest, OnlyTheChosenVariantIsChecked) {
    VariantBytes damaged;
    damaged.scale = 0.8;
    damaged.pixels = test::codedBlock({{0x0B}});
    VariantBytes good;
    good.pixels = test::codedBlock({{0x0A}});
    const Bytes bytes = test::layerRecord(0, 1, {damaged, good});
    {
        test::UIScaleOverride scale(1.0);
        CImageLayer layer;
        EXPECT_EQ(test::readFrom(layer, bytes), nullptr);
    }
    test::UIScaleOverride scale(0.8);
    CImageLayer layer;
    EXPECT_NE(test::message(test::readFrom(layer, bytes)).find("run of type 3"), std::string::npos);
    EXPECT_EQ(layer.codedPixels(), nullptr) << "a refused block is not kept";
}

// Writing stores both variants, and each UI scale reads its own back.
TEST(CImageLayerTest, WriteStoresEveryVariantAndReadingAtEachScaleGivesItsPixels) {
    const Bytes small = rgba({{1, 255}});
    const Bytes large = rgba({{2, 255}, {3, 128}});
    CImageLayer built;
    CImageLayer::encode(built, 1.25, 3, large.data(), 2, 1, 32, -1, -2, 0, 0, 0.0, 2, true);
    CImageLayer::encode(built, 0.8, 3, small.data(), 1, 1, 32, 0, 0, 0, 0, 0.0, 2, true);
    CMemoryWriteBuffer buffer;
    ASSERT_EQ(built.write(buffer), nullptr);
    const Bytes bytes = test::contents(buffer);

    for (double uiScale : {0.8, 1.25}) {
        test::UIScaleOverride scale(uiScale);
        CImageLayer layer;
        ASSERT_EQ(test::readFrom(layer, bytes), nullptr);
        // find looks variants up by exact scale key, so uiScale must equal the scale given to
        // encode.
        const CImageLayerVariant &expected = *built.variants.find(uiScale)->value;
        EXPECT_EQ(coded(layer), test::contents(expected.pixels)) << uiScale;
        EXPECT_EQ(layer.pixelWidth, expected.pixelWidth);
        EXPECT_EQ(layer.offsetY, expected.offsetY);
        EXPECT_EQ(layer.colorSlot, 3u);

        CMemoryWriteBuffer again;
        ASSERT_EQ(layer.write(again), nullptr);
        // A read layer writes an empty variant list, so its bytes equal a bare record with slot 3
        // and two channels, not the original.
        EXPECT_EQ(test::contents(again), test::layerRecord(3, 2, {})) << "a read layer has no variants to write";
    }
}

} // namespace
} // namespace tarn
