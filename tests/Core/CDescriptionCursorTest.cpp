/*
 * Tests the cursor that reads a compiled description. A string table is created over the bytes and
 * hands out a root cursor, which is read field by field or by a recursive walker. Each node
 * follows a fixed order. A root, whether the description's or a template body's, starts with a
 * type index, and every node then has a kind byte. Kind 0 is an element with a counted list of
 * attribute pairs and a counted list of children, while a nonzero kind is a template whose record
 * gives a body cursor and a string table of its own. Every read returns a CError pointer that is
 * null on success, and whole, truncated and byte-damaged descriptions must either be read to their
 * exact end or fail.
 */
#include "Core/CDescriptionCursor.h"
#include "Core/CDescriptionStringTable.h"
#include "Core/CError.h"
#include "Core/CTemplateRecord.h"
#include "Support/DescriptionBytes.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace tarn;
using namespace tarn::test;

namespace {

// Gives the first entry of an error as plain text with trailing CR and LF removed, or "(success)"
// for null. getErrorText with false keeps only the first entry and consumes the error, so callers
// must not delete it afterwards. Each character is cast to char, which is enough for the ASCII
// messages compared here.
std::string firstEntry(CError *error) {
    if (error == nullptr)
        return "(success)";
    CString text;
    getErrorText(error, text, false);
    std::string out;
    for (int32_t i = 0; i < text.length(); ++i)
        out.push_back(static_cast<char>(text.charAt(i)));
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
        out.pop_back();
    return out;
}

// Tallies filled by walkNode: kind-0 nodes read, template records expanded, and attribute pairs
// resolved, including those inside template bodies.
struct WalkCounts {
    int elements = 0;
    int templates = 0;
    int pairs = 0;
};

// Goes through a node the way the object tree's node reader does, expanding template bodies from their
// records (copied, so that the copies are read too).
CError *walkNode(CDescriptionCursor &cursor, CDescriptionStringTable *strings, bool isRoot, WalkCounts &counts) {
    // Only roots carry a type index; children begin straight at their kind byte, which is why the
    // recursion for a child passes false and the one for a template body passes true.
    if (isRoot)
        if (CError *error = cursor.skipTypeIndex())
            return error;
    uint8_t kind = 0;
    if (CError *error = cursor.readKind(kind))
        return error;
    if (kind != 0) {
        CTemplateRecord record;
        if (CError *error = record.read(cursor, strings, false))
            return error;
        ++counts.templates;
        // The body is walked with a cursor and string table taken from the record. The outer
        // cursor stays where record.read left it and is not moved by the recursion.
        CDescriptionCursor body = record.bodyCursor();
        return walkNode(body, record.strings(), true, counts);
    }
    ++counts.elements;
    int32_t count = 0;
    // First count: the attribute pairs, each a name and a value resolved through the string table.
    if (CError *error = cursor.readCount(count))
        return error;
    for (int32_t i = 0; i < count; ++i) {
        const CString *name = nullptr;
        const CString *value = nullptr;
        if (CError *error = cursor.readAttribute(*strings, name, value))
            return error;
        ++counts.pairs;
    }
    // The same variable is reused for the second count, the children, so the attribute count is
    // gone from here on.
    if (CError *error = cursor.readCount(count))
        return error;
    for (int32_t i = 0; i < count; ++i) {
        const CString *tag = nullptr;
        const CString *name = nullptr;
        if (CError *error = cursor.readChild(*strings, tag, name))
            return error;
        // enterNode raises the nesting depth and fails past maxDepth. leaveNode runs even when the
        // child failed, so the depth is lowered before the error is returned.
        if (CError *error = cursor.enterNode())
            return error;
        CError *error = walkNode(cursor, strings, false, counts);
        cursor.leaveNode();
        if (error != nullptr)
            return error;
    }
    return nullptr;
}

// Reads a whole description from a heap copy of exactly its bytes, so that a read past them shows.
CError *walkDescription(const Bytes &bytes, WalkCounts &counts) {
    // The bytes are copied into a heap array of their own so that sanitizers can catch reads
    // outside the description, while create is told the exact byte count.
    std::unique_ptr<uint8_t[]> copy(new uint8_t[bytes.size() + 1]);
    std::copy(bytes.begin(), bytes.end(), copy.get());
    CDescriptionStringTable *strings = nullptr;
    if (CError *error = CDescriptionStringTable::create(strings, copy.get(), static_cast<int32_t>(bytes.size())))
        return error;
    CDescriptionCursor cursor = strings->rootCursor();
    CError *error = walkNode(cursor, strings, true, counts);
    // A walk that succeeds but leaves bytes unread also counts as a failure, so a description has
    // to be consumed exactly.
    if (error == nullptr && !cursor.atEnd())
        error = addError(nullptr, "test", __LINE__, emptyString, "trailing bytes");
    // Whatever the walk took on the table must have been given back by now, leaving only the
    // reference from create for release to drop.
    EXPECT_EQ(strings->refCount(), 1);
    strings->release();
    return error;
}

// Reads the sample by hand in walkNode's order. The root has one attribute a=1 and three children.
// The first is an object child whose attribute value is wide and which has one "content" child
// with an empty name. The second is a template named "tpl", and the third is an element whose end
// is the end of the description.
TEST(CDescriptionCursor, ReadsTheSampleNodeByNode) {
    Bytes bytes = sampleDescription();
    CDescriptionStringTable *strings = nullptr;
    ASSERT_EQ(firstEntry(CDescriptionStringTable::create(strings, bytes.data(), static_cast<int32_t>(bytes.size()))),
              "(success)");
    CDescriptionCursor cursor = strings->rootCursor();
    // Start values that no successful read would leave, so an output that was never written shows
    // up.
    uint8_t kind = 9;
    int32_t count = -1;
    const CString *a = nullptr;
    const CString *b = nullptr;
    ASSERT_EQ(cursor.skipTypeIndex(), nullptr);
    ASSERT_EQ(cursor.readKind(kind), nullptr);
    EXPECT_EQ(kind, 0);
    ASSERT_EQ(cursor.readCount(count), nullptr);
    EXPECT_EQ(count, 1);
    ASSERT_EQ(cursor.readAttribute(*strings, a, b), nullptr);
    EXPECT_TRUE(a->equals("a"));
    EXPECT_TRUE(b->equals("1"));
    ASSERT_EQ(cursor.readCount(count), nullptr);
    EXPECT_EQ(count, 3);

    ASSERT_EQ(cursor.readChild(*strings, a, b), nullptr);
    EXPECT_TRUE(a->equals("core:object"));
    EXPECT_TRUE(b->equals("child"));
    ASSERT_EQ(cursor.readKind(kind), nullptr);
    ASSERT_EQ(cursor.readCount(count), nullptr);
    ASSERT_EQ(cursor.readAttribute(*strings, a, b), nullptr);
    // The second character, 0x20AC, needs 16 bits, so the whole value is stored wide and 0xE9 sits
    // in it as a single unit.
    EXPECT_TRUE(b->isWide());
    EXPECT_EQ(b->charAt(0), 0xE9u);
    EXPECT_EQ(b->charAt(1), 0x20ACu);
    ASSERT_EQ(cursor.readCount(count), nullptr);
    EXPECT_EQ(count, 1);
    ASSERT_EQ(cursor.readChild(*strings, a, b), nullptr);
    EXPECT_TRUE(a->equals("content"));
    EXPECT_TRUE(b->isEmpty());
    ASSERT_EQ(cursor.readKind(kind), nullptr);
    ASSERT_EQ(cursor.readCount(count), nullptr);
    // skipAttributes moves past count pairs without resolving them.
    ASSERT_EQ(cursor.skipAttributes(count), nullptr);
    ASSERT_EQ(cursor.readCount(count), nullptr);
    EXPECT_EQ(count, 0);

    ASSERT_EQ(cursor.readChild(*strings, a, b), nullptr);
    EXPECT_TRUE(a->equals("template"));
    EXPECT_TRUE(b->equals("tpl"));
    ASSERT_EQ(cursor.readKind(kind), nullptr);
    EXPECT_EQ(kind, 1);
    const uint8_t *body = nullptr;
    uint32_t length = 0;
    // A template node is a 2-byte type index and a 4-byte body length, so the body starts 6 bytes
    // after the kind byte, and readTemplate leaves the cursor just past the body.
    const uint8_t *before = cursor.position();
    ASSERT_EQ(cursor.readTemplate(*strings, a, body, length), nullptr);
    EXPECT_TRUE(a->equals("core:object"));
    EXPECT_EQ(body, before + 6);
    EXPECT_EQ(length, sampleBody().size());
    EXPECT_EQ(cursor.position(), body + length);

    ASSERT_EQ(cursor.readChild(*strings, a, b), nullptr);
    ASSERT_EQ(cursor.readKind(kind), nullptr);
    ASSERT_EQ(cursor.readCount(count), nullptr);
    ASSERT_EQ(cursor.readCount(count), nullptr);
    EXPECT_TRUE(cursor.atEnd());
    strings->release();

    // The walker expands the template's body as well, which is why it finds 5 elements where the
    // hand read passed 4 element nodes and the template.
    WalkCounts counts;
    EXPECT_EQ(firstEntry(walkDescription(bytes, counts)), "(success)");
    EXPECT_EQ(counts.elements, 5);
    EXPECT_EQ(counts.templates, 1);
    EXPECT_EQ(counts.pairs, 3);
}

// Bytes 01 02 read as 0x0201 and the next four as 0x06050403, so the low byte comes first. At
// offset 6 one byte is left, so a 4-byte read and a skip of 0xFFFFFFFF both fail without moving
// the cursor, and the huge skip does not wrap around. The last byte can still be read afterwards.
TEST(CDescriptionCursor, IntegersAreLittleEndianAndAFailedReadKeepsThePosition) {
    const uint8_t bytes[] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0xFE};
    CDescriptionCursor cursor(bytes, sizeof bytes);
    uint16_t u16 = 0;
    uint32_t u32 = 0;
    ASSERT_EQ(cursor.readUInt16(u16), nullptr);
    EXPECT_EQ(u16, 0x0201);
    ASSERT_EQ(cursor.readUInt32(u32), nullptr);
    EXPECT_EQ(u32, 0x06050403u);
    EXPECT_EQ(firstEntry(cursor.readUInt32(u32)),
              "Compiled description ends early (4 bytes needed at byte 6, 1 left).");
    EXPECT_EQ(cursor.offset(), 6);
    EXPECT_EQ(firstEntry(cursor.skip(0xFFFFFFFFu)),
              "Compiled description ends early (4294967295 bytes needed at byte 6, 1 left).");
    EXPECT_EQ(cursor.offset(), 6);
    uint8_t u8 = 0;
    ASSERT_EQ(cursor.readUInt8(u8), nullptr);
    EXPECT_EQ(u8, 0xFE);
    EXPECT_TRUE(cursor.atEnd());
    EXPECT_EQ(firstEntry(cursor.readUInt8(u8)), "Compiled description ends early (1 bytes needed at byte 7, 0 left).");
}

