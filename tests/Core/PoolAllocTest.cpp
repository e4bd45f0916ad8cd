/*
 * Exercises a pool allocator. Requests of up to 4080 bytes go to size classes of 16-byte
 * multiples, where class k holds 16 * (k + 1) bytes and the class is stored as a tag byte before
 * the block. Larger requests get tag 255 and a header holding their exact size. CPoolSizeClass
 * carves blocks from chunks that double in block count up to a per-class limit, and it hands back
 * freed blocks first. poolRealloc always moves the block. An optional hook can veto requests. The
 * tests also cover concurrent use, sanitizer poisoning in ASan builds, and CCheckedObject
 * allocating through the pool.
 */
#include "Core/CCheckedObject.h"
#include "Core/CPoolSizeClass.h"
#include "Core/PoolAlloc.h"

#include <gtest/gtest.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

#include <algorithm>
#include <atomic>
#include <cstring>
#include <set>
#include <thread>
#include <vector>

using namespace tarn;

namespace {

#if defined(__SANITIZE_ADDRESS__)
// True in ASan builds, where the tests write only the requested bytes of a block.
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

bool aligned16(const void *p) { return reinterpret_cast<uintptr_t>(p) % 16 == 0; }

// One request and the tag and usable block size expected for it.
struct SizeCase {
    uint64_t request;
    uint8_t tag;
    uint64_t blockSize;
};

} // namespace

TEST(PoolAlloc, SizeClassesAndTags) {
    // For requests of 1 to 4080 bytes the tag is (request - 1) / 16, and 0 maps to class 0. For
    // example, 17 gives tag 1 with 32 bytes, and 100 gives tag 6 with 112 bytes. From 4081 up, the
    // tag is 255 and the block size equals the request exactly.
    const SizeCase cases[] = {
        {0, 0, 16},        {1, 0, 16},        {16, 0, 16},           {17, 1, 32},       {32, 1, 32},
        {33, 2, 48},       {100, 6, 112},     {2032, 126, 2032},     {4079, 254, 4080}, {4080, 254, 4080},
        {4081, 255, 4081}, {5000, 255, 5000}, {100000, 255, 100000},
    };
    for (const SizeCase &c : cases) {
        SCOPED_TRACE(c.request);
        void *p = poolAlloc(c.request);
        ASSERT_NE(p, nullptr);
        EXPECT_TRUE(aligned16(p));
        EXPECT_EQ(poolTagOf(p), c.tag);
        EXPECT_EQ(poolBlockSize(p), c.blockSize);
        // Filling every requested byte shows the block really holds that many.
        std::memset(p, 0xA5, static_cast<size_t>(c.request));
        poolFree(p);
    }
}

// In every row the stride is the block size plus 16: class 0 has 16-byte blocks with a stride of
// 32, and class 254 has 4080-byte blocks with a stride of 4096. The chunk limit falls from 128 to
// 64 between classes 125 and 126.
TEST(PoolAlloc, ClassGeometry) {
    struct Geometry {
        int k;
        int stride;
        int limit;
    };
    const Geometry table[] = {{0, 32, 128}, {1, 48, 128}, {125, 2032, 128}, {126, 2048, 64}, {254, 4096, 64}};
    for (const Geometry &g : table) {
        const CPoolSizeClass &c = poolSizeClass(g.k);
        EXPECT_EQ(c.classIndex(), g.k);
        EXPECT_EQ(c.blockSize(), 16 * (g.k + 1));
        EXPECT_EQ(c.stride(), g.stride);
        EXPECT_EQ(c.chunkLimit(), g.limit);
    }
}

