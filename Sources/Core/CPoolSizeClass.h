#pragma once

#include "Platform/CCriticalSection.h"
#include "Platform/CInterlockedList.h"

#include <cstdint>

namespace tarn {

// One size class of the pooled allocator: blocks of 16 * (index + 1) bytes carved from chunks of the runtime
// heap, each block preceded by a tag byte that holds the class index. Free blocks wait in a lock-free list;
// the lock only keeps two threads from building a chunk of the same class at once.
class CPoolSizeClass {
public:
    static constexpr int kClassCount = 255;
    static constexpr int kMaxPooledSize = 16 * kClassCount; // 4080 bytes
    static constexpr uint8_t kLargeTag = 255;

    // The geometry of class k: index, stride, chunk limit, first chunk of one block.
    explicit CPoolSizeClass(int index);
    // Returns every chunk to the runtime heap; no block of the class may be used afterwards.
    ~CPoolSizeClass();

    CPoolSizeClass(const CPoolSizeClass &) = delete;
    CPoolSizeClass &operator=(const CPoolSizeClass &) = delete;

    // A block of this class: from the free list, else from a new chunk. Null only when the heap is exhausted.
    void *alloc();
    void free(void *block);
    // The slow path of alloc: waits for a chunk that another thread builds, or builds one itself.
    void *refill();

    int classIndex() const { return m_classIndex; }
    int blockSize() const { return 16 * (m_classIndex + 1); }
    int stride() const { return m_stride; }
    int chunkLimit() const { return m_chunkLimit; }
    int blocksInNextChunk() const { return m_blocksInNextChunk; }
    // Number of chunks built so far (walks the chunk list; meant for diagnostics and tests).
    int chunkCount() const;

    // Under AddressSanitizer, bytes of the pool that no caller may touch (free blocks, the gaps between blocks,
    // the rest of a block beyond the request) are marked so; elsewhere these do nothing.
    static void markUnused(const void *bytes, uint64_t count);
    static void markUsed(const void *bytes, uint64_t count);

private:
    CCriticalSection m_lock;
    int32_t m_chunkLimit;
    int32_t m_stride;
    uint8_t m_classIndex;
    CInterlockedList m_freeList;
    CInterlockedList *m_freeListAddress;
    int32_t m_blocksInNextChunk;
    void *m_chunks;
};

} // namespace tarn
