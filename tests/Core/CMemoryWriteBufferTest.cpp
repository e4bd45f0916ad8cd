/*
 * Tests CMemoryWriteBuffer, an output stream that collects written bytes in a linked list of
 * CMemoryChunk records reached through firstChunk and next. The tests pin how chunk sizes follow
 * the write pattern. They check that the Adler-32 sum, writeToStream and getContents see the bytes
 * in order across chunk borders, and that positioning lets writes overwrite bytes or leave
 * zero-filled gaps. getContents either hands a single chunk's storage to a CMemoryBlock or copies,
 * and with reset it empties the buffer. Positions and counts are limited to the signed 32-bit
 * range, and a refused write allocates nothing.
 */
#include "Core/CMemoryWriteBuffer.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "Core/PoolAlloc.h"
#include "Support/StreamTestSupport.h"

namespace tarn {
namespace {

using test::Bytes;
using test::contents;
using test::message;
using test::noise;

// Follows next from firstChunk and collects each chunk's size field, which is its capacity rather
// than the bytes used: after 3000 one-byte writes it reads 2048, 2048.
std::vector<int32_t> chunkSizes(const CMemoryWriteBuffer &buffer) {
    std::vector<int32_t> sizes;
    for (const CMemoryChunk *c = buffer.firstChunk(); c != nullptr; c = c->next)
        sizes.push_back(c->size);
    return sizes;
}

// Records the count of every write it receives.
class CountingStream : public COutputStream {
public:
    // Keeps each count in order and appends the bytes, so a test sees both how the data was split
    // and what it was.
    CError *write(const void *buffer, int32_t count) override {
        counts.push_back(count);
        const auto *b = static_cast<const uint8_t *>(buffer);
        bytes.insert(bytes.end(), b, b + count);
        return nullptr;
    }
    std::vector<int32_t> counts;
    Bytes bytes;
};

TEST(CMemoryWriteBufferTest, ChunkSizesFollowTheWritePattern) {
    struct Case {
        const char *name;
        std::vector<int32_t> writes;
        std::vector<int32_t> chunks;
        int32_t nextChunkSize;
    };
    // Worked case: 10 bytes then 5000 fill the first 2048-byte chunk with 10 + 2038 bytes, and the
    // remaining 2962 get a chunk of exactly that size. 3000 one-byte writes use two 2048-byte
    // chunks, the second holding 952 bytes. A 5000-byte write into an empty buffer gets one chunk
    // of its own size. nextChunkSize starts at 2048 and is checked after each pattern.
    const Case cases[] = {
        {"one 5000-byte write", {5000}, {5000}, 4096},
        {"3000 one-byte writes", std::vector<int32_t>(3000, 1), {2048, 2048}, 2048},
        {"exactly one chunk", {2048}, {2048}, 4096},
        {"small then large", {10, 5000}, {2048, 2962}, 4096},
        {"two large", {5000, 5000}, {5000, 5000}, 8192},
        {"nothing", {}, {}, 2048},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CMemoryWriteBuffer buffer;
        Bytes expected;
        uint32_t seed = 1;
        for (int32_t n : c.writes) {
            // A different second argument for each piece makes the pieces differ, so a misplaced
            // piece shows in the contents.
            Bytes piece = noise(static_cast<size_t>(n), seed++);
            ASSERT_EQ(buffer.write(piece.data(), n), nullptr);
            expected.insert(expected.end(), piece.begin(), piece.end());
        }
        EXPECT_EQ(chunkSizes(buffer), c.chunks);
        EXPECT_EQ(buffer.nextChunkSize(), c.nextChunkSize);
        EXPECT_EQ(buffer.size(), static_cast<int32_t>(expected.size()));
        EXPECT_EQ(contents(buffer), expected);
    }
}

TEST(CMemoryWriteBufferTest, Adler32OfTheBytesWritten) {
    CMemoryWriteBuffer empty;
    // With nothing written the sum is 1, the starting value of an Adler-32 sum.
    EXPECT_EQ(empty.getAdler32(), 1u);

    CMemoryWriteBuffer size;
    const uint8_t bytes[] = {0x62, 0x1B, 0x00, 0x00};
    ASSERT_EQ(size.write(bytes, 4), nullptr);
    EXPECT_EQ(size.getAdler32(), 0x01DD007Eu);

    // Across chunks the sum is the same as over the whole.
    Bytes data = noise(7000);
    // Given 100 and 10000 as constructor arguments and fed 70-byte writes, the two buffers split
    // the same 7000 bytes differently, so equal sums show that the sum runs on across chunk
    // borders.
    CMemoryWriteBuffer small(100), whole(10000);
    for (size_t i = 0; i < data.size(); i += 70)
        ASSERT_EQ(small.write(data.data() + i, 70), nullptr);
    ASSERT_EQ(whole.write(data.data(), 7000), nullptr);
    EXPECT_EQ(small.getAdler32(), whole.getAdler32());
}

TEST(CMemoryWriteBufferTest, WriteToStreamWritesOncePerChunkClippedToTheBytesWritten) {
    CMemoryWriteBuffer buffer;
    Bytes data = noise(5000);
    for (size_t i = 0; i < data.size(); ++i)
        ASSERT_EQ(buffer.write(&data[i], 1), nullptr);
    CountingStream target;
    // 5000 one-byte writes fill two 2048-byte chunks and leave 5000 - 4096 = 904 bytes for a
    // third, and each chunk goes out in a single write of its filled length.
    ASSERT_EQ(buffer.writeToStream(target), nullptr);
    EXPECT_EQ(target.counts, (std::vector<int32_t>{2048, 2048, 904}));
    EXPECT_EQ(target.bytes, data);
}

TEST(CMemoryWriteBufferTest, GetContentsHandsOverOrCopies) {
    struct Case {
        int32_t size;
        bool storageHandedOver;
    };
    // Sizes above 32, the inline room of CMemoryBlock, take over the first chunk's storage, and 32
    // or fewer are copied inline: 33 is handed over and 32 is not.
    const Case cases[] = {{40, true}, {20, false}, {2048, true}, {33, true}, {32, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.size);
        CMemoryWriteBuffer buffer;
        Bytes data = noise(static_cast<size_t>(c.size));
        ASSERT_EQ(buffer.write(data.data(), c.size), nullptr);
        const uint8_t *chunkData = buffer.firstChunk()->data;
        CMemoryBlock block;
        // With reset true the buffer ends empty, with no chunk left in these single-chunk cases.
        buffer.getContents(block, true);
        EXPECT_EQ(contents(block), data);
        EXPECT_EQ(block.data() == chunkData, c.storageHandedOver);
        EXPECT_EQ(block.isInline(), !c.storageHandedOver);
        EXPECT_EQ(buffer.size(), 0);
        EXPECT_EQ(buffer.firstChunk(), nullptr);

        // Still writable.
        ASSERT_EQ(buffer.write("xyz", 3), nullptr);
        EXPECT_EQ(contents(buffer), (Bytes{'x', 'y', 'z'}));
    }
}

TEST(CMemoryWriteBufferTest, GetContentsOfSeveralChunksCopiesAndResetReusesTheChunks) {
    CMemoryWriteBuffer buffer;
    Bytes data = noise(5000);
    for (size_t i = 0; i < data.size(); i += 100)
        ASSERT_EQ(buffer.write(data.data() + i, 100), nullptr);
    CMemoryBlock block;
    // 5000 bytes span several chunks, so getContents must copy them into one block; with reset
    // false the buffer keeps its bytes.
    buffer.getContents(block, false);
    EXPECT_EQ(contents(block), data);
    EXPECT_EQ(buffer.size(), 5000) << "without reset the bytes stay";

    buffer.getContents(block, true);
    EXPECT_EQ(contents(block), data);
    EXPECT_EQ(buffer.size(), 0);
    // After this reset the chunks stay allocated: writing 3000 bytes reuses the same first chunk
    // and adds none, leaving 3 chunks.
    const CMemoryChunk *first = buffer.firstChunk();
    ASSERT_NE(first, nullptr);
    Bytes again = noise(3000, 9);
    ASSERT_EQ(buffer.write(again.data(), 3000), nullptr);
    EXPECT_EQ(buffer.firstChunk(), first);
    EXPECT_EQ(chunkSizes(buffer).size(), 3u) << "no chunk was added";
    EXPECT_EQ(contents(buffer), again);

    CMemoryWriteBuffer empty;
    block.assign("abc", 3);
    // getContents from an empty buffer empties the target and drops the 3 bytes it held.
    empty.getContents(block, true);
    EXPECT_EQ(block.size(), 0);
    EXPECT_EQ(block.data(), nullptr);
}

TEST(CMemoryWriteBufferTest, OverwritingAcrossAChunkBoundaryKeepsTheSize) {
    CMemoryWriteBuffer buffer;
    Bytes data = noise(5000);
    ASSERT_EQ(buffer.write(data.data(), 1000), nullptr);
    ASSERT_EQ(buffer.write(data.data() + 1000, 4000), nullptr);
    // The first chunk is 2048 bytes (1000 plus 1048 of the 4000-byte write), so 16 bytes at 2040
    // cover 2040..2055 and cross into the second chunk at 2048.
    ASSERT_EQ(buffer.setPosition(2040), nullptr);
    const uint8_t patch[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    ASSERT_EQ(buffer.write(patch, 16), nullptr);
    std::copy(patch, patch + 16, data.begin() + 2040);
    int64_t position = 0, size = 0;
    ASSERT_EQ(buffer.getPosition(position), nullptr);
    ASSERT_EQ(buffer.getSize(size), nullptr);
    // The position moves to 2040 + 16 = 2056, but overwriting inside the written range leaves the
    // size at 5000.
    EXPECT_EQ(position, 2056);
    EXPECT_EQ(size, 5000);
    EXPECT_EQ(contents(buffer), data);
}

TEST(CMemoryWriteBufferTest, AGapLeftBySeekingPastTheEndReadsAsZeros) {
    CMemoryWriteBuffer buffer;
    ASSERT_EQ(buffer.write("ab", 2), nullptr);
    // Seeking to 3000 with only 2 bytes written leaves bytes 2..2999 unwritten; writing at 3000
    // makes the size 3001, and the gap reads as zeros.
    ASSERT_EQ(buffer.setPosition(3000), nullptr);
    ASSERT_EQ(buffer.write("c", 1), nullptr);
    Bytes expected(3001, 0);
    expected[0] = 'a';
    expected[1] = 'b';
    expected[3000] = 'c';
    EXPECT_EQ(contents(buffer), expected);
}

TEST(CMemoryWriteBufferTest, PositionsAndCountsBeyondA32BitSizeAreRefused) {
    CMemoryWriteBuffer buffer;
    // A negative position, INT32_MAX + 1 and a negative count are refused; only the presence of a
    // message is checked.
    EXPECT_FALSE(message(buffer.setPosition(-1)).empty());
    EXPECT_FALSE(message(buffer.setPosition(int64_t(INT32_MAX) + 1)).empty());
    EXPECT_FALSE(message(buffer.write("a", -1)).empty());
    // INT32_MAX - 1 = 2147483646 is accepted, but 3 more bytes would end at INT32_MAX + 2, so the
    // write fails before any chunk is allocated and the size stays 0.
    ASSERT_EQ(buffer.setPosition(INT32_MAX - 1), nullptr);
    EXPECT_EQ(message(buffer.write("abc", 3)), "Memory buffer cannot hold 3 more bytes at position 2147483646.");
    EXPECT_EQ(buffer.size(), 0);
    EXPECT_EQ(buffer.firstChunk(), nullptr) << "nothing was allocated";
}

} // namespace
} // namespace tarn