TEST(PoolAlloc, EveryBlockIsAlignedAndUsable) {
    std::vector<void *> blocks;
    // Requests of 0, 7, 14, … 4200 bytes cross the 4080 boundary between pooled and large blocks.
    // Each block is filled with its own byte, and the fill is checked after all blocks exist, so
    // overlapping blocks would show up.
    for (uint64_t n = 0; n <= 4200; n += 7) {
        void *p = poolAlloc(n);
        ASSERT_TRUE(aligned16(p)) << n;
        std::memset(p, static_cast<int>(n & 0xFF), static_cast<size_t>(n));
        blocks.push_back(p);
    }
    for (size_t i = 0; i < blocks.size(); ++i) {
        // The request of block i is i * 7, because the blocks were allocated in that order.
        const uint64_t n = i * 7;
        const unsigned char *bytes = static_cast<unsigned char *>(blocks[i]);
        for (uint64_t j = 0; j < n; ++j)
            ASSERT_EQ(bytes[j], n & 0xFF);
        EXPECT_EQ(poolTagOf(blocks[i]), n > 4080 ? 255 : poolClassOf(n));
    }
    for (void *p : blocks)
        poolFree(p);
}

// The chunks hold 1, 2, 4 and then 8 blocks. A new chunk hands out its first block and leaves the
// rest on the free list. The list pops the highest address first, so in the 4-block chunk e sits 3
// strides past d. In the 2-block chunk the only block left is c, at b + stride.
TEST(PoolAlloc, ChunksGrowGeometricallyAndFreedBlocksComeBackFirst) {
    CPoolSizeClass pool(3); // blocks of 64 bytes, stride 80
    EXPECT_EQ(pool.chunkCount(), 0);
    EXPECT_EQ(pool.blocksInNextChunk(), 1);

    void *a = pool.alloc(); // chunk of 1
    EXPECT_EQ(pool.chunkCount(), 1);
    EXPECT_EQ(pool.blocksInNextChunk(), 2);
    void *b = pool.alloc(); // chunk of 2: its first block
    void *c = pool.alloc(); // the second block of that chunk, from the list
    EXPECT_EQ(pool.chunkCount(), 2);
    EXPECT_EQ(static_cast<char *>(c) - static_cast<char *>(b), pool.stride());
    void *d = pool.alloc(); // chunk of 4: its first block
    void *e = pool.alloc(); // the last block of that chunk is popped first
    EXPECT_EQ(pool.chunkCount(), 3);
    EXPECT_EQ(pool.blocksInNextChunk(), 8);
    EXPECT_EQ(static_cast<char *>(e) - static_cast<char *>(d), 3 * pool.stride());

    for (void *p : {a, b, c, d, e}) {
        EXPECT_TRUE(aligned16(p));
        EXPECT_EQ(poolTagOf(p), 3);
    }
    std::set<void *> distinct{a, b, c, d, e};
    EXPECT_EQ(distinct.size(), 5u);

    // A freed block is reused before any new chunk is made, so the chunk count stays at 3.
    pool.free(c);
    EXPECT_EQ(pool.alloc(), c);
    EXPECT_EQ(pool.chunkCount(), 3);
}

// Allocating exactly blocksInNextChunk blocks empties the free list, so each round opens one new
// chunk. The expected counts run 1, 2, 4, … and then stay at chunkLimit. With a limit of 64, for
// example, the last four rounds each add 64 blocks.
TEST(PoolAlloc, ChunkSizeStopsAtTheLimit) {
    for (int k : {0, 200}) {
        CPoolSizeClass pool(k);
        int expected = 1;
        for (int chunk = 0; chunk < 10; ++chunk) {
            ASSERT_EQ(pool.blocksInNextChunk(), expected);
            for (int i = 0; i < expected; ++i)
                ASSERT_NE(pool.alloc(), nullptr);
            expected = std::min(expected * 2, pool.chunkLimit());
        }
        EXPECT_EQ(pool.blocksInNextChunk(), pool.chunkLimit());
        EXPECT_EQ(pool.chunkCount(), 10);
    }
}

TEST(PoolAlloc, FreeOfNullDoesNothingAndReallocOfNullAllocates) {
    poolFree(nullptr);
    // A realloc of null acts as an allocation: 100 bytes lands in class 6.
    void *p = poolRealloc(nullptr, 100);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(poolTagOf(p), 6);
    poolFree(p);
}

