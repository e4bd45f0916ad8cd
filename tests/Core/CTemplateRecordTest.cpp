/*
 * Reads template nodes into CTemplateRecord from bytes laid out as a 2-byte type id, a 4-byte body
 * length and the body. A record either borrows the body in place or copies it, and in both cases
 * holds one reference on the description string table. The fixture builds that table from the
 * sample description and checks at teardown that every record gave its reference back. Reading
 * again replaces the record, and a failed read leaves it empty with the cursor rewound.
 */
#include "Core/CDescriptionStringTable.h"
#include "Core/CError.h"
#include "Core/CTemplateRecord.h"
#include "Support/DescriptionBytes.h"

#include <gtest/gtest.h>

#include <memory>

using namespace tarn;
using namespace tarn::test;

namespace {

// A template node after its kind byte: type core:object and the sample body.
Bytes templateNode() {
    Bytes node;
    putU16(node, sObject);
    Bytes body = sampleBody();
    putU32(node, static_cast<uint32_t>(body.size()));
    putBytes(node, body);
    return node;
}

class CTemplateRecordTest : public ::testing::Test {
protected:
    void SetUp() override {
        // create reports success as a null error and leaves one reference, the fixture's own.
        ASSERT_EQ(CDescriptionStringTable::create(strings, bytes.data(), static_cast<int32_t>(bytes.size())), nullptr);
    }
    void TearDown() override {
        EXPECT_EQ(strings->refCount(), 1) << "every record gave its reference back";
        strings->release();
    }

    Bytes bytes = sampleDescription();
    CDescriptionStringTable *strings = nullptr;
};

TEST_F(CTemplateRecordTest, BorrowedBodiesStayInPlace) {
    Bytes node = templateNode();
    CDescriptionCursor cursor(node.data(), static_cast<int32_t>(node.size()));
    auto *record = new CTemplateRecord;
    ASSERT_EQ(record->read(cursor, strings, true), nullptr);
    EXPECT_TRUE(cursor.atEnd());
    EXPECT_TRUE(record->isBorrowed());
    // The body starts after 2 bytes of type and 4 of length: offset 2 + 4 = 6.
    EXPECT_EQ(record->body(), node.data() + 6);
    EXPECT_EQ(record->bodyLength(), sampleBody().size());
    EXPECT_TRUE(record->typeName().equals("core:object"));
    EXPECT_EQ(record->strings(), strings);
    // 2 is the fixture's reference plus the record's; delete gives the record's back before
    // TearDown checks for 1.
    EXPECT_EQ(strings->refCount(), 2);
    delete record;
}

TEST_F(CTemplateRecordTest, CopiedBodiesOutliveTheirSource) {
    auto node = std::make_unique<Bytes>(templateNode());
    CDescriptionCursor cursor(node->data(), static_cast<int32_t>(node->size()));
    CTemplateRecord record;
    ASSERT_EQ(record.read(cursor, strings, false), nullptr);
    EXPECT_FALSE(record.isBorrowed());
    // The source bytes are freed before the body is read, so the copy must hold bytes of its own.
    node.reset();

    CDescriptionCursor body = record.bodyCursor();
    uint32_t type = 0;
    // Started at 9 so that reading 0 shows readKind wrote it.
    uint8_t kind = 9;
    int32_t count = 0;
    const CString *name = nullptr;
    const CString *value = nullptr;
    ASSERT_EQ(body.readUInt32(type), nullptr);
    EXPECT_EQ(type, sObject);
    ASSERT_EQ(body.readKind(kind), nullptr);
    EXPECT_EQ(kind, 0);
    ASSERT_EQ(body.readCount(count), nullptr);
    ASSERT_EQ(body.readAttribute(*record.strings(), name, value), nullptr);
    EXPECT_TRUE(name->equals("a"));
    EXPECT_TRUE(value->equals("1"));
    ASSERT_EQ(body.readCount(count), nullptr);
    EXPECT_EQ(count, 0);
    EXPECT_TRUE(body.atEnd());
}

TEST_F(CTemplateRecordTest, ReadingAgainReplacesTheRecordAndAFailureLeavesItEmpty) {
    Bytes node = templateNode();
    CTemplateRecord record;
    CDescriptionCursor first(node.data(), static_cast<int32_t>(node.size()));
    ASSERT_EQ(record.read(first, strings, false), nullptr);
    CDescriptionCursor second(node.data(), static_cast<int32_t>(node.size()));
    ASSERT_EQ(record.read(second, strings, true), nullptr);
    // Still 2: the second read let go of the first read's reference before taking its own.
    EXPECT_EQ(strings->refCount(), 2);
    EXPECT_TRUE(record.isBorrowed());

    // Dropping the last byte leaves the body one byte shorter than its stated length.
    Bytes cut(node.begin(), node.end() - 1);
    CDescriptionCursor damaged(cut.data(), static_cast<int32_t>(cut.size()));
    CError *error = record.read(damaged, strings, false);
    ASSERT_NE(error, nullptr);
    delete error;
    EXPECT_EQ(damaged.offset(), 0);
    EXPECT_EQ(record.strings(), nullptr);
    EXPECT_EQ(record.body(), nullptr);
    EXPECT_TRUE(record.typeName().isEmpty());
    EXPECT_EQ(strings->refCount(), 1);
}

} // namespace
