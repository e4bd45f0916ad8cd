#include "Core/CString.h"
#include "Core/CStringList.h"
#include "Core/CStringPair.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

using namespace tarn;

namespace {

// The characters of a string as a std::u16string, whatever its width.
std::u16string units(const CString &s) {
    std::u16string out;
    for (int32_t i = 0; i < s.length(); ++i)
        out.push_back(static_cast<char16_t>(s.charAt(i)));
    return out;
}

bool isPooled(const CString &s) {
    const void *data = s.isWide() ? static_cast<const void *>(s.text16()) : static_cast<const void *>(s.text8());
    const char *self = reinterpret_cast<const char *>(&s);
    return data < static_cast<const void *>(self) || data >= static_cast<const void *>(self + sizeof(CString));
}

CString wide(const char16_t *text) { return CString(text); }

CString repeat(char c, int n) { return CString(std::string(static_cast<size_t>(n), c).c_str()); }

} // namespace

TEST(CString, EmptyStringIsEightBitInlineAndTerminated) {
    EXPECT_EQ(emptyString.length(), 0);
    EXPECT_FALSE(emptyString.isWide());
    EXPECT_FALSE(isPooled(emptyString));
    EXPECT_STREQ(emptyString.text8(), "");
    CString s;
    EXPECT_EQ(s.compare(emptyString), 0);
    EXPECT_STREQ(CString(static_cast<const char *>(nullptr)).text8(), "");
}

TEST(CString, InlineLimitsAndGrowthOfEightBitStrings) {
    struct Step {
        int length;
        bool pooled;
        int32_t capacity;
    };
    CString s;
    // 35 inline; 36 takes 45 bytes; 40 keeps it; 50 moves to 59; 20 shrinks to exactly 21.
    const Step steps[] = {{35, false, 36}, {36, true, 45}, {40, true, 45}, {50, true, 59}, {20, true, 21}, {30, true, 39}};
    for (const Step &step : steps) {
        SCOPED_TRACE(step.length);
        s.resize(step.length, true);
        EXPECT_EQ(s.length(), step.length);
        EXPECT_EQ(s.text8()[step.length], 0);
        EXPECT_EQ(isPooled(s), step.pooled);
        EXPECT_EQ(s.capacity(), step.capacity);
    }
}

TEST(CString, ResizeKeepsContentAcrossMoves) {
    CString s("0123456789");
    for (int n : {35, 36, 50, 200, 12, 5}) {
        const CString before(s);
        s.resize(n, true);
        const int kept = std::min(before.length(), n);
        EXPECT_EQ(units(s.substring(0, kept)), units(before.substring(0, kept))) << n;
        for (int i = before.length(); i < n; ++i)
            s.buffer8()[i] = static_cast<char>('a' + i % 26);
    }
    EXPECT_STREQ(s.text8(), "01234");
}

TEST(CString, SixteenBitInlineLimit) {
    CString s = wide(u"\u20AC");
    s.resize(17, true);
    EXPECT_FALSE(isPooled(s));
    s.resize(18, true);
    EXPECT_TRUE(isPooled(s));
    EXPECT_EQ(s.capacity(), 54);
    EXPECT_EQ(s.text16()[18], 0);
    EXPECT_EQ(s.charAt(0), 0x20ACu);
}

TEST(CString, WidenAndNarrow) {
    CString s = repeat('x', 20);
    s.widen();
    EXPECT_TRUE(s.isWide());
    EXPECT_TRUE(isPooled(s));
    EXPECT_EQ(s.capacity(), 42);
    EXPECT_EQ(units(s), std::u16string(20, u'x'));
    EXPECT_EQ(s.text16()[20], 0);

    CString small("abc");
    small.widen();
    EXPECT_FALSE(isPooled(small));
    EXPECT_EQ(units(small), u"abc");

    CString mixed = wide(u"A\u0142B\u00FF");
    mixed.narrow();
    EXPECT_FALSE(mixed.isWide());
    EXPECT_EQ(std::string(mixed.text8()), "A\x42" "B\xFF");
}

TEST(CString, AssignTakesTheOtherWidth) {
    CString target = wide(u"\u0394elta");
    target.assign(CString("plain"));
    EXPECT_FALSE(target.isWide());
    EXPECT_STREQ(target.text8(), "plain");

    CString narrowTarget("abc");
    narrowTarget.assign(wide(u"\u03A9mega"));
    EXPECT_TRUE(narrowTarget.isWide());
    EXPECT_EQ(units(narrowTarget), u"\u03A9mega");

    CString self = repeat('q', 60);
    self.assign(self);
    EXPECT_EQ(self.compare(repeat('q', 60)), 0);
    self = self;
    EXPECT_EQ(self.length(), 60);

    CString fromOwnText = repeat('z', 50);
    fromOwnText.assign(fromOwnText.text8() + 10);
    EXPECT_EQ(fromOwnText.compare(repeat('z', 40)), 0);
}

