/*
 * Tests how image sets are read, written and loaded. Each case builds a serialized stream with the
 * ImageSetBytes helpers: a version, named index ranges, then image records holding layers and
 * their scale variants. It feeds that stream to test::readFrom, CImageSet::read or CImageSet::load
 * and checks the resulting ranges, image slots, layer fields or error chain. UIScaleOverride fixes
 * the scale at which a layer's variant is chosen, so the decoded fields are predictable.
 * Round-trip cases compare written(set) with the bytes of a reread copy. Hostile cases require
 * every damaged stream to fail with no images stored, whether it is read from a sized
 * CMemoryReader or from a SizelessStream.
 */
#include "Other/CImageSet.h"

#include "Core/CFileReader.h"
#include "Core/CMemoryReader.h"
#include "Core/CMemoryWriteBuffer.h"
#include "Core/CResourceReader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "Support/ImageSetBytes.h"
#include "Support/ScratchFolder.h"
#include "Support/StreamTestSupport.h"
#include "Support/UIScaleOverride.h"

namespace tarn {
namespace {

using test::Bytes;
using test::VariantBytes;

using test::written;

// A one-layer image whose single variant at scale 1.0 holds one opaque pixel.
Bytes pixelImage(uint32_t index, uint32_t colorSlot = 0) {
    VariantBytes v;
    // Only the coded pixel block is set: one row holding one code byte. The other VariantBytes
    // fields keep their defaults.
    v.pixels = test::codedBlock({{0x0A}});
    // The layer gets channel count 1 and this single variant; index picks the slot the image lands
    // in.
    return test::imageRecord(index, {test::layerRecord(colorSlot, 1, {v})});
}

// An input stream that cannot tell how many bytes it has left and offers none of them in place.
class SizelessStream : public CInputStream {
public:
    // The reader is built over bytes.data(), so the vector must outlive the stream.
    explicit SizelessStream(const Bytes &bytes) : m_reader(bytes.data(), static_cast<int32_t>(bytes.size())) {}
    // Both calls forward to the reader, so the bytes read and the premature-end errors are the
    // reader's own.
    CError *consume(int32_t count) override { return m_reader.consume(count); }
    CError *read(void *buffer, int32_t count) override { return m_reader.read(buffer, count); }

private:
    CMemoryReader m_reader;
};

TEST(CImageSetTest, TypeTagSpellsImgsInMemory) {
    CImageSet set;
    const uint32_t tag = set.getTypeTag();
    EXPECT_EQ(tag, 0x73676D69u);
    // memcmp compares the tag's bytes in host order with the four characters, so this check
    // assumes a little-endian host.
    EXPECT_EQ(std::memcmp(&tag, "imgs", 4), 0);
}

TEST(CImageSetTest, AnotherVersionReadsAsAnEmptySet) {
    test::UIScaleOverride scale(1.0);
    CImageSet set;
    // A valid version-1 set is read first so that the empty result afterwards shows a reset. Image
    // 1 makes two slots, indices 0 and 1.
    ASSERT_EQ(test::readFrom(set, test::imageSetStream({{"Active", 1, 2}}, {pixelImage(1)})), nullptr);
    ASSERT_EQ(set.images.count(), 2);

    Bytes version2;
    test::putU32(version2, 2);
    test::putU32(version2, 0xFFFFFFFF); // a hostile count, never read
    // Reading into a used set replaces its contents rather than merging them, so both images and
    // ranges end up empty.
    EXPECT_EQ(test::readFrom(set, version2), nullptr);
    EXPECT_EQ(set.images.count(), 0);
    EXPECT_TRUE(set.ranges.isEmpty());
}

TEST(CImageSetTest, RepeatedNamesAndIndicesKeepTheLaterRecord) {
    test::UIScaleOverride scale(1.0);
    CImageSet set;
    // The range name "" and image index 3 each appear twice, with different values each time.
    ASSERT_EQ(test::readFrom(set, test::imageSetStream({{"", 1, 8}, {"Pushed", 3, 4}, {"", 9, 10}},
                                                       {pixelImage(3, 1), pixelImage(3, 2)})),
              nullptr);
    // Only two distinct names remain, so the first "" range, {1, 8}, has been replaced.
    ASSERT_EQ(set.ranges.count(), 2);
    EXPECT_EQ(set.ranges.find("")->value.first, 9);
    EXPECT_EQ(set.ranges.find("")->value.last, 10);
    EXPECT_EQ(set.ranges.find("Pushed")->value.first, 3);
    ASSERT_NE(set.imageAt(3), nullptr);
    // Colour slot 2 comes from the second record, pixelImage(3, 2).
    EXPECT_EQ(set.imageAt(3)->layers[0]->colorSlot, 2u);
}

TEST(CImageSetTest, SparseIndicesLeaveGapsAndWriteInIndexOrder) {
    test::UIScaleOverride scale(1.0);
    CImageSet set;
    // Images are given at 5 and then 2. The vector is sized to the largest index plus one, which
    // is 6, with null slots in the gaps.
    ASSERT_EQ(test::readFrom(set, test::imageSetStream({}, {pixelImage(5), pixelImage(2)})), nullptr);
    ASSERT_EQ(set.images.count(), 6);
    for (int32_t i : {0, 1, 3, 4})
        EXPECT_EQ(set.images[i], nullptr) << i;
    // imageAt checks both bounds and answers null instead of indexing outside the vector.
    EXPECT_EQ(set.imageAt(-1), nullptr);
    EXPECT_EQ(set.imageAt(6), nullptr);

    const Bytes bytes = written(set);
    // Expected start: version 1, range count 0, image count 2, then the first record's index, 2.
    // This shows that slots are written in ascending order and null ones are skipped.
    Bytes header;
    test::putU32(header, 1);
    test::putU32(header, 0);
    test::putU32(header, 2);
    test::putU32(header, 2);
    // Ensures the 16-byte slice below cannot run past a short output.
    ASSERT_GT(bytes.size(), header.size());
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 16), header) << "version, no ranges, 2 images, index 2 first";
    CImageSet again;
    ASSERT_EQ(test::readFrom(again, bytes), nullptr);
    // Rereading the written bytes restores the same six slots with the same gaps.
    EXPECT_EQ(again.images.count(), 6);
    EXPECT_NE(again.imageAt(2), nullptr);
    EXPECT_NE(again.imageAt(5), nullptr);
}

