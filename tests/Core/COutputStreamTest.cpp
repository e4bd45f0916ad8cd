/*
 * Tests the encoders of COutputStream through CMemoryWriteBuffer. A string is written as a 4-byte
 * little-endian byte count followed by UTF-8. 8-bit text is widened per byte, and 16-bit text
 * drops every surrogate unit and stops at a zero unit. Integers and doubles are written
 * little-endian. When the underlying write fails, its error is returned with the encoder's
 * location appended.
 */
#include "Core/COutputStream.h"

#include <gtest/gtest.h>

#include "Core/CMemoryReader.h"
#include "Support/StreamTestSupport.h"

namespace tarn {
namespace {

using test::Bytes;
using test::contents;
using test::entries;
using test::message;

// widen comes before resize so that the buffer holds 16-bit units. Every unit, zero included, is
// copied in, which lets the tests place zeros and lone surrogates.
CString wide(std::u16string units) {
    CString s;
    s.widen();
    s.resize(static_cast<int32_t>(units.size()), false);
    for (size_t i = 0; i < units.size(); ++i)
        s.buffer16()[i] = units[i];
    return s;
}

// Encodes one string into a fresh buffer and returns its bytes. Any error fails the test at the
// call site.
Bytes written(const CString &s) {
    CMemoryWriteBuffer buffer;
    EXPECT_EQ(buffer.writeString(s), nullptr);
    return contents(buffer);
}

TEST(COutputStreamTest, StringEncodings) {
    struct Case {
        const char *name;
        CString text;
        Bytes bytes;
    };
    // The prefix counts UTF-8 bytes, not characters. 0xE9 becomes C3 A9, giving a count of 2. In
    // the boundary row, 7F takes one byte, 80 and 7FF take two each, and 800 and FFFF take three
    // each: 1+2+2+3+3 = 11.
    const Case cases[] = {
        {"empty", CString(""), {0, 0, 0, 0}},
        {"abc", CString("abc"), {3, 0, 0, 0, 0x61, 0x62, 0x63}},
        {"8-bit e acute", CString("\xE9"), {2, 0, 0, 0, 0xC3, 0xA9}},
        {"euro sign", wide(u"\u20AC"), {3, 0, 0, 0, 0xE2, 0x82, 0xAC}},
        {"16-bit ascii", wide(u"ab"), {2, 0, 0, 0, 'a', 'b'}},
        {"two-byte boundary",
         wide(u"\u007F\u0080\u07FF\u0800\uFFFF"),
         {11, 0, 0, 0, 0x7F, 0xC2, 0x80, 0xDF, 0xBF, 0xE0, 0xA0, 0x80, 0xEF, 0xBF, 0xBF}},
        {"surrogate pair dropped", wide(u"a\U0001F600b"), {2, 0, 0, 0, 'a', 'b'}},
        {"lone surrogates dropped",
         wide(std::u16string{u'x', char16_t(0xDBFF), char16_t(0xDC00), u'y'}),
         {2, 0, 0, 0, 'x', 'y'}},
        {"zero unit ends the text", wide(std::u16string{u'a', 0, u'b'}), {1, 0, 0, 0, 'a'}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(written(c.text), c.bytes);
    }
}

TEST(COutputStreamTest, LongStringsAreWrittenWholeAcrossTheStagingBuffer) {
    // 100 three-byte characters and some ASCII: the bytes cross the staging size several times.
    std::u16string units;
    for (int i = 0; i < 100; ++i) {
        units.push_back(u'\u20AC');
        units.push_back(u'x');
    }
    // Each pair of units encodes to 3+1 bytes, so 100 pairs give 400 bytes behind the 4-byte
    // count.
    Bytes bytes = written(wide(units));
    ASSERT_EQ(bytes.size(), 4u + 400u);
    // 400 is 0x190, so the count needs its two low bytes, read low first.
    EXPECT_EQ(bytes[0] | bytes[1] << 8, 400);
    for (int i = 0; i < 100; ++i) {
        // Each 4-byte group starts with E2, the euro sign's lead byte, and ends with 'x'. This
        // shows no bytes are lost or reordered where the staging buffer wraps.
        EXPECT_EQ(bytes[4 + 4 * i], 0xE2);
        EXPECT_EQ(bytes[4 + 4 * i + 3], 'x');
    }
}

// 61441 bytes are written in full with their count, but CMemoryReader rejects that count when
// reading it back.
TEST(COutputStreamTest, TextsOverTheReadLimitAreStillWritten) {
    std::string big(61441, 'q');
    CMemoryWriteBuffer buffer;
    ASSERT_EQ(buffer.writeString(CString(big.c_str())), nullptr);
    EXPECT_EQ(buffer.size(), 4 + 61441);
    CMemoryBlock block;
    buffer.getContents(block, true);
    CMemoryReader reader(block.data(), block.size());
    CString back("x");
    EXPECT_EQ(message(reader.readString(back)), "String length 61441 too long in readString().");
}

TEST(COutputStreamTest, IntegersAndDoublesAreLittleEndian) {
    CMemoryWriteBuffer buffer;
    // The value 0x6B6E6261 is written low byte first, giving 61 62 6E 6B. The doubles 1.0 and -2.5
    // show their sign and exponent in the last two bytes: F0 3F and 04 C0.
    ASSERT_EQ(buffer.writeUInt32(0x6B6E6261), nullptr);
    ASSERT_EQ(buffer.writeDouble(1.0), nullptr);
    ASSERT_EQ(buffer.writeDouble(-2.5), nullptr);
    EXPECT_EQ(contents(buffer),
              (Bytes{0x61, 0x62, 0x6E, 0x6B, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F, 0, 0, 0, 0, 0, 0, 0x04, 0xC0}));
}

// Fails every write, so that the location entries of the encoders can be seen.
class BrokenStream : public COutputStream {
public:
    // Each call starts a new chain holding "disk full" and this class's own location.
    CError *write(const void *, int32_t) override {
        return addError(nullptr, "Sources/Test/BrokenStream", 1, emptyString, "disk full");
    }
};

// The chain reads: the write's message, BrokenStream's location, then the encoder's location.
// writeString and writeDouble keep "disk full" as the first message.
TEST(COutputStreamTest, AFailingWriteIsPassedOnWithTheEncodersLocation) {
    BrokenStream broken;
    std::vector<std::string> chain = entries(broken.writeUInt32(5));
    ASSERT_EQ(chain.size(), 3u);
    EXPECT_EQ(chain[0], "disk full");
    EXPECT_EQ(chain[2].rfind("Sources/Core/COutputStream( ", 0), 0u);

    EXPECT_EQ(message(broken.writeString(CString("abc"))), "disk full");
    EXPECT_EQ(message(broken.writeDouble(1.0)), "disk full");
}

} // namespace
} // namespace tarn
