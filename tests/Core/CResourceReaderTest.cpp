/*
 * Tests the reader that serves named resources embedded in the build and falls back to files for
 * other names. The fixture lays out length-prefixed blobs and lists them with their names in a
 * null-terminated table. It then builds the static name index from that table. open looks a name
 * up in the index and reads straight from the blob, while names that miss the index go to the file
 * reader. Because the index points into the fixture's own buffers, it is cleared after each test.
 * Further tests cover a compressed block stored inside a blob and the build's own resource table.
 */
#include "Core/CResourceReader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "Support/ScratchFolder.h"
#include "Support/StreamTestSupport.h"

namespace tarn {
namespace {

using test::Bytes;
using test::entries;
using test::message;

// A blob as the build lays it out: u32 little-endian length, then the content.
Bytes blob(const std::string &content) {
    auto n = static_cast<uint32_t>(content.size());
    Bytes b(4 + content.size());
    // The length's low byte comes first: for "font bytes", which is 10 bytes, the prefix is 0x0A
    // 0x00 0x00 0x00.
    for (size_t i = 0; i < 4; ++i)
        b[i] = static_cast<uint8_t>(n >> (8 * i));
    std::copy(content.begin(), content.end(), b.begin() + 4);
    return b;
}

class CResourceReaderTest : public testing::Test {
protected:
    void SetUp() override {
        m_description = blob("<compiled description>");
        m_font = blob("font bytes");
        m_first = blob("first");
        m_second = blob("second, later");
        m_empty = blob("");
        Bytes data = test::noise(3000);
        CMemoryBlock content;
        content.assign(data.data(), 3000);
        CMemoryWriteBuffer buffer;
        // The bank blob holds a whole compressed block with its header, so it must be read back
        // through readCompressedData with the same tag.
        ASSERT_EQ(buffer.writeCompressedData(content, test::fourCC("abnk")), nullptr);
        Bytes block = test::contents(buffer);
        m_bank = blob(std::string(block.begin(), block.end()));
        m_bankContent = data;

        // The table has six records and the null terminator. "twice" appears twice, so the index
        // ends up with five names.
        m_table = {{m_description.data(), "SharedData.xml"},
                   {m_font.data(), "../../../Gfx/Fonts/base.fnt"},
                   {m_first.data(), "twice"},
                   {m_bank.data(), "FactoryROM.cbf"},
                   {m_second.data(), "twice"},
                   {m_empty.data(), "empty"},
                   {nullptr, nullptr}};
        // The index keeps pointers into the Bytes members, which live only as long as this
        // fixture.
        CResourceReader::buildIndex(m_table.data());
    }
    // Clearing the static index keeps later tests from finding pointers into freed fixture
    // buffers.
    void TearDown() override { CResourceReader::clearIndex(); }