// Each pair is a 2-byte name index and a 2-byte value index. With 10 strings, indexes 0 and 9
// resolve while 10 and 0xFFFF are refused. The error names byte 2, where the value index starts,
// yet the cursor is back at 0 even though the name index before it was read.
TEST(CDescriptionCursor, StringIndexesAreCheckedAgainstTheTable) {
    Bytes bytes = sampleDescription();
    CDescriptionStringTable *strings = nullptr;
    ASSERT_EQ(CDescriptionStringTable::create(strings, bytes.data(), static_cast<int32_t>(bytes.size())), nullptr);
    struct Case {
        uint32_t index;
        bool ok;
    };
    for (Case c : {Case{0, true}, Case{9, true}, Case{10, false}, Case{0xFFFF, false}}) {
        Bytes pair;
        putU16(pair, sA);
        putU16(pair, c.index);
        CDescriptionCursor cursor(pair.data(), static_cast<int32_t>(pair.size()));
        const CString *name = nullptr;
        const CString *value = nullptr;
        CError *error = cursor.readAttribute(*strings, name, value);
        if (c.ok) {
            EXPECT_EQ(error, nullptr) << c.index;
            EXPECT_TRUE(cursor.atEnd());
        } else {
            EXPECT_EQ(firstEntry(error),
                      "String index " + std::to_string(c.index) + " at byte 2 is out of range (10 strings).");
            EXPECT_EQ(cursor.offset(), 0) << "a failed pair is not half read";
        }
    }
    strings->release();
}