// A set as a tool builds it: ranges, and images at 5 and 2 whose layers carry only their colour slot and form.
void fillVariantless(CImageSet &set) {
    set.ranges.findOrInsert(CString("Active"))->value = {5, 5};
    set.ranges.findOrInsert(CString(""))->value = {2, 5};
    // Resizing to 6 makes indices 2 and 5 valid; the other slots stay null.
    set.images.resize(6);
    set.images[5] = new CImage();
    set.images[5]->layers.appendNew()->colorSlot = 3;
    // The second layer sets only its channel count, and image 2 gets no layers at all.
    set.images[5]->layers.appendNew()->channels = 2;
    set.images[2] = new CImage();
}

TEST(CImageSetTest, WriteReadWriteGivesTheSameBytes) {
    test::UIScaleOverride scale(1.0);
    CImageSet built;
    fillVariantless(built);
    // The variantless set must survive write, read and write unchanged byte for byte.
    const Bytes first = written(built);
    CImageSet read;
    ASSERT_EQ(test::readFrom(read, first), nullptr);
    EXPECT_EQ(written(read), first);

    // With pixels: the variants are read for one scale only, so the second writing stores none, and from
    // then on the bytes stay the same.
    const Bytes source = {1, 2, 3, 4};
    // Each pass appends a fresh layer, so image 2 gets three layers, each encoded at one of the
    // three scales from the same four source bytes.
    for (double s : {0.8, 1.0, 1.25})
        CImageLayer::encode(*built.images[2]->layers.appendNew(), s, 1, source.data(), 2, 2, 8, 0, 0, 0, 0, 0.0, 2,
                            true);
    const Bytes withPixels = written(built);
    ASSERT_EQ(test::readFrom(read, withPixels), nullptr);
    // All three layers survive the read, even though each carries a variant for only one of the
    // scales.
    EXPECT_EQ(read.images[2]->layers.count(), 3);
    const Bytes second = written(read);
    EXPECT_LT(second.size(), withPixels.size());
    CImageSet third;
    ASSERT_EQ(test::readFrom(third, second), nullptr);
    EXPECT_EQ(written(third), second);
}

