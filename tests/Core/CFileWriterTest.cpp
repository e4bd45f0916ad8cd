/*
 * Tests CFileWriter on real files in a ScratchFolder and compares what it leaves on disk with
 * plain std::ifstream reads. open takes a path, a flags value and an append switch. With false the
 * file is truncated at open; with true its contents are kept and writing starts at the end; in
 * both cases a missing file is created. Further tests cover positioned overwrites, failures in a
 * missing folder, closing by the destructor, and compressed blocks that must match
 * CMemoryWriteBuffer byte for byte. The static replaceWithCompressedData either leaves a complete
 * block or the former file, with no other file left behind.
 */
#include "Core/CFileWriter.h"

#include <gtest/gtest.h>

#include <fstream>

#include "Support/ScratchFolder.h"
#include "Support/StreamTestSupport.h"

namespace tarn {
namespace {

using test::message;
using test::ScratchFolder;

// Reads the whole file in binary mode into a string so comparisons see every byte, zeros included.
std::string contents(const std::filesystem::path &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Writes exactly these bytes; the stream is closed at the end of the statement.
void put(const std::filesystem::path &path, const std::string &data) { std::ofstream(path, std::ios::binary) << data; }

CString narrowPath(const std::filesystem::path &path) { return CString(path.string().c_str()); }

TEST(CFileWriterTest, RewritingEmptiesAnExistingFileBeforeTheFirstWrite) {
    ScratchFolder folder;
    put(folder / "item", std::string(100, 'o'));
    CFileWriter writer;
    // Truncation happens at open, not at the first write: getSize and the file on disk both report
    // 0 before "new" is written.
    ASSERT_EQ(writer.open(narrowPath(folder / "item"), 0, false), nullptr);
    int64_t size = -1;
    ASSERT_EQ(writer.getSize(size), nullptr);
    EXPECT_EQ(size, 0);
    EXPECT_EQ(std::filesystem::file_size(folder / "item"), 0u);
    ASSERT_EQ(writer.write("new", 3), nullptr);
    ASSERT_EQ(writer.close(), nullptr);
    EXPECT_EQ(contents(folder / "item"), "new");
}

TEST(CFileWriterTest, AppendingContinuesAtTheEnd) {
    ScratchFolder folder;
    put(folder / "log", "first,");
    CFileWriter writer;
    // Append mode places the position at the existing size, 6 for "first,", so the write follows
    // it.
    ASSERT_EQ(writer.open(narrowPath(folder / "log"), 0, true), nullptr);
    int64_t position = -1;
    ASSERT_EQ(writer.getPosition(position), nullptr);
    EXPECT_EQ(position, 6);
    ASSERT_EQ(writer.write("second", 6), nullptr);
    ASSERT_EQ(writer.close(), nullptr);
    EXPECT_EQ(contents(folder / "log"), "first,second");

    CFileWriter created;
    // Append mode also creates a file that does not exist.
    ASSERT_EQ(created.open(narrowPath(folder / "new"), 0, true), nullptr);
    ASSERT_EQ(created.write("x", 1), nullptr);
    ASSERT_EQ(created.close(), nullptr);
    EXPECT_EQ(contents(folder / "new"), "x");
}

TEST(CFileWriterTest, PositionsAndSize) {
    ScratchFolder folder;
    CFileWriter writer;
    ASSERT_EQ(writer.open(narrowPath(folder / "out"), 0, false), nullptr);
    ASSERT_EQ(writer.write("0123456789", 10), nullptr);
    // Moving back to 2 and writing 2 bytes overwrites "23" in place: the position becomes 4 while
    // the size stays 10.
    ASSERT_EQ(writer.setPosition(2), nullptr);
    ASSERT_EQ(writer.write("XY", 2), nullptr);
    int64_t position = 0, size = 0;
    ASSERT_EQ(writer.getPosition(position), nullptr);
    ASSERT_EQ(writer.getSize(size), nullptr);
    EXPECT_EQ(position, 4);
    EXPECT_EQ(size, 10);
    // A zero-length write is accepted.
    EXPECT_EQ(writer.write("", 0), nullptr);
    ASSERT_EQ(writer.close(), nullptr);
    EXPECT_EQ(contents(folder / "out"), "01XY456789");
}

TEST(CFileWriterTest, AFileInAMissingFolderFailsToOpen) {
    ScratchFolder folder;
    CString path = narrowPath(folder / "no-such-folder" / "item");
    // Both modes fail when the folder does not exist, and the message names the mode as appending
    // or rewriting. Only its start and flags part are compared, since the error number is not
    // checked.
    for (bool append : {false, true}) {
        CFileWriter writer;
        std::string text = message(writer.open(path, 0, append));
        std::string start =
            "Unable to open file '" + test::text(path) + "' for " + (append ? "appending" : "rewriting") + " (error ";
        EXPECT_EQ(text.rfind(start, 0), 0u) << text;
        EXPECT_NE(text.find(", flags 0)."), std::string::npos) << text;
        EXPECT_FALSE(writer.isOpen());
    }
}

TEST(CFileWriterTest, TheDestructorClosesTheFile) {
    ScratchFolder folder;
    {
        CFileWriter writer;
        // Opened with flags 1 and still open when the scope ends; the contents on disk and a
        // second open with the same flags show that the destructor closed the file.
        ASSERT_EQ(writer.open(narrowPath(folder / "item"), 1, false), nullptr);
        ASSERT_EQ(writer.write("abc", 3), nullptr);
    }
    EXPECT_EQ(contents(folder / "item"), "abc");
    CFileWriter again;
    EXPECT_EQ(again.open(narrowPath(folder / "item"), 1, false), nullptr) << "no handle is left open";
}

TEST(CFileWriterTest, CompressedBlocksWrittenToAFileMatchThoseInMemory) {
    ScratchFolder folder;
    test::Bytes data = test::noise(70000);
    CMemoryBlock content;
    content.assign(data.data(), static_cast<int32_t>(data.size()));
    CFileWriter writer;
    ASSERT_EQ(writer.open(narrowPath(folder / "preset.cpf"), 0, false), nullptr);
    // Writing to a file and writing to memory must give byte-identical blocks for the same content
    // and identifier.
    ASSERT_EQ(writer.writeCompressedData(content, test::fourCC("aprs")), nullptr);
    ASSERT_EQ(writer.close(), nullptr);
    CMemoryWriteBuffer memory;
    ASSERT_EQ(memory.writeCompressedData(content, test::fourCC("aprs")), nullptr);
    test::Bytes expected = test::contents(memory);
    EXPECT_EQ(contents(folder / "preset.cpf"), std::string(expected.begin(), expected.end()));
}

// A replacing write: the whole block in place, or the former file untouched; never a temporary file left.
TEST(CFileWriterTest, ReplacingPutsTheWholeBlockInPlaceOrLeavesTheFormerFile) {
    ScratchFolder folder;
    const std::filesystem::path item = folder / "item.cbf";
    put(item, "former");
    test::Bytes data = test::noise(5000);
    CMemoryBlock content;
    content.assign(data.data(), static_cast<int32_t>(data.size()));
    // An empty message means the call returned no error.
    ASSERT_EQ(message(CFileWriter::replaceWithCompressedData(narrowPath(item), content, test::fourCC("abnk"))), "");
    CMemoryWriteBuffer memory;
    ASSERT_EQ(memory.writeCompressedData(content, test::fourCC("abnk")), nullptr);
    test::Bytes expected = test::contents(memory);
    EXPECT_EQ(contents(item), std::string(expected.begin(), expected.end()));

    // More than any reader takes fails before a byte is written.
    put(item, "former");
    CMemoryBlock huge;
    // (256 << 20) + 1 is 268435457 bytes, one over the 268435456 limit in the message, so the call
    // fails and the file still reads "former".
    huge.allocate((256 << 20) + 1);
    EXPECT_EQ(message(CFileWriter::replaceWithCompressedData(narrowPath(item), huge, test::fourCC("abnk"))),
              "Data of 268435457 bytes exceeds the limit of 268435456 bytes of a compressed block.");
    EXPECT_EQ(contents(item), "former");
    // A target inside a missing folder fails as well.
    EXPECT_NE(message(CFileWriter::replaceWithCompressedData(narrowPath(folder / "missing" / "x.cbf"), content,
                                                             test::fourCC("abnk"))),
              "");
    // Listing the folder afterwards shows only item.cbf, so none of the three calls, successful or
    // failing, left a temporary file behind.
    std::vector<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(folder.path()))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"item.cbf"});
}

} // namespace
} // namespace tarn
