#pragma once

#include "Core/CDescriptionCursor.h"
#include "Core/CMemoryBlock.h"
#include "Core/CString.h"

#include <cstddef>
#include <cstdint>

namespace tarn {

class CError;
class CDescriptionStringTable;

// What an object that stands for a run-time template keeps of it: the template's body (in place in an
// embedded description, else a copy of its own), the type name of its root element and a reference to the
// description's string table, which the body's string indexes refer to. Each instance reads the body again.
class CTemplateRecord {
public:
    CTemplateRecord() = default;
    ~CTemplateRecord();
    CTemplateRecord(const CTemplateRecord &) = delete;
    CTemplateRecord &operator=(const CTemplateRecord &) = delete;

    static void *operator new(std::size_t size) noexcept { return poolAlloc(size); }
    static void operator delete(void *block) noexcept { poolFree(block); }

    // Reads a run-time template node after its kind byte and steps the cursor over it. The body is copied
    // unless borrowed; the record takes a reference to the table. On failure the record stays empty.
    CError *read(CDescriptionCursor &cursor, CDescriptionStringTable *strings, bool borrowed);

    // A cursor over the body: the u32 type index, then the template's root element.
    CDescriptionCursor bodyCursor() const { return CDescriptionCursor(m_body, static_cast<int32_t>(m_bodyLength)); }
    // The registry type name of the template's root element.
    const CString &typeName() const { return m_typeName; }
    CDescriptionStringTable *strings() const { return m_strings; }
    bool isBorrowed() const { return m_borrowed != 0; }
    const uint8_t *body() const { return m_body; }
    uint32_t bodyLength() const { return m_bodyLength; }

private:
    void clear();

    CMemoryBlock m_own;
    uint8_t m_borrowed = 1;
    const uint8_t *m_body = nullptr;
    uint32_t m_bodyLength = 0;
    CString m_typeName;
    CDescriptionStringTable *m_strings = nullptr;
};

} // namespace tarn
