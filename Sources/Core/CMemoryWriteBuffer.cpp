/*
 * Keeps written bytes in a singly linked list of pool-allocated chunks that tile offsets from 0
 * without gaps, plus a cached current chunk that speeds up sequential writes. When a write's end
 * passes the size, write first grows the list with one chunk from appendChunk that reaches the
 * last byte. It then zero-fills any gap between the old size and the position, and copies across
 * as many chunks as the bytes span. writeToStream, getAdler32 and getContents walk from the first
 * chunk and stop after size bytes, because the last chunk usually has spare room. Chunk records
 * and their data are both pool blocks, and clear frees them together.
 */
#include "Core/CMemoryWriteBuffer.h"

#include "Core/CError.h"
#include "Core/CString.h"
#include "Core/PoolAlloc.h"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace tarn {

namespace {

const char kUnit[] = "Sources/Core/CMemoryWriteBuffer";

// Aborts when the pool cannot supply the block, so the chunk code never has to handle null.
void *allocateOrDie(int64_t size) {
    void *block = poolAlloc(static_cast<uint64_t>(size));
    if (block == nullptr)
        std::abort();
    return block;
}

} // namespace

// A zero or negative first size falls back to defaultChunkSize.
CMemoryWriteBuffer::CMemoryWriteBuffer(int32_t firstChunkSize)
    : m_nextChunkSize(firstChunkSize > 0 ? firstChunkSize : defaultChunkSize) {}

CMemoryWriteBuffer::~CMemoryWriteBuffer() { clear(); }

// Frees each chunk's data and then its record; m_nextChunkSize keeps its grown value.
void CMemoryWriteBuffer::clear() {
    CMemoryChunk *chunk = m_first;
    while (chunk != nullptr) {
        CMemoryChunk *next = chunk->next;
        poolFree(chunk->data);
        poolFree(chunk);
        chunk = next;
    }
    m_first = nullptr;
    m_current = nullptr;
    m_size = 0;
    m_position = 0;
}

CMemoryChunk *CMemoryWriteBuffer::findChunk(int32_t offset) {
    auto holds = [offset](const CMemoryChunk *c) {
        return offset >= c->start && static_cast<int64_t>(offset) < static_cast<int64_t>(c->start) + c->size;
    };
    if (m_current != nullptr && holds(m_current))
        return m_current;
    // Chunks are in offset order: continuing from the cached one spares the walk for sequential writes.
    CMemoryChunk *chunk = m_current != nullptr && offset >= m_current->start ? m_current : m_first;
    for (; chunk != nullptr; chunk = chunk->next)
        if (holds(chunk))
            return chunk;
    // Null only when offset lies at or past the end of the last chunk, which is how write decides
    // to append.
    return nullptr;
}

CMemoryChunk *CMemoryWriteBuffer::appendChunk(int32_t offset) {
    // Starting from the cached chunk rather than the first shortens the walk to the list's tail.
    CMemoryChunk *last = m_current != nullptr ? m_current : m_first;
    if (last != nullptr)
        while (last->next != nullptr)
            last = last->next;
    int32_t start = last != nullptr ? last->start + last->size : 0;
    // With m_nextChunkSize 2048, a 5000-byte write into an empty buffer asks for offset 4999, so
    // needed is 5000, the chunk gets 5000 bytes and later chunks 4096. A write reaching offset
    // 2100 after a 2048-byte first chunk needs 53 and gets 2048.
    int32_t needed = offset + 1 - start;
    int32_t size = m_nextChunkSize;
    if (needed >= m_nextChunkSize) {
        size = needed;
        // Doubling stops at INT32_MAX instead of overflowing.
        m_nextChunkSize = m_nextChunkSize > INT32_MAX / 2 ? INT32_MAX : m_nextChunkSize * 2;
    }
    // The last chunk never reaches past the largest offset a signed 32-bit size can count.
    if (static_cast<int64_t>(start) + size > INT32_MAX)
        size = INT32_MAX - start;
    auto *chunk = static_cast<CMemoryChunk *>(allocateOrDie(sizeof(CMemoryChunk)));
    chunk->data = static_cast<uint8_t *>(allocateOrDie(size));
    chunk->start = start;
    chunk->size = size;
    chunk->next = nullptr;
    if (last != nullptr)
        last->next = chunk;
    else
        m_first = chunk;
    return chunk;
}