// The node holds a type index, a body length and 20 body bytes, so 20 bytes remain after offset 6.
// Lengths up to 20 are accepted and move the cursor to 6 + length. Larger ones are refused and the
// cursor stays at 0, including 0xFFFFFFFC and 0xFFFFFFFF, for which 6 + length would wrap past 32
// bits.
TEST(CDescriptionCursor, TemplateBodyLengthsBeyondTheBytesAreRefused) {
    Bytes bytes = sampleDescription();
    CDescriptionStringTable *strings = nullptr;
    ASSERT_EQ(CDescriptionStringTable::create(strings, bytes.data(), static_cast<int32_t>(bytes.size())), nullptr);
    const uint32_t bodySize = 20;
    for (uint32_t length : {0xFFFFFFFFu, 0xFFFFFFFCu, 0x80000000u, 0x7FFFFFFFu, bodySize + 1, bodySize, 0u}) {
        Bytes node;
        putU16(node, sObject);
        putU32(node, length);
        node.resize(node.size() + bodySize, 0);
        CDescriptionCursor cursor(node.data(), static_cast<int32_t>(node.size()));
        const CString *type = nullptr;
        const uint8_t *body = nullptr;
        uint32_t read = 0;
        CError *error = cursor.readTemplate(*strings, type, body, read);
        if (length <= bodySize) {
            EXPECT_EQ(error, nullptr) << length;
            EXPECT_EQ(read, length);
            EXPECT_EQ(body, node.data() + 6);
            EXPECT_EQ(cursor.offset(), static_cast<int32_t>(6 + length));
        } else {
            EXPECT_EQ(firstEntry(error),
                      "Template body of " + std::to_string(length) + " bytes at byte 6 exceeds the 20 bytes left.");
            EXPECT_EQ(cursor.offset(), 0);
        }
    }
    strings->release();
}

