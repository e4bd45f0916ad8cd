/*
 * Tests the string class and its two companions. Strings hold 8-bit or 16-bit units inline up to a
 * fixed size and in pool blocks beyond it, and they change width as their content demands. They
 * also offer searching, splitting, replacing, wildcard matching, number formatting and number
 * parsing. Width is checked through isWide, storage through whether the text pointer lies inside
 * the object, and contents through units, which reads every character whatever the width. The list
 * tests follow slot growth from inline storage to pool blocks, and the pair test checks that pairs
 * come from the pool.
 */
#include "Core/CString.h"
#include "Core/CStringList.h"
#include "Core/CStringPair.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <cstdint>
#include <utility>
#include <vector>

using namespace tarn;

namespace {

// The characters of a string as a std::u16string, whatever its width.
std::u16string units(const CString &s) {
    std::u16string out;
    // charAt gives each unit as a number whatever the width, so strings of either storage compare
    // as one u16string.
    for (int32_t i = 0; i < s.length(); ++i)
        out.push_back(static_cast<char16_t>(s.charAt(i)));
    return out;
}

bool isPooled(const CString &s) {
    const void *data = s.isWide() ? static_cast<const void *>(s.text16()) : static_cast<const void *>(s.text8());
    const char *self = reinterpret_cast<const char *>(&s);
    // Inline text lies within the object's own bytes, so a pointer outside that range means the
    // text sits in a separate block.
    return data < static_cast<const void *>(self) || data >= static_cast<const void *>(self + sizeof(CString));
}

CString wide(const char16_t *text) { return CString(text); }

// Builds an 8-bit string of n copies of c.
CString repeat(char c, int n) { return CString(std::string(static_cast<size_t>(n), c).c_str()); }

} // namespace

TEST(CString, EmptyStringIsEightBitInlineAndTerminated) {
    EXPECT_EQ(emptyString.length(), 0);
    EXPECT_FALSE(emptyString.isWide());
    // Even the shared empty string uses inline storage.
    EXPECT_FALSE(isPooled(emptyString));
    EXPECT_STREQ(emptyString.text8(), "");
    CString s;
    EXPECT_EQ(s.compare(emptyString), 0);
    // A null char pointer gives an empty string.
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
    const Step steps[] = {{35, false, 36}, {36, true, 45}, {40, true, 45},
                          {50, true, 59},  {20, true, 21}, {30, true, 39}};
    // Capacity counts bytes including the terminator, and 35 characters fill the 36 inline bytes.
    // Growth allocates the length plus 9, as in 36 → 45 and 50 → 59. Shrinking to 20 reallocates
    // to exactly 21, and the next growth, to 30, adds 9 again to give 39.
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
        // The loop crosses from inline to pooled storage, grows to 200, then shrinks to 12 and 5.
        // Each step must keep the first min(old, new) characters.
        s.resize(n, true);
        const int kept = std::min(before.length(), n);
        EXPECT_EQ(units(s.substring(0, kept)), units(before.substring(0, kept))) << n;
        // New positions are filled so the next step has known content to keep; the final 5
        // characters are the original "01234".
        for (int i = before.length(); i < n; ++i)
            s.buffer8()[i] = static_cast<char>('a' + i % 26);
    }
    EXPECT_STREQ(s.text8(), "01234");
}

TEST(CString, SixteenBitInlineLimit) {
    CString s = wide(u"\u20AC");
    // 17 sixteen-bit characters plus the terminator take the same 36 bytes as 35 eight-bit ones.
    s.resize(17, true);
    EXPECT_FALSE(isPooled(s));
    s.resize(18, true);
    EXPECT_TRUE(isPooled(s));
    // 18 characters grow to (18 + 9) × 2 = 54 bytes.
    EXPECT_EQ(s.capacity(), 54);
    EXPECT_EQ(s.text16()[18], 0);
    EXPECT_EQ(s.charAt(0), 0x20ACu);
}

TEST(CString, WidenAndNarrow) {
    CString s = repeat('x', 20);
    s.widen();
    EXPECT_TRUE(s.isWide());
    EXPECT_TRUE(isPooled(s));
    // Widening 20 characters allocates exactly 21 units, which is 42 bytes, with no spare 9.
    EXPECT_EQ(s.capacity(), 42);
    EXPECT_EQ(units(s), std::u16string(20, u'x'));
    EXPECT_EQ(s.text16()[20], 0);

    CString small("abc");
    small.widen();
    // "abc" widened needs 8 bytes and stays inline.
    EXPECT_FALSE(isPooled(small));
    EXPECT_EQ(units(small), u"abc");

    CString mixed = wide(u"A\u0142B\u00FF");
    // Narrowing keeps the low byte of each unit: U+0142 becomes 0x42 and U+00FF becomes 0xFF.
    mixed.narrow();
    EXPECT_FALSE(mixed.isWide());
    EXPECT_EQ(std::string(mixed.text8()), "A\x42"
                                          "B\xFF");
}