TEST(CImageSetTest, FileReadsCopyThePixelsAndEmbeddedReadsReferToThemInPlace) {
    // Scale 1.25 makes both loads take the 1.25 variant, which the pixel comparison further down
    // confirms.
    test::UIScaleOverride scale(1.25);
    CImageSet built;
    const Bytes source = {10, 20, 30, 40, 50, 60};
    for (int32_t index : {4, 1}) {
        built.images.resize(5);
        built.images[index] = new CImage();
        CImageLayer &layer = *built.images[index]->layers.appendNew();
        for (double s : {0.8, 1.0, 1.25})
            CImageLayer::encode(layer, s, static_cast<uint32_t>(index), source.data(), 3, 2, 8, -1, -2, 2, 2, 4.0, 2,
                                true);
    }
    Bytes blob;
    const Bytes bytes = written(built);
    // The embedded copy is the written stream prefixed with its byte count as a 32-bit value.
    test::putU32(blob, static_cast<uint32_t>(bytes.size()));
    test::putBytes(blob, bytes);
    test::ScratchFolder folder;
    // The same stream is also written as a file in the scratch folder, so it can be loaded from
    // disk.
    std::ofstream(folder / "set.is", std::ios::binary)
        .write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    const std::vector<CEmbeddedResource> table = {{blob.data(), "set.is"}, {nullptr, nullptr}};
    // The table ends with a null entry. Registering "set.is" lets a load of that bare name reach
    // the blob, and clearIndex drops it once both loads are done.
    CResourceReader::buildIndex(table.data());

    CImageSet fromFile, embedded;
    // The file is loaded by its full path and the embedded copy by its bare name; an empty message
    // means success.
    EXPECT_EQ(test::message(fromFile.load(CString(folder.text(u"set.is").c_str()))), "");
    EXPECT_EQ(test::message(embedded.load(CString("set.is"))), "");
    CResourceReader::clearIndex();

    ASSERT_EQ(fromFile.images.count(), 5);
    ASSERT_EQ(embedded.images.count(), 5);
    for (int32_t index : {4, 1}) {
        const CImageLayer &copied = *fromFile.images[index]->layers[0];
        const CImageLayer &inPlace = *embedded.images[index]->layers[0];
        // A file read copies the coded pixels into pixels. An embedded read leaves pixels empty
        // and points streamPixels strictly inside the blob.
        EXPECT_EQ(copied.streamPixels, nullptr);
        EXPECT_FALSE(copied.pixels.isEmpty());
        EXPECT_TRUE(inPlace.pixels.isEmpty());
        EXPECT_GT(inPlace.streamPixels, blob.data());
        EXPECT_LT(inPlace.streamPixels, blob.data() + blob.size());
        // Either way, codedSize and codedPixels expose the same coded bytes.
        ASSERT_EQ(copied.codedSize(), inPlace.codedSize());
        EXPECT_EQ(std::memcmp(copied.codedPixels(), inPlace.codedPixels(), static_cast<size_t>(copied.codedSize())), 0);
        // The copy equals the pixels of the built 1.25 variant, so the read chose the variant that
        // matches the overridden scale.
        EXPECT_EQ(test::contents(built.images[index]->layers[0]->variants.find(1.25)->value->pixels),
                  test::contents(copied.pixels));
        // Both loads must agree on every layout field of the chosen variant.
        for (const CImageLayer *layer : {&copied, &inPlace}) {
            EXPECT_EQ(layer->colorSlot, static_cast<uint32_t>(index));
            EXPECT_EQ(layer->channels, 2u);
            EXPECT_EQ(layer->width, 5u);
            EXPECT_EQ(layer->height, 4u);
            EXPECT_EQ(layer->advance, 4.0);
            EXPECT_EQ(layer->offsetX, -1);
            EXPECT_EQ(layer->offsetY, -2);
            EXPECT_EQ(layer->pixelWidth, 3u);
            EXPECT_EQ(layer->pixelHeight, 2u);
            EXPECT_EQ(layer->firstColorIndex, 20) << "type 2 code, index 10, then index 20 two bytes on";
        }
    }
}

