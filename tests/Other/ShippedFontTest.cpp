// The ten font faces the library embeds: their layout to the last byte, the metrics, the character repertoire,
// and the glyph properties the text engine relies on (steady digits, the space, the base face's capitals).
#include "Other/CFont.h"

#include "Core/CMemoryReader.h"
#include "Core/CResourceReader.h"
#include "Support/ImageSetWalk.h"
#include "Support/StreamTestSupport.h"
#include "Support/UIScaleOverride.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace tarn::test {
namespace {

using Lines = std::vector<std::string>;

struct Face {
    const char *name;
    int32_t lineHeight;
    int32_t lineGap;
    int32_t descent;
};

const Face kFaces[] = {
    {"../../../Gfx/Fonts/base.fnt", 14, 3, 3},     {"../../../Gfx/Fonts/base_b.fnt", 14, 3, 3},
    {"../../../Gfx/Fonts/micro.fnt", 14, 3, 2},    {"../../../Gfx/Fonts/micro_b.fnt", 14, 3, 2},
    {"../../../Gfx/Fonts/micro-sm.fnt", 11, 3, 2}, {"../../../Gfx/Fonts/micro-sm_b.fnt", 11, 3, 2},
    {"../../../Gfx/Fonts/small.fnt", 10, 3, 3},    {"../../../Gfx/Fonts/small_b.fnt", 10, 3, 3},
    {"../../../Gfx/Fonts/title.fnt", 16, 5, 4},    {"../../../Gfx/Fonts/title_b.fnt", 17, 5, 5},
};

constexpr double kScales[] = {0.8, 1.0, 1.25};

// The repertoire of every face, as runs of codes.
std::set<int32_t> repertoire() {
    const std::pair<int32_t, int32_t> runs[] = {
        {32, 126},  {161, 161}, {170, 170}, {181, 181}, {183, 183},   {186, 186}, {191, 214}, {216, 246},
        {248, 255}, {305, 305}, {321, 322}, {338, 339}, {352, 353},   {376, 376}, {381, 382}, {402, 402},
        {731, 731}, {915, 915}, {920, 920}, {931, 931}, {934, 934},   {937, 937}, {945, 945}, {948, 949},
        {956, 956}, {960, 960}, {963, 964}, {966, 966}, {8710, 8710},
    };
    std::set<int32_t> codes;
    for (const auto &[first, last] : runs)
        for (int32_t c = first; c <= last; ++c)
            codes.insert(c);
    return codes;
}

int32_t le32(const uint8_t *p) {
    return static_cast<int32_t>(p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24);
}

class ShippedFontTest : public testing::Test {
protected:
    void SetUp() override { CResourceReader::buildIndex(); }

    static const CResourceEntry *entry(const Face &face) { return CResourceReader::findResource(CString(face.name)); }

