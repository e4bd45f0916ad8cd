#include "Core/CPoolSizeClass.h"

#include <cstdlib>
#include <cstring>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

namespace tarn {

CPoolSizeClass::CPoolSizeClass(int index)
    : m_lock(CCriticalSection::kDefaultSpinCount), m_chunkLimit(0), m_stride(16 * (index + 2)),
      m_classIndex(static_cast<uint8_t>(index)), m_freeListAddress(&m_freeList), m_blocksInNextChunk(1),
      m_chunks(nullptr) {
    m_chunkLimit = m_stride >= 2048 ? 64 : 128;
}

void CPoolSizeClass::markUnused(const void *bytes, uint64_t count) {
#if defined(__SANITIZE_ADDRESS__)
    __asan_poison_memory_region(bytes, static_cast<size_t>(count));
#else
    (void)bytes;
    (void)count;
#endif
}

void CPoolSizeClass::markUsed(const void *bytes, uint64_t count) {
#if defined(__SANITIZE_ADDRESS__)
    __asan_unpoison_memory_region(bytes, static_cast<size_t>(count));
#else
    (void)bytes;
    (void)count;
#endif
}

CPoolSizeClass::~CPoolSizeClass() {
    // The link at the start of each chunk is never marked unused; the heap takes marked memory back as it is.
    void *chunk = m_chunks;
    while (chunk) {
        void *previous;
        std::memcpy(&previous, chunk, sizeof previous);
        std::free(chunk);
        chunk = previous;
    }
    m_chunks = nullptr;
    m_freeList.init();
}

void *CPoolSizeClass::alloc() {
    void *block = m_freeListAddress->pop();
    if (!block)
        return refill();
    markUsed(block, static_cast<uint64_t>(blockSize()));
    return block;
}

void CPoolSizeClass::free(void *block) {
    markUnused(block, static_cast<uint64_t>(blockSize()));
    m_freeListAddress->push(block);
}

int CPoolSizeClass::chunkCount() const {
    int count = 0;
    for (void *chunk = m_chunks; chunk; std::memcpy(&chunk, chunk, sizeof chunk))
        ++count;
    return count;
}

void *CPoolSizeClass::refill() {
    // Never wait for the builder: its blocks show up in the list as soon as it pushes them.
    while (!m_lock.tryEnter()) {
        if (void *block = m_freeListAddress->pop()) {
            markUsed(block, static_cast<uint64_t>(blockSize()));
            return block;
        }
    }
    const int32_t count = m_blocksInNextChunk;
    const size_t stride = static_cast<size_t>(m_stride);
    unsigned char *chunk = static_cast<unsigned char *>(std::malloc(count * stride + 25));
    if (!chunk) {
        m_lock.leave();
        return nullptr;
    }
    std::memcpy(chunk, &m_chunks, sizeof m_chunks);
    m_chunks = chunk;

    const uintptr_t raw = reinterpret_cast<uintptr_t>(chunk);
    unsigned char *first = chunk + 25 - ((raw + 9) % 16);
    // The class byte stands just before each block; the index is taken from the block's own address, since
    // i * stride - 1 in unsigned arithmetic wraps for the first block.
    for (int32_t i = 0; i < count; ++i)
        (first + i * stride)[-1] = m_classIndex;
    markUnused(chunk + sizeof m_chunks, count * stride + 25 - sizeof m_chunks);
    for (int32_t i = 1; i < count; ++i)
        m_freeListAddress->push(first + i * stride);
    if (count < m_chunkLimit)
        m_blocksInNextChunk = count * 2;
    m_lock.leave();
    markUsed(first, static_cast<uint64_t>(blockSize()));
    return first;
}

} // namespace tarn