TEST(CImageSetTest, AFailedReadKeepsWhatWasCompleteAndAddsItsLocations) {
    test::UIScaleOverride scale(1.0);
    Bytes bytes = test::imageSetStream({{"Active", 1, 1}}, {pixelImage(1), pixelImage(7)});
    bytes.resize(bytes.size() - 10); // inside the pixel count of image 7
    // The same truncated bytes are read through a stream that cannot report its size and through
    // one that can. Only the sized one can weigh a declared count against the bytes left, so their
    // first messages differ.
    SizelessStream sizeless(bytes);
    CMemoryReader sized(bytes.data(), static_cast<int32_t>(bytes.size()));
    const std::pair<CInputStream *, const char *> streams[] = {
        {&sizeless, "Premature end of memory resource while reading"},
        {&sized, "Image layer declares 1 scale variants, more than the 41 bytes left can hold."},
    };
    for (auto [stream, expected] : streams) {
        CImageSet set;
        // entries splits the error chain: the failure message comes first and the outermost
        // location last.
        std::vector<std::string> chain = test::entries(set.read(*stream));
        ASSERT_GE(chain.size(), 4u);
        EXPECT_EQ(chain[0].rfind(expected, 0), 0u) << chain[0];
        // Each level of the read appends its source location: CImageLayer, then CImage, then
        // CImageSet outermost.
        EXPECT_EQ(chain.back().rfind("Sources/Other/CImageSet( ", 0), 0u) << chain.back();
        EXPECT_EQ(chain[chain.size() - 2].rfind("Sources/Other/CImage( ", 0), 0u);
        EXPECT_EQ(chain[chain.size() - 3].rfind("Sources/Other/CImageLayer( ", 0), 0u);
        // The range and image 1, read before the failure, remain. A slot count of 2 shows that
        // image 7 never resized the vector.
        EXPECT_EQ(set.ranges.count(), 1);
        EXPECT_EQ(set.images.count(), 2) << "image 1 stays, the partly read image 7 is not stored";
    }
}