// The number of bytes copied is the smaller of the old block's size and the new request. A pooled
// block counts its whole class size, so 100 → 5000 copies 112 bytes. A large block counts its
// exact size, so 5000 → 6000 copies 5000.
TEST(PoolAlloc, ReallocAlwaysMovesAndCopiesTheSmallerSize) {
    struct ReallocCase {
        uint64_t from;
        uint64_t to;
        uint8_t newTag;
        uint64_t copied;
    };
    const ReallocCase cases[] = {
        {100, 50, 3, 50},      // class 6 (112 bytes) to class 3
        {100, 5000, 255, 112}, // a pooled block counts with its whole class size
        {100, 100, 6, 100},    // same class, still a new block
        {5000, 6000, 255, 5000}, {5000, 10, 0, 10},
    };
    for (const ReallocCase &c : cases) {
        SCOPED_TRACE(c.from);
        SCOPED_TRACE(c.to);
        unsigned char *p = static_cast<unsigned char *>(poolAlloc(c.from));
        // Bytes beyond the request are the allocator's own; the sanitizer build forbids touching them.
        const uint64_t written = kSanitized ? c.from : poolBlockSize(p);
        for (uint64_t i = 0; i < written; ++i)
            p[i] = static_cast<unsigned char>(i * 7 + 1);
        const uint64_t copied = std::min(c.copied, written);
        unsigned char *q = static_cast<unsigned char *>(poolRealloc(p, c.to));
        ASSERT_NE(q, nullptr);
        EXPECT_NE(q, p);
        EXPECT_TRUE(aligned16(q));
        EXPECT_EQ(poolTagOf(q), c.newTag);
        for (uint64_t i = 0; i < copied; ++i)
            ASSERT_EQ(q[i], static_cast<unsigned char>(i * 7 + 1)) << i;
        poolFree(q);
    }
}

// The large-block header, traced backwards from p: p[-1] is the tag 255, and the 8 bytes from p -
// 9 hold the request of 4081. p[-10] holds d, and the d bytes before it count down to 0, so p - 10
// - d is the start of the underlying heap block.
TEST(PoolAlloc, LargeBlockHeaderLayout) {
    unsigned char *p = static_cast<unsigned char *>(poolAlloc(4081));
    uint64_t stored;
    std::memcpy(&stored, p - 9, sizeof stored);
    EXPECT_EQ(stored, 4081u);
    EXPECT_EQ(p[-1], 255);
    // The byte at p - 10 is its own distance from the heap block's start, and the bytes before it count down.
    const unsigned d = p[-10];
    // d stays below 16, which is within one alignment step of padding.
    ASSERT_LT(d, 16u);
    for (unsigned i = 0; i <= d; ++i)
        EXPECT_EQ(p[-10 - static_cast<int>(i)], d - i);
    poolFree(p);
}

TEST(PoolAlloc, AbsurdRequestsFailCleanly) {
    // Requests this large cannot take a header on top of their size and must return null rather
    // than a short block.
    EXPECT_EQ(poolAlloc(UINT64_MAX), nullptr);
    EXPECT_EQ(poolAlloc(UINT64_MAX - 20), nullptr);
    void *p = poolAlloc(64);
    EXPECT_EQ(poolRealloc(p, UINT64_MAX), nullptr);
    // A failed realloc leaves the original block allocated and freeable.
    poolFree(p); // still ours after the failed move
}

TEST(PoolAlloc, ZlibCallbacks) {
    // The zlib callback allocates items × size bytes: 3 × 40 = 120, and (120 - 1) / 16 = 7.
    void *p = zlibAlloc(nullptr, 3, 40); // 120 bytes: class 7
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(poolTagOf(p), 7);
    zlibFree(nullptr, p);
    // 32768 × 2 = 65536 bytes is above 4080, so it becomes a large block of exactly that size.
    void *big = zlibAlloc(nullptr, 1u << 15, 2);
    EXPECT_EQ(poolTagOf(big), 255);
    EXPECT_EQ(poolBlockSize(big), 65536u);
    zlibFree(nullptr, big);
}

