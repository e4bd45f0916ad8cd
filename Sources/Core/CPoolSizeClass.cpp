#include "Core/CPoolSizeClass.h"

#include <cstdlib>
#include <cstring>

namespace tarn {

CPoolSizeClass::CPoolSizeClass(int index)
    : m_lock(CCriticalSection::kDefaultSpinCount), m_chunkLimit(0), m_stride(16 * (index + 2)),
      m_classIndex(static_cast<uint8_t>(index)), m_freeListAddress(&m_freeList), m_blocksInNextChunk(1),
      m_chunks(nullptr) {
    m_chunkLimit = m_stride >= 2048 ? 64 : 128;
}

CPoolSizeClass::~CPoolSizeClass() {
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

int CPoolSizeClass::chunkCount() const {
    int count = 0;
    for (void *chunk = m_chunks; chunk; std::memcpy(&chunk, chunk, sizeof chunk))
        ++count;
    return count;
}

void *CPoolSizeClass::refill() {
    // Never wait for the builder: its blocks show up in the list as soon as it pushes them.
    while (!m_lock.tryEnter()) {
        if (void *block = m_freeListAddress->pop())
            return block;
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
    first[-1] = m_classIndex;
    for (int32_t i = 1; i < count; ++i) {
        unsigned char *block = first + i * stride;
        block[-1] = m_classIndex;
        m_freeListAddress->push(block);
    }
    if (count < m_chunkLimit)
        m_blocksInNextChunk = count * 2;
    m_lock.leave();
    return first;
}

} // namespace tarn
