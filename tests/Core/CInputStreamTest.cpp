/*
 * Tests the decoding rules of CInputStream, using CMemoryReader over fixed byte arrays and
 * CMemoryWriteBuffer for round trips. A string is a 32-bit little-endian length followed by that
 * many bytes of UTF-8, which become an 8-bit or 16-bit CString. A blob is a length followed by raw
 * bytes. The tests check decoded text and width, the reader position afterwards, and the exact
 * end-of-data or length-limit messages, including lengths that claim far more bytes than are
 * present.
 */
#include "Core/CInputStream.h"

#include <gtest/gtest.h>

#include <climits>

#include "Core/CMemoryReader.h"
#include "Support/StreamTestSupport.h"

namespace tarn {
namespace {

using test::Bytes;
using test::entries;
using test::message;

// Returns the reader position, or -1 if getPosition fails, which also records a test failure.
int64_t positionOf(CMemoryReader &reader) {
    int64_t position = -1;
    EXPECT_EQ(reader.getPosition(position), nullptr);
    return position;
}

// Copies the CString's code units one by one, so 8-bit and 16-bit strings compare as the same
// u16string.
std::u16string units(const CString &s) {
    std::u16string out;
    for (int32_t i = 0; i < s.length(); ++i)
        out.push_back(static_cast<char16_t>(s.charAt(i)));
    return out;
}

TEST(CInputStreamTest, StringDecoding) {
    struct Case {
        const char *name;
        Bytes bytes;
        std::u16string text;
        bool wide;
    };
    // Each case is a 4-byte little-endian length, then the payload. In these cases the text stays
    // 8-bit while its characters are at most U+00FF and widens at the first one that is not,
    // keeping the characters already decoded. A zero byte, a cut-short sequence or an overlong
    // zero ends the text. Stray continuation bytes and lead bytes F8 to FF are skipped, only the
    // low six bits of a continuation byte are used, and a length with its top bit set yields the
    // empty string.
    const Case cases[] = {
        {"empty", {0, 0, 0, 0}, u"", false},
        {"abc", {3, 0, 0, 0, 'a', 'b', 'c'}, u"abc", false},
        {"e acute stays 8-bit", {2, 0, 0, 0, 0xC3, 0xA9}, u"\u00E9", false},
        {"euro sign widens", {3, 0, 0, 0, 0xE2, 0x82, 0xAC}, u"\u20AC", true},
        {"widening keeps earlier characters", {5, 0, 0, 0, 0xC3, 0xA9, 0xE2, 0x82, 0xAC}, u"\u00E9\u20AC", true},
        {"zero byte ends the text", {5, 0, 0, 0, 'a', 'b', 0, 'c', 'd'}, u"ab", false},
        {"cut-short sequence ends decoding", {3, 0, 0, 0, 'a', 0xE2, 0x82}, u"a", false},
        {"stray continuation byte skipped", {3, 0, 0, 0, 'a', 0x80, 'b'}, u"ab", false},
        {"lead bytes F8 to FF skipped", {4, 0, 0, 0, 0xF8, 'a', 0xFF, 'b'}, u"ab", false},
        {"continuation bits only", {2, 0, 0, 0, 0xC3, 0x29}, u"\u00E9", false},
        {"overlong zero ends the text", {4, 0, 0, 0, 'a', 0xC0, 0x80, 'b'}, u"a", false},
        {"four bytes become a surrogate pair", {4, 0, 0, 0, 0xF0, 0x9F, 0x98, 0x80}, u"\U0001F600", true},
        {"beyond U+10FFFF becomes the replacement character", {4, 0, 0, 0, 0xF7, 0xBF, 0xBF, 0xBF}, u"\uFFFD", true},
        {"top bit of the length gives the empty string", {0xFF, 0xFF, 0xFF, 0xFF, 'a'}, u"", false},
        {"length 0x80000000 gives the empty string", {0, 0, 0, 0x80, 'a'}, u"", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CMemoryReader reader(c.bytes.data(), static_cast<int32_t>(c.bytes.size()));
        // Starting from "previous" shows that readString replaces the text rather than appending
        // to it.
        CString text("previous");
        ASSERT_EQ(reader.readString(text), nullptr);
        EXPECT_EQ(units(text), c.text);
        EXPECT_EQ(text.isWide(), c.wide);
        // A length with its top bit set consumes only its own 4 bytes; any other length consumes
        // the whole payload even when a zero byte ended the text early, e.g. position 9 for "ab",
        // zero, "cd".
        int64_t expectedEnd = c.bytes[3] & 0x80 ? 4 : static_cast<int64_t>(c.bytes.size());
        EXPECT_EQ(positionOf(reader), expectedEnd) << "all N bytes are consumed";
    }
}

TEST(CInputStreamTest, A16BitTargetStays16Bit) {
    const Bytes bytes = {2, 0, 0, 0, 'o', 'k'};
    CMemoryReader reader(bytes.data(), 6);
    // A wide target stays wide even when every decoded character would fit in 8 bits.
    CString text(u"\u20AC");
    ASSERT_TRUE(text.isWide());
    ASSERT_EQ(reader.readString(text), nullptr);
    EXPECT_TRUE(text.isWide());
    EXPECT_EQ(units(text), u"ok");
}

TEST(CInputStreamTest, StringsRoundTripInBothWidths) {
    std::u16string sample;
    // The sample steps through code units 1, 4, 13, 40 and onward below the surrogate range, then
    // adds U+E000, U+FFFD and U+FFFF, so the wide string encodes characters of one to three UTF-8
    // bytes.
    for (char16_t u = 1; u < 0xD800; u = static_cast<char16_t>(u * 3 + 1))
        sample.push_back(u);
    sample += u"\uE000\uFFFD\uFFFF";
    // The narrow text includes the bytes E9, FF and 01, which must come back as the same 8-bit
    // characters with the same width.
    const CString texts[] = {CString("plain"), CString("caf\xE9 \xFF\x01"), CString(sample.c_str())};
    for (const CString &t : texts) {
        CMemoryWriteBuffer buffer;
        ASSERT_EQ(buffer.writeString(t), nullptr);
        CMemoryBlock block;
        buffer.getContents(block, true);
        CMemoryReader reader(block.data(), block.size());
        CString back;
        ASSERT_EQ(reader.readString(back), nullptr);
        EXPECT_EQ(back.compare(t), 0);
        EXPECT_EQ(back.isWide(), t.isWide());
    }
}

TEST(CInputStreamTest, StringLengthLimit) {
    Bytes ok(4 + 61440, 'z');
    // Bytes 00 F0 00 00 give the length 0xF000, 61440, which is accepted; 61441 fails after only
    // the 4 length bytes are consumed, and the target is left empty.
    ok[0] = 0x00, ok[1] = 0xF0, ok[2] = 0, ok[3] = 0;
    CMemoryReader reader(ok.data(), static_cast<int32_t>(ok.size()));
    CString text;
    ASSERT_EQ(reader.readString(text), nullptr);
    EXPECT_EQ(text.length(), 61440);

    Bytes tooLong(4 + 61441, 'z');
    tooLong[0] = 0x01, tooLong[1] = 0xF0, tooLong[2] = 0, tooLong[3] = 0;
    CMemoryReader second(tooLong.data(), static_cast<int32_t>(tooLong.size()));
    text = "previous";
    EXPECT_EQ(message(second.readString(text)), "String length 61441 too long in readString().");
    EXPECT_EQ(positionOf(second), 4) << "only the length was consumed";
    EXPECT_EQ(text.length(), 0);
}

TEST(CInputStreamTest, StringLongerThanTheDataFailsAndLeavesTheTextEmpty) {
    // A claimed length of 100 with 2 bytes present fails at position 4. The error chain holds the
    // message, then an entry from CMemoryReader and one from CInputStream, and the text is emptied
    // rather than left as "previous".
    const Bytes bytes = {100, 0, 0, 0, 'a', 'b'};
    CMemoryReader reader(bytes.data(), 6);
    CString text("previous");
    std::vector<std::string> chain = entries(reader.readString(text));
    ASSERT_EQ(chain.size(), 3u);
    EXPECT_EQ(chain[0], "Premature end of memory resource while reading (pos 4, count 100, size 6).");
    EXPECT_EQ(chain[1].rfind("Sources/Core/CMemoryReader( ", 0), 0u);
    EXPECT_EQ(chain[2].rfind("Sources/Core/CInputStream( ", 0), 0u);
    EXPECT_EQ(text.length(), 0);
}

TEST(CInputStreamTest, IntegersAndDoubles) {
    // Little-endian decoding: 61 62 6E 6B gives 0x6B6E6261, and the next eight bytes form
    // 0xC004000000000000, the double -2.5. The two bytes left at position 12 are too few for
    // another 4-byte read.
    const Bytes bytes = {0x61, 0x62, 0x6E, 0x6B, 0, 0, 0, 0, 0, 0, 0x04, 0xC0, 1, 2};
    CMemoryReader reader(bytes.data(), static_cast<int32_t>(bytes.size()));
    uint32_t value = 0;
    double real = 0;
    ASSERT_EQ(reader.readUInt32(value), nullptr);
    EXPECT_EQ(value, 0x6B6E6261u);
    ASSERT_EQ(reader.readDouble(real), nullptr);
    EXPECT_EQ(real, -2.5);
    value = 77;
    EXPECT_EQ(message(reader.readUInt32(value)),
              "Premature end of memory resource while reading (pos 12, count 4, size 14).");
    EXPECT_EQ(value, 77u) << "a failure leaves the variable unchanged";
    real = 3.0;
    EXPECT_FALSE(message(reader.readDouble(real)).empty());
    EXPECT_EQ(real, 3.0);
}

TEST(CInputStreamTest, BlobsKeepSmallContentsInline) {
    // Sizes 1 to 32 are kept inline in the CMemoryBlock while 0 and 5000 are not. In each case the
    // old contents are replaced, and both readBlob and skipBlob stop after the payload, before
    // "tail".
    for (int32_t n : {0, 1, 32, 33, 5000}) {
        SCOPED_TRACE(n);
        Bytes data = test::noise(static_cast<size_t>(n));
        CMemoryWriteBuffer buffer;
        ASSERT_EQ(buffer.writeUInt32(static_cast<uint32_t>(n)), nullptr);
        ASSERT_EQ(buffer.write(data.data(), n), nullptr);
        ASSERT_EQ(buffer.write("tail", 4), nullptr);
        CMemoryBlock stream;
        buffer.getContents(stream, true);

        CMemoryReader reader(stream.data(), stream.size());
        CMemoryBlock block;
        block.assign("old contents", 12);
        ASSERT_EQ(reader.readBlob(block), nullptr);
        EXPECT_EQ(test::contents(block), data);
        EXPECT_EQ(block.isInline(), n > 0 && n <= 32);
        EXPECT_EQ(positionOf(reader), 4 + n);

        CMemoryReader skipper(stream.data(), stream.size());
        ASSERT_EQ(skipper.skipBlob(), nullptr);
        EXPECT_EQ(positionOf(skipper), 4 + n);
    }
}

// Lengths from outside data: whatever they claim, the reader fails with its end-of-data message and nothing is
// read outside the bytes nor allocated for the claimed size.
TEST(CInputStreamTest, HostileBlobLengths) {
    struct Case {
        // Pairs a claimed length with the count of the first failing read: readBlob asks for at
        // most 1 << 20 bytes at a time, so every length from 1048576 up asks for 1048576, while 11
        // asks for 11.
        uint32_t length;
        int32_t firstCount;
    };
    const Case cases[] = {
        {0xFFFFFFFFu, 1 << 20}, {0xFFFFFFF0u, 1 << 20},    {0x80000000u, 1 << 20}, {0x7FFFFFFFu, 1 << 20},
        {0x7FFFFFFCu, 1 << 20}, {(1u << 20) + 1, 1 << 20}, {1u << 20, 1 << 20},    {11, 11},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.length);
        Bytes bytes = {static_cast<uint8_t>(c.length), static_cast<uint8_t>(c.length >> 8),
                       static_cast<uint8_t>(c.length >> 16), static_cast<uint8_t>(c.length >> 24)};
        // Four length bytes plus ten filler bytes make 14 in total, so every claimed length runs
        // past the end at position 4 and the failure leaves the position there.
        bytes.resize(14, 0x55);
        CMemoryReader reader(bytes.data(), 14);
        CMemoryBlock block;
        EXPECT_EQ(message(reader.readBlob(block)), "Premature end of memory resource while reading (pos 4, count " +
                                                       std::to_string(c.firstCount) + ", size 14).");
        EXPECT_EQ(positionOf(reader), 4);

        CMemoryReader skipper(bytes.data(), 14);
        // skipBlob asks for the whole length at once, capped at INT32_MAX for lengths above it.
        int32_t firstSkip = c.length > INT32_MAX ? INT32_MAX : static_cast<int32_t>(c.length);
        EXPECT_EQ(message(skipper.skipBlob()), "Premature end of memory resource while consuming (pos 4, count " +
                                                   std::to_string(firstSkip) + ", size 14).");
        EXPECT_EQ(positionOf(skipper), 4);

        CMemoryReader stringReader(bytes.data(), 14);
        CString text("previous");
        // readString returns the empty string without error for lengths with the top bit set, the
        // length-limit message for lengths above 61440, and otherwise the end-of-data message for
        // 11 bytes.
        std::string expected = c.length > INT32_MAX ? ""
                               : c.length > 61440
                                   ? "String length " + std::to_string(c.length) + " too long in readString()."
                                   : "Premature end of memory resource while reading (pos 4, count 11, size 14).";
        EXPECT_EQ(message(stringReader.readString(text)), expected);
        EXPECT_EQ(text.length(), 0);
    }
}

TEST(CInputStreamTest, LargeBlobsArriveInPieces) {
    // Three MiB plus 17 bytes arrive as three full pieces of 1 << 20 bytes and a final piece of
    // 17.
    const int32_t n = (3 << 20) + 17;
    Bytes data = test::noise(static_cast<size_t>(n));
    CMemoryWriteBuffer buffer;
    ASSERT_EQ(buffer.writeUInt32(static_cast<uint32_t>(n)), nullptr);
    ASSERT_EQ(buffer.write(data.data(), n), nullptr);
    CMemoryBlock stream;
    buffer.getContents(stream, true);
    CMemoryReader reader(stream.data(), stream.size());
    CMemoryBlock block;
    ASSERT_EQ(reader.readBlob(block), nullptr);
    EXPECT_EQ(block.size(), n);
    EXPECT_TRUE(test::contents(block) == data);

    // One byte short: the last piece fails.
    CMemoryReader shortReader(stream.data(), stream.size() - 1);
    // With the stream one byte short, the three full pieces succeed and the failure is reported at
    // position 4 + (3 << 20) for count 17.
    std::string text = message(shortReader.readBlob(block));
    EXPECT_EQ(text, "Premature end of memory resource while reading (pos " + std::to_string(4 + (3 << 20)) +
                        ", count 17, size " + std::to_string(stream.size() - 1) + ").");
}

} // namespace
} // namespace tarn
