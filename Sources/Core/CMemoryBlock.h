#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "Core/PoolAlloc.h"

namespace tarn {

// A byte block with inline room for small contents: the unit in which serialised data is handed around.
// Contents of up to InlineBytes bytes live in the object itself; larger contents live in a pool block of
// exactly their size (or a block handed over by its producer). Empty is {data null, size 0}.
template <int InlineBytes>
class CSizedMemoryBlock {
    static_assert(InlineBytes > 0);

public:
    static constexpr int32_t inlineSize = InlineBytes;

    CSizedMemoryBlock() = default;

    CSizedMemoryBlock(const CSizedMemoryBlock &other) { assign(other.data(), other.size()); }

    CSizedMemoryBlock &operator=(const CSizedMemoryBlock &other) {
        if (this != &other)
            assign(other.data(), other.size());
        return *this;
    }

    // Inline contents are copied, a pool block changes owner; the other block is left empty.
    CSizedMemoryBlock(CSizedMemoryBlock &&other) noexcept { takeFrom(other); }

    CSizedMemoryBlock &operator=(CSizedMemoryBlock &&other) noexcept {
        if (this != &other) {
            clear();
            takeFrom(other);
        }
        return *this;
    }

    ~CSizedMemoryBlock() { releaseData(); }

    uint8_t *data() { return m_data; }
    const uint8_t *data() const { return m_data; }
    int32_t size() const { return m_size; }
    bool isEmpty() const { return m_size == 0; }
    bool isInline() const { return m_data == m_inline; }

    // Gives the block new contents of n bytes, not initialised, for the caller to fill; returns the data
    // (null for n <= 0). The old contents are dropped.
    uint8_t *allocate(int32_t n) {
        clear();
        if (n <= 0)
            return nullptr;
        if (n <= InlineBytes) {
            m_data = m_inline;
        } else {
            m_data = static_cast<uint8_t *>(poolAlloc(static_cast<uint64_t>(n)));
            if (m_data == nullptr)
                std::abort();
        }
        m_size = n;
        return m_data;
    }

    // New contents: a copy of n bytes (which must not lie inside this block).
    void assign(const void *bytes, int32_t n) {
        uint8_t *target = allocate(n);
        if (target != nullptr)
            std::memcpy(target, bytes, static_cast<size_t>(n));
    }

    // New contents: the first n bytes of a pool block of at least n bytes, whose ownership passes to this
    // block. Contents that fit the inline bytes are copied there and the pool block is returned at once.
    void adopt(void *poolBlock, int32_t n) {
        if (n <= InlineBytes) {
            assign(poolBlock, n);
            poolFree(poolBlock);
            return;
        }
        clear();
        m_data = static_cast<uint8_t *>(poolBlock);
        m_size = n;
    }

    // Moves the contents of a block of any inline size into this one; the other is left empty.
    template <int OtherInlineBytes>
    void takeFrom(CSizedMemoryBlock<OtherInlineBytes> &other) {
        if (static_cast<void *>(&other) == static_cast<void *>(this))
            return;
        int32_t n = other.m_size;
        if (n == 0) {
            clear();
        } else if (other.isInline() || n <= InlineBytes) {
            assign(other.m_data, n);
        } else {
            clear();
            m_data = other.m_data;
            m_size = n;
            other.m_data = nullptr;
            other.m_size = 0;
            return;
        }
        other.clear();
    }

    // Empties the block and returns its pool block, if any.
    void clear() {
        releaseData();
        m_data = nullptr;
        m_size = 0;
    }

    bool operator==(const CSizedMemoryBlock &other) const {
        return m_size == other.m_size && (m_size == 0 || std::memcmp(m_data, other.m_data, m_size) == 0);
    }

private:
    template <int>
    friend class CSizedMemoryBlock;

    void releaseData() {
        if (m_data != nullptr && m_data != m_inline)
            poolFree(m_data);
    }

    alignas(16) uint8_t m_inline[InlineBytes];
    uint8_t *m_data = nullptr;
    int32_t m_size = 0;
};

// The block of 32 inline bytes that streams, compressed data and value blocks use.
using CMemoryBlock = CSizedMemoryBlock<32>;

} // namespace tarn
