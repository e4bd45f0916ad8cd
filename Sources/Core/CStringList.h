#pragma once

#include "Core/CString.h"

#include <cstdint>

namespace tarn {

// Owning list of heap strings (pool-allocated CString objects). Up to three entries need no storage beyond
// the strings; the capacity grows to 2n + 1 and then lives in a pool block, which it never leaves. Entries
// may be null; deleting skips them.
class CStringList {
public:
    CStringList() noexcept : m_count(0), m_inline{}, m_data(nullptr), m_capacity(0) {}
    // A deep copy.
    CStringList(const CStringList &other);
    CStringList &operator=(const CStringList &other) {
        assign(other);
        return *this;
    }
    // Deletes every entry, last first, and returns the storage.
    ~CStringList();

    int32_t count() const { return m_count; }
    int32_t capacity() const { return m_capacity; }
    bool isEmpty() const { return m_count == 0; }
    // The entry at an index below count (may be null).
    CString *at(int32_t index) const { return m_data[index]; }
    CString *operator[](int32_t index) const { return m_data[index]; }
    CString *const *begin() const { return m_data; }
    CString *const *end() const { return m_data + m_count; }

    // Appends a new heap copy of the text (same width and characters) and returns it.
    CString *add(const CString &text);
    // Makes this list a deep copy of the other.
    void assign(const CStringList &other);
    // Deletes every entry, last first; the storage is kept.
    void clear();
    // Makes room for at least `capacity` entries.
    void reserve(int32_t capacity);
    // Deletes surplus entries from the end, or appends empty strings up to the count.
    void resize(int32_t count);

    // A list that only hands the caller's own strings to CString::format: the entries are borrowed and must
    // be let go with releaseBorrowed before the list is cleared or destroyed.
    void addBorrowed(const CString *text);
    // Forgets every entry without deleting it.
    void releaseBorrowed() { m_count = 0; }

private:
    static constexpr int32_t kInlineSlots = 4;

    bool isInlineStorage() const { return m_data == m_inline; }
    void growTo(int32_t capacity);
    void append(CString *entry);

    int32_t m_count;
    CString *m_inline[kInlineSlots];
    CString **m_data;
    int32_t m_capacity;
};

} // namespace tarn