    // Reads a face in place, as the library does, at the current UI scale; the read must end at the last byte.
    static void read(const Face &face, CFont &font) {
        const CResourceEntry *blob = entry(face);
        ASSERT_NE(blob, nullptr);
        CMemoryReader reader(blob->data, blob->size);
        ASSERT_EQ(entries(font.read(reader)), Lines{});
        EXPECT_EQ(reader.bytesLeft(), 0);
    }
};

TEST_F(ShippedFontTest, EachFaceReadsToItsLastByteWithTheMetricsLast) {
    for (const Face &face : kFaces) {
        SCOPED_TRACE(face.name);
        const CResourceEntry *blob = entry(face);
        ASSERT_NE(blob, nullptr);
        ASSERT_GT(blob->size, 16);
        EXPECT_EQ(le32(blob->data), 1);
        const uint8_t *tail = blob->data + blob->size - 12;
        EXPECT_EQ(le32(tail), face.lineHeight);
        EXPECT_EQ(le32(tail + 4), face.lineGap);
        EXPECT_EQ(le32(tail + 8), face.descent);

        CFont font;
        read(face, font);
        EXPECT_EQ(font.lineHeight, face.lineHeight);
        EXPECT_EQ(font.lineGap, face.lineGap);
        EXPECT_EQ(font.descent, face.descent);
    }
}

TEST_F(ShippedFontTest, EachFaceHoldsExactlyTheRepertoireWithoutRanges) {
    const std::set<int32_t> codes = repertoire();
    ASSERT_EQ(codes.size(), 189u);
    for (const Face &face : kFaces) {
        SCOPED_TRACE(face.name);
        CFont font;
        ASSERT_NO_FATAL_FAILURE(read(face, font));
        EXPECT_EQ(font.images.count(), 8711);
        EXPECT_TRUE(font.ranges.isEmpty());
        std::set<int32_t> present;
        for (int32_t c = 0; c < font.images.count(); ++c)
            if (font.images[c] != nullptr)
                present.insert(c);
        EXPECT_EQ(present, codes);
        for (int32_t c : codes) {
            const CImage *image = font.images[c];
            ASSERT_NE(image, nullptr);
            ASSERT_EQ(image->layers.count(), 1) << c;
            const CImageLayer &layer = *image->layers[0];
            EXPECT_EQ(layer.colorSlot, 0u) << c;
            EXPECT_EQ(layer.channels, 1u) << c;
            // A glyph's nominal box is its pixel block.
            EXPECT_EQ(layer.width, layer.pixelWidth) << c;
            EXPECT_EQ(layer.height, layer.pixelHeight) << c;
            EXPECT_GT(layer.advance, 0.0) << c;
            EXPECT_EQ(layer.advance, static_cast<double>(static_cast<int32_t>(layer.advance))) << c;
        }
    }
}

// The reader keeps one variant; the stream itself must carry the three scales, in order, for every glyph.
TEST_F(ShippedFontTest, EveryGlyphCarriesTheThreeScalesInOrder) {
    const std::vector<double> scales(std::begin(kScales), std::end(kScales));
    for (const Face &face : kFaces) {
        SCOPED_TRACE(face.name);
        const CResourceEntry *blob = entry(face);
        ASSERT_NE(blob, nullptr);
        CMemoryReader reader(blob->data, blob->size);
        uint32_t version = 0;
        ASSERT_EQ(message(reader.readUInt32(version)), "");
        ASSERT_EQ(version, 1u);
        WalkedImageSet set;
        ASSERT_NO_FATAL_FAILURE(walkImageSet(reader, set));
        EXPECT_EQ(set.rangeCount, 0u);
        EXPECT_EQ(set.images.size(), 189u);
        for (const WalkedImage &image : set.images) {
            ASSERT_EQ(image.layers.size(), 1u) << image.index;
            EXPECT_EQ(image.layers[0].scales, scales) << image.index;
        }
        EXPECT_EQ(reader.bytesLeft(), 12);
    }
}

// Readouts must not jitter: at every scale all ten digits share one advance.
TEST_F(ShippedFontTest, DigitsShareOneAdvanceAtEveryScale) {
    for (double s : kScales) {
        UIScaleOverride scale(s);
        for (const Face &face : kFaces) {
            SCOPED_TRACE(testing::Message() << face.name << " at " << s);
            CFont font;
            ASSERT_NO_FATAL_FAILURE(read(face, font));
            for (int32_t c = '0'; c <= '9'; ++c)
                ASSERT_NE(font.glyph(c), nullptr) << static_cast<char>(c);
            const double zero = font.glyph('0')->layers[0]->advance;
            for (int32_t c = '1'; c <= '9'; ++c)
                EXPECT_EQ(font.glyph(c)->layers[0]->advance, zero) << static_cast<char>(c);
        }
    }
}

// At scale 1.0 a capital H stands on the baseline, as high as the line above the descent plus one row.
TEST_F(ShippedFontTest, CapitalHeightFollowsTheMetrics) {
    for (const Face &face : kFaces) {
        SCOPED_TRACE(face.name);
        CFont font;
        ASSERT_NO_FATAL_FAILURE(read(face, font));
        ASSERT_NE(font.glyph('H'), nullptr);
        const CImageLayer &h = *font.glyph('H')->layers[0];
        EXPECT_EQ(static_cast<int32_t>(h.pixelHeight), face.lineHeight - face.descent + 1);
        EXPECT_EQ(h.offsetY, -static_cast<int32_t>(h.pixelHeight));
    }
}

TEST_F(ShippedFontTest, BaseFaceAtScaleOne) {
    CFont font;
    ASSERT_NO_FATAL_FAILURE(read(kFaces[0], font));
    const CImage *a = font.glyph(65);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->layers[0]->advance, 10.0);
    EXPECT_EQ(a->layers[0]->offsetY, -12);
    // The space is a glyph without pixels that still moves the pen.
    const CImage *space = font.glyph(32);
    ASSERT_NE(space, nullptr);
    ASSERT_EQ(space->layers.count(), 1);
    EXPECT_EQ(space->layers[0]->advance, 4.0);
    EXPECT_EQ(space->layers[0]->pixelHeight, 0u);
    EXPECT_EQ(font.glyph(31), nullptr);
    EXPECT_EQ(font.glyph(127), nullptr);
    EXPECT_EQ(font.glyph(8711), nullptr);
    EXPECT_NE(font.glyph(8710), nullptr);
}

} // namespace
} // namespace tarn::test
