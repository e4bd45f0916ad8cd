#pragma once

#include "Core/CPosOutputStream.h"

namespace tarn {

// One piece of a memory write buffer's storage: the bytes from start to start + size - 1.
struct CMemoryChunk {
    uint8_t *data;
    int32_t start;
    int32_t size;
    CMemoryChunk *next;
};

// Growable output stream in memory. The bytes live in a list of chunks that are contiguous in offset space
// and never move or resize, so writing never copies bytes already written. Small writes add chunks of the
// first chunk's size; a single request at least that large gets a chunk of its own size and doubles the size
// of later chunks. Writing fails only for offsets beyond what a signed 32-bit size can hold.
class CMemoryWriteBuffer : public CPosOutputStream {
public:
    static constexpr int32_t defaultChunkSize = 2048;

    explicit CMemoryWriteBuffer(int32_t firstChunkSize = defaultChunkSize);
    ~CMemoryWriteBuffer() override;
    CMemoryWriteBuffer(const CMemoryWriteBuffer &) = delete;
    CMemoryWriteBuffer &operator=(const CMemoryWriteBuffer &) = delete;

    CError *write(const void *buffer, int32_t count) override;
    CError *getPosition(int64_t &position) override;
    // Positions past the bytes written are allowed; a later write fills the gap with zeros.
    CError *setPosition(int64_t position) override;
    // The number of bytes written: the highest end offset any write reached.
    CError *getSize(int64_t &size) override;

    int32_t size() const { return m_size; }
    // The chunk list, for inspection.
    const CMemoryChunk *firstChunk() const { return m_first; }
    // Size of the next chunk that small writes will add.
    int32_t nextChunkSize() const { return m_nextChunkSize; }

    // Writes the bytes to target, one write per chunk; the first failure ends it.
    CError *writeToStream(COutputStream &target) const;
    // Adler-32 of the bytes written; 1 for none.
    uint32_t getAdler32() const;
    // Hands the bytes to the block. When they all lie in the first chunk, the block takes over that chunk's
    // storage (contents above 32 bytes) and the buffer is left empty. Otherwise the block gets a copy; with
    // reset the buffer then starts again at offset 0 and reuses its chunks.
    void getContents(CMemoryBlock &block, bool reset);
    // Frees every chunk; the buffer is empty and writable.
    void clear();

private:
    // The chunk holding offset, or null when the offset lies past every chunk.
    CMemoryChunk *findChunk(int32_t offset);
    // A new chunk after the last one, reaching at least up to offset.
    CMemoryChunk *appendChunk(int32_t offset);

    CMemoryChunk *m_first = nullptr;
    int32_t m_size = 0;
    int32_t m_nextChunkSize;
    int32_t m_position = 0;
    CMemoryChunk *m_current = nullptr;
};

} // namespace tarn
