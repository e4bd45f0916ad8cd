/*
 * Fills a template record from a description node and empties it again. read starts with clear, so
 * a record read twice still holds only one table reference. The reference is taken and the body
 * kept only after the cursor has read the whole node, so a failed read leaves the record as
 * cleared.
 */
#include "Core/CTemplateRecord.h"

#include "Core/CDescriptionStringTable.h"
#include "Core/CError.h"

namespace tarn {

namespace {
const char kUnit[] = "Sources/Core/CTemplateRecord";
}

CTemplateRecord::~CTemplateRecord() { clear(); }

void CTemplateRecord::clear() {
    if (m_strings != nullptr)
        m_strings->release();
    m_strings = nullptr;
    m_typeName = emptyString;
    m_own.clear();
    // Cleared fields match the member defaults, so a cleared record reports borrowed, with no body
    // and a length of 0.
    m_borrowed = 1;
    m_body = nullptr;
    m_bodyLength = 0;
}

CError *CTemplateRecord::read(CDescriptionCursor &cursor, CDescriptionStringTable *strings, bool borrowed) {
    clear();
    const CString *type = nullptr;
    const uint8_t *body = nullptr;
    uint32_t length = 0;
    if (CError *error = cursor.readTemplate(*strings, type, body, length))
        return withLocation(error, kUnit, __LINE__);
    strings->addRef();
    m_strings = strings;
    m_typeName = *type;
    m_bodyLength = length;
    m_borrowed = borrowed ? 1 : 0;
    if (borrowed) {
        m_body = body;
    } else {
        // The cursor checked the length against the bytes left, so it fits a signed 32-bit size.
        m_own.assign(body, static_cast<int32_t>(length));
        m_body = m_own.data();
    }
    return nullptr;
}

} // namespace tarn
