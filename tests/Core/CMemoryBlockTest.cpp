/*
 * Exercises CMemoryBlock, a byte buffer that keeps small contents inside the object and larger
 * ones in a pool block, and its CSizedMemoryBlock<128> variant with more inline room. Each test
 * fills blocks with pattern bytes through assign, allocate, adopt, moves, copies or takeFrom. It
 * then checks the size, where the bytes live (isInline, the pool tag and the pool block size) and
 * that the contents come through unchanged. pattern makes the bytes that are written, and contents
 * copies a block's bytes out so they can be compared.
 */
#include "Core/CMemoryBlock.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Core/PoolAlloc.h"

namespace tarn {
namespace {

std::vector<uint8_t> pattern(int n) {
    std::vector<uint8_t> bytes(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        bytes[static_cast<size_t>(i)] = static_cast<uint8_t>(i * 7 + 1);
    return bytes;
}

template <class Block>
std::vector<uint8_t> contents(const Block &block) {
    return std::vector<uint8_t>(block.data(), block.data() + block.size());
}

TEST(CMemoryBlockTest, ContentsLiveInlineUpToTheInlineSizeElseInAPoolBlockOfTheirSize) {
    struct Case {
        int size;
        bool inlineStorage;
    };
    // 32 is the last size kept inline and 33 the first that needs a pool block; 4080 is the
    // largest size that still gets a pool class, and 5000 lies above it.
    const Case cases[] = {{1, true}, {32, true}, {33, false}, {4080, false}, {5000, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.size);
        CMemoryBlock block;
        std::vector<uint8_t> bytes = pattern(c.size);
        block.assign(bytes.data(), c.size);
        EXPECT_EQ(block.size(), c.size);
        EXPECT_EQ(block.isInline(), c.inlineStorage);
        if (!c.inlineStorage) {
            // Above 4080 bytes the block carries tag 255 and is exactly as large as asked, e.g.
            // 5000 bytes; up to 4080 its size is rounded up to the class size 16 * (class + 1).
            EXPECT_EQ(poolTagOf(block.data()), c.size > 4080 ? 255u : poolClassOf(c.size));
            EXPECT_EQ(poolBlockSize(block.data()), c.size > 4080 ? uint64_t(c.size) : 16 * (poolClassOf(c.size) + 1));
        }
        EXPECT_EQ(contents(block), bytes);
    }
}

TEST(CMemoryBlockTest, EmptyContentsHaveNoData) {
    CMemoryBlock block;
    EXPECT_EQ(block.data(), nullptr);
    EXPECT_EQ(block.size(), 0);
    block.allocate(100);
    // allocate(0) returns nullptr and also drops the 100 bytes allocated before, leaving the block
    // as empty as a new one.
    EXPECT_EQ(block.allocate(0), nullptr);
    EXPECT_EQ(block.data(), nullptr);
    EXPECT_EQ(block.size(), 0);
}

TEST(CMemoryBlockTest, LargeVariantKeeps128BytesInline) {
    CSizedMemoryBlock<128> block;
    // The template argument raises the inline room to 128 bytes; 129 bytes go to a pool block of
    // class poolClassOf(129).
    block.allocate(128);
    EXPECT_TRUE(block.isInline());
    block.allocate(129);
    EXPECT_FALSE(block.isInline());
    EXPECT_EQ(poolTagOf(block.data()), poolClassOf(129));
}

TEST(CMemoryBlockTest, NewContentsReplaceOldOnesInEitherDirection) {
    CMemoryBlock block;
    std::vector<uint8_t> big = pattern(300), small = pattern(10);
    block.assign(big.data(), 300);
    // Shrinking from 300 to 10 bytes brings the contents back inline, growing again moves them to
    // a pool block, and clear leaves no data at all.
    block.assign(small.data(), 10);
    EXPECT_TRUE(block.isInline());
    EXPECT_EQ(contents(block), small);
    block.assign(big.data(), 300);
    EXPECT_EQ(contents(block), big);
    block.clear();
    EXPECT_EQ(block.data(), nullptr);
}

TEST(CMemoryBlockTest, AdoptTakesOverALargeBlockAndCopiesASmallOne) {
    std::vector<uint8_t> bytes = pattern(2048);
    void *large = poolAlloc(2048);
    std::memcpy(large, bytes.data(), 2048);
    CMemoryBlock block;
    // Adopting a 2048-byte pool block with size 1500 keeps the very pointer, and only its first
    // 1500 bytes count as contents.
    block.adopt(large, 1500);
    EXPECT_EQ(block.data(), large);
    EXPECT_EQ(block.size(), 1500);
    EXPECT_EQ(contents(block), std::vector<uint8_t>(bytes.begin(), bytes.begin() + 1500));

    void *chunk = poolAlloc(2048);
    std::memcpy(chunk, bytes.data(), 2048);
    block.adopt(chunk, 20); // the chunk is returned at once
    // 20 bytes fit into the 32 inline bytes, so they are copied in and the pool block is not kept.
    EXPECT_TRUE(block.isInline());
    EXPECT_EQ(contents(block), std::vector<uint8_t>(bytes.begin(), bytes.begin() + 20));
}

TEST(CMemoryBlockTest, MovingCopiesInlineBytesAndHandsAPoolBlockOver) {
    // 0 gives no data at all, 20 and 32 are inline, and 33 and 500 live in a pool block.
    for (int n : {0, 20, 32, 33, 500}) {
        SCOPED_TRACE(n);
        std::vector<uint8_t> bytes = pattern(n);
        CMemoryBlock source;
        source.assign(bytes.data(), n);
        // The pool pointer is taken before the move because a pool block must be handed over by
        // pointer, while inline bytes can only be copied.
        const uint8_t *poolData = source.isInline() ? nullptr : source.data();
        CMemoryBlock target(std::move(source));
        // The moved-from block is left empty in every case.
        EXPECT_EQ(source.data(), nullptr);
        EXPECT_EQ(source.size(), 0);
        EXPECT_EQ(contents(target), bytes);
        if (poolData != nullptr) {
            EXPECT_EQ(target.data(), poolData);
        } else if (n > 0) {
            EXPECT_TRUE(target.isInline());
        }
    }
}

TEST(CMemoryBlockTest, CopiesAreIndependent) {
    std::vector<uint8_t> bytes = pattern(64);
    CMemoryBlock a;
    a.assign(bytes.data(), 64);
    CMemoryBlock b(a);
    // A copy of 64 bytes gets its own storage, and == compares the bytes, so flipping one byte of
    // the copy makes the two unequal until a = b copies it back.
    EXPECT_NE(b.data(), a.data());
    EXPECT_TRUE(b == a);
    b.data()[0] ^= 0xFF;
    EXPECT_FALSE(b == a);
    a = b;
    EXPECT_TRUE(a == b);
}

TEST(CMemoryBlockTest, ContentsMoveBetweenInlineSizes) {
    struct Case {
        int size;
        bool handedOver;
        bool targetInline;
    };
    // From a 128-byte block into a 32-byte one: 100 bytes leave the source's inline room for a pool block.
    const Case cases[] = {{20, false, true}, {100, false, false}, {200, true, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.size);
        std::vector<uint8_t> bytes = pattern(c.size);
        CSizedMemoryBlock<128> source;
        source.assign(bytes.data(), c.size);
        const uint8_t *sourceData = source.data();
        CMemoryBlock target;
        target.takeFrom(source);
        EXPECT_EQ(source.size(), 0);
        EXPECT_EQ(source.data(), nullptr);
        EXPECT_EQ(contents(target), bytes);
        // 200 bytes already lie in a pool block, which is handed over by pointer; 20 bytes are
        // copied into the target's 32 inline bytes.
        EXPECT_EQ(target.data() == sourceData, c.handedOver);
        EXPECT_EQ(target.isInline(), c.targetInline);
    }
}

} // namespace
} // namespace tarn
