/*
 * Keeps an array of owned CString pointers, first in the four inline slots, then in a pool block
 * once a capacity of four or more is needed; later growth reallocates that block. add, assign and
 * resize create entries with new; clear, resize and the destructor delete them from the end.
 */
#include "Core/CStringList.h"

#include "Core/PoolAlloc.h"

#include <cstring>

namespace tarn {

CStringList::CStringList(const CStringList &other) : CStringList() { assign(other); }

CStringList::~CStringList() {
    clear();
    if (m_data && !isInlineStorage())
        poolFree(m_data);
}

void CStringList::growTo(int32_t capacity) {
    if (capacity <= m_capacity)
        return;
    // Capacities 1 and 3, reached from 0 and 1 by doubling plus one, fit the inline slots.
    if (capacity < kInlineSlots) {
        // Null or already inline: the inline slots hold every entry so far.
        m_data = m_inline;
    } else if (!m_data || isInlineStorage()) {
        CString **block = static_cast<CString **>(poolAlloc(sizeof(CString *) * static_cast<uint64_t>(capacity)));
        // Leaving the inline slots copies only the pointers; the strings themselves stay put.
        if (m_count)
            std::memcpy(block, m_data, sizeof(CString *) * static_cast<size_t>(m_count));
        m_data = block;
    } else {
        m_data = static_cast<CString **>(poolRealloc(m_data, sizeof(CString *) * static_cast<uint64_t>(capacity)));
    }
    m_capacity = capacity;
}

void CStringList::append(CString *entry) {
    // Capacity runs 0, 1, 3, 7, 15 as entries arrive.
    if (m_count == m_capacity)
        growTo(2 * m_capacity + 1);
    m_data[m_count++] = entry;
}

CString *CStringList::add(const CString &text) {
    CString *entry = new CString(text);
    append(entry);
    return entry;
}

void CStringList::addBorrowed(const CString *text) { append(const_cast<CString *>(text)); }

void CStringList::assign(const CStringList &other) {
    if (this == &other)
        return;
    reserve(other.m_count);
    clear();
    for (int32_t i = 0; i < other.m_count; ++i)
        append(other.m_data[i] ? new CString(*other.m_data[i]) : nullptr);
}

void CStringList::clear() {
    while (m_count > 0) {
        --m_count;
        delete m_data[m_count];
    }
}

void CStringList::reserve(int32_t capacity) { growTo(capacity); }

void CStringList::resize(int32_t count) {
    if (count < 0)
        count = 0;
    while (m_count > count) {
        --m_count;
        delete m_data[m_count];
    }
    while (m_count < count)
        add(emptyString);
}

} // namespace tarn
