/*
 * Tests conversion between UTF-8 byte strings and UTF-16 text for file paths. Valid UTF-8 must
 * convert exactly both ways, while bytes that are not valid UTF-8 must still survive a round trip
 * unchanged and must never produce a slash unit that would split a path.
 */
#ifndef _WIN32
#include "Platform/posix/Utf8Path.h"

#include <gtest/gtest.h>

using namespace tarn::platform;

namespace {

TEST(PlatformUtf8Path, ConvertsBothWays) {
    struct Case {
        const char *bytes;
        std::u16string text;
    } cases[] = {
        {"", u""},
        {"/tmp/plain", u"/tmp/plain"},
        {"Gr\xc3\xb6\xc3\x9f"
         "e",
         u"Gr\u00f6\u00dfe"},
        {"\xe2\x82\xac", u"\u20ac"},
        {"\xf0\x9d\x84\x9e", u"\U0001D11E"},
    };
    for (const Case &c : cases) {
        // The table covers the empty string, ASCII, two-byte, three-byte and four-byte sequences,
        // and the four-byte case becomes a surrogate pair.
        EXPECT_EQ(fromUtf8(c.bytes), c.text) << c.bytes;
        EXPECT_EQ(toUtf8(c.text.c_str()), c.bytes) << c.bytes;
    }
}

TEST(PlatformUtf8Path, NamesThatAreNotUtf8SurviveTheRoundTrip) {
    const char *names[] = {
        "\xff\xfe",         // bytes that never occur in UTF-8
        "caf\xe9",          // Latin-1
        "\xc0\xaf",         // overlong slash
        "\xed\xa0\x80",     // encoded surrogate
        "\xe2\x82",         // cut short at the end
        "\xe2\x82x",        // cut short in the middle
        "\xf4\x90\x80\x80", // past U+10FFFF
    };
    for (const char *name : names) {
        std::u16string text = fromUtf8(name);
        // A slash unit would put a path separator into the name that its bytes never held.
        for (char16_t unit : text)
            EXPECT_NE(unit, u'/') << name;
        EXPECT_EQ(toUtf8(text.c_str()), name) << name;
    }
    // A single invalid byte becomes exactly one UTF-16 unit.
    EXPECT_EQ(fromUtf8("\xff"), std::u16string(1, char16_t(0xDCFF)));
}

TEST(PlatformUtf8Path, UnpairedSurrogatesGoOutInTheirThreeByteForm) {
    const char16_t high[] = {0xD834, u'a', 0};
    // The lone high surrogate is written as its own three-byte sequence, and the 'a' after it
    // passes through unchanged.
    EXPECT_EQ(toUtf8(high), "\xed\xa0\xb4"
                            "a");
}

} // namespace
#endif