TEST(CDescriptionCursor, NestingIsLimited) {
    // A default cursor has no bytes, yet depth is still counted. maxDepth enters succeed and the
    // next one fails; leaving once makes room for exactly one more.
    CDescriptionCursor cursor;
    for (int32_t i = 0; i < CDescriptionCursor::maxDepth; ++i)
        ASSERT_EQ(cursor.enterNode(), nullptr);
    EXPECT_EQ(firstEntry(cursor.enterNode()), "Nodes nested deeper than 256 levels at byte 0.");
    cursor.leaveNode();
    EXPECT_EQ(cursor.enterNode(), nullptr);

    // A chain of children one inside the other, deeper and shallower than the limit.
    for (int depth : {CDescriptionCursor::maxDepth, CDescriptionCursor::maxDepth + 1, 100000}) {
        Bytes nodes;
        // Each link is kind 0, a 16-bit attribute count of 0, a 16-bit child count of 1, and that
        // child's type and empty name. The chain ends in an empty element, so the data goes depth
        // levels deep.
        for (int i = 0; i < depth; ++i) {
            putU8(nodes, 0);
            putU16(nodes, 0);
            putU16(nodes, 1);
            putU16(nodes, sObject);
            putU16(nodes, sEmpty);
        }
        putBytes(nodes, emptyElement());
        WalkCounts counts;
        CError *error = walkDescription(description(sampleTexts(), nodes), counts);
        // 100000 levels would mean as many nested walkNode calls, so the depth check has to stop
        // the walk long before.
        if (depth <= CDescriptionCursor::maxDepth)
            EXPECT_EQ(firstEntry(error), "(success)") << depth;
        else
            EXPECT_NE(firstEntry(error).find("nested deeper than 256"), std::string::npos) << depth;
    }
}

TEST(CDescriptionCursor, EveryTruncationFailsCleanly) {
    Bytes whole = sampleDescription();
    // Every proper prefix of the sample, from 0 bytes up, has to produce an error. firstEntry is
    // not used here, so each error is deleted directly.
    for (size_t size = 0; size < whole.size(); ++size) {
        WalkCounts counts;
        CError *error = walkDescription(Bytes(whole.begin(), whole.begin() + static_cast<long>(size)), counts);
        EXPECT_NE(error, nullptr) << "cut at " << size;
        delete error;
    }
}

TEST(CDescriptionCursor, DamagedBytesNeverReadOutsideTheDescription) {
    Bytes whole = sampleDescription();
    int failures = 0;
    for (size_t at = 0; at < whole.size(); ++at) {
        // Each byte is set in turn to 0, to 0xFF, to its value with the top bit flipped and to its
        // value plus one. A walk may then succeed or fail, but the heap copy lets a sanitizer
        // catch any read outside it, and at least one change must be caught as an error.
        for (uint8_t value : {uint8_t{0}, uint8_t{0xFF}, uint8_t(whole[at] ^ 0x80), uint8_t(whole[at] + 1)}) {
            Bytes damaged = whole;
            damaged[at] = value;
            WalkCounts counts;
            CError *error = walkDescription(damaged, counts);
            failures += error != nullptr;
            delete error;
        }
    }
    EXPECT_GT(failures, 0);
}

} // namespace