TEST(CString, CopyAndMoveKeepTheCharacters) {
    for (const CString &source : {CString("short"), repeat('m', 80), wide(u"\u4E2D\u6587"), CString()}) {
        CString copy(source);
        EXPECT_EQ(copy.compare(source), 0);
        EXPECT_EQ(copy.isWide(), source.isWide());
        CString moved(std::move(copy));
        EXPECT_EQ(moved.compare(source), 0);
        EXPECT_EQ(copy.length(), 0);
        CString target("old");
        target = std::move(moved);
        EXPECT_EQ(target.compare(source), 0);
        EXPECT_EQ(target.isWide(), source.isWide());
    }
}

TEST(CString, CompareOrder) {
    struct Case {
        CString a;
        CString b;
        int expected;
    };
    const Case cases[] = {
        {"abc", "abd", -1},
        {"ab", "abc", -1},
        {"abc", "ab", 1},
        {"B", "a", -1},
        {"Z", "a", -1},
        {"ab", "b", -1},
        {"", "", 0},
        {"", "a", -1},
        {"abc", wide(u"abc"), 0},
        {wide(u"abc"), "abc", 0},
        {"\xFF", wide(u"\u0100"), -1},
        {wide(u"\u0100"), "\xFF", 1},
        {"\xE9", "e", 1}, // unsigned units, no locale
    };
    for (const Case &c : cases) {
        EXPECT_EQ(c.a.compare(c.b), c.expected) << std::string(c.a.isWide() ? "(wide)" : c.a.text8());
    }
    CString embedded("ab");
    embedded.appendChar(0);
    embedded.appendChar('z');
    EXPECT_EQ(embedded.compare(CString("ab")), 0); // the walk stops at the first zero unit
}

TEST(CString, Equals) {
    EXPECT_TRUE(CString("name").equals("name"));
    EXPECT_TRUE(wide(u"name").equals("name"));
    EXPECT_FALSE(CString("name").equals("nam"));
    EXPECT_FALSE(CString("nam").equals("name"));
    EXPECT_TRUE(CString("").equals(""));
    EXPECT_TRUE(CString("\xE9t\xE9").equals("\xE9t\xE9"));
    EXPECT_FALSE(wide(u"\u0165").equals("e"));
}

TEST(CString, AppendWidensWhenNeeded) {
    CString s("abc");
    s.append(wide(u"\u20AC"));
    EXPECT_TRUE(s.isWide());
    EXPECT_EQ(units(s), u"abc\u20AC");
    s.append(CString("de"));
    EXPECT_EQ(units(s), u"abc\u20ACde");

    CString grow;
    std::string expected;
    for (int i = 0; i < 300; ++i) {
        grow.append("xy");
        grow.appendChar('z');
        expected += "xyz";
    }
    EXPECT_EQ(std::string(grow.text8()), expected);

    CString twice = repeat('r', 30);
    twice.append(twice);
    EXPECT_EQ(twice.compare(repeat('r', 60)), 0);

    CString ch("a");
    ch.appendChar(0x263A);
    EXPECT_TRUE(ch.isWide());
    EXPECT_EQ(units(ch), u"a\u263A");
    EXPECT_EQ(units(CString("x") + wide(u"\u00E9\u0100")), u"x\u00E9\u0100");
}

TEST(CString, Substring) {
    const CString s("hello world");
    EXPECT_STREQ(s.substring(6).text8(), "world");
    EXPECT_STREQ(s.substring(6, -1).text8(), "world");
    EXPECT_STREQ(s.substring(0, 5).text8(), "hello");
    EXPECT_STREQ(s.substring(6, 100).text8(), "world");
    EXPECT_STREQ(s.substring(3, 0).text8(), "");
    EXPECT_STREQ(s.substring(11).text8(), "");
    const CString w = wide(u"\u0394\u0395\u0396");
    EXPECT_TRUE(w.substring(1).isWide());
    EXPECT_EQ(units(w.substring(1, 1)), u"\u0395");
    const CString empty = w.substring(3);
    EXPECT_EQ(empty.length(), 0);
    EXPECT_FALSE(empty.isWide());
    EXPECT_FALSE(w.substring(7, 2).isWide());
}

TEST(CString, Trim) {
    struct Case {
        const char *in;
        const char *out;
    };
    const Case cases[] = {{"  a b  ", "a b"}, {"\t\r\n x\n", "x"}, {" \t\r\n ", ""}, {"", ""}, {"abc", "abc"},
                          {"a  ", "a"},       {"  a", "a"}};
    for (const Case &c : cases)
        EXPECT_STREQ(CString(c.in).trim().text8(), c.out) << c.in;
    const CString w = wide(u"  \u0394 x ");
    EXPECT_TRUE(w.trim().isWide());
    EXPECT_EQ(units(w.trim()), u"\u0394 x");
    EXPECT_FALSE(wide(u"   ").trim().isWide());
}
