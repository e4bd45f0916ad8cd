/*
 * Checks that CArray grows its capacity as 2n+1 (1, 3, 7, 15, 31…) and stays in its inline buffer
 * while the elements fit there. Past that, the elements move to a pool block whose tag matches the
 * size class of capacity times element size. Other tests cover shrinking, clearing, copying and
 * moving, which keep or hand over the storage. The COwningArray tests use CCountedRecord's shared
 * counters to prove which records get deleted and in what order.
 */
#include "Core/CArray.h"

#include <gtest/gtest.h>

#include <vector>

#include "Core/CCheckedObject.h"
#include "Core/PoolAlloc.h"

namespace tarn {
namespace {

// A heap record that counts its live instances and logs the order of its deletions.
class CCountedRecord : public CCheckedObject {
public:
    // Shared by every record; SetUp resets it and TearDown requires it back at zero, so any record
    // a test leaves alive is reported.
    static inline int live = 0;
    static inline std::vector<int> deleted;

    CCountedRecord() { ++live; }
    // Logging the id lets tests compare the exact deletion order, not just the count.
    ~CCountedRecord() override {
        --live;
        deleted.push_back(id);
    }

    int id = 0;
};

// Fixture for owning-array tests: each test starts with no live records and must end with none.
class CArrayOwningTest : public ::testing::Test {
protected:
    void SetUp() override {
        CCountedRecord::live = 0;
        CCountedRecord::deleted.clear();
    }
    void TearDown() override { EXPECT_EQ(CCountedRecord::live, 0); }
};

using CPtrArray = CArray<void *>;

TEST(CArrayTest, DefaultIsEmptyWithoutStorage) {
    CPtrArray a;
    EXPECT_EQ(a.count(), 0);
    EXPECT_EQ(a.capacity(), 0);
    EXPECT_EQ(a.data(), nullptr);
}

// With the default inline size, three pointers fit inline, but the step from 3 to 2*3+1 = 7 at the
// fourth append leaves it.
TEST(CArrayTest, PointerArrayGrowsTwoNPlusOneAndLeavesInlineStorageAtSeven) {
    struct Step {
        int appends;
        int capacity;
        bool inlineStorage;
    };
    const Step steps[] = {{1, 1, true},  {2, 3, true},   {3, 3, true},   {4, 7, false},
                          {7, 7, false}, {8, 15, false}, {16, 31, false}};
    CPtrArray a;
    int done = 0;
    for (const Step &step : steps) {
        while (done < step.appends) {
            // Markers start at 1 so that no stored pointer is null and each slot's value
            // identifies its append.
            a.append(reinterpret_cast<void *>(static_cast<uintptr_t>(done + 1)));
            ++done;
        }
        // Tags any failure below with the step's append count.
        SCOPED_TRACE(step.appends);
        EXPECT_EQ(a.count(), step.appends);
        EXPECT_EQ(a.capacity(), step.capacity);
        EXPECT_EQ(a.isInline(), step.inlineStorage);
        if (!step.inlineStorage) {
            EXPECT_EQ(poolTagOf(a.data()), poolClassOf(step.capacity * sizeof(void *)));
        }
        // Every earlier element must survive each move to larger storage.
        for (int i = 0; i < done; ++i)
            EXPECT_EQ(a[i], reinterpret_cast<void *>(static_cast<uintptr_t>(i + 1)));
    }
}

// Seven 32-bit integers still fit the default inline buffer; the eighth append grows to 15 * 4 =
// 60 bytes in a pool block.
TEST(CArrayTest, IntegerArrayStaysInlineUpToSevenThenMovesToFifteen) {
    CArray<int32_t> a;
    for (int i = 0; i < 7; ++i)
        a.append(100 + i);
    EXPECT_EQ(a.capacity(), 7);
    EXPECT_TRUE(a.isInline());
    a.append(107);
    EXPECT_EQ(a.capacity(), 15);
    EXPECT_FALSE(a.isInline());
    EXPECT_EQ(poolTagOf(a.data()), poolClassOf(15 * sizeof(int32_t)));
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(a[i], 100 + i);
}

TEST(CArrayTest, LargerInlineStorageKeepsMoreElements) {
    CArray<void *, 48> a;
    for (int i = 0; i < 4; ++i)
        a.append(nullptr);
    // Capacity 7 needs 56 bytes: beyond 48, so the data lives in a pool block.
    EXPECT_EQ(a.capacity(), 7);
    EXPECT_FALSE(a.isInline());
    // The same 48-byte buffer holds seven 32-bit integers (28 bytes), so b never leaves it.
    CArray<int32_t, 48> b;
    for (int i = 0; i < 7; ++i)
        b.append(i);
    EXPECT_TRUE(b.isInline());
}

TEST(CArrayTest, ResizeZeroFillsGrowsByTheSameRuleAndShrinksOnlyTheCount) {
    CPtrArray a;
    // Growing from 0 to a count of 5 steps through 1, 3, 7, so capacity ends at 7.
    a.resize(5);
    EXPECT_EQ(a.count(), 5);
    EXPECT_EQ(a.capacity(), 7);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(a[i], nullptr);
    void *storage = a.data();
    // Shrinking only lowers the count; the block stays at the same address.
    a.resize(2);
    EXPECT_EQ(a.count(), 2);
    EXPECT_EQ(a.capacity(), 7);
    EXPECT_EQ(a.data(), storage);
    // Slots that come back into use are zeroed again.
    a[1] = &a;
    a.resize(1);
    a.resize(3);
    EXPECT_EQ(a[1], nullptr);
    EXPECT_EQ(a[2], nullptr);

    CArray<int32_t> b;
    b.append(1);
    b.resize(40); // 1 -> 3 -> 7 -> 15 -> 31 -> 63
    EXPECT_EQ(b.capacity(), 63);
    EXPECT_EQ(b[0], 1);
    EXPECT_EQ(b[39], 0);
}

TEST(CArrayTest, RemoveAndInsertKeepTheOrderOfTheOthers) {
    struct Case {
        int index;
        std::vector<int> after;
    };
    // Removing from the front, middle and last index all close the gap in order.
    const Case removals[] = {{0, {11, 12, 13, 14}}, {2, {10, 11, 13, 14}}, {4, {10, 11, 12, 13}}};
    for (const Case &c : removals) {
        CArray<int32_t> a;
        for (int v = 10; v < 15; ++v)
            a.append(v);
        a.remove(c.index);
        EXPECT_EQ(std::vector<int>(a.begin(), a.end()), c.after) << "remove " << c.index;
    }
    // Index 3 equals the count, so that insertion acts as an append.
    const Case insertions[] = {{0, {99, 10, 11, 12}}, {1, {10, 99, 11, 12}}, {3, {10, 11, 12, 99}}};
    for (const Case &c : insertions) {
        CArray<int32_t> a;
        for (int v = 10; v < 13; ++v)
            a.append(v);
        a.insert(c.index, 99);
        EXPECT_EQ(std::vector<int>(a.begin(), a.end()), c.after) << "insert " << c.index;
    }
}

TEST(CArrayTest, InsertAcrossTheInlineBoundaryKeepsEveryElement) {
    CPtrArray a;
    uintptr_t values[] = {1, 2, 3};
    for (uintptr_t v : values)
        a.append(reinterpret_cast<void *>(v));
    // Inserting into a full inline capacity of 3 forces the move to 7 slots before the shift.
    a.insert(1, reinterpret_cast<void *>(uintptr_t{9}));
    EXPECT_FALSE(a.isInline());
    ASSERT_EQ(a.count(), 4);
    EXPECT_EQ(a[0], reinterpret_cast<void *>(uintptr_t{1}));
    EXPECT_EQ(a[1], reinterpret_cast<void *>(uintptr_t{9}));
    EXPECT_EQ(a[3], reinterpret_cast<void *>(uintptr_t{3}));
    EXPECT_EQ(a.indexOf(reinterpret_cast<void *>(uintptr_t{3})), 3);
    // Nothing stored is null, so the lookup reports -1 for a missing value.
    EXPECT_EQ(a.indexOf(nullptr), -1);
}

TEST(CArrayTest, ClearKeepsTheStorage) {
    CArray<double> a;
    for (int i = 0; i < 9; ++i)
        a.append(i * 0.5);
    double *storage = a.data();
    a.clear();
    EXPECT_EQ(a.count(), 0);
    // Nine appends grew the capacity 1, 3, 7, 15; clear keeps all 15 slots.
    EXPECT_EQ(a.capacity(), 15);
    a.append(7.0);
    EXPECT_EQ(a.data(), storage);
}

TEST(CArrayTest, CopyAndMoveKeepTheElements) {
    // Two elements stay inline and twelve live in a pool block, so both storage paths are copied
    // and moved.
    for (int n : {2, 12}) {
        CArray<int32_t> a;
        for (int i = 0; i < n; ++i)
            a.append(i * 3);
        CArray<int32_t> copy(a);
        EXPECT_NE(copy.data(), a.data());
        a[0] = -1;
        EXPECT_EQ(copy[0], 0);
        CArray<int32_t> moved(std::move(copy));
        // The moved-from array is left empty with no storage, even when the source was inline.
        EXPECT_EQ(copy.count(), 0);
        EXPECT_EQ(copy.data(), nullptr);
        ASSERT_EQ(moved.count(), n);
        EXPECT_EQ(moved.isInline(), n <= 7);
        EXPECT_EQ(moved[n - 1], (n - 1) * 3);
        moved = a;
        EXPECT_EQ(moved[0], -1);
    }
}

// The array holds the pointer it returns, and the new record's fields are value-initialised.
TEST_F(CArrayOwningTest, AppendNewGivesValueInitialisedRecords) {
    COwningArray<CCountedRecord> a;
    CCountedRecord *r = a.appendNew();
    EXPECT_EQ(r->id, 0);
    EXPECT_EQ(a[0], r);
    EXPECT_EQ(CCountedRecord::live, 1);
}

TEST_F(CArrayOwningTest, DestructionDeletesRecordsLastFirst) {
    {
        COwningArray<CCountedRecord> a;
        for (int i = 1; i <= 5; ++i)
            a.appendNew()->id = i;
        EXPECT_EQ(CCountedRecord::live, 5);
    }
    EXPECT_EQ(CCountedRecord::deleted, (std::vector<int>{5, 4, 3, 2, 1}));
}

TEST_F(CArrayOwningTest, RemoveDeletesTakeHandsOut) {
    COwningArray<CCountedRecord> a;
    for (int i = 1; i <= 4; ++i)
        a.appendNew()->id = i;
    // remove deletes record 2 at once, while take hands record 1 back without deleting it, so the
    // caller owns it and deletes it before TearDown counts.
    a.remove(1);
    EXPECT_EQ(CCountedRecord::deleted, std::vector<int>{2});
    CCountedRecord *taken = a.take(0);
    EXPECT_EQ(taken->id, 1);
    EXPECT_EQ(a.count(), 2);
    EXPECT_EQ(a[0]->id, 3);
    EXPECT_EQ(CCountedRecord::live, 3);
    delete taken;
}

TEST_F(CArrayOwningTest, ShrinkingAndClearingDeleteTheDroppedRecords) {
    COwningArray<CCountedRecord> a;
    for (int i = 1; i <= 6; ++i)
        a.appendNew()->id = i;
    // Dropping the tail deletes records from the last one down; growing again fills the new slots
    // with null.
    a.resize(3);
    EXPECT_EQ(CCountedRecord::deleted, (std::vector<int>{6, 5, 4}));
    a.resize(5);
    EXPECT_EQ(a[3], nullptr);
    EXPECT_EQ(a[4], nullptr);
    // clear deletes the remaining records last first and keeps the 7-slot storage from six
    // appends.
    a.clear();
    EXPECT_EQ(CCountedRecord::deleted, (std::vector<int>{6, 5, 4, 3, 2, 1}));
    EXPECT_EQ(a.capacity(), 7);
}

TEST_F(CArrayOwningTest, MovedArrayOwnsTheRecords) {
    COwningArray<CCountedRecord> a;
    for (int i = 1; i <= 5; ++i)
        a.appendNew()->id = i;
    // Moving hands over ownership without deleting anything.
    COwningArray<CCountedRecord> b(std::move(a));
    EXPECT_EQ(a.count(), 0);
    EXPECT_EQ(CCountedRecord::live, 5);
    // Move-assigning the emptied a into b deletes b's five records.
    b = std::move(a);
    EXPECT_EQ(CCountedRecord::live, 0);
}

} // namespace
} // namespace tarn
