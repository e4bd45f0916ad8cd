/*
 * Implements the bounds-checked reads over a compiled description. Each primitive read (readUInt8,
 * readUInt16, readUInt32, skip) first asks require whether enough bytes are left. The composite
 * readers (readString, readAttribute, readChild, readTemplate) are built on those primitives; they
 * save the start position and put it back on any failure, so the caller can report or retry from
 * an unmoved cursor. Errors start in addError and gain one location per layer through
 * withLocation. enterNode and leaveNode keep a depth count that bounds the recursion of the node
 * reader.
 */
#include "Core/CDescriptionCursor.h"

#include "Core/ByteOrder.h"
#include "Core/CDescriptionStringTable.h"
#include "Core/CError.h"

#include <cstdio>

namespace tarn {

namespace {
const char kUnit[] = "Sources/Core/CDescriptionCursor";
}

CDescriptionCursor::CDescriptionCursor(const uint8_t *bytes, int32_t size, int32_t depth)
    : m_begin(bytes), m_position(bytes), m_end(bytes + (size > 0 ? size : 0)), m_depth(depth) {}

CString CDescriptionCursor::decimal(uint32_t value) {
    // Sixteen bytes hold the longest unsigned 32-bit value, "4294967295" (10 digits), plus its
    // terminator.
    char text[16];
    std::snprintf(text, sizeof text, "%u", static_cast<unsigned>(value));
    return CString(text);
}

CError *CDescriptionCursor::require(uint32_t count, int32_t line) {
    // The comparison is unsigned, so a count above INT32_MAX cannot turn negative and pass. For
    // example, with 3 bytes left, a request for 4 fails and the cursor stays put.
    if (count <= static_cast<uint32_t>(remaining()))
        return nullptr;
    return addError(nullptr, kUnit, line, emptyString,
                    "@tarnstr_CDescriptionCursor_read_EOF Compiled description ends early (%1 bytes needed at byte "
                    "%2, %3 left).",
                    decimal(count), CString::fromInt(offset()), CString::fromInt(remaining()));
}

CError *CDescriptionCursor::readUInt8(uint8_t &value) {
    if (CError *error = require(1, __LINE__))
        return error;
    value = *m_position++;
    return nullptr;
}

CError *CDescriptionCursor::readUInt16(uint16_t &value) {
    if (CError *error = require(2, __LINE__))
        return error;
    // Low byte first: the bytes 0x34 0x12 give 0x1234.
    value = static_cast<uint16_t>(m_position[0] | m_position[1] << 8);
    m_position += 2;
    return nullptr;
}

CError *CDescriptionCursor::readUInt32(uint32_t &value) {
    if (CError *error = require(4, __LINE__))
        return error;
    // Four bytes, low byte first, with no alignment needed at m_position.
    value = loadLE32(m_position);
    m_position += 4;
    return nullptr;
}

CError *CDescriptionCursor::skip(uint32_t count) {
    if (CError *error = require(count, __LINE__))
        return error;
    m_position += count;
    return nullptr;
}

CError *CDescriptionCursor::skipTypeIndex() {
    if (CError *error = skip(4))
        return withLocation(error, kUnit, __LINE__);
    return nullptr;
}

CError *CDescriptionCursor::readKind(uint8_t &kind) {
    if (CError *error = readUInt8(kind))
        return withLocation(error, kUnit, __LINE__);
    return nullptr;
}

CError *CDescriptionCursor::readCount(int32_t &count) {
    uint16_t value = 0;
    if (CError *error = readUInt16(value))
        return withLocation(error, kUnit, __LINE__);
    count = value;
    return nullptr;
}

CError *CDescriptionCursor::readString(const CDescriptionStringTable &strings, const CString *&text) {
    // Saved so that a failed lookup can rewind over the two index bytes already consumed.
    const uint8_t *start = m_position;
    uint16_t index = 0;
    if (CError *error = readUInt16(index))
        return withLocation(error, kUnit, __LINE__);
    // The index can be anything from 0 to 65535; string() gives null for any index at or beyond
    // the table's count.
    text = strings.string(index);
    if (text != nullptr)
        return nullptr;
    m_position = start;
    return addError(nullptr, kUnit, __LINE__, emptyString,
                    "@tarnstr_CDescriptionCursor_readString_Index String index %1 at byte %2 is out of range (%3 "
                    "strings).",
                    CString::fromInt(index), CString::fromInt(offset()), CString::fromInt(strings.count()));
}

CError *CDescriptionCursor::readAttribute(const CDescriptionStringTable &strings, const CString *&name,
                                          const CString *&value) {
    // If the name reads but the value fails, the rewind also undoes the name, so the pair is read
    // whole or not at all.
    const uint8_t *start = m_position;
    CError *error = readString(strings, name);
    if (error == nullptr)
        error = readString(strings, value);
    if (error == nullptr)
        return nullptr;
    m_position = start;
    return withLocation(error, kUnit, __LINE__);
}

CError *CDescriptionCursor::skipAttributes(int32_t count) {
    // Each attribute pair is two u16 indexes, so it takes 4 bytes. A count from readCount is at
    // most 65535, which gives 262140 bytes.
    if (CError *error = skip(4 * static_cast<uint32_t>(count)))
        return withLocation(error, kUnit, __LINE__);
    return nullptr;
}

CError *CDescriptionCursor::readChild(const CDescriptionStringTable &strings, const CString *&tag,
                                      const CString *&name) {
    const uint8_t *start = m_position;
    CError *error = readString(strings, tag);
    if (error == nullptr)
        error = readString(strings, name);
    if (error == nullptr)
        return nullptr;
    m_position = start;
    return withLocation(error, kUnit, __LINE__);
}

CError *CDescriptionCursor::readTemplate(const CDescriptionStringTable &strings, const CString *&type,
                                         const uint8_t *&body, uint32_t &length) {
    const uint8_t *start = m_position;
    CError *error = readString(strings, type);
    if (error == nullptr)
        error = readUInt32(length);
    if (error != nullptr) {
        m_position = start;
        return withLocation(error, kUnit, __LINE__);
    }
    // The length is checked only after the type and length fields are read. For example, with 10
    // bytes left a length of 12 fails. The offset and bytes left are captured before the rewind,
    // so the message describes the point just past the length field.
    if (length > static_cast<uint32_t>(remaining())) {
        int32_t at = offset();
        int32_t left = remaining();
        m_position = start;
        return addError(nullptr, kUnit, __LINE__, emptyString,
                        "@tarnstr_CDescriptionCursor_readTemplate_BodyLength Template body of %1 bytes at byte %2 "
                        "exceeds the %3 bytes left.",
                        decimal(length), CString::fromInt(at), CString::fromInt(left));
    }
    // The body is not copied; it points into the same bytes, which must outlive whoever expands
    // it.
    body = m_position;
    m_position += length;
    return nullptr;
}

CError *CDescriptionCursor::enterNode() {
    // A cursor for a template body can start at a nonzero depth, so the limit applies to the whole
    // nesting and not just to one cursor's bytes.
    if (m_depth >= maxDepth)
        return addError(nullptr, kUnit, __LINE__, emptyString,
                        "@tarnstr_CDescriptionCursor_enterNode_TooDeep Nodes nested deeper than %1 levels at byte %2.",
                        CString::fromInt(maxDepth), CString::fromInt(offset()));
    ++m_depth;
    return nullptr;
}

void CDescriptionCursor::leaveNode() {
    // The guard keeps the depth from going below zero if leaveNode is called without a matching
    // enterNode.
    if (m_depth > 0)
        --m_depth;
}

} // namespace tarn
