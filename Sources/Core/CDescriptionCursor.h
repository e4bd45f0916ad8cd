#pragma once

#include "Core/CString.h"

#include <cstdint>

namespace tarn {

class CError;
class CDescriptionStringTable;

// Read position inside the bytes of a compiled description: the whole description, or the body of one
// run-time template. Every read checks the bytes left and every string index the table's count, so damaged
// bytes give an error and never a read outside them. A failed read leaves the position where it was.
//
// The node reader goes through one node like this:
//   is-root node (the description's root, a template body): skipTypeIndex
//   readKind; kind 0 (element): readCount A, then readAttribute A times (or skipAttributes A),
//     readCount K, then for each child readChild, enterNode, the child's node, leaveNode;
//   any other kind (run-time template): readTemplate.
// Byte positions in messages count from the start of the cursor's bytes.
class CDescriptionCursor {
public:
    // Levels of nested nodes one cursor goes through; deeper nesting is refused instead of exhausting the
    // stack of the recursive node reader.
    static constexpr int32_t maxDepth = 256;

    CDescriptionCursor() = default;
    // depth: the nesting level the bytes start at (a template body expanded inside another cursor's node).
    CDescriptionCursor(const uint8_t *bytes, int32_t size, int32_t depth = 0);

    const uint8_t *position() const { return m_position; }
    int32_t offset() const { return static_cast<int32_t>(m_position - m_begin); }
    int32_t remaining() const { return static_cast<int32_t>(m_end - m_position); }
    bool atEnd() const { return m_position == m_end; }
    int32_t depth() const { return m_depth; }

    // --- encoding: little-endian, unaligned ---
    CError *readUInt8(uint8_t &value);
    CError *readUInt16(uint16_t &value);
    CError *readUInt32(uint32_t &value);
    CError *skip(uint32_t count);

    // --- nodes ---

    // Steps over the u32 type index in front of a root element; its value is not used.
    CError *skipTypeIndex();
    // The kind byte: 0 element, anything else a run-time template.
    CError *readKind(uint8_t &kind);
    // A u16 count (attributes or children).
    CError *readCount(int32_t &count);
    // One u16 string index, looked up in the table.
    CError *readString(const CDescriptionStringTable &strings, const CString *&text);
    // One attribute pair: name and value index.
    CError *readAttribute(const CDescriptionStringTable &strings, const CString *&name, const CString *&value);
    // Steps over count attribute pairs without looking at them.
    CError *skipAttributes(int32_t count);
    // The record in front of a child's node: tag and name index.
    CError *readChild(const CDescriptionStringTable &strings, const CString *&tag, const CString *&name);
    // The rest of a run-time template node after its kind byte: the type, then the body (its u32 type index
    // and its root element), which the cursor steps over.
    CError *readTemplate(const CDescriptionStringTable &strings, const CString *&type, const uint8_t *&body,
                         uint32_t &length);

    // Around the reading of a child's node: fails when the child would lie deeper than maxDepth.
    CError *enterNode();
    void leaveNode();

    // Decimal text of an unsigned 32-bit value, for the messages of the description reader.
    static CString decimal(uint32_t value);

private:
    // Fails unless count bytes are left; line is the caller's, for the location.
    CError *require(uint32_t count, int32_t line);

    const uint8_t *m_begin = nullptr;
    const uint8_t *m_position = nullptr;
    const uint8_t *m_end = nullptr;
    int32_t m_depth = 0;
};

} // namespace tarn
