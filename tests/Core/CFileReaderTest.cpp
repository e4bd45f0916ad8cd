/*
 * Tests CFileReader against real files created in a ScratchFolder. Each test writes its bytes with
 * std::ofstream, opens them through a CString path, and checks either a null CError for success or
 * the exact text that test::message returns. The tests cover the end-of-file behaviour of read,
 * readStreamed and consume, and opening missing files. They also cover paths with backslashes or
 * 16-bit characters, repeated close, a refused flags 1 open, and compressed blocks whose header is
 * rejected before inflating.
 */
#include "Core/CFileReader.h"

#include <gtest/gtest.h>

#include <fstream>

#include "Support/ScratchFolder.h"
#include "Support/StreamTestSupport.h"

namespace tarn {
namespace {

using test::Bytes;
using test::message;
using test::ScratchFolder;

// Writes the string in binary mode so the file holds exactly these bytes; the temporary stream is
// closed and flushed at the end of the statement, before any reader opens the file.
void put(const std::filesystem::path &path, const std::string &data) { std::ofstream(path, std::ios::binary) << data; }

// Builds an 8-bit CString from the native path text, the form most tests pass to open.
CString narrowPath(const std::filesystem::path &path) { return CString(path.string().c_str()); }

// Turns every forward slash into a backslash so a test can reach a file through a path that uses
// backslashes as separators.
std::string withBackslashes(std::string path) {
    for (char &c : path)
        if (c == '/')
            c = '\\';
    return path;
}

TEST(CFileReaderTest, ReadingAtTheEndOfAFile) {
    ScratchFolder folder;
    put(folder / "data", "0123456789abcdefghij");
    CString path = narrowPath(folder / "data");
    CFileReader reader;
    ASSERT_EQ(reader.open(path, 0), nullptr);
    int64_t size = 0;
    ASSERT_EQ(reader.getSize(size), nullptr);
    EXPECT_EQ(size, 20);

    // Position 16 of 20 leaves 4 bytes, so a read that requires 10 fails and its message gives
    // both counts.
    ASSERT_EQ(reader.setPosition(16), nullptr);
    char buffer[10];
    EXPECT_EQ(message(reader.read(buffer, 10)),
              "Unable to read from file '" + test::text(path) + "' (required 10 bytes, read 4 bytes).");

    // Back to 16 so readStreamed starts with the same 4 bytes left.
    ASSERT_EQ(reader.setPosition(16), nullptr);
    int32_t count = 10;
    // readStreamed lowers count to what it got instead of failing: 4 bytes here, then 0 with no
    // error once the end is reached, leaving the position at the file size of 20.
    ASSERT_EQ(reader.readStreamed(buffer, count), nullptr);
    EXPECT_EQ(count, 4);
    EXPECT_EQ(std::string(buffer, 4), "ghij");
    count = 10;
    ASSERT_EQ(reader.readStreamed(buffer, count), nullptr);
    EXPECT_EQ(count, 0);
    int64_t position = 0;
    ASSERT_EQ(reader.getPosition(position), nullptr);
    EXPECT_EQ(position, 20);
}

TEST(CFileReaderTest, ConsumingPastTheEndSucceedsAndTheNextReadFails) {
    ScratchFolder folder;
    put(folder / "data", "0123456789");
    CFileReader reader;
    ASSERT_EQ(reader.open(narrowPath(folder / "data"), 0), nullptr);
    // After consume(3) the next byte is '3'. consume(100) then succeeds although only 6 bytes
    // remain, and the shortfall shows only at the next read, which reports 0 bytes read.
    ASSERT_EQ(reader.consume(3), nullptr);
    char c;
    ASSERT_EQ(reader.read(&c, 1), nullptr);
    EXPECT_EQ(c, '3');
    EXPECT_EQ(reader.consume(100), nullptr);
    std::string text = message(reader.read(&c, 1));
    EXPECT_NE(text.find("(required 1 bytes, read 0 bytes)."), std::string::npos) << text;
}

TEST(CFileReaderTest, AMissingFileFailsToOpen) {
    ScratchFolder folder;
    CString path = narrowPath(folder / "missing.bin");
    CFileReader reader;
    // The message carries the path, an error number and the flags given to open; a failed open
    // leaves the reader closed with an empty file name.
    EXPECT_EQ(message(reader.open(path, 0)),
              "Unable to open file '" + test::text(path) + "' for reading (error 2, flags 0).");
    EXPECT_FALSE(reader.isOpen());
    EXPECT_EQ(reader.fileName().length(), 0);
}

TEST(CFileReaderTest, BackslashesOpenTheSameFileAndAreKeptInTheName) {
    ScratchFolder folder;
    std::filesystem::create_directory(folder / "sub");
    put(folder / "sub" / "file.txt", "content");
    std::string path = withBackslashes((folder / "sub" / "file.txt").string());
    CFileReader reader;
    // The file is found through the backslash path, and fileName() returns that path as given; a
    // missing file reached the same way reports the backslash form in its message.
    ASSERT_EQ(reader.open(CString(path.c_str()), 0), nullptr);
    EXPECT_EQ(test::text(reader.fileName()), path);
    char buffer[7];
    ASSERT_EQ(reader.read(buffer, 7), nullptr);
    EXPECT_EQ(std::string(buffer, 7), "content");

    std::string missing = withBackslashes((folder / "sub" / "other.txt").string());
    CFileReader second;
    EXPECT_EQ(message(second.open(CString(missing.c_str()), 0)),
              "Unable to open file '" + missing + "' for reading (error 2, flags 0).");
}

TEST(CFileReaderTest, A16BitPathReachesTheFileOfThatName) {
    ScratchFolder folder;
    std::u16string name = u"pr\u00E9set \u20AC.bin";
    {
        std::ofstream out(folder / std::filesystem::path(name), std::ios::binary);
        out << "euro";
    }
    // The name holds characters outside 8-bit text, so folder.text yields a CString that isWide();
    // the reader keeps that wide name and reaches the file written through std::filesystem.
    CString path(folder.text(name).c_str());
    ASSERT_TRUE(path.isWide());
    CFileReader reader;
    ASSERT_EQ(reader.open(path, 0), nullptr);
    EXPECT_EQ(reader.fileName().compare(path), 0);
    EXPECT_TRUE(reader.fileName().isWide());
    char buffer[4];
    ASSERT_EQ(reader.read(buffer, 4), nullptr);
    EXPECT_EQ(std::string(buffer, 4), "euro");
}

TEST(CFileReaderTest, ClosingTwiceSucceedsAndEmptiesTheName) {
    ScratchFolder folder;
    put(folder / "data", "x");
    CFileReader reader;
    // close succeeds on a reader that was never opened and again after a close; a later read fails
    // with an empty name in its message.
    EXPECT_EQ(reader.close(), nullptr);
    ASSERT_EQ(reader.open(narrowPath(folder / "data"), 0), nullptr);
    EXPECT_GT(reader.fileName().length(), 0);
    EXPECT_EQ(reader.close(), nullptr);
    EXPECT_EQ(reader.fileName().length(), 0);
    EXPECT_EQ(reader.close(), nullptr);
    char c;
    std::string text = message(reader.read(&c, 1));
    EXPECT_EQ(text.rfind("Unable to read from file '' (error ", 0), 0u) << text;
}

TEST(CFileReaderTest, AnExclusiveOpenIsRefusedWhileTheFileIsOpen) {
    ScratchFolder folder;
    put(folder / "data", "x");
    CString path = narrowPath(folder / "data");
    CFileReader shared;
    ASSERT_EQ(shared.open(path, 0), nullptr);
    CFileReader exclusive;
    // While another reader holds the file, opening with flags 1 fails. Only the start and the
    // flags part of the message are compared; the error number in between is not checked.
    std::string text = message(exclusive.open(path, 1));
    EXPECT_EQ(text.rfind("Unable to open file '" + test::text(path) + "' for reading (error ", 0), 0u) << text;
    EXPECT_NE(text.find(", flags 1)."), std::string::npos) << text;
}

TEST(CFileReaderTest, CompressedBlocksReadFromFiles) {
    ScratchFolder folder;
    Bytes data = test::noise(100000);
    {
        CMemoryWriteBuffer buffer;
        CMemoryBlock content;
        content.assign(data.data(), static_cast<int32_t>(data.size()));
        ASSERT_EQ(buffer.writeCompressedData(content, test::fourCC("abnk")), nullptr);
        Bytes bytes = test::contents(buffer);
        std::ofstream(folder / "bank.cbf", std::ios::binary)
            .write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        // The same header with a size that its few bytes cannot produce.
        bytes.resize(40);
        // Bytes 4 to 7 are the size field, least significant byte first, so 00 00 00 01 declares
        // 16777216. The next four bytes receive the Adler-32 of those size bytes in the same
        // order, so the header check passes.
        bytes[4] = 0x00, bytes[5] = 0x00, bytes[6] = 0x00, bytes[7] = 0x01;
        CMemoryWriteBuffer size;
        ASSERT_EQ(size.write(bytes.data() + 4, 4), nullptr);
        uint32_t sum = size.getAdler32();
        for (int i = 0; i < 4; ++i)
            bytes[8 + i] = static_cast<uint8_t>(sum >> (8 * i));
        std::ofstream(folder / "forged.cbf", std::ios::binary)
            .write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    CFileReader reader;
    ASSERT_EQ(reader.open(narrowPath(folder / "bank.cbf"), 0), nullptr);
    CMemoryBlock out;
    ASSERT_EQ(reader.readCompressedData(out, test::fourCC("abnk")), nullptr);
    EXPECT_TRUE(test::contents(out) == data);

    CFileReader forged;
    ASSERT_EQ(forged.open(narrowPath(folder / "forged.cbf"), 0), nullptr);
    // The size passes the header check but is rejected against the 28 bytes left after the 12-byte
    // header of the 40-byte file, before anything is inflated.
    EXPECT_EQ(message(forged.readCompressedData(out, test::fourCC("abnk"))),
              "Uncompressed size 16777216 cannot come from the 28 bytes of compressed data left.");
}

} // namespace
} // namespace tarn
