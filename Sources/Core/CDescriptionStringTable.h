#pragma once

#include "Core/CArray.h"
#include "Core/CDescriptionCursor.h"
#include "Core/CMemoryBlock.h"
#include "Core/CString.h"

#include <cstddef>
#include <cstdint>

namespace tarn {

class CError;

// The strings of one compiled description, converted once and shared by reference: the loader holds one
// reference while it reads, every run-time template record of the description one more. The last release
// frees the table, its strings and, when the table owns them, the description's bytes.
//
// Header of a compiled description (little-endian): u32 string count N, u32 string block size S, N signed
// 32-bit offsets (string i starts at 8 + offset i), the NUL-terminated UTF-8 texts, then at 8 + S the root
// record: u32 type index and the root node.
class CDescriptionStringTable {
public:
    // Reads the header and converts every string (CString::assignUtf8) of bytes that outlive the table (an
    // embedded resource): nothing is copied. On success the table has one reference, the caller's.
    static CError *create(CDescriptionStringTable *&table, const uint8_t *bytes, int32_t size);
    // The same for bytes of the caller's (a description read from a file), which the table takes over on
    // success, leaving the block empty; on failure the block keeps them.
    static CError *create(CDescriptionStringTable *&table, CMemoryBlock &bytes);

    CDescriptionStringTable(const CDescriptionStringTable &) = delete;
    CDescriptionStringTable &operator=(const CDescriptionStringTable &) = delete;

    static void *operator new(std::size_t size) noexcept { return poolAlloc(size); }
    static void operator delete(void *block) noexcept { poolFree(block); }

    void addRef() { ++m_refCount; }
    // Drops one reference; the last one deletes the table.
    void release();
    int32_t refCount() const { return m_refCount; }

    int32_t count() const { return m_strings.count(); }
    // String i, or null when i is out of range.
    const CString *string(int32_t index) const {
        return index >= 0 && index < m_strings.count() ? m_strings[index] : nullptr;
    }
    // True while the bytes lie in an embedded resource, which is never freed.
    bool isBorrowed() const { return m_borrowed != 0; }
    // The string block: offset 8 of the description.
    const uint8_t *stringBlock() const { return m_block; }

    // A cursor over the whole description standing at its root record.
    CDescriptionCursor rootCursor() const;

private:
    CDescriptionStringTable() = default;
    ~CDescriptionStringTable() = default;

    // Checks the header and converts the strings.
    CError *readStrings(const uint8_t *bytes, int32_t size);

    int32_t m_refCount = 1;
    uint32_t m_count = 0;
    const uint8_t *m_block = nullptr;
    uint8_t m_borrowed = 1;
    COwningArray<CString> m_strings;
    // The description's own bytes when they are not borrowed.
    CMemoryBlock m_own;
    int32_t m_size = 0;
    uint32_t m_rootOffset = 0;
};

} // namespace tarn
