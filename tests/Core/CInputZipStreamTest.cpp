/*
 * Tests reading compressed blocks and the CInputZipStream that inflates them. As setSize and the
 * offsets here show, a block is a 4-byte identifier, a 4-byte little-endian uncompressed size and
 * the Adler-32 of those size bytes, then zlib data from offset 12. readCompressedData checks the
 * identifier, the header check, a limit of 268435456 bytes and whether the bytes left could
 * inflate to the declared size, and only then inflates, requiring exactly that size.
 * CInputZipStream can also be opened on a stream positioned at the zlib data and read in pieces.
 */
#include "Core/CInputZipStream.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include "Core/CMemoryReader.h"
#include "Support/StreamTestSupport.h"

namespace tarn {
namespace {

using test::Bytes;
using test::entries;
using test::fourCC;
using test::message;
using test::noise;

// Encodes data as one block through CMemoryWriteBuffer and returns its bytes.
Bytes block(const Bytes &data, uint32_t id) {
    CMemoryWriteBuffer buffer;
    CMemoryBlock content;
    content.assign(data.data(), static_cast<int32_t>(data.size()));
    EXPECT_EQ(buffer.writeCompressedData(content, id), nullptr);
    return test::contents(buffer);
}

// Rewrites the size field of a block together with a matching check.
void setSize(Bytes &bytes, uint32_t size) {
    for (int i = 0; i < 4; ++i)
        bytes[4 + i] = static_cast<uint8_t>(size >> (8 * i));
    // zlib's adler32 started at 1 over the four size bytes gives the check the reader compares; it
    // is stored little-endian in bytes 8 to 11.
    auto check = static_cast<uint32_t>(adler32(1, bytes.data() + 4, 4));
    for (int i = 0; i < 4; ++i)
        bytes[8 + i] = static_cast<uint8_t>(check >> (8 * i));
}

// Reads one block from the start of bytes, expecting the given identifier.
CError *readBlock(const Bytes &bytes, CMemoryBlock &out, uint32_t expected) {
    CMemoryReader reader(bytes.data(), static_cast<int32_t>(bytes.size()));
    return reader.readCompressedData(out, expected);
}

// An input stream without position or size that hands out at most `piece` bytes per call.
class TrickleStream : public CInputStream {
public:
    TrickleStream(const Bytes &bytes, int32_t piece)
        : m_reader(bytes.data(), static_cast<int32_t>(bytes.size())), m_piece(piece) {}
    CError *consume(int32_t count) override { return m_reader.consume(count); }
    CError *read(void *buffer, int32_t count) override { return m_reader.read(buffer, count); }
    // Caps each request at m_piece bytes and counts the calls, so a test can see how often the
    // inflater asked for more input; consume and read pass straight to m_reader.
    CError *readStreamed(void *buffer, int32_t &count) override {
        if (count > m_piece)
            count = m_piece;
        ++calls;
        return m_reader.readStreamed(buffer, count);
    }
    int calls = 0;

private:
    CMemoryReader m_reader;
    int32_t m_piece;
};

TEST(CInputZipStreamTest, BlocksRoundTrip) {
    Bytes zeros(1 << 20, 0);
    // Covers an empty block, a single byte, noise of two sizes and 1 MiB of zeros.
    const Bytes samples[] = {Bytes{}, Bytes{'x'}, noise(7010), noise(100000), zeros};
    for (const Bytes &data : samples) {
        SCOPED_TRACE(data.size());
        Bytes bytes = block(data, fourCC("adat"));
        CMemoryBlock out;
        ASSERT_EQ(readBlock(bytes, out, fourCC("adat")), nullptr);
        EXPECT_TRUE(test::contents(out) == data);
    }
}

TEST(CInputZipStreamTest, BlocksRoundTripFromAStreamWithoutPosition) {
    Bytes data = noise(80000);
    Bytes bytes = block(data, fourCC("abnk"));
    // At most 7 bytes arrive per call.
    TrickleStream source(bytes, 7);
    CMemoryBlock out;
    ASSERT_EQ(source.readCompressedData(out, fourCC("abnk")), nullptr);
    EXPECT_TRUE(test::contents(out) == data);
    EXPECT_GT(source.calls, 1000) << "the inflater asked again whenever its input ran out";
}

TEST(CInputZipStreamTest, WrongIdentifier) {
    Bytes bytes = block(noise(100), fourCC("abnk"));
    CMemoryReader reader(bytes.data(), static_cast<int32_t>(bytes.size()));
    CMemoryBlock out;
    out.assign("untouched", 9);
    // With the wrong identifier only its 4 bytes are consumed, the output keeps "untouched", and
    // the chain adds one CInputStream entry.
    std::vector<std::string> chain = entries(reader.readCompressedData(out, fourCC("aprs")));
    ASSERT_EQ(chain.size(), 2u);
    EXPECT_EQ(chain[0], "Invalid ID encountered when reading compressed data (expected 1936879713, read 1802396257).");
    EXPECT_EQ(chain[1].rfind("Sources/Core/CInputStream( ", 0), 0u);
    int64_t position = 0;
    ASSERT_EQ(reader.getPosition(position), nullptr);
    EXPECT_EQ(position, 4);
    EXPECT_EQ(test::contents(out), (Bytes{'u', 'n', 't', 'o', 'u', 'c', 'h', 'e', 'd'}));
}

TEST(CInputZipStreamTest, AlteredSizeFailsTheHeaderCheckBeforeInflating) {
    Bytes bytes = block(noise(7010), fourCC("adat"));
    // Flipping one bit of the size makes the stored check disagree; with only the 12 header bytes
    // present, the error is the check mismatch, not missing zlib data.
    bytes[5] ^= 0x01;
    bytes.resize(12); // no zlib data at all: the check fails first
    CMemoryBlock out;
    EXPECT_EQ(message(readBlock(bytes, out, fourCC("adat"))),
              "Invalid CRC encountered when reading compressed data (expected 31260798, read 31064189).");
}

TEST(CInputZipStreamTest, AStreamEndingBeforeTheSizeIsPrematureWithOrWithoutBytesBehind) {
    Bytes bytes = block(noise(100), fourCC("adat"));
    // The header claims 200 bytes while the zlib data yields 100. Bytes behind the zlib stream are
    // not taken as data, so both inputs end with "Premature end of file." and a chain through
    // CInputZipStream and CInputStream.
    setSize(bytes, 200);
    Bytes followed = bytes;
    followed.insert(followed.end(), 5000, 0x42);
    for (const Bytes *b : {&bytes, &followed}) {
        CMemoryBlock out;
        std::vector<std::string> chain = entries(readBlock(*b, out, fourCC("adat")));
        ASSERT_EQ(chain.size(), 3u);
        EXPECT_EQ(chain[0], "Premature end of file.");
        EXPECT_EQ(chain[1].rfind("Sources/Core/CInputZipStream( ", 0), 0u);
        EXPECT_EQ(chain[2].rfind("Sources/Core/CInputStream( ", 0), 0u);
    }
}

TEST(CInputZipStreamTest, DamagedBlocks) {
    const Bytes data = noise(5000);
    const Bytes good = block(data, fourCC("adat"));
    struct Case {
        const char *name;
        Bytes bytes;
        std::string message;
    };
    Bytes truncated(good.begin(), good.begin() + static_cast<long>(good.size() / 2));
    Bytes headerOnly(good.begin(), good.begin() + 12);
    Bytes shortHeader(good.begin(), good.begin() + 6);
    Bytes badHeader = good;
    badHeader[12] = 0x00; // not a zlib header
    Bytes badTrailer = good;
    badTrailer.back() ^= 0xFF;
    Bytes noTrailer(good.begin(), good.end() - 4);
    Bytes damaged = good;
    for (size_t i = 40; i < 60; ++i)
        damaged[i] = 0xFF;
    Bytes shorter = good;
    setSize(shorter, 4000); // the stream holds more than the header says
    Bytes huge = good;
    setSize(huge, 0xFFFFFFFFu);
    Bytes overLimit = good;
    setSize(overLimit, (256u << 20) + 1);
    Bytes beyondRatio = good;
    setSize(beyondRatio, 200u << 20);
    // The count of bytes after the 12-byte header, used in the ratio message: 200 << 20 is under
    // the limit but too large for those bytes.
    const std::string left = std::to_string(good.size() - 12);
    // Each case shows which rule fires first. The short header fails while reading the size at
    // position 4, and "header only" and beyondRatio fail the ratio check. Sizes above 268435456
    // fail the limit, and broken zlib bytes give zlib's error -3 with its own text.
    const Case cases[] = {
        {"truncated", truncated, "Premature end of file."},
        {"header only", headerOnly, "Uncompressed size 5000 cannot come from the 0 bytes of compressed data left."},
        {"short header", shortHeader, "Premature end of memory resource while reading (pos 4, count 4, size 6)."},
        {"not a zlib stream", badHeader, "zlib inflate error -3 (incorrect header check)."},
        {"wrong data check", badTrailer, "zlib inflate error -3 (incorrect data check)."},
        {"missing data check", noTrailer, "Premature end of file."},
        {"longer than declared", shorter, "Compressed data holds more than its declared size."},
        {"size 2^32 - 1", huge,
         "Uncompressed size 4294967295 of compressed data exceeds the limit of 268435456 bytes."},
        {"size over the limit", overLimit,
         "Uncompressed size 268435457 of compressed data exceeds the limit of 268435456 bytes."},
        {"size beyond the inflate ratio", beyondRatio,
         "Uncompressed size 209715200 cannot come from the " + left + " bytes of compressed data left."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CMemoryBlock out;
        EXPECT_EQ(message(readBlock(c.bytes, out, fourCC("adat"))), c.message);
    }
    CMemoryBlock out;
    // Overwriting bytes 40 to 59 gives an inflate error whose detail text is not checked, so only
    // its prefix is compared.
    std::string text = message(readBlock(damaged, out, fourCC("adat")));
    EXPECT_EQ(text.rfind("zlib inflate error -3 (", 0), 0u) << text;
}

TEST(CInputZipStreamTest, TheRatioCheckAllowsTheMostCompressibleData) {
    // 16 MiB of zeros compresses by more than 1000 to 1, and the ratio check must still accept it.
    Bytes zeros(16u << 20, 0);
    Bytes bytes = block(zeros, fourCC("adat"));
    EXPECT_GT(zeros.size() / (bytes.size() - 12), 1000u) << "close to deflate's limit";
    CMemoryBlock out;
    ASSERT_EQ(readBlock(bytes, out, fourCC("adat")), nullptr);
    EXPECT_EQ(out.size(), static_cast<int32_t>(zeros.size()));
}

TEST(CInputZipStreamTest, AnEmptyBlockNeedsNoZlibData) {
    // Size 0 with check bytes 01 00 04 00, the Adler-32 of four zero bytes, and nothing after the
    // header; the read succeeds and empties the old output.
    Bytes bytes = {'d', 's', 't', 'r', 0, 0, 0, 0, 0x01, 0x00, 0x04, 0x00};
    CMemoryBlock out;
    out.assign("old", 3);
    ASSERT_EQ(readBlock(bytes, out, fourCC("dstr")), nullptr);
    EXPECT_EQ(out.size(), 0);
}

TEST(CInputZipStreamTest, ConsumeAndReadBeforeOpenFail) {
    CInputZipStream zip;
    uint8_t byte;
    // Before open, consume reports that it is not supported, read reports that no input stream is
    // set, and close succeeds.
    EXPECT_EQ(message(zip.consume(1)), "Consuming is not supported in zip streams.");
    EXPECT_EQ(message(zip.read(&byte, 1)), "Input stream not specified.");
    EXPECT_EQ(zip.close(), nullptr);
}

TEST(CInputZipStreamTest, ReadsInflateInPiecesAndReopeningStartsOver) {
    Bytes data = noise(70000);
    Bytes bytes = block(data, fourCC("adat"));
    // The reader starts at offset 12, so the zip stream sees only the zlib data; ten reads of 7000
    // bytes yield all 70000, after which checkEnd succeeds.
    CMemoryReader reader(bytes.data() + 12, static_cast<int32_t>(bytes.size() - 12));
    CInputZipStream zip;
    ASSERT_EQ(zip.open(reader), nullptr);
    Bytes got(data.size());
    for (size_t done = 0; done < got.size(); done += 7000)
        ASSERT_EQ(zip.read(got.data() + done, 7000), nullptr);
    EXPECT_TRUE(got == data);
    EXPECT_EQ(zip.checkEnd(), nullptr);

    CMemoryReader again(bytes.data() + 12, static_cast<int32_t>(bytes.size() - 12));
    // Opening again on a fresh reader restarts inflating from the first byte instead of continuing
    // the earlier stream.
    ASSERT_EQ(zip.open(again), nullptr);
    ASSERT_EQ(zip.read(got.data(), 10), nullptr);
    EXPECT_TRUE(std::equal(got.begin(), got.begin() + 10, data.begin()));
    // Destroyed while open: the destructor ends inflating.
}

} // namespace
} // namespace tarn
