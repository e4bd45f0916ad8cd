// Brush sets: the variant kept for the UI scale, stamps referred to in place or copied, and writing.
#include "Other/CBrushSet.h"

#include "Core/CMemoryReader.h"
#include "Core/CMemoryWriteBuffer.h"
#include "Support/GraphicDataBytes.h"
#include "Support/ScratchFolder.h"
#include "Support/StreamTestSupport.h"
#include "Support/UIScaleOverride.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

namespace tarn::test {
namespace {

using Lines = std::vector<std::string>;

// Reads a whole buffer into the set. It fails the test if any error entry comes back or if the
// read leaves bytes unconsumed.
void readFromMemory(CBrushSet &set, const DataBytes &bytes) {
    CMemoryReader reader(bytes.data(), static_cast<int32_t>(bytes.size()));
    ASSERT_EQ(entries(set.read(reader)), Lines{});
    ASSERT_EQ(reader.bytesLeft(), 0);
}

// A brush has 2^(2 × subPixelBits) stamps, each stampSize × stampSize bytes. With subPixelBits 2
// and stampSize 6, for example, that is 16 × 36 = 576 bytes. A brush without stamps yields an
// empty vector.
std::vector<uint8_t> stampsOf(const CBrush &brush) {
    const uint8_t *stamps = brush.stamps();
    if (stamps == nullptr)
        return {};
    size_t count = (size_t(1) << (2 * brush.subPixelBits)) * brush.stampSize * brush.stampSize;
    return std::vector<uint8_t>(stamps, stamps + count);
}

TEST(CBrushSetTest, TheVariantNearestToTheUIScaleIsKept) {
    const std::vector<BrushRecord> brushes = sampleBrushes();
    const DataBytes bytes = brushSetBytes(brushes);
    struct Case {
        double scale;
        size_t variant;
    };
    // Equal distances keep the earlier variant: 1.125 lies as near 1.0 as 1.25, 0.9 as near 0.8 as 1.0.
    const Case cases[] = {{1.0, 1}, {1.1, 1}, {1.125, 1}, {0.9, 0}, {0.8, 0}, {2.0, 2}, {0.1, 0}, {1.2, 2}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.scale);
        UIScaleOverride scale(c.scale);
        CBrushSet set;
        readFromMemory(set, bytes);
        ASSERT_EQ(set.getBrushCount(), 2);
        for (int32_t i = 0; i < 2; ++i) {
            const CBrush &brush = *set.getBrush(i);
            const VariantRecord &expected = brushes[i].variants[c.variant];
            EXPECT_EQ(brush.size, brushes[i].size);
            EXPECT_EQ(brush.subPixelBits, 2u);
            EXPECT_EQ(brush.stampSize, static_cast<int32_t>(expected.stampSize));
            EXPECT_EQ(brush.centreOffset, expected.centreOffset);
            EXPECT_EQ(stampsOf(brush), expected.stamps);
            // Reading keeps only the chosen variant's data on the brush itself, and its variant
            // map is left empty.
            EXPECT_TRUE(brush.variants.isEmpty());
        }
    }
}

// Overrides nest: each one restores the scale that was in force when it was created.
TEST(CBrushSetTest, TheUIScaleOverrideRestoresTheScale) {
    const double before = uiScale;
    {
        UIScaleOverride outer(1.25);
        {
            UIScaleOverride inner(0.8);
            EXPECT_EQ(uiScale, 0.8);
        }
        EXPECT_EQ(uiScale, 1.25);
    }
    EXPECT_EQ(uiScale, before);
}

// A set read from memory points stampReference into the caller's buffer and copies nothing. A set
// loaded from a file owns a copy in stampCopy. In both cases, stamps() returns whichever of the
// two is set.
TEST(CBrushSetTest, StampsFromMemoryAreUsedInPlaceAndFromAFileCopied) {
    UIScaleOverride scale(1.0);
    const std::vector<BrushRecord> brushes = sampleBrushes();
    const DataBytes bytes = brushSetBytes(brushes);

    CBrushSet inPlace;
    readFromMemory(inPlace, bytes);
    ScratchFolder folder;
    const std::string path = (folder / "brushes.bs").string();
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    CBrushSet copied;
    ASSERT_EQ(entries(copied.load(path.c_str())), Lines{});

    ASSERT_EQ(copied.getBrushCount(), inPlace.getBrushCount());
    for (int32_t i = 0; i < inPlace.getBrushCount(); ++i) {
        SCOPED_TRACE(i);
        const CBrush &lent = *inPlace.getBrush(i);
        const CBrush &own = *copied.getBrush(i);
        ASSERT_NE(lent.stampReference, nullptr);
        // The reference lies strictly inside the buffer, because header bytes come before any
        // stamps.
        EXPECT_TRUE(lent.stampReference > bytes.data() && lent.stampReference < bytes.data() + bytes.size());
        EXPECT_TRUE(lent.stampCopy.isEmpty());
        EXPECT_EQ(lent.stamps(), lent.stampReference);

        EXPECT_EQ(own.stampReference, nullptr);
        // Only the kept variant is copied.
        EXPECT_EQ(own.stampCopy.size(), static_cast<int32_t>(brushes[i].variants[1].stamps.size()));
        EXPECT_EQ(own.stamps(), own.stampCopy.data());

        EXPECT_EQ(stampsOf(own), stampsOf(lent));
        EXPECT_EQ(own.stampSize, lent.stampSize);
        EXPECT_EQ(own.centreOffset, lent.centreOffset);
    }
}

// The bytes of a valid set preceded by a leading 32-bit value of 2, and a set with no brushes,
// both read without errors as an empty set. getBrush returns null for an index past the end.
TEST(CBrushSetTest, OtherVersionsAndNoBrushesReadAsAnEmptySet) {
    DataBytes version2;
    put32(version2, 2);
    const DataBytes rest = brushSetBytes(sampleBrushes());
    version2.insert(version2.end(), rest.begin(), rest.end());
    DataBytes none = brushSetBytes({});
    for (const DataBytes *bytes : {&version2, &none}) {
        CBrushSet set;
        CMemoryReader reader(bytes->data(), static_cast<int32_t>(bytes->size()));
        EXPECT_EQ(entries(set.read(reader)), Lines{});
        EXPECT_EQ(set.getBrushCount(), 0);
        EXPECT_EQ(set.getBrush(0), nullptr);
    }

    // A set read before is emptied by the next read.
    CBrushSet set;
    // A set that already holds brushes is emptied when the following read yields none.
    readFromMemory(set, rest);
    CMemoryReader reader(version2.data(), static_cast<int32_t>(version2.size()));
    EXPECT_EQ(entries(set.read(reader)), Lines{});
    EXPECT_EQ(set.getBrushCount(), 0);
}

// The first brush has no variants at all. Both brushes must read with a stampSize of 0 and null
// stamps, and the first keeps its size of 3.0.
TEST(CBrushSetTest, ABrushWithoutVariantsHasNoStamps) {
    const DataBytes bytes = brushSetBytes({{3.0, 4, {}}, {0.0, 0, {variant(0, 1.0, 0, 0.5, 1)}}});
    CBrushSet set;
    readFromMemory(set, bytes);
    ASSERT_EQ(set.getBrushCount(), 2);
    for (int32_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(set.getBrush(i)->stampSize, 0);
        EXPECT_EQ(set.getBrush(i)->stamps(), nullptr);
    }
    EXPECT_EQ(set.getBrush(0)->size, 3.0);
}

// Reading drops the variant map, so writing emits each brush with only its size, subPixelBits 2
// and no variants.
TEST(CBrushSetTest, ASetThatWasReadWritesItsBrushesWithoutVariants) {
    const std::vector<BrushRecord> brushes = sampleBrushes();
    const DataBytes bytes = brushSetBytes(brushes);
    CBrushSet set;
    readFromMemory(set, bytes);
    EXPECT_EQ(written(set), brushSetBytes({{brushes[0].size, 2, {}}, {brushes[1].size, 2, {}}}));
}

// The variants are entered from the largest scale down. The map keyed by scale writes them in
// ascending order, so the output matches brushSetBytes of the original records.
TEST(CBrushSetTest, AuthoredVariantsAreWrittenInAscendingScaleOrder) {
    const std::vector<BrushRecord> brushes = sampleBrushes();
    CBrushSet set;
    for (const BrushRecord &record : brushes) {
        auto *brush = new CBrush();
        brush->size = record.size;
        brush->subPixelBits = record.subPixelBits;
        // Entered largest scale first: the map orders them.
        for (auto v = record.variants.rbegin(); v != record.variants.rend(); ++v) {
            auto *variant = new CBrushVariant();
            variant->stamps.assign(v->stamps.data(), static_cast<int32_t>(v->stamps.size()));
            variant->stampSize = static_cast<int32_t>(v->stampSize);
            variant->centreOffset = v->centreOffset;
            brush->variants.findOrInsert(v->scale)->value = variant;
        }
        set.appendBrush(brush);
    }
    const DataBytes bytes = written(set);
    EXPECT_EQ(bytes, brushSetBytes(brushes));

    // What was written reads back to the brushes it came from.
    UIScaleOverride scale(1.25);
    CBrushSet again;
    readFromMemory(again, bytes);
    ASSERT_EQ(again.getBrushCount(), 2);
    EXPECT_EQ(again.getBrush(1)->stampSize, 6);
    EXPECT_EQ(stampsOf(*again.getBrush(1)), brushes[1].variants[2].stamps);
}

// The third brush asks for 23 sub-pixel bits, which is over the limit of 22. The read returns the
// message plus one location entry each for CBrush and CBrushSet. The two brushes read before it
// remain, and the fourth is never reached.
TEST(CBrushSetTest, AFailingBrushIsDroppedAndTheOnesBeforeItStay) {
    std::vector<BrushRecord> brushes = sampleBrushes();
    brushes.push_back({1.0, 23, {}});
    brushes.push_back(brushes[0]);
    const DataBytes bytes = brushSetBytes(brushes);
    CBrushSet set;
    CMemoryReader reader(bytes.data(), static_cast<int32_t>(bytes.size()));
    Lines errors = entries(set.read(reader));
    ASSERT_EQ(errors.size(), 3u);
    EXPECT_EQ(errors[0], "Brush sub-pixel bits 23 exceed the limit of 22.");
    EXPECT_EQ(errors[1].rfind("Sources/Other/CBrush( ", 0), 0u);
    EXPECT_EQ(errors[2].rfind("Sources/Other/CBrushSet( ", 0), 0u);
    EXPECT_EQ(set.getBrushCount(), 2);
}

// The tag's four bytes in memory must spell brsh, and getTypeTag must return the same value.
TEST(CBrushSetTest, TheTypeTagSpellsBrsh) {
    CBrushSet set;
    EXPECT_EQ(set.getTypeTag(), 0x68737262u);
    EXPECT_EQ(std::memcmp(&CBrushSet::kTypeTag, "brsh", 4), 0);
}

} // namespace
} // namespace tarn::test
