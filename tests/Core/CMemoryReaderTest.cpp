/*
 * Tests CMemoryReader, which reads from a byte range that it does not copy and keeps a position
 * from 0 up to the range size. Every call returns a CError pointer, nullptr on success, and
 * test::message gives a failure's text so the exact message, with position, count and size, can be
 * compared. read, consume and setPosition either succeed fully or fail and leave the position
 * where it was. readStreamed instead gives what is left and lowers the count. getData points into
 * the caller's range at the current position, or is nullptr when nothing is left.
 */
#include "Core/CMemoryReader.h"

#include <gtest/gtest.h>

#include <climits>

#include "Support/StreamTestSupport.h"

namespace tarn {
namespace {

using test::message;

// Byte i holds the value i, so each byte read shows the position it came from.
const uint8_t kTen[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};

TEST(CMemoryReaderTest, ReadingAtTheEndOfTheRange) {
    CMemoryReader reader(kTen, 10);
    ASSERT_EQ(reader.setPosition(8), nullptr);
    uint8_t buffer[8] = {0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA};

    // 8 + 3 = 11 passes the size 10, so the whole read fails and the position stays at 8.
    EXPECT_EQ(message(reader.read(buffer, 3)),
              "Premature end of memory resource while reading (pos 8, count 3, size 10).");
    EXPECT_EQ(buffer[0], 0xAA) << "a failed read copies nothing";
    int64_t position = -1;
    ASSERT_EQ(reader.getPosition(position), nullptr);
    EXPECT_EQ(position, 8);

    int32_t count = 5;
    // readStreamed asks for 5, but only bytes 8 and 9 are left, so it copies those two, sets count
    // to 2 and moves to the end.
    ASSERT_EQ(reader.readStreamed(buffer, count), nullptr);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(buffer[0], 8);
    EXPECT_EQ(buffer[1], 9);
    ASSERT_EQ(reader.getPosition(position), nullptr);
    EXPECT_EQ(position, 10);

    // At the end getData gives nullptr, a zero-byte read still succeeds, and readStreamed reports
    // 0 bytes instead of failing.
    EXPECT_EQ(reader.getData(), nullptr);
    EXPECT_EQ(reader.read(buffer, 0), nullptr);
    count = 5;
    ASSERT_EQ(reader.readStreamed(buffer, count), nullptr);
    EXPECT_EQ(count, 0);

    // The end position 10 is itself a valid place to stand; 11 is not.
    EXPECT_EQ(reader.setPosition(10), nullptr);
    EXPECT_EQ(message(reader.setPosition(11)), "Positioning beyond memory resource end (newpos 11, size 10).");
}

TEST(CMemoryReaderTest, GetDataPointsAtTheUnreadBytesInPlace) {
    CMemoryReader reader(kTen, 10);
    EXPECT_EQ(reader.getData(), kTen);
    // consume moves past 4 bytes without copying and getData follows it, while getSize still
    // reports the whole range.
    ASSERT_EQ(reader.consume(4), nullptr);
    EXPECT_EQ(reader.getData(), kTen + 4);
    int64_t size = 0;
    ASSERT_EQ(reader.getSize(size), nullptr);
    EXPECT_EQ(size, 10);
}

TEST(CMemoryReaderTest, ConsumingPastTheEndFailsAndKeepsThePosition) {
    CMemoryReader reader(kTen, 10);
    ASSERT_EQ(reader.consume(7), nullptr);
    // 7 + 4 = 11 exceeds 10, so consume fails; the position stays at 7 and the 3 remaining bytes
    // can still be consumed.
    EXPECT_EQ(message(reader.consume(4)),
              "Premature end of memory resource while consuming (pos 7, count 4, size 10).");
    int64_t position = 0;
    ASSERT_EQ(reader.getPosition(position), nullptr);
    EXPECT_EQ(position, 7);
    EXPECT_EQ(reader.consume(3), nullptr);
}

// Counts and positions that would overflow a signed 32-bit sum or are negative never move the reader and
// never touch memory outside the range.
TEST(CMemoryReaderTest, HostileCountsAndPositionsFailWithoutReadingOutside) {
    struct Case {
        int32_t start;
        int32_t count;
    };
    // From start 8, INT32_MAX - 7 sums to exactly INT32_MAX + 1 and INT32_MAX - 8 to INT32_MAX, on
    // either side of 32-bit overflow; -1 and INT32_MIN are negative; {10, 1} and {0, 11} pass the
    // end by one byte.
    const Case cases[] = {
        {8, INT32_MAX}, {8, INT32_MAX - 7}, {8, INT32_MAX - 8}, {0, INT32_MAX}, {1, -1}, {8, INT32_MIN}, {10, 1},
        {0, 11}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "start " << c.start << " count " << c.count);
        CMemoryReader reader(kTen, 10);
        ASSERT_EQ(reader.setPosition(c.start), nullptr);
        uint8_t buffer[16];
        // Both read and consume must report the start and the count they were given, unchanged.
        std::string expected = "(pos " + std::to_string(c.start) + ", count " + std::to_string(c.count) + ", size 10).";
        EXPECT_EQ(message(reader.read(buffer, c.count)), "Premature end of memory resource while reading " + expected);
        EXPECT_EQ(message(reader.consume(c.count)), "Premature end of memory resource while consuming " + expected);
        int64_t position = -1;
        ASSERT_EQ(reader.getPosition(position), nullptr);
        EXPECT_EQ(position, c.start);
    }
}

TEST(CMemoryReaderTest, PositionsOutsideTheRangeAreRefused) {
    // (1 << 32) + 5 would land on 5, a valid position, if cut to 32 bits, so its refusal shows
    // that the full 64-bit value is checked.
    const int64_t positions[] = {-1, INT64_MIN, 11, (int64_t(1) << 32) + 5, INT64_MAX};
    for (int64_t p : positions) {
        SCOPED_TRACE(p);
        CMemoryReader reader(kTen, 10);
        EXPECT_EQ(message(reader.setPosition(p)),
                  "Positioning beyond memory resource end (newpos " + std::to_string(p) + ", size 10).");
        int64_t position = -1;
        ASSERT_EQ(reader.getPosition(position), nullptr);
        // A refused setPosition leaves a new reader at 0.
        EXPECT_EQ(position, 0);
    }
}

TEST(CMemoryReaderTest, SetDataRestartsAtPositionZero) {
    CMemoryReader reader(kTen, 10);
    ASSERT_EQ(reader.consume(5), nullptr);
    // setData switches to bytes 2, 3 and 4 of kTen and starts again at 0, even though 5 bytes of
    // the old range had been consumed.
    reader.setData(kTen + 2, 3);
    uint8_t buffer[3];
    ASSERT_EQ(reader.read(buffer, 3), nullptr);
    EXPECT_EQ(buffer[0], 2);
    EXPECT_EQ(buffer[2], 4);
    // All 3 bytes of the new range have been read, so getData gives nullptr.
    EXPECT_EQ(reader.getData(), nullptr);
}

TEST(CMemoryReaderTest, AnEmptyReaderHasNothingToGive) {
    // A default reader has a range of size 0: a zero-byte read succeeds and any larger one fails
    // with size 0 in the message.
    CMemoryReader reader;
    uint8_t buffer[1];
    EXPECT_EQ(reader.getData(), nullptr);
    EXPECT_EQ(reader.read(buffer, 0), nullptr);
    EXPECT_EQ(message(reader.read(buffer, 1)),
              "Premature end of memory resource while reading (pos 0, count 1, size 0).");
}

} // namespace
} // namespace tarn