// A fresh class-10 pool is used each round, and both threads spin until both are ready. This makes
// them race to open the same chunks. Every one of the 1200 blocks must be distinct, and each
// block's last byte (176 bytes, 16 × 11) must still hold the writer's own mark.
TEST(PoolAlloc, TwoThreadsFillingAnEmptyClassGetDistinctBlocks) {
    for (int round = 0; round < 20; ++round) {
        CPoolSizeClass pool(10);
        constexpr int kPerThread = 600;
        std::vector<void *> got[2];
        std::atomic<int> ready{0};
        auto worker = [&](int t) {
            ready.fetch_add(1);
            while (ready.load() < 2) {
            }
            for (int i = 0; i < kPerThread; ++i) {
                void *p = pool.alloc();
                std::memset(p, t + 1, 176); // class 10: 176 bytes
                got[t].push_back(p);
            }
        };
        std::thread a(worker, 0), b(worker, 1);
        a.join();
        b.join();
        std::set<void *> all(got[0].begin(), got[0].end());
        all.insert(got[1].begin(), got[1].end());
        ASSERT_EQ(all.size(), 2u * kPerThread);
        for (int t = 0; t < 2; ++t) {
            for (void *p : got[t]) {
                ASSERT_EQ(poolTagOf(p), 10);
                ASSERT_EQ(static_cast<unsigned char *>(p)[175], t + 1); // nobody else wrote into it
            }
        }
    }
}