CError *CMemoryWriteBuffer::write(const void *buffer, int32_t count) {
    int64_t end = static_cast<int64_t>(m_position) + count;
    // end is computed in 64 bits, so a position plus count past INT32_MAX is caught rather than
    // wrapping.
    if (count < 0 || m_position < 0 || end > INT32_MAX)
        return addError(nullptr, kUnit, __LINE__, emptyString,
                        "@tarnstr_CMemoryWriteBuffer_write_Overflow Memory buffer cannot hold %2 more bytes at "
                        "position %1.",
                        CString::fromInt(m_position), CString::fromInt(count));
    if (count == 0)
        return nullptr;

    if (end > m_size) {
        CMemoryChunk *last = findChunk(static_cast<int32_t>(end - 1));
        // A single appended chunk always reaches end - 1, since its size is at least needed, so
        // afterwards the chunks cover every byte below end.
        if (last == nullptr)
            appendChunk(static_cast<int32_t>(end - 1));
        // A write that starts past the bytes written leaves a gap; zeros keep the contents reproducible.
        for (int32_t offset = m_size; offset < m_position;) {
            // With size 10, position 20 and a 5-byte write, bytes 10 to 19 are zeroed, across
            // chunk boundaries if needed, and the size becomes 25. Zeroing from m_size also keeps
            // chunks reused after a reset from showing their old bytes in a gap.
            CMemoryChunk *chunk = findChunk(offset);
            int32_t n = static_cast<int32_t>(
                std::min<int64_t>(m_position - offset, static_cast<int64_t>(chunk->start) + chunk->size - offset));
            std::memset(chunk->data + (offset - chunk->start), 0, static_cast<size_t>(n));
            offset += n;
        }
        m_size = static_cast<int32_t>(end);
    }

    // Cannot be null: the chunks now reach at least to end, and the position lies below it.
    CMemoryChunk *chunk = findChunk(m_position);
    const auto *source = static_cast<const uint8_t *>(buffer);
    int32_t left = count;
    int32_t offset = m_position;
    for (;;) {
        // The bytes left in this chunk from offset; a longer write continues in the next chunk,
        // which starts where this one ends.
        int32_t room = chunk->start + chunk->size - offset;
        int32_t n = left < room ? left : room;
        std::memcpy(chunk->data + (offset - chunk->start), source, static_cast<size_t>(n));
        source += n;
        offset += n;
        left -= n;
        if (left == 0)
            break;
        chunk = chunk->next;
    }
    // Caching the chunk of the last byte written lets the next sequential write find its place at
    // once.
    m_current = chunk;
    m_position = offset;
    return nullptr;
}

CError *CMemoryWriteBuffer::getPosition(int64_t &position) {
    position = m_position;
    return nullptr;
}

CError *CMemoryWriteBuffer::setPosition(int64_t position) {
    if (position < 0 || position > INT32_MAX)
        return addError(nullptr, kUnit, __LINE__, emptyString,
                        "@tarnstr_CMemoryWriteBuffer_setPosition_Range Position %1 lies outside a memory buffer.",
                        CString::fromInt64(position));
    m_position = static_cast<int32_t>(position);
    return nullptr;
}

CError *CMemoryWriteBuffer::getSize(int64_t &size) {
    size = m_size;
    return nullptr;
}

CError *CMemoryWriteBuffer::writeToStream(COutputStream &target) const {
    int32_t left = m_size;
    for (const CMemoryChunk *chunk = m_first; chunk != nullptr && left > 0; chunk = chunk->next) {
        // n is capped by left because the last chunk usually extends past the bytes written.
        int32_t n = left < chunk->size ? left : chunk->size;
        if (CError *error = target.write(chunk->data, n))
            return withLocation(error, kUnit, __LINE__);
        left -= n;
    }
    return nullptr;
}

uint32_t CMemoryWriteBuffer::getAdler32() const {
    // adler32 with a null buffer yields the starting value 1.
    uLong adler = adler32(0L, Z_NULL, 0);
    int32_t left = m_size;
    for (const CMemoryChunk *chunk = m_first; chunk != nullptr && left > 0; chunk = chunk->next) {
        int32_t n = left < chunk->size ? left : chunk->size;
        adler = adler32(adler, chunk->data, static_cast<uInt>(n));
        left -= n;
    }
    return static_cast<uint32_t>(adler);
}

void CMemoryWriteBuffer::getContents(CMemoryBlock &block, bool reset) {
    // An empty buffer clears the block whatever reset says.
    if (m_size == 0) {
        block.clear();
        return;
    }
    if (m_size <= m_first->size) {
        // Taking over the chunk's storage spares the copy; small contents go inline and free it.
        block.adopt(m_first->data, m_size);
        // Nulled so that clear below does not free storage the block now owns; this path empties
        // the buffer even when reset is false.
        m_first->data = nullptr;
        clear();
        return;
    }
    uint8_t *target = block.allocate(m_size);
    int32_t left = m_size;
    // No null check is needed: the chunks hold at least m_size bytes, so left reaches 0 first.
    for (const CMemoryChunk *chunk = m_first; left > 0; chunk = chunk->next) {
        int32_t n = left < chunk->size ? left : chunk->size;
        std::memcpy(target, chunk->data, static_cast<size_t>(n));
        target += n;
        left -= n;
    }
    if (reset) {
        // The chunks are kept, so later writes overwrite from offset 0 and the zero-fill in write
        // covers any gap.
        m_size = 0;
        m_position = 0;
        m_current = m_first;
    }
}

} // namespace tarn
