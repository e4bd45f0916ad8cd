/*
 * Builds the reference-counted string table of a compiled description. Both create overloads
 * allocate a table and run readStrings, deleting the table again if the check fails. The second
 * overload also takes over the caller's memory block and re-points the table at its own copy.
 * readStrings checks the counts, the block size, every offset and every terminator before a string
 * is converted. rootCursor then gives a cursor at the root record, and release deletes the table
 * when its last reference goes.
 */
#include "Core/CDescriptionStringTable.h"

#include "Core/CError.h"

#include <cstring>

namespace tarn {

namespace {
const char kUnit[] = "Sources/Core/CDescriptionStringTable";
// String count, string block size and the root's type index.
constexpr int32_t kSmallestDescription = 12;
} // namespace

CError *CDescriptionStringTable::create(CDescriptionStringTable *&table, const uint8_t *bytes, int32_t size) {
    table = nullptr;
    // The pooled operator new is noexcept, so a failed allocation arrives here as null instead of
    // an exception.
    CDescriptionStringTable *made = new CDescriptionStringTable;
    if (made == nullptr)
        return addError(nullptr, kUnit, __LINE__, emptyString,
                        "@tarnstr_CDescriptionStringTable_create_NoMemory Out of memory for a string table.");
    if (CError *error = made->readStrings(bytes, size)) {
        // Deleting the partly filled table also frees, through the owning array, the strings
        // converted before the failure.
        delete made;
        return withLocation(error, kUnit, __LINE__);
    }
    table = made;
    return nullptr;
}

CError *CDescriptionStringTable::create(CDescriptionStringTable *&table, CMemoryBlock &bytes) {
    table = nullptr;
    CDescriptionStringTable *made = new CDescriptionStringTable;
    if (made == nullptr)
        return addError(nullptr, kUnit, __LINE__, emptyString,
                        "@tarnstr_CDescriptionStringTable_create_NoMemory Out of memory for a string table.");
    if (CError *error = made->readStrings(bytes.data(), bytes.size())) {
        delete made;
        return withLocation(error, kUnit, __LINE__);
    }
    // Small contents are copied into the table's inline bytes, so the block pointer is taken afterwards.
    made->m_own.takeFrom(bytes);
    // readStrings pointed m_block into the caller's bytes, so it must be re-pointed at the table's
    // own copy; offset 8 skips the two header words.
    made->m_block = made->m_own.data() + 8;
    made->m_borrowed = 0;
    table = made;
    return nullptr;
}

void CDescriptionStringTable::release() {
    // The count starts at 1 for the creator; the destructor is private, so this is the only way a
    // table is freed.
    if (--m_refCount == 0)
        delete this;
}

CDescriptionCursor CDescriptionStringTable::rootCursor() const {
    // m_block minus 8 recovers the start of the description. Skipping m_rootOffset (8 + S) lands
    // on the root record; for example, S = 20 puts it at byte 28.
    CDescriptionCursor cursor(m_block - 8, m_size);
    // readStrings made sure that the root record lies inside the bytes.
    logAndRelease(cursor.skip(m_rootOffset));
    return cursor;
}

CError *CDescriptionStringTable::readStrings(const uint8_t *bytes, int32_t size) {
    if (bytes == nullptr || size < kSmallestDescription)
        return addError(nullptr, kUnit, __LINE__, emptyString,
                        "@tarnstr_CDescriptionStringTable_create_TooShort Compiled description of %1 bytes is too "
                        "short.",
                        CString::fromInt(bytes == nullptr ? 0 : size));
    CDescriptionCursor header(bytes, size);
    uint32_t count = 0;
    uint32_t blockSize = 0;
    CError *error = header.readUInt32(count);
    if (error == nullptr)
        error = header.readUInt32(blockSize);
    if (error != nullptr)
        return withLocation(error, kUnit, __LINE__);

    // The block must leave room for the 8-byte header and the 4-byte root type index. For example,
    // a description of 40 bytes allows S up to 28. Since size is at least 12, the subtraction is
    // never negative.
    if (blockSize > static_cast<uint32_t>(size - kSmallestDescription))
        return addError(nullptr, kUnit, __LINE__, emptyString,
                        "@tarnstr_CDescriptionStringTable_create_BlockSize String block of %1 bytes does not fit a "
                        "description of %2 bytes.",
                        CDescriptionCursor::decimal(blockSize), CString::fromInt(size));
    // Each string needs a 4-byte offset inside the block, so N is at most S/4. For example, S = 20
    // allows up to 5 strings.
    if (count > blockSize / 4)
        return addError(nullptr, kUnit, __LINE__, emptyString,
                        "@tarnstr_CDescriptionStringTable_create_Count %1 strings do not fit a string block of %2 "
                        "bytes.",
                        CDescriptionCursor::decimal(count), CDescriptionCursor::decimal(blockSize));

    // Offsets count from byte 8, and the texts lie in [4N, S). For example, N = 2 and S = 20
    // accept offsets 8 to 19.
    const int32_t textsStart = static_cast<int32_t>(4 * count);
    const int32_t textsEnd = static_cast<int32_t>(blockSize);
    m_block = bytes + 8;
    m_count = count;
    m_size = size;
    m_rootOffset = 8 + blockSize;
    m_strings.reserve(static_cast<int32_t>(count));
    // The header cursor continues straight after the two header words, so these reads walk the
    // offset array in order.
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t raw = 0;
        if ((error = header.readUInt32(raw)) != nullptr)
            return withLocation(error, kUnit, __LINE__);
        // A raw value above INT32_MAX becomes negative here and is refused by the textsStart
        // check.
        int32_t offset = static_cast<int32_t>(raw);
        if (offset < textsStart || offset >= textsEnd)
            return addError(nullptr, kUnit, __LINE__, emptyString,
                            "@tarnstr_CDescriptionStringTable_create_Offset Offset %2 of string %1 lies outside the "
                            "texts (%3 to %4).",
                            CDescriptionCursor::decimal(i), CString::fromInt(offset), CString::fromInt(textsStart),
                            CString::fromInt(textsEnd - 1));
        const char *text = reinterpret_cast<const char *>(m_block + offset);
        // The search stops at the end of the block, so a text may not run into the root record.
        // For example, offset 19 with S = 20 searches one byte.
        if (std::memchr(text, 0, static_cast<size_t>(textsEnd - offset)) == nullptr)
            return addError(nullptr, kUnit, __LINE__, emptyString,
                            "@tarnstr_CDescriptionStringTable_create_Unterminated String %1 at offset %2 is not "
                            "terminated inside the string block.",
                            CDescriptionCursor::decimal(i), CString::fromInt(offset));
        CString *converted = new CString;
        if (converted == nullptr)
            return addError(nullptr, kUnit, __LINE__, emptyString,
                            "@tarnstr_CDescriptionStringTable_create_NoMemory Out of memory for a string table.");
        converted->assignUtf8(text);
        m_strings.append(converted);
    }
    return nullptr;
}

} // namespace tarn