TEST(CString, AssignTakesTheOtherWidth) {
    CString target = wide(u"\u0394elta");
    // assign copies the source's width in both directions.
    target.assign(CString("plain"));
    EXPECT_FALSE(target.isWide());
    EXPECT_STREQ(target.text8(), "plain");

    CString narrowTarget("abc");
    narrowTarget.assign(wide(u"\u03A9mega"));
    EXPECT_TRUE(narrowTarget.isWide());
    EXPECT_EQ(units(narrowTarget), u"\u03A9mega");

    CString self = repeat('q', 60);
    // Assigning a string to itself, by assign or by operator=, leaves it unchanged.
    self.assign(self);
    EXPECT_EQ(self.compare(repeat('q', 60)), 0);
    self = self;
    EXPECT_EQ(self.length(), 60);

    CString fromOwnText = repeat('z', 50);
    // The source pointer lies inside the target's own buffer; the result is the 40 characters
    // after the first 10.
    fromOwnText.assign(fromOwnText.text8() + 10);
    EXPECT_EQ(fromOwnText.compare(repeat('z', 40)), 0);
}

TEST(CString, CopyAndMoveKeepTheCharacters) {
    // The sources cover inline, pooled, wide and empty strings.
    for (const CString &source : {CString("short"), repeat('m', 80), wide(u"\u4E2D\u6587"), CString()}) {
        CString copy(source);
        EXPECT_EQ(copy.compare(source), 0);
        EXPECT_EQ(copy.isWide(), source.isWide());
        CString moved(std::move(copy));
        EXPECT_EQ(moved.compare(source), 0);
        // A moved-from string is empty.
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
    // Order compares unsigned unit values, so "B" sorts before "a" and a prefix sorts first.
    // Comparing 8-bit 0xFF with 16-bit U+0100 is comparing 255 with 256.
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
    // equals compares against an 8-bit C string, whose bytes count as unsigned units.
    EXPECT_TRUE(CString("name").equals("name"));
    EXPECT_TRUE(wide(u"name").equals("name"));
    EXPECT_FALSE(CString("name").equals("nam"));
    EXPECT_FALSE(CString("nam").equals("name"));
    EXPECT_TRUE(CString("").equals(""));
    EXPECT_TRUE(CString("\xE9t\xE9").equals("\xE9t\xE9"));
    // U+0165 has the low byte of 'e', but equals compares whole units, so it does not match.
    EXPECT_FALSE(wide(u"\u0165").equals("e"));
}

TEST(CString, AppendWidensWhenNeeded) {
    CString s("abc");
    // Appending a 16-bit string widens the 8-bit target, and later 8-bit appends keep it wide.
    s.append(wide(u"\u20AC"));
    EXPECT_TRUE(s.isWide());
    EXPECT_EQ(units(s), u"abc\u20AC");
    s.append(CString("de"));
    EXPECT_EQ(units(s), u"abc\u20ACde");

    CString grow;
    std::string expected;
    // 300 rounds grow the text to 900 characters through repeated reallocation.
    for (int i = 0; i < 300; ++i) {
        grow.append("xy");
        grow.appendChar('z');
        expected += "xyz";
    }
    EXPECT_EQ(std::string(grow.text8()), expected);

    CString twice = repeat('r', 30);
    // Appending a string to itself doubles it, from 30 characters to 60.
    twice.append(twice);
    EXPECT_EQ(twice.compare(repeat('r', 60)), 0);

    CString ch("a");
    // appendChar with a unit above 0xFF widens the string.
    ch.appendChar(0x263A);
    EXPECT_TRUE(ch.isWide());
    EXPECT_EQ(units(ch), u"a\u263A");
    EXPECT_EQ(units(CString("x") + wide(u"\u00E9\u0100")), u"x\u00E9\u0100");
}

TEST(CString, Substring) {
    const CString s("hello world");
    // Without a count, or with -1, the substring runs to the end, and a count past the end is
    // clipped.
    EXPECT_STREQ(s.substring(6).text8(), "world");
    EXPECT_STREQ(s.substring(6, -1).text8(), "world");
    EXPECT_STREQ(s.substring(0, 5).text8(), "hello");
    EXPECT_STREQ(s.substring(6, 100).text8(), "world");
    EXPECT_STREQ(s.substring(3, 0).text8(), "");
    EXPECT_STREQ(s.substring(11).text8(), "");
    const CString w = wide(u"\u0394\u0395\u0396");
    EXPECT_TRUE(w.substring(1).isWide());
    EXPECT_EQ(units(w.substring(1, 1)), u"\u0395");
    // An empty substring of a wide string is 8-bit, while a non-empty one keeps the source's
    // width.
    const CString empty = w.substring(3);
    EXPECT_EQ(empty.length(), 0);
    EXPECT_FALSE(empty.isWide());
    // A start past the end gives an empty 8-bit string.
    EXPECT_FALSE(w.substring(7, 2).isWide());
}

TEST(CString, Trim) {
    struct Case {
        const char *in;
        const char *out;
    };
    // Trim removes spaces, tabs, carriage returns and line feeds from both ends.
    const Case cases[] = {{"  a b  ", "a b"}, {"\t\r\n x\n", "x"}, {" \t\r\n ", ""}, {"", ""},
                          {"abc", "abc"},     {"a  ", "a"},        {"  a", "a"}};
    for (const Case &c : cases)
        EXPECT_STREQ(CString(c.in).trim().text8(), c.out) << c.in;
    const CString w = wide(u"  \u0394 x ");
    EXPECT_TRUE(w.trim().isWide());
    EXPECT_EQ(units(w.trim()), u"\u0394 x");
    // Trimming a wide string down to nothing gives an 8-bit empty string.
    EXPECT_FALSE(wide(u"   ").trim().isWide());
}

namespace {

std::vector<std::u16string> pieces(const CStringList &list) {
    std::vector<std::u16string> out;
    for (const CString *entry : list)
        out.push_back(units(*entry));
    return out;
}

} // namespace

TEST(CString, Split) {
    struct Case {
        const char *text;
        bool skipEmpty;
        std::vector<std::u16string> expected;
    };
    // An empty text gives no pieces, while a lone separator gives two empty ones. skipEmpty drops
    // every empty piece.
    const Case cases[] = {
        {"a,b", false, {u"a", u"b"}},
        {",a,,b,", false, {u"", u"a", u"", u"b", u""}},
        {",a,,b,", true, {u"a", u"b"}},
        {",", false, {u"", u""}},
        {",", true, {}},
        {"", false, {}},
        {"abc", false, {u"abc"}},
        {"a,", false, {u"a", u""}},
        {"a,", true, {u"a"}},
        {",,", false, {u"", u"", u""}},
    };
    CStringList list;
    // The stale entry checks that split clears the list before adding pieces.
    list.add(CString("stale"));
    for (const Case &c : cases) {
        CString(c.text).split(list, ',', c.skipEmpty);
        EXPECT_EQ(pieces(list), c.expected) << c.text << " skip=" << c.skipEmpty;
    }
    // Separators may be 16-bit units.
    wide(u"\u0394\u2022x\u2022").split(list, 0x2022, false);
    EXPECT_EQ(pieces(list), (std::vector<std::u16string>{u"\u0394", u"x", u""}));
    EXPECT_TRUE(list.at(1)->isWide()); // pieces keep the width of their source
}

TEST(CString, FindAndFindString) {
    const CString s("hello world");
    EXPECT_EQ(s.find('l'), 2);
    // The second argument is the start index, and the search includes that position.
    EXPECT_EQ(s.find('l', 3), 3);
    EXPECT_EQ(s.find('l', 4), 9);
    EXPECT_EQ(s.find('z'), -1);
    EXPECT_EQ(s.find('h', 11), -1);
    // The char is taken as the unsigned unit 0xE9, so it finds é in both widths.
    EXPECT_EQ(CString("a\xE9").find('\xE9'), 1);
    EXPECT_EQ(wide(u"\u0394a\u00E9").find('\xE9'), 2);

    // findString takes the needle, its length and a start index, so "o" searched from 5 is found
    // at 7.
    EXPECT_EQ(s.findString("lo", 2), 3);
    EXPECT_EQ(s.findString("o", 1, 5), 7);
    EXPECT_EQ(s.findString("world", 5), 6);
    EXPECT_EQ(s.findString("worlds", 6), -1);
    // An empty needle is never found, and a start of 11 leaves no position to search.
    EXPECT_EQ(s.findString("", 0), -1);
    EXPECT_EQ(s.findString("h", 1, 11), -1);
    EXPECT_EQ(wide(u"\u0394ab").findString("ab", 2), 1);
}

TEST(CString, FindLast) {
    const CString s("abcabc");
    struct Case {
        const char *needle;
        int32_t start;
        int32_t expected;
    };
    // findLast's start is the last position where a match may begin. -1 means the end, and larger
    // values are clipped. "bc" occurs at 1 and 4, so a start of 3 gives 1 and a start of 0 gives
    // nothing.
    const Case cases[] = {{"bc", -1, 4}, {"bc", 3, 1}, {"bc", 4, 4},        {"bc", 100, 4}, {"bc", 0, -1},
                          {"a", 0, 0},   {"", -1, -1}, {"abcabcx", -1, -1}, {"c", -1, 5},   {"x", -1, -1}};
    for (const Case &c : cases)
        EXPECT_EQ(s.findLast(c.needle, static_cast<int32_t>(std::strlen(c.needle)), c.start), c.expected)
            << c.needle << " from " << c.start;
    // Only the length, 2, is given here, so the search starts from the end.
    EXPECT_EQ(s.findLast(u"ca", 2), 2);
    EXPECT_EQ(s.findLast(CString("ab")), 3);
    EXPECT_EQ(wide(u"x\u0394yx\u0394").findLast(wide(u"x\u0394")), 3);
    // Searching "/" from the end finds the last slash, at 7.
    EXPECT_EQ(wide(u"path/to/file").findLast("/", 1), 7);
}

TEST(CString, Replace) {
    struct Case {
        CString text;
        int32_t index;
        int32_t count;
        const char *with;
        std::u16string expected;
        bool wideResult;
    };
    // replace removes count characters at index and inserts the text. An index past the end
    // appends, and a count past the end is clipped.
    const Case cases[] = {
        {"abcdef", 1, 2, "XYZ", u"aXYZdef", false},
        {"abc", 5, 1, "Z", u"abcZ", false},
        {"abcdef", 4, 10, "-", u"abcd-", false},
        {"abc", 0, 0, ">", u">abc", false},
        {"abc", 1, 1, "", u"ac", false},
        {wide(u"a\u0394b"), 1, 1, "D", u"aDb", true}, // the kept parts come from 16-bit storage
        {wide(u"\u0394b"), 0, 2, "xy", u"xy", false}, // nothing of the 16-bit text is kept
        {wide(u"\u0394ab"), 1, 1, "x", u"\u0394xb", true},
        {wide(u"ab\u0394"), 0, 1, "x", u"xb\u0394", true},
    };
    for (const Case &c : cases) {
        CString s(c.text);
        s.replace(c.index, c.count, c.with);
        EXPECT_EQ(units(s), c.expected);
        EXPECT_EQ(s.isWide(), c.wideResult);
    }
    CString path("a.b.c");
    // replaceChar widens the string when the new unit is above 0xFF.
    path.replaceChar('.', '/');
    EXPECT_STREQ(path.text8(), "a/b/c");
    path.replaceChar('/', 0x2215);
    EXPECT_EQ(units(path), u"a\u2215b\u2215c");
}

TEST(CString, Format) {
    CStringList args;
    for (const char *a : {"3", "5", "x", "y", "z"})
        args.add(CString(a));
    struct Case {
        const char *templ;
        const char *expected;
    };
    // %n takes the n-th argument, counting from 1, and %% gives one percent sign. A missing
    // argument, %0, an unknown letter and a trailing % each give nothing.
    const Case cases[] = {
        {"%1 of %2", "3 of 5"},
        {"100%%", "100%"},
        {"%7", ""},
        {"a%qb", "ab"},
        {"end%", "end"},
        {"%1%1", "33"},
        {"%5%4%3", "zyx"},
        {"%0", ""},
        {"", ""},
        {"%%1", "%1"},
        {"no placeholders", "no placeholders"},
    };
    for (const Case &c : cases) {
        // The output's old contents are replaced, and the output stays 8-bit when the template and
        // arguments are.
        CString out("previous");
        CString(c.templ).format(args, out);
        EXPECT_STREQ(out.text8(), c.expected) << c.templ;
        EXPECT_FALSE(out.isWide());
    }

    CStringList nested;
    nested.add(CString("%2"));
    nested.add(CString("never"));
    CString out;
    CString("[%1]").format(nested, out);
    EXPECT_STREQ(out.text8(), "[%2]"); // arguments are not expanded again

    CStringList wideArg;
    wideArg.add(wide(u"\u20AC"));
    CString("cost %1").format(wideArg, out);
    // A wide argument makes the output wide.
    EXPECT_TRUE(out.isWide());
    EXPECT_EQ(units(out), u"cost \u20AC");
    wide(u"\u2192%1").format(args, out);
    EXPECT_EQ(units(out), u"\u21923");

    CString self("%1-%2");
    // The template may be its own output.
    self.format(args, self);
    EXPECT_STREQ(self.text8(), "3-5");

    // Borrowed arguments, as the error chain hands them over.
    const CString a("A"), b("B");
    CStringList borrowed;
    borrowed.addBorrowed(&a);
    borrowed.addBorrowed(&b);
    CString("%2%1").format(borrowed, out);
    // The borrowed strings stay as they were after the list lets go of them.
    borrowed.releaseBorrowed();
    EXPECT_STREQ(out.text8(), "BA");
    EXPECT_STREQ(a.text8(), "A");
}

namespace {

// The matching rule written out directly: try every text position after a star.
bool referenceMatch(const std::u16string &text, size_t t, const std::u16string &pattern, size_t q) {
    // When the pattern is used up, it matches only at the end of the text.
    if (q >= pattern.size())
        return t >= text.size();
    // Literal and ? units before the first star must match the text one for one.
    while (pattern[q] != u'*') {
        if (t >= text.size() || (pattern[q] != u'?' && pattern[q] != text[t]))
            return false;
        ++t;
        ++q;
        if (q >= pattern.size())
            return t >= text.size();
    }
    // A run of stars counts as one star, and a trailing star matches the rest of the text.
    while (q < pattern.size() && pattern[q] == u'*')
        ++q;
    if (q >= pattern.size())
        return true;
    if (t >= text.size())
        return false;
    // Tries the rest of the pattern at every text position whose unit could start it. This is
    // exponential at worst but quick for patterns of four units.
    for (size_t i = t; i < text.size(); ++i) {
        if ((pattern[q] == u'?' || pattern[q] == text[i]) && referenceMatch(text, i, pattern, q))
            return true;
    }
    return false;
}

} // namespace

TEST(CString, MatchWildcard) {
    struct Case {
        const char *text;
        const char *pattern;
        bool expected;
    };
    const Case cases[] = {
        {"xxabyy", "*ab*", true},
        {"ab", "*ab*", true},
        {"aabb", "*ab*", true},
        {"axb", "*ab*", false},
        {"abc", "a?c", true},
        {"ac", "a?c", false},
        {"", "", true},
        {"a", "", false},
        {"", "*", true},
        {"", "?", false},
        {"50%", "*%", true},
        {"50", "*%", false},
        {"abc", "abc", true},
        {"abc", "ABC", false},
        {"abc", "ab", false},
        {"ab", "abc", false},
        {"Cubase 5", "Cubase*", true},
        {"abcbc", "*bc", true},
        {"abcbd", "*bc", false},
        {"a", "**a**", true},
        {"mississippi", "m*iss*ppi", true},
        {"mississippi", "m*?ss?*i", true},
        {"x", "?*?", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CString(c.text).matchWildcard(CString(c.pattern)), c.expected) << c.text << " ~ " << c.pattern;
    EXPECT_TRUE(wide(u"\u0394-1").matchWildcard(wide(u"\u0394*")));
    // The extra arguments are the start positions in the text and in the pattern, so "name" is
    // matched against "n*e" and "bc" against "b?".
    EXPECT_TRUE(CString("prefix.name").matchWildcard(CString("n*e"), 7, 0));
    EXPECT_TRUE(CString("abc").matchWildcard(CString("xxb?"), 1, 2));

    // A hostile pattern must not take exponential time.
    EXPECT_FALSE(repeat('a', 200).matchWildcard(CString("*a*a*a*a*a*a*a*a*a*a*a*a*b")));

    // Every short text and pattern over a small alphabet agrees with the direct rule.
    const char16_t alphabet[] = {u'a', u'b', u'?', u'*'};
    // Reads code as base-base digits, lowest digit first, each picking an alphabet entry; base 2
    // yields texts of only a and b.
    auto build = [&](int code, int length, int base) {
        std::u16string s;
        for (int i = 0; i < length; ++i, code /= base)
            s.push_back(alphabet[code % base]);
        return s;
    };
    for (int tl = 0; tl <= 4; ++tl) {
        // The bound equals 2^tl, so every text of length tl is covered. In total, 31 texts are
        // checked against 341 patterns, 10571 comparisons.
        for (int tc = 0; tc < (1 << (2 * tl)) / (1 << tl); ++tc) {
            const std::u16string text = build(tc, tl, 2);
            CString ctext;
            for (char16_t ch : text)
                ctext.appendChar(ch);
            for (int pl = 0; pl <= 4; ++pl) {
                int combos = 1;
                for (int i = 0; i < pl; ++i)
                    combos *= 4;
                for (int pc = 0; pc < combos; ++pc) {
                    const std::u16string pattern = build(pc, pl, 4);
                    CString cpattern;
                    for (char16_t ch : pattern)
                        cpattern.appendChar(ch);
                    ASSERT_EQ(ctext.matchWildcard(cpattern), referenceMatch(text, 0, pattern, 0))
                        << std::string(text.begin(), text.end()) << " ~ "
                        << std::string(pattern.begin(), pattern.end());
                }
            }
        }
    }
}

TEST(CString, FromInt) {
    struct Case {
        int32_t value;
        int32_t minDigits;
        int32_t radix;
        const char *expected;
    };
    // minDigits pads with zeros after the sign, hex digits are upper case, and radix 36 reaches Z.
    // The most negative value prints exactly in decimal and in binary.
    const Case cases[] = {
        {0, 0, 10, "0"},
        {-5, 0, 10, "-5"},
        {7, 3, 10, "007"},
        {255, 0, 16, "FF"},
        {-255, 4, 16, "-00FF"},
        {35, 0, 36, "Z"},
        {5, 0, 2, "101"},
        {123456, 0, 10, "123456"},
        {2147483647, 0, 10, "2147483647"},
        {static_cast<int32_t>(0x80000000u), 0, 10, "-2147483648"},
        {static_cast<int32_t>(0x80000000u), 0, 2, "-10000000000000000000000000000000"},
        {0, 2, 10, "00"},
        {42, 1, 10, "42"},
    };
    for (const Case &c : cases) {
        const CString s = CString::fromInt(c.value, c.minDigits, c.radix);
        EXPECT_STREQ(s.text8(), c.expected) << c.value;
        EXPECT_FALSE(s.isWide());
    }
    // 1 padded to 38 digits is 38 characters, and -1 gets its sign as the 39th.
    EXPECT_EQ(CString::fromInt(1, 38).length(), 38);
    EXPECT_EQ(CString::fromInt(-1, 38).length(), 39);
    EXPECT_EQ(CString::fromInt(1, 500).length(), 38); // out-of-contract widths are capped, not overrun
    // A radix of 99 prints in decimal.
    EXPECT_STREQ(CString::fromInt(10, 0, 99).text8(), "10");
    EXPECT_STREQ(CString::fromInt(-42).text8(), "-42");
}

TEST(CString, FromInt64) {
    for (const auto &[value, text] : std::vector<std::pair<int64_t, const char *>>{{0, "0"},
                                                                                   {-7, "-7"},
                                                                                   {4294967296, "4294967296"},
                                                                                   {INT64_MAX, "9223372036854775807"},
                                                                                   {INT64_MIN, "-9223372036854775808"}})
        EXPECT_STREQ(CString::fromInt64(value).text8(), text) << text;
}

TEST(CString, FromReal) {
    struct Case {
        double value;
        int32_t decimals;
        const char *expected;
    };
    // Rounding is half away from zero, and a negative value that rounds to zero prints without a
    // sign. So -0.004 gives "0.00" and -0.4 gives "0", but -0.05 at one decimal gives "-0.1". 9.99
    // carries to "10.0".
    const Case cases[] = {
        {1.5, 1, "1.5"},
        {0.05, 2, "0.05"},
        {-0.004, 2, "0.00"},
        {2.5, 0, "3"},
        {-2.5, 0, "-3"},
        {12.0, 2, "12.00"},
        {0.0, 4, "0.0000"},
        {0.5, 4, "0.5000"},
        {-0.0, 0, "0"},
        {-0.4, 0, "0"},
        {-0.5, 0, "-1"},
        {123.456, 2, "123.46"},
        {-123.456, 1, "-123.5"},
        {-0.05, 1, "-0.1"},
        {0.001, 3, "0.001"},
        {-0.001, 3, "-0.001"},
        {1e-20, 20, "0.00000000000000000001"},
        {1234567.0, 0, "1234567"},
        {9.99, 1, "10.0"},
        {-3.0, 0, "-3"},
    };
    for (const Case &c : cases) {
        const CString s = CString::fromReal(c.value, c.decimals);
        EXPECT_STREQ(s.text8(), c.expected) << c.value << " with " << c.decimals;
        EXPECT_FALSE(s.isWide());
    }
    EXPECT_STREQ(CString::fromReal(std::numeric_limits<double>::infinity(), 2).text8(), "inf");
    EXPECT_STREQ(CString::fromReal(-std::numeric_limits<double>::infinity(), 0).text8(), "-inf");
    EXPECT_STREQ(CString::fromReal(std::nan(""), 3).text8(), "nan");
    // Large values print every integer digit of the double's exact binary value, with no exponent.
    EXPECT_STREQ(CString::fromReal(1e30, 0).text8(), "1000000000000000019884624838656");
    EXPECT_STREQ(CString::fromReal(1e17, 3).text8(), "100000000000000000.000");
    const std::string largest(CString::fromReal(-1.7976931348623157e308, 20).text8());
    // The largest double has 309 integer digits, so the sign, the digits, the point and 20 zeros
    // make 331 characters.
    EXPECT_EQ(largest.size(), 1u + 309u + 1u + 20u);
    EXPECT_EQ(largest.substr(0, 18), "-17976931348623157");
    EXPECT_EQ(largest.substr(310), "." + std::string(20, '0'));
}

TEST(CString, RoundHalfAway) {
    // Each row is an input and its expected result.
    const double cases[][2] = {{0.5, 1}, {-0.5, -1}, {1.4999, 1}, {2.5, 3}, {-2.5, -3}, {-2.4, -2}, {0, 0}, {7, 7}};
    for (const auto &c : cases)
        EXPECT_EQ(roundHalfAway(c[0]), c[1]) << c[0];
}

TEST(CString, ParseInt) {
    struct Case {
        const char *text;
        bool ok;
        int32_t value;
    };
    // Hex follows 0x, 0X, # or $, and leading zeros stay decimal, so "08" is 8. A sign may only be
    // '-', and spaces, '+' and a binary prefix all fail. Values wrap modulo 2^32, so "4294967295"
    // reads as -1.
    const Case cases[] = {
        {"42", true, 42},         {"-17", true, -17},
        {"0x1F", true, 31},       {"0X1f", true, 31},
        {"#ff", true, 255},       {"$10", true, 16},
        {"007", true, 7},         {"0", true, 0},
        {"-0", true, 0},          {"08", true, 8},
        {"-#A", true, -10},       {"00", true, 0},
        {"4294967295", true, -1}, {"-2147483648", true, static_cast<int32_t>(0x80000000u)},
        {"4294967296", true, 0}, // wraps modulo 2^32
        {"1.5", false, 0},        {" 42", false, 0},
        {"12a", false, 0},        {"", false, 0},
        {"-", false, 0},          {"0x", false, 0},
        {"0xg", false, 0},        {"#", false, 0},
        {"$", false, 0},          {"+5", false, 0},
        {"0b1", false, 0},        {"ff", false, 0},
        {"42 ", false, 0},        {"--1", false, 0},
        {"0-", false, 0},
    };
    for (const Case &c : cases) {
        // ok starts as the opposite of the expected result, so the check fails unless the call
        // sets it.
        bool ok = !c.ok;
        EXPECT_EQ(parseInt(c.text, &ok), c.value) << c.text;
        EXPECT_EQ(ok, c.ok) << c.text;
        std::u16string wideText(c.text, c.text + std::strlen(c.text));
        ok = !c.ok;
        EXPECT_EQ(parseInt(wideText.c_str(), &ok), c.value) << c.text;
        EXPECT_EQ(ok, c.ok) << c.text;
        ok = !c.ok;
        // toInt returns its default, here -99, whenever parsing fails.
        EXPECT_EQ(CString(c.text).toInt(-99, &ok), c.ok ? c.value : -99) << c.text;
        EXPECT_EQ(ok, c.ok) << c.text;
    }
    EXPECT_EQ(parseInt("123"), 123);
    // A null pointer parses to 0.
    EXPECT_EQ(parseInt(static_cast<const char *>(nullptr)), 0);
    bool ok = true;
    // A non-ASCII digit such as U+0661 makes the parse fail with 0.
    EXPECT_EQ(parseInt(u"1\u0661", &ok), 0);
    EXPECT_FALSE(ok);
    // A wide text that is not a number gives the default.
    EXPECT_EQ(wide(u"\u0394").toInt(5), 5);
    EXPECT_EQ(CString("0x10").toInt(0), 16);
}

// The same syntax without wrapping: a number that no signed 32-bit integer holds fails.
TEST(CString, ToIntInRange) {
    struct Case {
        const char *text;
        bool ok;
        int32_t value;
    };
    // Values from INT32_MIN to INT32_MAX pass, including signed hex. Unsigned 0x80000000 lies
    // outside that range and fails.
    const Case cases[] = {
        {"2147483647", true, 2147483647},
        {"-2147483648", true, INT32_MIN},
        {"0x7FFFFFFF", true, 2147483647},
        {"-0x80000000", true, INT32_MIN},
        {"#ff", true, 255},
        {"007", true, 7},
        {"2147483648", false, 0},
        {"-2147483649", false, 0},
        {"0xFFFFFFFF", false, 0},
        {"0x80000000", false, 0},
        {"4294967296", false, 0},
        {"99999999999999999999", false, 0},
        {"", false, 0},
        {"1.0", false, 0},
    };
    for (const Case &c : cases) {
        bool ok = !c.ok;
        EXPECT_EQ(CString(c.text).toIntInRange(-99, &ok), c.ok ? c.value : -99) << c.text;
        EXPECT_EQ(ok, c.ok) << c.text;
        CString wide(c.text);
        // Each text is read again in 16-bit form.
        wide.widen();
        EXPECT_EQ(wide.toIntInRange(-99, &ok), c.ok ? c.value : -99) << c.text;
    }
    // The wrapping reader keeps its modulo arithmetic.
    EXPECT_EQ(CString("0xFFFFFFFF").toInt(0), -1);
}

// The same syntax for whatever 32 bits hold: large numbers read as their bit pattern, longer ones fail.
TEST(CString, ToIntBits) {
    struct Case {
        const char *text;
        bool ok;
        int32_t value;
    };
    // Values up to 0xFFFFFFFF give their bit pattern, while values below INT32_MIN or needing more
    // than 32 bits fail.
    const Case cases[] = {
        {"4294967295", true, -1},
        {"0xFFFFFFFF", true, -1},
        {"2147483648", true, INT32_MIN},
        {"-2147483648", true, INT32_MIN},
        {"#ff", true, 255},
        {"-17", true, -17},
        {"4294967296", false, 0},
        {"4294967297", false, 0},
        {"0x100000000", false, 0},
        {"-2147483649", false, 0},
        {"99999999999999999999", false, 0},
        {"", false, 0},
    };
    for (const Case &c : cases) {
        for (bool widened : {false, true}) {
            CString text(c.text);
            if (widened)
                text.widen();
            bool ok = !c.ok;
            EXPECT_EQ(text.toIntBits(-99, &ok), c.ok ? c.value : -99) << c.text;
            EXPECT_EQ(ok, c.ok) << c.text;
        }
    }
}

// Decimal texts: the attribute reading goes on in double precision, the exact reading refuses what its
// 64-bit integers cannot hold.
TEST(CString, ParseDecimal) {
    struct Case {
        const char *text;
        bool okWide;
        bool okExact;
        double value;
    };
    // A comma works as the decimal point, while an exponent or a second point fails. The exact
    // mode fails integer parts above INT64_MAX and fractions longer than 18 digits, where the
    // other mode still returns a rounded double.
    const Case cases[] = {
        {"1,5", true, true, 1.5},
        {"-0", true, true, 0.0},
        {"9223372036854775807", true, true, 9223372036854775807.0},
        {"9223372036854775808", true, false, 9223372036854775808.0},
        {"123456789012345678901234", true, false, 123456789012345678901234.0},
        {"0.123456789012345678", true, true, 0.123456789012345678},
        {"0.1234567890123456789", true, false, 0.123456789012345678},
        {"1e5", false, false, 0.0},
        {"1.2.3", false, false, 0.0},
    };
    for (const Case &c : cases) {
        double value = 42.0;
        EXPECT_EQ(parseDecimal(CString(c.text), value, false), c.okWide) << c.text;
        // A failed parse leaves 0 in value.
        EXPECT_DOUBLE_EQ(value, c.okWide ? c.value : 0.0) << c.text;
        value = 42.0;
        EXPECT_EQ(parseDecimal(CString(c.text), value, true), c.okExact) << c.text;
        EXPECT_DOUBLE_EQ(value, c.okExact ? c.value : 0.0) << c.text;
    }
    double value = 1.0;
    EXPECT_TRUE(parseDecimal(CString("-0"), value, true));
    // Exact reading of "-0" gives positive zero.
    EXPECT_FALSE(std::signbit(value));
}

TEST(CString, AssignUtf8) {
    struct Case {
        const char *bytes;
        std::u16string expected;
        bool wideResult;
    };
    // Code points up to 0xFF keep the string 8-bit, as "Größe" does, and any higher one makes it
    // wide.
    const Case cases[] = {
        {"plain", u"plain", false},
        {"Gr\xC3\xB6\xC3\x9F"
         "e",
         u"Gr\u00F6\u00DFe", false},
        {"\xE2\x82\xAC 5", u"\u20AC 5", true},
        {"a\x80"
         "b",
         u"ab", false}, // stray continuation byte
        {"a\xF8\xFF"
         "b",
         u"ab", false},                            // bytes that lead nothing
        {"x\xF0\x9F\x98\x80y", u"x\uF600y", true}, // beyond 16 bits: the low 16 bits
        {"x\xF0\x90\x80\x80y", u"x\uFFFDy", true}, // ...unless they would be a terminator
        {"a\xE2\x82", u"a", false},                // cut short by the end of the text
        {"a\xC3", u"a", false},
        {"ab\xC0\x80"
         "cd",
         u"ab", false}, // a decoded zero ends the text
        {"\xC3\xA9\xE2\x82\xAC\xC3\xA9", u"\u00E9\u20AC\u00E9", true},
        {"", u"", false},
    };
    for (const Case &c : cases) {
        CString s = wide(u"previous \u0394");
        s.assignUtf8(c.bytes);
        EXPECT_EQ(units(s), c.expected) << c.bytes;
        EXPECT_EQ(s.isWide(), c.wideResult) << c.bytes;
        // Every result is terminated after its last unit.
        EXPECT_EQ(s.charAt(s.length()), 0u);
    }

    // Long texts grow in steps and end at their exact length; a late wide character widens what came before.
    std::string bytes(70, 'k');
    bytes += "\xE2\x82\xAC";
    bytes += std::string(45, 'm');
    CString s;
    s.assignUtf8(bytes.c_str());
    // 70 + 1 + 45 = 116 units, and the euro sign widens the 70 characters before it.
    EXPECT_EQ(s.length(), 116);
    EXPECT_TRUE(s.isWide());
    EXPECT_EQ(units(s), std::u16string(70, u'k') + u"\u20AC" + std::u16string(45, u'm'));

    CString counted;
    // The byte count limits how much is read; a sequence cut by the count and an embedded zero
    // both end the text.
    counted.assignUtf8("abc", 2);
    EXPECT_STREQ(counted.text8(), "ab");
    counted.assignUtf8("a\xC3\xA9", 2); // the byte count cuts the sequence
    EXPECT_STREQ(counted.text8(), "a");
    counted.assignUtf8("a\0bc", 4);
    EXPECT_STREQ(counted.text8(), "a");
}

TEST(CString, StartsAndEndsWith) {
    const CString s("shared::project");
    EXPECT_TRUE(s.startsWith(CString("shared::")));
    EXPECT_TRUE(s.startsWith(emptyString));
    EXPECT_FALSE(s.startsWith(CString("shared::project!")));
    EXPECT_TRUE(s.endsWith(CString("project")));
    EXPECT_FALSE(s.endsWith(CString("projec")));
    EXPECT_TRUE(wide(u"\u0394abc").startsWith(wide(u"\u0394a")));
    EXPECT_TRUE(wide(u"abc").endsWith(CString("bc")));
}

TEST(CStringList, GrowthRunsThroughInlineSlotsToPoolBlocks) {
    CStringList list;
    EXPECT_EQ(list.count(), 0);
    EXPECT_EQ(list.capacity(), 0);
    EXPECT_EQ(list.begin(), nullptr);
    // Capacity runs 1, 3, 7, 15, twice the old capacity plus one. Up to 3 slots sit inside the
    // list object; after that, the slots form a pool block of 8 bytes per slot.
    const int32_t capacities[] = {1, 3, 3, 7, 7, 7, 7, 15};
    const char *self = reinterpret_cast<const char *>(&list);
    for (int i = 0; i < 8; ++i) {
        CString *entry = list.add(CString::fromInt(i));
        EXPECT_EQ(list.capacity(), capacities[i]) << i;
        EXPECT_STREQ(entry->text8(), CString::fromInt(i).text8());
        const char *slots = reinterpret_cast<const char *>(list.begin());
        const bool inlineSlots = slots >= self && slots < self + sizeof(CStringList);
        EXPECT_EQ(inlineSlots, i < 3) << i;
        if (!inlineSlots) {
            EXPECT_EQ(poolTagOf(list.begin()), poolClassOf(8u * static_cast<uint64_t>(list.capacity())));
        }
    }
    for (int i = 0; i < 8; ++i) {
        EXPECT_STREQ(list.at(i)->text8(), CString::fromInt(i).text8());
        // Each entry is its own pool allocation of a CString's size.
        EXPECT_EQ(poolTagOf(list[i]), poolClassOf(sizeof(CString)));
    }
    list.clear();
    EXPECT_EQ(list.count(), 0);
    // clear drops the entries but keeps all 15 slots.
    EXPECT_EQ(list.capacity(), 15);
}

TEST(CStringList, AssignMakesDeepCopies) {
    CStringList five;
    for (const char *t : {"a", "b", "c", "d", "e"})
        five.add(CString(t));
    five.add(wide(u"\u0394"));
    CStringList two;
    two.add(CString("x"));
    two.add(CString("y"));
    two.assign(five);
    ASSERT_EQ(two.count(), 6);
    for (int i = 0; i < 6; ++i) {
        // The entries are new strings with the same text and width, not shared pointers.
        EXPECT_NE(two.at(i), five.at(i));
        EXPECT_EQ(two.at(i)->compare(*five.at(i)), 0);
        EXPECT_EQ(two.at(i)->isWide(), five.at(i)->isWide());
    }
    // Self-assignment keeps all six entries.
    two.assign(two);
    EXPECT_EQ(two.count(), 6);

    CStringList copy(five);
    // The copy constructor's entries are independent of the source's.
    five.at(0)->assign("changed");
    EXPECT_STREQ(copy.at(0)->text8(), "a");
    CStringList assigned;
    assigned = copy;
    EXPECT_EQ(assigned.count(), 6);

    CStringList small;
    small.add(CString("only"));
    // Assigning a shorter list drops the surplus entries.
    assigned.assign(small);
    EXPECT_EQ(assigned.count(), 1);
    EXPECT_STREQ(assigned.at(0)->text8(), "only");
}

TEST(CStringList, ResizeAddsEmptyEntriesAndDropsFromTheEnd) {
    CStringList list;
    list.add(CString("keep"));
    // Growing adds empty, non-null entries, shrinking drops entries from the end, and 0 empties
    // the list.
    list.resize(4);
    ASSERT_EQ(list.count(), 4);
    EXPECT_STREQ(list.at(0)->text8(), "keep");
    for (int i = 1; i < 4; ++i) {
        ASSERT_NE(list.at(i), nullptr);
        EXPECT_EQ(list.at(i)->length(), 0);
    }
    list.resize(1);
    EXPECT_EQ(list.count(), 1);
    EXPECT_STREQ(list.at(0)->text8(), "keep");
    list.resize(0);
    EXPECT_TRUE(list.isEmpty());
}

TEST(CStringPair, HoldsTwoTextsInThePool) {
    CStringPair *pair = new CStringPair(CString("from"), wide(u"to\u0394"));
    ASSERT_NE(pair, nullptr);
    // operator new places the pair in the pool class of its size.
    EXPECT_EQ(poolTagOf(pair), poolClassOf(sizeof(CStringPair)));
    EXPECT_STREQ(pair->first.text8(), "from");
    EXPECT_EQ(units(pair->second), u"to\u0394");
    delete pair;
    // A default pair holds two empty texts.
    CStringPair empty;
    EXPECT_EQ(empty.first.length(), 0);
}
