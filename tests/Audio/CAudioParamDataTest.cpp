/*
 * Exercises CAudioParamData, a keyed set of text and raw items, through its public calls and its
 * binary block form. The helpers build blocks by hand from little-endian words: a u32 item count,
 * then for each item a u32 key, a u32 type (1 for text, 2 for raw) and a u32 length followed by
 * that many bytes. The tests pin down several behaviours: how doubles round to keys, how keys are
 * handed out, ordered and copied, and how a damaged block is refused without touching the set.
 */
#include "Audio/CAudioParamData.h"

#include <gtest/gtest.h>

#include "Audio/CAudioParamDataItemRaw.h"
#include "Audio/CAudioParamDataItemString.h"
#include "Core/CMemoryReader.h"
#include "Core/CMemoryWriteBuffer.h"
#include "Support/StreamTestSupport.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace tarn {
namespace {

using test::Bytes;

// Saves into a memory buffer, asserting that save reports no error (nullptr), and returns the
// bytes written.
Bytes saved(const CAudioParamData &set) {
    CMemoryWriteBuffer buffer;
    EXPECT_EQ(set.save(buffer), nullptr);
    return test::contents(buffer);
}

// Wraps the bytes in a memory reader, narrowing the size to int32, and passes back the load's
// error or nullptr unchanged.
CError *loadBytes(CAudioParamData &set, const Bytes &bytes) {
    CMemoryReader reader(bytes.data(), static_cast<int32_t>(bytes.size()));
    return set.load(reader);
}

// Appends v least significant byte first, so 0x01020304 gives 04 03 02 01.
void put32(Bytes &bytes, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// Appends a length-prefixed text with no terminator: "ab" gives 02 00 00 00 'a' 'b', six bytes.
void putText(Bytes &bytes, const char *text) {
    put32(bytes, static_cast<uint32_t>(std::strlen(text)));
    bytes.insert(bytes.end(), text, text + std::strlen(text));
}

// Collects keys in the order items() yields them, which the load test shows is ascending signed
// order.
std::vector<int32_t> keys(const CAudioParamData &set) {
    std::vector<int32_t> out;
    for (const auto &node : set.items())
        out.push_back(node.key);
    return out;
}

// Rounding is half away from zero: 2.5 gives 3, -2.5 gives -3 and -0.4 gives 0. A value is refused
// when its rounded form leaves the int32 range. So 2147483647.4 still maps to INT32_MAX, but
// 2147483647.5 would round to 2^31 and fails; NaN and both infinities fail as well. Every refused
// case expects key to read 0.
TEST(CAudioParamDataTest, KeyRoundingIsHalfAwayFromZeroAndRefusesWhatIsNoKey) {
    struct Case {
        double value;
        bool ok;
        int32_t key;
    } cases[] = {
        {2.5, true, 3},
        {-2.5, true, -3},
        {2.49, true, 2},
        {0.0, true, 0},
        {-0.4, true, 0},
        {2147483647.0, true, INT32_MAX},
        {2147483647.4, true, INT32_MAX},
        {-2147483648.0, true, INT32_MIN},
        {2147483647.5, false, 0},
        {-2147483648.5, false, 0},
        {1e300, false, 0},
        {std::numeric_limits<double>::quiet_NaN(), false, 0},
        {std::numeric_limits<double>::infinity(), false, 0},
        {-std::numeric_limits<double>::infinity(), false, 0},
    };
    for (const Case &c : cases) {
        int32_t key = 0;
        EXPECT_EQ(CAudioParamData::keyFromValue(c.value, key), c.ok) << c.value;
        EXPECT_EQ(key, c.key) << c.value;
    }
}

// Block tally: count 4, the text record 4+4+4+2 = 14 and the raw record 4+4+4+3 = 15, giving 33.
// The loaded copy must save back byte for byte. getString on a raw key yields emptyString, and the
// last key is the highest one loaded, 2.
TEST(CAudioParamDataTest, TheBlockOfATextAndThreeBytesIs33Bytes) {
    CAudioParamData set;
    EXPECT_EQ(set.addString("ab"), 1);
    int32_t raw = set.addRaw();
    EXPECT_EQ(raw, 2);
    // Fill the raw item through a loaded copy: items are created only by the set.
    Bytes bytes;
    put32(bytes, 2);
    put32(bytes, 1), put32(bytes, 1), putText(bytes, "ab");
    put32(bytes, 2), put32(bytes, 2), put32(bytes, 3);
    bytes.push_back(0xAA), bytes.push_back(0xBB), bytes.push_back(0xCC);
    ASSERT_EQ(bytes.size(), 33u);
    CAudioParamData loaded;
    ASSERT_EQ(loadBytes(loaded, bytes), nullptr);
    EXPECT_EQ(saved(loaded), bytes);
    EXPECT_EQ(test::text(loaded.getString(1)), "ab");
    EXPECT_EQ(loaded.getString(2), emptyString);
    auto *item = static_cast<const CAudioParamDataItemRaw *>(loaded.findItem(2));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->data.size(), 3);
    EXPECT_EQ(loaded.getLastKey(), 2);
}

// An empty set saves as a zero count alone. Removing key 1 and the absent key 7 leaves the counter
// at 2, so "c" gets 3. copyItem takes the fresh key 4, and the copy outlives the removal of its
// source 2.
TEST(CAudioParamDataTest, KeysGrowAndAreNeverReused) {
    CAudioParamData set;
    EXPECT_EQ(saved(set), (Bytes{0, 0, 0, 0}));
    EXPECT_EQ(set.addString("a"), 1);
    EXPECT_EQ(set.addString("b"), 2);
    set.removeItem(1);
    set.removeItem(7);
    EXPECT_EQ(set.addString("c"), 3);
    EXPECT_EQ(keys(set), (std::vector<int32_t>{2, 3}));
    Bytes expected;
    put32(expected, 2);
    put32(expected, 2), put32(expected, 1), putText(expected, "b");
    put32(expected, 3), put32(expected, 1), putText(expected, "c");
    EXPECT_EQ(saved(set), expected);
    EXPECT_EQ(set.copyItem(2, set), 4);
    EXPECT_EQ(test::text(set.getString(4)), "b");
    set.removeItem(2);
    EXPECT_EQ(test::text(set.getString(4)), "b");
}

// Records written as 5, -3, 9 come out and save as -3, 5, 9, and the next key is 9 + 1 = 10.
// Loading a second block with keys 0 and -8 (empty raw items) replaces the counter too, so the
// next key is 1, not 11.
TEST(CAudioParamDataTest, LoadKeepsKeysInSignedOrder) {
    Bytes bytes;
    put32(bytes, 3);
    for (int32_t key : {5, -3, 9}) {
        put32(bytes, static_cast<uint32_t>(key));
        put32(bytes, 1);
        putText(bytes, "x");
    }
    CAudioParamData set;
    ASSERT_EQ(loadBytes(set, bytes), nullptr);
    EXPECT_EQ(keys(set), (std::vector<int32_t>{-3, 5, 9}));
    Bytes inOrder;
    put32(inOrder, 3);
    for (int32_t key : {-3, 5, 9}) {
        put32(inOrder, static_cast<uint32_t>(key));
        put32(inOrder, 1);
        putText(inOrder, "x");
    }
    EXPECT_EQ(saved(set), inOrder);
    EXPECT_EQ(set.addRaw(), 10);

    Bytes negative;
    put32(negative, 2);
    for (int32_t key : {0, -8}) {
        put32(negative, static_cast<uint32_t>(key));
        put32(negative, 2);
        put32(negative, 0);
    }
    ASSERT_EQ(loadBytes(set, negative), nullptr);
    EXPECT_EQ(set.addString("n"), 1);
}

// A count of 0x80000000 is read as no items and the trailing byte is not taken as a record. The
// old item is dropped and keys restart at 1.
TEST(CAudioParamDataTest, CountsWithTheTopBitSetReadAsEmpty) {
    CAudioParamData set;
    set.addString("old");
    ASSERT_EQ(loadBytes(set, Bytes{0, 0, 0, 0x80, 0xFF}), nullptr);
    EXPECT_EQ(set.count(), 0);
    EXPECT_EQ(set.addString("x"), 1);
}

// Two records with key 4 leave a single item, holding the later text.
TEST(CAudioParamDataTest, DuplicateKeysKeepTheLaterItem) {
    Bytes bytes;
    put32(bytes, 2);
    put32(bytes, 4), put32(bytes, 1), putText(bytes, "first");
    put32(bytes, 4), put32(bytes, 1), putText(bytes, "second");
    CAudioParamData set;
    ASSERT_EQ(loadBytes(set, bytes), nullptr);
    EXPECT_EQ(set.count(), 1);
    EXPECT_EQ(test::text(set.getString(4)), "second");
}

// The damaged blocks are: a bad record type, a stream one byte short, a count of 0x7FFFFFFF with
// one record present, a raw length of 0xFFFFFFF0, and a text length of 61441, which is refused by
// name.
TEST(CAudioParamDataTest, DamagedBlocksFailAndChangeNothing) {
    Bytes good;
    put32(good, 2);
    put32(good, 1), put32(good, 1), putText(good, "one");
    put32(good, 2), put32(good, 2), put32(good, 2), good.push_back(1), good.push_back(2);

    Bytes badType = good;
    // Offset 4 count + 4 key + 4 type + 4 length + 3 "one" + 4 second key = 23, the type word of
    // the second record.
    badType[4 + 4 + 4 + 4 + 3 + 4] = 3; // type of the second record
    Bytes cutShort(good.begin(), good.end() - 1);
    Bytes hugeCount;
    put32(hugeCount, 0x7FFFFFFF);
    put32(hugeCount, 1), put32(hugeCount, 1), putText(hugeCount, "x");
    Bytes hugeRaw;
    put32(hugeRaw, 1);
    put32(hugeRaw, 1), put32(hugeRaw, 2), put32(hugeRaw, 0xFFFFFFF0);
    Bytes longText;
    put32(longText, 1);
    put32(longText, 1), put32(longText, 1), put32(longText, 61441);

    struct Case {
        const char *name;
        const Bytes *bytes;
        const char *message;
    } cases[] = {
        {"unknown type", &badType, "Unknown data type 3 encountered"},
        {"cut short", &cutShort, nullptr},
        {"huge count", &hugeCount, nullptr},
        {"huge raw length", &hugeRaw, nullptr},
        {"text too long", &longText, "String length 61441 too long in readString()."},
    };
    // Each damaged block must return an error while the set keeps its one item "keep" at key 1 and
    // keeps its counter, so the next key is still 2. Only two cases pin the message text.
    for (const Case &c : cases) {
        CAudioParamData set;
        set.addString("keep");
        CError *error = loadBytes(set, *c.bytes);
        ASSERT_NE(error, nullptr) << c.name;
        std::string message = test::message(error);
        if (c.message != nullptr) {
            EXPECT_EQ(message, c.message) << c.name;
        }
        EXPECT_EQ(keys(set), std::vector<int32_t>{1}) << c.name;
        EXPECT_EQ(test::text(set.getString(1)), "keep") << c.name;
        EXPECT_EQ(set.addString("next"), 2) << c.name;
    }
}

// Assign drops the target's own items and takes the source's keys and counter. After 3 is removed,
// the copy holds 1 and 2 but the next key is 4, and the euro text stays wide.
TEST(CAudioParamDataTest, AssignCopiesKeysAndLastKey) {
    CAudioParamData source;
    source.addString("a");
    source.addString(CString(u"\u20AC"));
    source.addRaw();
    source.removeItem(3);
    CAudioParamData copy;
    copy.addString("gone");
    copy.assign(source);
    EXPECT_EQ(keys(copy), (std::vector<int32_t>{1, 2}));
    EXPECT_TRUE(copy.getString(2).isWide());
    EXPECT_EQ(copy.addString("x"), 4);
}

// Copying a key the source lacks still uses up key 1 in the target without creating an item, so
// the next add gets 2.
TEST(CAudioParamDataTest, CopyOfAMissingKeyHandsOutAKeyWithoutItem) {
    CAudioParamData source;
    CAudioParamData target;
    EXPECT_EQ(target.copyItem(42, source), 1);
    EXPECT_EQ(target.findItem(1), nullptr);
    EXPECT_EQ(target.getString(1), emptyString);
    EXPECT_EQ(target.addString("x"), 2);
}

// With keys 1 and INT32_MAX loaded, new keys come out as 2 and 3 rather than wrapping past
// INT32_MAX, and the item at INT32_MAX stays in place.
TEST(CAudioParamDataTest, TheLargestKeyDoesNotWrapAround) {
    Bytes bytes;
    put32(bytes, 2);
    put32(bytes, 1), put32(bytes, 1), putText(bytes, "a");
    put32(bytes, 0x7FFFFFFF), put32(bytes, 1), putText(bytes, "b");
    CAudioParamData set;
    ASSERT_EQ(loadBytes(set, bytes), nullptr);
    EXPECT_EQ(set.addString("c"), 2);
    EXPECT_EQ(set.addString("d"), 3);
    EXPECT_EQ(test::text(set.getString(INT32_MAX)), "b");
}

} // namespace
} // namespace tarn
