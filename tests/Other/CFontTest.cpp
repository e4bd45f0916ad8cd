/*
 * Drives CFont's stream format end to end: write emits version words, the glyph image set and
 * three metrics (line height, line gap, descent), and read parses them back in that order. Each
 * glyph layer keeps the variant picked by the UI scale in force at read time. Streams that run dry
 * or refuse bytes must leave an error chain ending in the location of the field involved, and a
 * failed read keeps whatever it got before the failure. Helpers build fonts the way a font tool
 * does, and FullStream fills up after a set byte budget.
 */
#include "Other/CFont.h"

#include "Core/CMemoryReader.h"
#include "Core/CMemoryWriteBuffer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Support/ImageSetBytes.h"
#include "Support/StreamTestSupport.h"
#include "Support/UIScaleOverride.h"

namespace tarn {
namespace {

using test::Bytes;

using test::written;

// Takes the first `budget` bytes, then fails every write.
class FullStream : public COutputStream {
public:
    // The budget counts bytes and shrinks by each accepted write.
    explicit FullStream(int64_t budget) : m_budget(budget) {}
    CError *write(const void *, int32_t count) override {
        // A write larger than the remaining budget fails as a whole, and the budget is left
        // unchanged.
        if (count > m_budget)
            return addError(nullptr, "Sources/Test/FullStream", 1, emptyString, "disk full");
        m_budget -= count;
        return nullptr;
    }

private:
    int64_t m_budget;
};

// A glyph as a font tool builds it: one coverage layer in colour slot 0 with a variant for each shipped scale,
// whose advance and rise grow with the scale.
void addGlyph(CFont &font, int32_t code, int32_t advance, int32_t rise) {
    // The image table grows so the code becomes a valid index; the slots in between stay empty.
    if (code >= font.images.count())
        font.images.resize(code + 1);
    font.images[code] = new CImage();
    // The three encode calls, each with true as the last argument, fill this one layer's variants,
    // keyed by scale.
    CImageLayer &layer = *font.images[code]->layers.appendNew();
    const Bytes coverage = {0, 0, 0, 255, 0, 0, 0, 100};
    for (double scale : {0.8, 1.0, 1.25})
        CImageLayer::encode(layer, scale, 0, coverage.data(), 1, 2, 32, 1, static_cast<int32_t>(-rise * scale), 0, 0,
                            advance * scale, 1, true);
}

CFont &shippedLikeFont(CFont &font) {
    font.lineHeight = 14;
    font.lineGap = 3;
    font.descent = 3;
    addGlyph(font, 32, 4, 0);
    addGlyph(font, 65, 10, 12);
    addGlyph(font, 8710, 9, 11);
    // Resizing to 8711 keeps 8710 as the highest code, so 8711 and beyond are out of range.
    font.images.resize(8711);
    // Code 66 gets an image without layers, and glyph(66) is expected to be null below.
    font.images[66] = new CImage(); // a glyph image without layers
    return font;
}

TEST(CFontTest, TypeTagSpellsFontInMemory) {
    CFont font;
    // The tag's bytes in memory spell "font", and its numeric value is fixed as well.
    const uint32_t tag = font.getTypeTag();
    EXPECT_EQ(std::memcmp(&tag, "font", 4), 0);
    EXPECT_EQ(tag, 0x746E6F66u);
}

TEST(CFontTest, OtherVersionsReadNothingFurther) {
    struct Case {
        const char *name;
        Bytes bytes;
        int32_t lineHeight, lineGap, descent;
    };
    // outer2 holds an unknown outer version followed by a word the reader must not use. inner2
    // holds outer version 1 and glyph set version 2, then three metrics that include a negative
    // and the largest int32.
    Bytes outer2, inner2;
    test::putU32(outer2, 2);
    test::putU32(outer2, 1); // would be the glyphs' version
    test::putU32(inner2, 1);
    test::putU32(inner2, 2);
    for (int32_t metric : {-7, 5, 0x7FFFFFFF})
        test::putU32(inner2, static_cast<uint32_t>(metric));
    const std::vector<Case> cases = {
        {"outer version 2", outer2, 0, 0, 0},
        {"outer version 1, glyph set version 2", inner2, -7, 5, 0x7FFFFFFF},
    };
    for (const Case &c : cases) {
        CFont font;
        // Both read without error: an unknown outer version reads nothing more, and glyph set
        // version 2 leaves the images empty while the metrics are still read.
        EXPECT_EQ(test::message(test::readFrom(font, c.bytes)), "") << c.name;
        EXPECT_EQ(font.images.count(), 0) << c.name;
        EXPECT_EQ(font.lineHeight, c.lineHeight) << c.name;
        EXPECT_EQ(font.lineGap, c.lineGap) << c.name;
        EXPECT_EQ(font.descent, c.descent) << c.name;
    }
}

TEST(CFontTest, WriteReadWriteGivesTheSameBytes) {
    CFont built;
    built.lineHeight = 17;
    built.lineGap = 5;
    built.descent = -5;
    // Slots 0 and 1 stay null and slot 2 holds one layer with one channel and no variants, so the
    // bytes cover null entries and an empty layer.
    built.images.resize(3);
    built.images[2] = new CImage();
    built.images[2]->layers.appendNew()->channels = 1;
    const Bytes first = written(built);
    CFont read;
    ASSERT_EQ(test::readFrom(read, first), nullptr);
    EXPECT_EQ(read.descent, -5);
    EXPECT_EQ(written(read), first);
    // The written bytes equal those the support helpers build for the same font, which fixes the
    // format apart from read.
    EXPECT_EQ(first, test::fontStream(test::imageSetStream({}, {test::imageRecord(2, {test::layerRecord(0, 1, {})})}),
                                      17, 5, -5));
}

TEST(CFontTest, GlyphsAreLookedUpByCharacterCode) {
    CFont built;
    const Bytes bytes = written(shippedLikeFont(built));
    // The UI scale at read time decides which variant each layer keeps; at 1.0, code 65 gets
    // advance 10 and offsetY -12.
    test::UIScaleOverride scale(1.0);
    CFont font;
    ASSERT_EQ(test::readFrom(font, bytes), nullptr);
    EXPECT_EQ(font.lineHeight, 14);
    EXPECT_EQ(font.images.count(), 8711);

    const std::vector<std::pair<int32_t, bool>> codes = {{-1, false},   {0, false},    {31, false},  {32, true},
                                                         {65, true},    {66, false},   {127, false}, {8710, true},
                                                         {8711, false}, {65535, false}};
    for (auto [code, present] : codes)
        EXPECT_EQ(font.glyph(code) != nullptr, present) << code;
    const CImageLayer &a = *font.glyph(65)->layers[0];
    EXPECT_EQ(a.advance, 10.0);
    EXPECT_EQ(a.offsetY, -12);
    EXPECT_EQ(a.channels, 1u);
    EXPECT_EQ(font.glyph(32)->layers[0]->advance, 4.0);

    // Rereading the same bytes at 0.8 keeps the 0.8 variants: 10 * 0.8 = 8.
    test::UIScaleOverride smaller(0.8);
    ASSERT_EQ(test::readFrom(font, bytes), nullptr);
    EXPECT_EQ(font.glyph(65)->layers[0]->advance, 8.0);
}

TEST(CFontTest, AReadThatFailsKeepsWhatItReadAndNamesTheField) {
    CFont built;
    built.lineHeight = 14;
    built.lineGap = 3;
    built.descent = 2;
    built.images.resize(34);
    built.images[33] = new CImage();
    const Bytes bytes = written(built);
    struct Case {
        size_t cut; // bytes removed from the end, or all of them
        const char *location;
        int32_t images, lineHeight, lineGap;
    };
    // Cutting every byte fails even the stream header. Cutting 4 bytes drops only descent, 8 also
    // drops lineGap, and 12 also drops lineHeight; the counts show what read kept.
    const std::vector<Case> cases = {
        {bytes.size(), "Sources/Other/CFont( 12 )", 0, 0, 0}, {bytes.size() - 4, "Sources/Other/CFont( 16 )", 0, 0, 0},
        {12, "Sources/Other/CFont( 18 )", 34, 0, 0},          {8, "Sources/Other/CFont( 19 )", 34, 14, 0},
        {4, "Sources/Other/CFont( 20 )", 34, 14, 3},
    };
    for (const Case &c : cases) {
        CFont font;
        const std::vector<std::string> chain =
            test::entries(test::readFrom(font, Bytes(bytes.begin(), bytes.end() - static_cast<std::ptrdiff_t>(c.cut))));
        ASSERT_GE(chain.size(), 3u) << c.location;
        EXPECT_EQ(chain[0].rfind("Premature end of memory resource", 0), 0u) << chain[0];
        EXPECT_EQ(chain.back(), c.location);
        // Only the case ending in CFont( 16 ) expects no CInputStream entry just before the font's
        // location.
        EXPECT_EQ(chain[chain.size() - 2].rfind("Sources/Core/CInputStream( ", 0) == 0,
                  std::string(c.location) != "Sources/Other/CFont( 16 )")
            << "the stream header's location comes before the font's";
        EXPECT_EQ(font.images.count(), c.images) << c.location;
        EXPECT_EQ(font.lineHeight, c.lineHeight) << c.location;
        EXPECT_EQ(font.lineGap, c.lineGap) << c.location;
        // descent is read last, so no cut lets it arrive.
        EXPECT_EQ(font.descent, 0) << c.location;
    }
}

TEST(CFontTest, AWriteThatFailsNamesTheField) {
    CFont font;
    font.images.resize(1);
    font.images[0] = new CImage();
    // size is the length of a complete write. The budgets end at the start, after the first word,
    // and just before each of the three trailing metrics.
    const int64_t size = static_cast<int64_t>(written(font).size());
    const std::vector<std::pair<int64_t, const char *>> cases = {
        {0, "Sources/Other/CFont( 30 )"},         {4, "Sources/Other/CFont( 32 )"},
        {size - 12, "Sources/Other/CFont( 34 )"}, {size - 8, "Sources/Other/CFont( 35 )"},
        {size - 4, "Sources/Other/CFont( 36 )"},
    };
    for (auto [budget, location] : cases) {
        FullStream full(budget);
        const std::vector<std::string> chain = test::entries(font.write(full));
        ASSERT_FALSE(chain.empty()) << location;
        // The first entry is FullStream's own message, and the font adds its location last.
        EXPECT_EQ(chain.front(), "disk full");
        EXPECT_EQ(chain.back(), location);
    }
}

} // namespace
} // namespace tarn
