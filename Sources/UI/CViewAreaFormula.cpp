/*
 * Manages the storage of one formula's word list. A list stays in the record's own m_inline array
 * while its capacity is at most kInlineWords and moves to a pooled block beyond that; moveTo is
 * the only place that moves the words between the two and cuts the count to the new capacity.
 * Copies go through assign, which sizes the storage from the other list's capacity, while the
 * count is copied by the caller. A failed pool allocation aborts the process instead of leaving a
 * list without storage.
 */
#include "UI/CViewAreaFormula.h"

#include "Core/PoolAlloc.h"

#include <cstdlib>
#include <cstring>

namespace tarn {

// m_words starts at m_inline so that assign sees an inline list and does not free an uninitialised
// pointer.
CViewAreaFormula::CViewAreaFormula(const CViewAreaFormula &other) : m_words(m_inline) {
    assign(other);
    m_count = other.m_count;
}

CViewAreaFormula &CViewAreaFormula::operator=(const CViewAreaFormula &other) {
    if (this != &other) {
        assign(other);
        m_count = other.m_count;
    }
    return *this;
}

CViewAreaFormula::~CViewAreaFormula() {
    if (!isInline())
        poolFree(m_words);
}

// Capacities are clamped to kMaxWords because m_capacity is 16 bits wide.
void CViewAreaFormula::moveTo(int32_t capacity) {
    if (capacity > kMaxWords)
        capacity = kMaxWords;
    if (capacity <= kInlineWords) {
        if (!isInline()) {
            // Only min(count, capacity) words fit back into the record; the count is cut to match
            // below.
            std::memcpy(m_inline, m_words, sizeof(uint16_t) * (m_count < capacity ? m_count : capacity));
            poolFree(m_words);
            m_words = m_inline;
        }
    } else if (isInline()) {
        auto *block = static_cast<uint16_t *>(poolAlloc(sizeof(uint16_t) * static_cast<uint64_t>(capacity)));
        if (block == nullptr)
            std::abort();
        std::memcpy(block, m_inline, sizeof(uint16_t) * m_count);
        m_words = block;
    } else {
        auto *block = static_cast<uint16_t *>(poolRealloc(m_words, sizeof(uint16_t) * static_cast<uint64_t>(capacity)));
        if (block == nullptr)
            std::abort();
        m_words = block;
    }
    m_capacity = static_cast<uint16_t>(capacity);
    if (m_count > m_capacity)
        m_count = m_capacity;
}

void CViewAreaFormula::reserve(int32_t n) {
    if (n <= m_capacity)
        return;
    int32_t capacity = m_capacity;
    // Example: after drop the capacity is 0, and reserve(5) steps 0, 1, 3, 7 and stops at 7, which
    // still fits inline, so no block is taken.
    while (capacity < n)
        capacity = capacity * 2 + 1;
    moveTo(capacity);
}

void CViewAreaFormula::resize(int32_t n) { moveTo(n < 0 ? 0 : n); }

void CViewAreaFormula::setCapacity(int32_t n) {
    // When n is not larger and the list needs no move back into the record, only the recorded
    // capacity changes and the storage stays where it is.
    if (n > m_capacity || (n <= kInlineWords && !isInline()))
        moveTo(n);
    else
        m_capacity = static_cast<uint16_t>(n < 0 ? 0 : n);
}

void CViewAreaFormula::append(uint16_t word) {
    // At the 16-bit limit further words are dropped silently.
    if (m_count >= kMaxWords)
        return;
    reserve(m_count + 1);
    m_words[m_count++] = word;
}

void CViewAreaFormula::appendFormula(const CViewAreaFormula &other) {
    const int32_t n = other.m_count;
    const int32_t room = kMaxWords - m_count;
    // Only as many words as still fit under kMaxWords are taken; the rest of the other list is
    // left out.
    const int32_t taken = n < room ? n : room;
    reserve(m_count + taken);
    // The other list may be this one: copy by index after the reserve.
    std::memmove(m_words + m_count, other.m_words, sizeof(uint16_t) * static_cast<size_t>(taken));
    m_count = static_cast<uint16_t>(m_count + taken);
}

void CViewAreaFormula::assign(const CViewAreaFormula &other) {
    // The list is reset to the record first, so a source capacity of kInlineWords or less reuses
    // the inline room and needs no allocation.
    if (!isInline())
        poolFree(m_words);
    m_words = m_inline;
    m_count = 0;
    m_capacity = kInlineWords;
    const int32_t capacity = other.m_capacity;
    if (capacity > kInlineWords) {
        m_words = static_cast<uint16_t *>(poolAlloc(sizeof(uint16_t) * static_cast<uint64_t>(capacity)));
        if (m_words == nullptr)
            std::abort();
    }
    std::memcpy(m_words, other.m_words, sizeof(uint16_t) * other.m_count);
    m_capacity = static_cast<uint16_t>(capacity);
}

void CViewAreaFormula::drop() {
    if (!isInline())
        poolFree(m_words);
    m_words = m_inline;
    m_count = 0;
    m_capacity = 0;
}

} // namespace tarn