// Threads 1 to 4 write their own non-zero id into requests of 16 to 105 bytes, so byte 15 always
// lies inside the request. Once more than 8 blocks are held, one of them is checked for its
// owner's id and freed on every round, which mixes frees with allocations across threads.
TEST(PoolAlloc, ConcurrentAllocAndFreeKeepBlocksPrivate) {
    constexpr int kThreads = 4;
    constexpr int kRounds = 20000;
    std::atomic<bool> broken{false};
    auto worker = [&](int t) {
        std::vector<unsigned char *> held;
        for (int i = 0; i < kRounds; ++i) {
            const uint64_t size = 16 + static_cast<uint64_t>((i * 37 + t * 11) % 90);
            unsigned char *p = static_cast<unsigned char *>(poolAlloc(size));
            std::memset(p, t, static_cast<size_t>(size));
            held.push_back(p);
            if (held.size() > 8) {
                unsigned char *q = held[static_cast<size_t>(i) % held.size()];
                if (q[0] != t || q[15] != t)
                    broken = true;
                held.erase(held.begin() + static_cast<long>(static_cast<size_t>(i) % held.size()));
                poolFree(q);
            }
        }
        for (unsigned char *q : held)
            poolFree(q);
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back(worker, t + 1);
    for (std::thread &th : threads)
        th.join();
    EXPECT_FALSE(broken.load());
}

namespace {
// The hook returns true to allow a request, so this one refuses anything of 1000 bytes or more.
bool refuseLarge(uint64_t size) { return size < 1000; }
} // namespace

TEST(PoolAlloc, AHookThatRefusesARequestGivesNullAndKeepsTheOldBlock) {
    auto *small = static_cast<unsigned char *>(poolAlloc(40));
    ASSERT_NE(small, nullptr);
    small[0] = 7;
    setPoolAllocHook(&refuseLarge);
    void *pooled = poolAlloc(24);
    void *large = poolAlloc(10000);
    // The realloc asks for 5000 bytes, which the hook refuses, so the call must fail and leave
    // small untouched.
    void *moved = poolRealloc(small, 5000);
    setPoolAllocHook(nullptr);
    EXPECT_NE(pooled, nullptr);
    EXPECT_EQ(large, nullptr);
    EXPECT_EQ(moved, nullptr);
    EXPECT_EQ(small[0], 7); // still the caller's
    poolFree(pooled);
    poolFree(small);
}

#if defined(__SANITIZE_ADDRESS__)
namespace {
// Records each size the hook is shown. It always allows the request.
std::vector<uint64_t> g_hookedSizes;
bool recordAllocation(uint64_t size) {
    g_hookedSizes.push_back(size);
    return true;
}
} // namespace

// The hook sees the new size of a realloc (100), not the old one. After the hook is removed, the
// allocation of 8 bytes is not recorded, which leaves three entries.
TEST(PoolAlloc, HookSeesEveryRequestUntilRemoved) {
    void *small = poolAlloc(40);
    g_hookedSizes.clear();
    setPoolAllocHook(&recordAllocation);
    void *block = poolAlloc(24);
    void *large = poolAlloc(10000);
    void *moved = poolRealloc(small, 100);
    setPoolAllocHook(nullptr);
    const std::vector<uint64_t> seen = g_hookedSizes;
    poolFree(block);
    poolFree(large);
    poolFree(moved);
    void *after = poolAlloc(8);
    poolFree(after);
    EXPECT_EQ(seen, (std::vector<uint64_t>{24, 10000, 100}));
    EXPECT_EQ(g_hookedSizes.size(), 3u);
}

// ASan tracks memory in 8-byte granules, so with a 20-byte request in a 32-byte block the first
// poisoned byte that can be checked is 24. Byte 32 lies in the 16-byte gap that the class-1 stride
// of 48 leaves.
TEST(PoolAlloc, SanitizerSeesOnlyTheRequestedBytes) {
    unsigned char *p = static_cast<unsigned char *>(poolAlloc(20)); // class 1: 32 bytes
    EXPECT_EQ(__asan_region_is_poisoned(p, 20), nullptr);
    EXPECT_TRUE(__asan_address_is_poisoned(p + 24));
    EXPECT_TRUE(__asan_address_is_poisoned(p + 31));
    EXPECT_TRUE(__asan_address_is_poisoned(p + 32)); // the gap before the next block
    unsigned char *q = static_cast<unsigned char *>(poolRealloc(p, 40));
    EXPECT_EQ(__asan_region_is_poisoned(q, 40), nullptr);
    EXPECT_TRUE(__asan_address_is_poisoned(p)); // the old block is free
    poolFree(q);
    EXPECT_TRUE(__asan_address_is_poisoned(q));
    // The freed 48-byte class-2 block q is reused first, and it is unpoisoned again for the whole
    // new request.
    unsigned char *again = static_cast<unsigned char *>(poolAlloc(48));
    EXPECT_EQ(again, q); // reused, and usable again
    EXPECT_EQ(__asan_region_is_poisoned(again, 48), nullptr);
    poolFree(again);
}
#endif

namespace {
// A CCheckedObject subclass with a payload, so that its size falls in some pool class. It counts
// its destructions in a shared counter.
struct Probe : CCheckedObject {
    explicit Probe(int v) : value(v) {}
    ~Probe() override { ++destroyed; }
    int value;
    char payload[50];
    static inline int destroyed = 0;
};
} // namespace

// Creating the object through new and deleting it through a base pointer uses the pool (the tag
// matches poolClassOf(sizeof(Probe))) and still runs the derived destructor. Placement new into a
// stack buffer must also work, and the explicit destructor call is counted the same way.
TEST(CCheckedObject, LivesInThePoolAndDestroysThroughTheBase) {
    Probe::destroyed = 0;
    CCheckedObject *object = new Probe(7);
    ASSERT_NE(object, nullptr);
    EXPECT_TRUE(aligned16(object));
    EXPECT_EQ(poolTagOf(object), poolClassOf(sizeof(Probe)));
    EXPECT_EQ(static_cast<Probe *>(object)->value, 7);
    delete object;
    EXPECT_EQ(Probe::destroyed, 1);

    alignas(Probe) unsigned char place[sizeof(Probe)];
    Probe *inPlace = new (place) Probe(3);
    EXPECT_EQ(inPlace->value, 3);
    inPlace->~Probe();
    EXPECT_EQ(Probe::destroyed, 2);
}
