/*
 * Tests the zlib-compressing output stream and the compressed-block writer of the output streams.
 * A block written with writeCompressedData starts with a 12-byte header whose first four bytes are
 * the tag, followed by a zlib stream that uncompress restores. A recording target captures every
 * write that the zip stream passes on. That lets the tests check the piece sizes, what arrives
 * only at close, and how a failing target's error travels back through write and close.
 */
#include "Core/COutputZipStream.h"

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

// Records the count of every write; fails from the write numbered failAt on.
class RecordingStream : public COutputStream {
public:
    explicit RecordingStream(int failAt = -1) : m_failAt(failAt) {}
    CError *write(const void *buffer, int32_t count) override {
        // Writes are counted from zero, so failAt 1 lets the first write through and fails the
        // second and every later one. failAt 0 fails from the start, and a failed write leaves
        // counts and bytes unchanged.
        if (m_failAt >= 0 && static_cast<int>(counts.size()) >= m_failAt)
            return addError(nullptr, "Sources/Test/RecordingStream", 1, emptyString, "disk full");
        counts.push_back(count);
        const auto *b = static_cast<const uint8_t *>(buffer);
        bytes.insert(bytes.end(), b, b + count);
        return nullptr;
    }
    std::vector<int32_t> counts;
    Bytes bytes;

private:
    int m_failAt;
};

Bytes inflateAll(const Bytes &zlibStream, size_t expected) {
    // One byte is reserved beyond the expected size, and the buffer is then cut to the size
    // uncompress reports, so a stream that inflates to a different length shows up as a mismatch
    // in the caller's comparison.
    Bytes out(expected + 1);
    uLongf size = static_cast<uLongf>(out.size());
    EXPECT_EQ(uncompress(out.data(), &size, zlibStream.data(), static_cast<uLong>(zlibStream.size())), Z_OK);
    out.resize(size);
    return out;
}

TEST(COutputZipStreamTest, TheEmptyTextBlock) {
    CMemoryWriteBuffer buffer;
    CMemoryBlock empty;
    ASSERT_EQ(buffer.writeCompressedData(empty, fourCC("dstr")), nullptr);
    EXPECT_EQ(test::contents(buffer), (Bytes{0x64, 0x73, 0x74, 0x72, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00,
                                             0x04, 0x00, 0x78, 0x9C, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01}));
}

TEST(COutputZipStreamTest, TheHeaderCarriesTheSizeAndItsCheck) {
    CMemoryWriteBuffer buffer;
    CMemoryBlock content;
    Bytes data = noise(7010);
    content.assign(data.data(), 7010);
    ASSERT_EQ(buffer.writeCompressedData(content, fourCC("adat")), nullptr);
    Bytes bytes = test::contents(buffer);
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 12),
              (Bytes{'a', 'd', 'a', 't', 0x62, 0x1B, 0x00, 0x00, 0x7E, 0x00, 0xDD, 0x01}));
    // The zlib stream begins right after the 12-byte header.
    EXPECT_TRUE(inflateAll(Bytes(bytes.begin() + 12, bytes.end()), 7010) == data);
}

TEST(COutputZipStreamTest, TheTargetReceivesWholePiecesWhileWritingAndTheRestAtClose) {
    Bytes data = noise(200000);
    RecordingStream target;
    COutputZipStream zip;
    // A level of -1 is zlib's default compression level.
    ASSERT_EQ(zip.open(target, -1), nullptr);
    for (size_t done = 0; done < data.size(); done += 10000)
        ASSERT_EQ(zip.write(data.data() + done, 10000), nullptr);
    // While writing, twenty pieces of 10000 bytes reach the target only as whole 32768-byte
    // pieces. Whatever is still buffered arrives at close, which adds at least one more write.
    for (int32_t count : target.counts)
        EXPECT_EQ(count, 32768);
    size_t whilst = target.counts.size();
    EXPECT_GE(whilst, 5u);
    ASSERT_EQ(zip.close(), nullptr);
    EXPECT_GT(target.counts.size(), whilst);
    EXPECT_TRUE(inflateAll(target.bytes, data.size()) == data);
    EXPECT_EQ(zip.close(), nullptr) << "closing a closed stream succeeds";
}

TEST(COutputZipStreamTest, WritingBeforeOpenFails) {
    COutputZipStream zip;
    EXPECT_EQ(message(zip.write("a", 1)), "Output stream not specified.");
    EXPECT_EQ(zip.close(), nullptr);
}

TEST(COutputZipStreamTest, ATargetFailureIsPassedOnAndTheZlibStateIsReleased) {
    Bytes data = noise(100000);
    {
        RecordingStream target(1);
        COutputZipStream zip;
        ASSERT_EQ(zip.open(target, -1), nullptr);
        // Within this single 100000-byte write, the second write to the target fails.
        std::vector<std::string> chain = entries(zip.write(data.data(), static_cast<int32_t>(data.size())));
        ASSERT_GE(chain.size(), 3u);
        EXPECT_EQ(chain[0], "disk full");
        EXPECT_EQ(chain.back().rfind("Sources/Core/COutputZipStream( ", 0), 0u);
        // After a failed write, close reports the same target error once, and a second close
        // returns null.
        EXPECT_EQ(message(zip.close()), "disk full");
        EXPECT_EQ(zip.close(), nullptr);
    }
    RecordingStream target(0);
    CMemoryBlock content;
    content.assign(data.data(), 1000);
    // writeCompressedData on the plain stream fails at its very first write, and the chain ends
    // with the output stream's own location.
    std::vector<std::string> chain = entries(target.writeCompressedData(content, fourCC("adat")));
    ASSERT_GE(chain.size(), 2u);
    EXPECT_EQ(chain[0], "disk full");
    EXPECT_EQ(chain.back().rfind("Sources/Core/COutputStream( ", 0), 0u);
}

TEST(COutputZipStreamTest, AnInvalidLevelFailsToOpen) {
    RecordingStream target;
    COutputZipStream zip;
    // zlib rejects 42 as a level with Z_STREAM_ERROR (-2). The stream stays unopened, so a later
    // write reports that no target is set.
    EXPECT_EQ(message(zip.open(target, 42)), "zlib deflateInit error -2 ().");
    EXPECT_EQ(message(zip.write("a", 1)), "Output stream not specified.");
}

} // namespace
} // namespace tarn