// Every damage a hostile stream can carry fails with an error, before any storage is sized from it and
// before drawing could walk outside the pixels.
TEST(CImageSetTest, HostileStreamsFailCleanly) {
    struct Case {
        const char *name;
        Bytes bytes;
        const char *message; // text of the message when the stream can tell its size
    };
    // Wraps one variant in a one-layer image at index 0, with no ranges.
    auto variantImage = [](VariantBytes v, uint32_t channels = 1) {
        return test::imageSetStream({}, {test::imageRecord(0, {test::layerRecord(0, channels, {v})})});
    };
    // The pixel height always matches the number of coded rows, so only the run coding inside the
    // rows can be wrong.
    auto rowsImage = [&](uint32_t pixelWidth, std::vector<Bytes> rows, uint32_t channels = 1) {
        VariantBytes v;
        v.pixelWidth = pixelWidth;
        v.pixelHeight = static_cast<uint32_t>(rows.size());
        v.pixels = test::codedBlock(rows);
        return variantImage(v, channels);
    };
    // Starts from the valid one-pixel variant and applies a single change, so each case differs
    // from a good stream in one field.
    auto with = [](auto change) {
        VariantBytes v;
        v.pixels = test::codedBlock({{0x0A}});
        change(v);
        return v;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Version 1 and one range, then a name length of 0x7FFFFFFF followed by only two zero words,
    // far fewer bytes than the length claims.
    Bytes longName;
    test::putU32(longName, 1);
    test::putU32(longName, 1);
    test::putU32(longName, 0x7FFFFFFF);
    test::putU32(longName, 0);
    test::putU32(longName, 0);
    Bytes cutTable = test::codedBlock({{0x0A}});
    // Keeps only the first 4 bytes of a valid coded block, which cuts its row table short.
    cutTable.resize(4);

    const std::vector<Case> cases = {
        {"range count", test::imageSetStream({}, {}, 0xFFFFFFFF), "declares 4294967295 ranges"},
        {"image count", test::imageSetStream({}, {}, -1, 0x7FFFFFFF), "declares 2147483647 images"},
        {"layer count", test::imageSetStream({}, {test::imageRecord(0, {}, 0xFFFFFFFF)}), "declares 4294967295 layers"},
        {"variant count", test::imageSetStream({}, {test::imageRecord(0, {test::layerRecord(0, 1, {}, 0x10000000)})}),
         "declares 268435456 scale variants"},
        {"range name length", longName, "String length"},
        {"image index 65536", test::imageSetStream({}, {pixelImage(65536)}), "Image index 65536 out of range"},
        {"image index 2^32 - 1", test::imageSetStream({}, {pixelImage(0xFFFFFFFF)}), "Image index 4294967295"},
        {"pixel block beyond the data", variantImage(with([](VariantBytes &v) { v.pixelBytes = 0x7FFFFFF0; })),
         "Pixel block of 2147483632 bytes"},
        {"skipped pixel block beyond the data",
         test::imageSetStream({}, {test::imageRecord(0, {test::layerRecord(0, 1,
                                                                           {with([](VariantBytes &v) {
                                                                                // This variant does not match scale 1.0 and is
                                                                                // skipped, yet its declared size must still be
                                                                                // checked against the bytes left.
                                                                                v.scale = 0.8;
                                                                                v.pixelBytes = 0xFFFFFFF0;
                                                                            }),
                                                                            with([](VariantBytes &) {})})})}),
         "more than the"},
        {"channels 3", variantImage(with([](VariantBytes &) {}), 3), "Invalid channel count 3"},
        {"channels 0", variantImage(with([](VariantBytes &) {}), 0), "Invalid channel count 0"},
        {"pixel width 32768", variantImage(with([](VariantBytes &v) { v.pixelWidth = 32768; })), "geometry"},
        {"width 2^31", variantImage(with([](VariantBytes &v) { v.width = 0x80000000; })), "geometry"},
        {"offset x -32768", variantImage(with([](VariantBytes &v) { v.offsetX = -32768; })), "geometry"},
        {"offset y 2^31 - 1", variantImage(with([](VariantBytes &v) { v.offsetY = 0x7FFFFFFF; })), "geometry"},
        {"advance NaN", variantImage(with([&](VariantBytes &v) { v.advance = nan; })), "Invalid advance"},
        {"advance -1e300", variantImage(with([](VariantBytes &v) { v.advance = -1e300; })), "Invalid advance"},
        {"empty pixel block", variantImage(with([](VariantBytes &v) { v.pixels.clear(); })), "row table"},
        {"row table cut short", variantImage(with([&](VariantBytes &v) { v.pixels = cutTable; })), "row table"},
        {"row count against pixel height", variantImage(with([](VariantBytes &v) { v.pixelHeight = 2; })),
         "differs from the pixel height 2"},
        {"row offset past the block",
         variantImage(with([](VariantBytes &v) { v.pixels = {0x01, 0x00, 0x07, 0x00, 0x00, 0x00, 0x0A}; })),
         "starts outside"},
        {"row offset into the row table",
         variantImage(with([](VariantBytes &v) { v.pixels = {0x01, 0x00, 0x02, 0x00, 0x00, 0x00, 0x0A}; })),
         "starts outside"},
        {"runs short of the width", rowsImage(3, {{0x12}}), "do not code exactly 3 pixels"},
        {"runs past the width", rowsImage(1, {{0x12}}), "do not code exactly 1 pixels"},
        {"payload past the block", rowsImage(3, {{0x1A, 1, 2}}, 2), "do not code exactly"},
        {"two-byte code cut by the block's end", rowsImage(40, {{0x08, 0x44}}), "do not code exactly"},
        {"zero-length runs up to the block's end", rowsImage(1, {Bytes(50, 0x02)}), "do not code exactly"},
        {"run type 3", rowsImage(1, {{0x0B}}), "run of type 3"},
        {"run type 3 behind a good row", rowsImage(1, {{0x0A}, {0x00, 0x0B}}), "Row 1 of the coded pixels holds"},
    };
    // The scale is fixed once for all cases, so each damaged 1.0 variant is the one that gets
    // decoded.
    test::UIScaleOverride scale(1.0);
    for (const Case &c : cases) {
        CImageSet set;
        // The sized read must fail with the listed text and store no images.
        const std::string text = test::message(test::readFrom(set, c.bytes));
        EXPECT_NE(text.find(c.message), std::string::npos) << c.name << ": " << text;
        EXPECT_EQ(set.images.count(), 0) << c.name;

        // The same bytes read through a sizeless stream must fail too, though the message may
        // differ, for example a premature end instead of a count check.
        SizelessStream sizeless(c.bytes);
        CImageSet other;
        EXPECT_NE(test::message(other.read(sizeless)), "") << c.name << " from a stream without a size";
        EXPECT_EQ(other.images.count(), 0) << c.name;
    }
}

} // namespace
} // namespace tarn