    Bytes m_description, m_font, m_first, m_second, m_empty, m_bank, m_bankContent;
    std::vector<CEmbeddedResource> m_table;
};

std::string readAll(CResourceReader &reader) {
    int64_t size = 0;
    // readAll sizes the text from getSize and reads that many bytes in one call; for an empty
    // resource both are zero.
    EXPECT_EQ(reader.getSize(size), nullptr);
    std::string out(static_cast<size_t>(size), '\0');
    EXPECT_EQ(reader.read(out.data(), static_cast<int32_t>(size)), nullptr);
    return out;
}

TEST_F(CResourceReaderTest, EmbeddedBlobsAreReadInPlace) {
    EXPECT_EQ(CResourceReader::indexCount(), 5);
    CResourceReader reader;
    ASSERT_EQ(reader.open(CString("SharedData.xml")), nullptr);
    // The data pointer is the blob's address plus its 4-byte length prefix.
    EXPECT_EQ(reader.getData(), m_description.data() + 4) << "no copy is made";
    EXPECT_EQ(readAll(reader), "<compiled description>");
    // Once the whole content has been read, getData gives null.
    EXPECT_EQ(reader.getData(), nullptr);

    ASSERT_EQ(reader.open(CString("../../../Gfx/Fonts/base.fnt")), nullptr);
    EXPECT_EQ(readAll(reader), "font bytes");

    ASSERT_EQ(reader.open(CString("empty")), nullptr);
    // An empty blob gives no data pointer, even before reading.
    EXPECT_EQ(reader.getData(), nullptr);
    EXPECT_EQ(readAll(reader), "");
}

TEST_F(CResourceReaderTest, ANameThatOccursTwiceKeepsTheLaterRecord) {
    CResourceReader reader;
    ASSERT_EQ(reader.open(CString("twice")), nullptr);
    // When a name repeats, the record listed later in the table wins.
    EXPECT_EQ(readAll(reader), "second, later");
    const CResourceEntry *entry = CResourceReader::findResource(CString("twice"));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->data, m_second.data() + 4);
    // 13 is the length of "second, later".
    EXPECT_EQ(entry->size, 13);
}

TEST_F(CResourceReaderTest, A16BitNameFindsThe8BitKey) {
    CResourceReader reader;
    // The 16-bit name is matched against the 8-bit keys character by character.
    ASSERT_EQ(reader.open(CString(u"SharedData.xml")), nullptr);
    EXPECT_EQ(reader.getData(), m_description.data() + 4);
}

TEST_F(CResourceReaderTest, NamesAreCaseSensitiveAndOthersAreTriedAsFiles) {
    CResourceReader reader;
    std::vector<std::string> chain = entries(reader.open(CString("shareddata.xml")));
    // The lookup is case-sensitive, so the name misses the index. The file reader's failure then
    // comes back with the file reader's location and the resource reader's location added.
    ASSERT_EQ(chain.size(), 3u);
    EXPECT_EQ(chain[0], "Unable to open file 'shareddata.xml' for reading (error 2, flags 0).");
    EXPECT_EQ(chain[1].rfind("Sources/Core/CFileReader( ", 0), 0u);
    EXPECT_EQ(chain[2].rfind("Sources/Core/CResourceReader( ", 0), 0u);
    EXPECT_EQ(reader.getData(), nullptr);

    test::ScratchFolder folder;
    std::ofstream(folder / "loose.is", std::ios::binary) << "loose file";
    CString path((folder / "loose.is").string().c_str());
    ASSERT_EQ(reader.open(path), nullptr);
    // A file opened by name is read through the file reader, which has no memory block to hand
    // out.
    EXPECT_EQ(reader.getData(), nullptr) << "files are not memory-backed";
    EXPECT_EQ(readAll(reader), "loose file");
}

TEST_F(CResourceReaderTest, ForwardedErrorsCarryTheReadersLocation) {
    CResourceReader reader;
    ASSERT_EQ(reader.open(CString("empty")), nullptr);
    char c;
    std::vector<std::string> chain = entries(reader.read(&c, 1));
    ASSERT_EQ(chain.size(), 3u);
    // Reading one byte from the empty resource fails. The chain has three entries, with the memory
    // reader's message first and the resource reader's location last.
    EXPECT_EQ(chain[0], "Premature end of memory resource while reading (pos 0, count 1, size 0).");
    EXPECT_EQ(chain[2].rfind("Sources/Core/CResourceReader( ", 0), 0u);
    // Seeking or consuming past the end of the empty resource fails the same way.
    EXPECT_EQ(entries(reader.setPosition(5)).size(), 3u);
    EXPECT_EQ(entries(reader.consume(5)).size(), 3u);
}

TEST_F(CResourceReaderTest, OperationsBeforeOpenFail) {
    CResourceReader reader;
    char c;
    int32_t count = 1;
    int64_t value;
    EXPECT_EQ(reader.getData(), nullptr);
    // The braced list makes all six calls on the never-opened reader before the loop starts.
    for (CError *error : {reader.read(&c, 1), reader.readStreamed(&c, count), reader.consume(1),
                          reader.getPosition(value), reader.setPosition(0), reader.getSize(value)})
        EXPECT_EQ(message(error), "No resource has been opened for reading.");
}

TEST_F(CResourceReaderTest, CompressedBlocksAreReadFromEmbeddedBlobs) {
    CResourceReader reader;
    ASSERT_EQ(reader.open(CString("FactoryROM.cbf")), nullptr);
    CMemoryBlock out;
    ASSERT_EQ(reader.readCompressedData(out, test::fourCC("abnk")), nullptr);
    EXPECT_TRUE(test::contents(out) == m_bankContent);

    // Opening again starts from the beginning, since the first readCompressedData consumed the
    // blob.
    ASSERT_EQ(reader.open(CString("FactoryROM.cbf")), nullptr);
    // A tag mismatch fails with both tags printed as numbers.
    EXPECT_EQ(message(reader.readCompressedData(out, test::fourCC("aprs"))),
              "Invalid ID encountered when reading compressed data (expected 1936879713, read 1802396257).");
}

TEST_F(CResourceReaderTest, BuildingAgainReplacesTheIndex) {
    const CEmbeddedResource only[] = {{m_font.data(), "font"}, {nullptr, nullptr}};
    // buildIndex replaces the index built in SetUp instead of adding to it.
    CResourceReader::buildIndex(only);
    EXPECT_EQ(CResourceReader::indexCount(), 1);
    EXPECT_EQ(CResourceReader::findResource(CString("SharedData.xml")), nullptr);
    EXPECT_NE(CResourceReader::findResource(CString("font")), nullptr);
}

TEST_F(CResourceReaderTest, TheBuildsOwnTableIsIndexed) {
    int32_t records = 0;
    // The build's table ends at the first record whose blob is null.
    for (const CEmbeddedResource *r = tarnEmbeddedResources; r->blob != nullptr; ++r)
        ++records;
    CResourceReader::buildIndex();
    // The index holds at most as many names as there are records, since repeated names collapse
    // into one entry.
    EXPECT_LE(CResourceReader::indexCount(), records);
    for (const CEmbeddedResource *r = tarnEmbeddedResources; r->blob != nullptr; ++r) {
        const CResourceEntry *entry = CResourceReader::findResource(CString(r->name));
        ASSERT_NE(entry, nullptr) << r->name;
    }
}

// The library's table, in the order its readers and the tools list it: the brush set, the fonts, the image sets,
// the palettes, then the preset data and the shared description.
TEST_F(CResourceReaderTest, TheBuildsTableHoldsTheShippedDataInItsOrder) {
    // The count is 1 brush set, 5 fonts with their _b file listed first (10 records), 25 image
    // sets, 5 palettes and 4 named items, which makes 45 records.
    std::vector<std::string> expected = {"../../../Gfx/Brushes/brushes.bs"};
    for (const char *font : {"base", "micro", "micro-sm", "small", "title"}) {
        expected.push_back(std::string("../../../Gfx/Fonts/") + font + "_b.fnt");
        expected.push_back(std::string("../../../Gfx/Fonts/") + font + ".fnt");
    }
    for (const char *set :
         {"button",     "buttonab",    "buttonreal",   "checkbox", "close",        "csurface", "editbox",
          "frame",      "globallight", "groupcaption", "history",  "instancename", "knob",     "listoutline",
          "palicon",    "popup2",      "popup",        "ruler",    "scroller",     "shadow",   "shadowhard",
          "shadowknob", "statusbar",   "texture",      "tarnwell"})
        expected.push_back(std::string("../../../Gfx/Imagesets/") + set + ".is");
    for (const char *palette : {"Blue", "Default", "Green", "Military", "Red"})
        expected.push_back(std::string("../../../Gfx/Palettes/") + palette + ".pal");
    for (const char *name : {"AppDataLocal_dedoz-presets", "FactoryROM.cbf", "SharedData.xml", "UserInterface.xml"})
        expected.push_back(name);

    std::vector<std::string> names;
    for (const CEmbeddedResource *r = tarnEmbeddedResources; r->blob != nullptr; ++r)
        names.push_back(r->name);
    EXPECT_EQ(names, expected);
    EXPECT_EQ(names.size(), 45u);
}

} // namespace
} // namespace tarn
