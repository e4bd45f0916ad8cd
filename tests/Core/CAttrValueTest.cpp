/*
 * Tests for CAttrValue, a value that is typed when it is set from text and converts on demand to
 * bool, real, integer and text. Each conversion caches its form and sets a cache bit in flags(),
 * and any setter drops every cached form. The tests check which texts become which type, what each
 * kind reads as, and which bits are cached afterwards. They also check that setters keep the marks
 * while copies clear them, that maps of these values copy and free them, and that threads reading
 * one value for the first time all get the same forms.
 */
#include "Core/CAttrValue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "Core/CTreeMap.h"

namespace tarn {
namespace {

using Type = CAttrValue::Type;
// Short names for the cache bits, so an expected flags() value can be written as an OR such as B |
// R | I | T.
constexpr uint32_t B = CAttrValue::cachedBool;
constexpr uint32_t R = CAttrValue::cachedReal;
constexpr uint32_t I = CAttrValue::cachedInt;
constexpr uint32_t T = CAttrValue::cachedText;
constexpr uint32_t P = CAttrValue::cachedPointer;

// Narrows each character to char, so it is only meaningful for texts whose characters fit in 8
// bits; every comparison below uses ASCII literals.
std::string text8(const CString &s) {
    std::string out;
    for (int32_t i = 0; i < s.length(); ++i)
        out.push_back(static_cast<char>(s.charAt(i)));
    return out;
}

// Goes through setFromText so the value is typed from its text, unlike the typed setters used
// elsewhere.
CAttrValue fromText(const char *text) {
    CAttrValue value;
    value.setFromText(CString(text));
    return value;
}

// A fresh value has no type, no cached form, no marks and no queue link.
TEST(CAttrValueTest, NewValueIsNoneWithNothingCached) {
    CAttrValue value;
    EXPECT_EQ(value.type(), CAttrValue::typeNone);
    EXPECT_EQ(value.flags(), 0u);
    EXPECT_EQ(value.queueLink(), nullptr);
}

TEST(CAttrValueTest, SetFromTextTypesTheText) {
    struct Case {
        const char *text;
        Type type;
        int32_t integer;
    };
    // The integer field is the expected getInt for integers, 1 or 0 for booleans, and unused
    // otherwise. "#" and "$" mark hexadecimal like "0x", so "#ff" gives 255 and "$10" gives 16,
    // while "007" is read as decimal 7. Only the exact lowercase words are booleans, and
    // whitespace, a decimal point or a trailing letter makes the input a plain text.
    const Case cases[] = {
        {"12", CAttrValue::typeInt, 12},
        {"-3", CAttrValue::typeInt, -3},
        {"007", CAttrValue::typeInt, 7},
        {"0x1F", CAttrValue::typeInt, 31},
        {"0X1f", CAttrValue::typeInt, 31},
        {"#ff", CAttrValue::typeInt, 255},
        {"$10", CAttrValue::typeInt, 16},
        {"-0x10", CAttrValue::typeInt, -16},
        {"0", CAttrValue::typeInt, 0},
        {"1", CAttrValue::typeInt, 1},
        {"", CAttrValue::typeNone, 0},
        {"true", CAttrValue::typeBool, 1},
        {"false", CAttrValue::typeBool, 0},
        {"TRUE", CAttrValue::typeText, 0},
        {"True", CAttrValue::typeText, 0},
        {"true ", CAttrValue::typeText, 0},
        {"-", CAttrValue::typeText, 0},
        {"0.25", CAttrValue::typeText, 0},
        {"1,5", CAttrValue::typeText, 0},
        {" 42", CAttrValue::typeText, 0},
        {"12a", CAttrValue::typeText, 0},
        {"0x", CAttrValue::typeText, 0},
        {"Arial Bold", CAttrValue::typeText, 0},
        // What 32 bits hold is an integer (a large one as its bit pattern); a longer number stays a text.
        {"4294967295", CAttrValue::typeInt, -1},
        {"0xFFFFFFFF", CAttrValue::typeInt, -1},
        {"-2147483648", CAttrValue::typeInt, INT32_MIN},
        {"4294967296", CAttrValue::typeText, 0},
        {"4294967297", CAttrValue::typeText, 0},
        {"-2147483649", CAttrValue::typeText, 0},
        {"0x100000000", CAttrValue::typeText, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        CAttrValue value = fromText(c.text);
        EXPECT_EQ(value.type(), c.type);
        // Right after typing, only the bit of the value's own kind is cached; a none value caches
        // nothing.
        switch (c.type) {
        case CAttrValue::typeInt:
            EXPECT_EQ(value.flags(), I);
            EXPECT_EQ(value.getInt(), c.integer);
            break;
        case CAttrValue::typeBool:
            EXPECT_EQ(value.flags(), B);
            EXPECT_EQ(value.getBool(), c.integer != 0);
            break;
        case CAttrValue::typeText:
            EXPECT_EQ(value.flags(), T);
            EXPECT_EQ(text8(value.getText()), c.text);
            break;
        default:
            EXPECT_EQ(value.flags(), 0u);
        }
    }
}

// Reads every kind of a value typed from text; cached lists the flags after all reads.
TEST(CAttrValueTest, ReadsOfTextTypedValues) {
    struct Case {
        const char *text;
        bool asBool;
        double asReal;
        int32_t asInt;
        const char *asText;
        uint32_t cached;
    };
    // Text values reading as a real but not as an integer, such as "0.5", give 0 and false and
    // cache only R | T. A failed integer or bool read therefore leaves its bit clear. Either "."
    // or "," is the decimal separator, so "1,5" is 1.5 and ",5" is 0.5, and "-" and "." alone read
    // as 0.0. Exponents, a leading "+", a second separator and trailing blanks make a text read as
    // no number at all.
    const Case cases[] = {
        {"42", true, 42.0, 42, "42", B | R | I | T},
        {"0", false, 0.0, 0, "0", B | R | I | T},
        {"0x1F", true, 31.0, 31, "31", B | R | I | T},
        {"true", true, 1.0, 1, "true", B | R | I | T},
        {"false", false, 0.0, 0, "false", B | R | I | T},
        {"", false, 0.0, 0, "", B | R | I | T},
        {"0.5", false, 0.5, 0, "0.5", R | T},
        {"1,5", false, 1.5, 0, "1,5", R | T},
        {"-0.25", false, -0.25, 0, "-0.25", R | T},
        {",5", false, 0.5, 0, ",5", R | T},
        {"1,", false, 1.0, 0, "1,", R | T},
        {"-", false, 0.0, 0, "-", R | T},
        {".", false, 0.0, 0, ".", R | T},
        {"1.2.3", false, 0.0, 0, "1.2.3", T},
        {"1e3", false, 0.0, 0, "1e3", T},
        {"2-1", false, 0.0, 0, "2-1", T},
        {"+1", false, 0.0, 0, "+1", T},
        {"1.5 ", false, 0.0, 0, "1.5 ", T},
        {"TRUE", false, 0.0, 0, "TRUE", T},
        {"True", false, 0.0, 0, "True", T},
        {"true ", false, 0.0, 0, "true ", T},
        // Too long for 32 bits: a real, never a wrapped integer.
        {"4294967297", false, 4294967297.0, 0, "4294967297", R | T},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        CAttrValue value = fromText(c.text);
        // Twice: the second read comes from the cache or retries a failed conversion with the same result.
        for (int pass = 0; pass < 2; ++pass) {
            EXPECT_EQ(value.getBool(), c.asBool);
            // An exact comparison works here because every expected real is either exactly
            // representable or parsed from the same digits.
            EXPECT_EQ(value.getReal(), c.asReal);
            EXPECT_EQ(value.getInt(), c.asInt);
            EXPECT_EQ(text8(value.getText()), c.asText);
            EXPECT_EQ(value.flags(), c.cached);
        }
    }
}

TEST(CAttrValueTest, ReadsOfTypedValues) {
    struct Case {
        const char *name;
        void (*set)(CAttrValue &);
        bool asBool;
        double asReal;
        int32_t asInt;
        const char *asText;
    };
    // A real reads as an integer rounded half away from zero, so 2.5 gives 3, -2.5 gives -3 and
    // 0.5 gives 1. It reads as true when non-zero. Its text has four decimals, and -0.00004 rounds
    // to "0.0000" with no sign.
    const Case cases[] = {
        {"real 0.5", [](CAttrValue &v) { v.setReal(0.5); }, true, 0.5, 1, "0.5000"},
        {"real -0.5", [](CAttrValue &v) { v.setReal(-0.5); }, true, -0.5, -1, "-0.5000"},
        {"real 1.0", [](CAttrValue &v) { v.setReal(1.0); }, true, 1.0, 1, "1.0000"},
        {"real -2.25", [](CAttrValue &v) { v.setReal(-2.25); }, true, -2.25, -2, "-2.2500"},
        {"real 2.5", [](CAttrValue &v) { v.setReal(2.5); }, true, 2.5, 3, "2.5000"},
        {"real -2.5", [](CAttrValue &v) { v.setReal(-2.5); }, true, -2.5, -3, "-2.5000"},
        {"real 0.0", [](CAttrValue &v) { v.setReal(0.0); }, false, 0.0, 0, "0.0000"},
        {"real -0.00004", [](CAttrValue &v) { v.setReal(-0.00004); }, true, -0.00004, 0, "0.0000"},
        {"int -7", [](CAttrValue &v) { v.setInt(-7); }, true, -7.0, -7, "-7"},
        {"int 0", [](CAttrValue &v) { v.setInt(0); }, false, 0.0, 0, "0"},
        {"int min", [](CAttrValue &v) { v.setInt(INT32_MIN); }, true, -2147483648.0, INT32_MIN, "-2147483648"},
        {"bool true", [](CAttrValue &v) { v.setBool(true); }, true, 1.0, 1, "true"},
        {"bool false", [](CAttrValue &v) { v.setBool(false); }, false, 0.0, 0, "false"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CAttrValue value;
        c.set(value);
        EXPECT_EQ(value.getBool(), c.asBool);
        EXPECT_EQ(value.getReal(), c.asReal);
        EXPECT_EQ(value.getInt(), c.asInt);
        EXPECT_EQ(text8(value.getText()), c.asText);
        // Every read of a typed value succeeds, so after the four reads all four cache bits are
        // set.
        EXPECT_EQ(value.flags(), B | R | I | T);
    }
}

TEST(CAttrValueTest, RealsOutsideTheIntegerRangeReadAsTheNearestEnd) {
    struct Case {
        double real;
        int32_t asInt;
    };
    // Reals beyond the 32-bit range, including infinities, read as INT32_MAX or INT32_MIN by sign.
    // NaN reads as 0 and, checked below, as false.
    const Case cases[] = {{1e300, INT32_MAX},
                          {-1e300, INT32_MIN},
                          {2147483647.4, INT32_MAX},
                          {-2147483648.4, INT32_MIN},
                          {std::numeric_limits<double>::infinity(), INT32_MAX},
                          {-std::numeric_limits<double>::infinity(), INT32_MIN},
                          {std::nan(""), 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.real);
        CAttrValue value;
        value.setReal(c.real);
        EXPECT_EQ(value.getInt(), c.asInt);
    }
    CAttrValue nan;
    nan.setReal(std::nan(""));
    EXPECT_FALSE(nan.getBool());
}

// (A run of digits that 32 bits hold is typed as an integer; these carry a separator and stay texts.)
TEST(CAttrValueTest, LongDigitRunsReadAsRealsWithoutOverflow) {
    struct Case {
        const char *text;
        double expected;
    };
    // The tolerance is relative (1e-15 of the magnitude), because digits beyond double precision
    // are rounded. The trailing comma in the 26-nines case is accepted, giving 1e26.
    const Case cases[] = {
        {"123456789012345678.0", 123456789012345678.0}, {"12345678901234567890,5", 12345678901234567890.5},
        {"99999999999999999999999999,", 1e26},          {"0.1234567890123456789012345", 0.12345678901234567890},
        {"-1.000000000000000000000001", -1.0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        double real = fromText(c.text).getReal();
        EXPECT_NEAR(real, c.expected, std::fabs(c.expected) * 1e-15);
    }
}

TEST(CAttrValueTest, PointerReadsAsNothingElseAndCachesNothing) {
    int target = 0;
    CAttrValue value;
    value.setPointer(&target);
    EXPECT_EQ(value.type(), CAttrValue::typePointer);
    EXPECT_EQ(value.getPointer(), &target);
    for (int pass = 0; pass < 2; ++pass) {
        // A pointer's text is the shared emptyString itself, compared by address. Because every
        // other read fails, flags stays at P through both passes.
        EXPECT_EQ(&value.getText(), &emptyString);
        EXPECT_FALSE(value.getBool());
        EXPECT_EQ(value.getReal(), 0.0);
        EXPECT_EQ(value.getInt(), 0);
        EXPECT_EQ(value.flags(), P);
    }
    // No other kind reads as a pointer.
    CAttrValue other = fromText("0x1000");
    EXPECT_EQ(other.getPointer(), nullptr);
    EXPECT_EQ(other.flags() & P, 0u);
}

TEST(CAttrValueTest, TextFormIsCachedUntilTheValueChanges) {
    CAttrValue value;
    value.setInt(12);
    // The second getText returns the very object returned by the first, so the text form is cached
    // rather than rebuilt; setInt then clears every cached bit except I.
    const CString &first = value.getText();
    EXPECT_EQ(&value.getText(), &first);
    value.setInt(-7);
    EXPECT_EQ(value.flags(), I);
    EXPECT_EQ(text8(value.getText()), "-7");

    // A text value's own text is the one it holds; setting an integer drops it at once.
    value.setFromText(CString("label"));
    EXPECT_EQ(value.flags(), T);
    value.setInt(3);
    EXPECT_EQ(value.flags(), I);
    EXPECT_EQ(text8(value.getText()), "3");
}

TEST(CAttrValueTest, EmptyTextMakesNoneEvenAfterAText) {
    CAttrValue value = fromText("label");
    value.setFromText(emptyString);
    EXPECT_EQ(value.type(), CAttrValue::typeNone);
    EXPECT_EQ(value.flags(), 0u);
    EXPECT_EQ(text8(value.getText()), "");
    EXPECT_EQ(value.getInt(), 0);
    EXPECT_EQ(value.flags(), T | I);
    value.setFromText(CString("again"));
    EXPECT_EQ(text8(value.getText()), "again");
}

TEST(CAttrValueTest, SettingFromItsOwnTextKeepsTheText) {
    CAttrValue value = fromText("self");
    // The argument is a reference to the value's own stored text, yet the value keeps both its
    // type and its characters.
    value.setFromText(value.getText());
    EXPECT_EQ(value.type(), CAttrValue::typeText);
    EXPECT_EQ(text8(value.getText()), "self");

    CAttrValue number;
    number.setInt(77);
    // The cached text "77" is typed again from text, which makes the value an integer once more.
    number.setFromText(number.getText());
    EXPECT_EQ(number.type(), CAttrValue::typeInt);
    EXPECT_EQ(number.getInt(), 77);
}

TEST(CAttrValueTest, SixteenBitTextsKeepTheirWidthAndTypeLikeEightBitOnes) {
    CAttrValue text;
    // The euro sign keeps this text 16 bits wide, and "5€" is not a number, so it reads as the
    // real 0.0. The table below shows that wide texts are typed by the same rules as narrow ones.
    text.setFromText(CString(u"5\u20AC"));
    EXPECT_EQ(text.type(), CAttrValue::typeText);
    EXPECT_TRUE(text.getText().isWide());
    EXPECT_EQ(text.getReal(), 0.0);

    struct Case {
        const char16_t *text;
        Type type;
    };
    const Case cases[] = {{u"42", CAttrValue::typeInt}, {u"true", CAttrValue::typeBool}, {u"", CAttrValue::typeNone}};
    for (const Case &c : cases) {
        CAttrValue value;
        value.setFromText(CString(c.text));
        EXPECT_EQ(value.type(), c.type);
    }
    CAttrValue real;
    real.setFromText(CString(u"-1,25"));
    EXPECT_EQ(real.getReal(), -1.25);
}

TEST(CAttrValueTest, SettersKeepTheMarksAndCopiesClearThem) {
    CAttrValue next;
    CAttrValue value;
    // Marks, the queue link and the handler are set before any value. The setters below change
    // only the type and the cache bits, so all of these survive.
    value.setQueued(true);
    value.setHandlerBound(true);
    value.setQueueLink(&next);
    // The unary + turns the captureless lambda into a plain function pointer, which handler<int
    // (*)(int)>() can return and call.
    auto handler = +[](int) { return 5; };
    value.setHandler(handler);

    value.setFromText(CString("label"));
    EXPECT_EQ(value.flags(), T | CAttrValue::marks);
    value.setReal(1.5);
    value.setFromText(emptyString);
    EXPECT_EQ(value.flags(), CAttrValue::marks);
    value.setPointer(nullptr);
    value.setBool(true);
    EXPECT_EQ(value.flags(), B | CAttrValue::marks);
    EXPECT_TRUE(value.isQueued());
    EXPECT_TRUE(value.isHandlerBound());
    EXPECT_EQ(value.queueLink(), &next);
    EXPECT_EQ(value.handler<int (*)(int)>()(0), 5);

    // The copy constructor takes the value and its cached bool but none of the marks, and its
    // queue link and handler are null.
    CAttrValue copy(value);
    EXPECT_EQ(copy.flags(), B);
    EXPECT_EQ(copy.queueLink(), nullptr);
    EXPECT_EQ(copy.handler<int (*)(int)>(), nullptr);
    EXPECT_TRUE(copy.getBool());

    // Assignment takes the value and keeps the target's own marks.
    CAttrValue assigned;
    assigned.setQueued(true);
    assigned = fromText("12");
    EXPECT_EQ(assigned.flags(), I | CAttrValue::queuedMark);
    EXPECT_EQ(assigned.getInt(), 12);
}

TEST(CAttrValueTest, CopiesCarryCachedFormsButNoCachedTextOfANonText) {
    CAttrValue number;
    number.setInt(5);
    // After these reads the source has cached I, R and T. The copy gets only I | R: a non-text's
    // cached text is not carried over, and the copy builds its own, at a different address.
    number.getReal();
    const CString &numberText = number.getText();
    CAttrValue copy(number);
    EXPECT_EQ(copy.flags(), I | R);
    EXPECT_EQ(copy.getReal(), 5.0);
    EXPECT_NE(&copy.getText(), &numberText);
    EXPECT_EQ(text8(copy.getText()), "5");

    CAttrValue text = fromText("1,5");
    text.getReal();
    // A text value's copy holds its own text. Changing the source to an integer afterwards leaves
    // the copy's "1,5" and its cached real 1.5 intact.
    CAttrValue textCopy(text);
    EXPECT_EQ(textCopy.flags(), T | R);
    EXPECT_NE(&textCopy.getText(), &text.getText());
    text.setInt(0);
    EXPECT_EQ(text8(textCopy.getText()), "1,5");
    EXPECT_EQ(textCopy.getReal(), 1.5);

    CAttrValue wide;
    wide.setFromText(CString(u"\u0100x"));
    CAttrValue wideCopy(wide);
    EXPECT_TRUE(wideCopy.getText().isWide());
}

TEST(CAttrValueTest, AttributeMapsInsertNoneAndCopyTheirValues) {
    CTreeMap<CString, CAttrValue> attrs;
    // findOrInsert creates a value of type none with no flags, whose integer read gives 0.
    CAttrValue &width = attrs.findOrInsert("width")->value;
    EXPECT_EQ(width.type(), CAttrValue::typeNone);
    EXPECT_EQ(width.flags(), 0u);
    EXPECT_EQ(width.getInt(), 0);
    attrs.findOrInsert("name")->value.setFromText(CString("a name long enough to leave the inline buffer"));
    attrs.findOrInsert("scale")->value.setReal(0.25);
    attrs.findOrInsert("scale")->value.getText();
    attrs.findOrInsert("name")->value.setQueued(true);

    // Copying the map copies each value as the copy constructor does. The queued mark on "name" is
    // therefore gone and only T remains. The long name lives outside the inline buffer, yet it
    // survives clearing the original.
    CTreeMap<CString, CAttrValue> copy(attrs);
    EXPECT_EQ(copy.count(), 3);
    EXPECT_EQ(copy.find("name")->value.flags(), T);
    EXPECT_EQ(text8(copy.find("scale")->value.getText()), "0.2500");
    attrs.clear();
    EXPECT_EQ(text8(copy.find("name")->value.getText()), "a name long enough to leave the inline buffer");
}

TEST(CAttrValueTest, ConditionMapsReleaseTheirNestedAttributeMaps) {
    // Every node of the nested maps holds a key and a cached text in pool blocks; the leak checker of the
    // sanitizer build sees any that the destruction misses.
    CTreeMap<CString, CTreeMap<CString, CAttrValue>> conditions;
    // State i holds i + 1 attributes, so 12 states make 78 values, each with a long key and a
    // cached real text. After state 5 is removed, 11 states remain, and state 11 still has 12
    // attributes.
    for (int i = 0; i < 12; ++i) {
        CString state = CString("state with a fairly long name number ") + CString::fromInt(i);
        auto &attrs = conditions.findOrInsert(state)->value;
        for (int j = 0; j <= i; ++j) {
            CString key = CString("attribute key beyond the inline room ") + CString::fromInt(j);
            CAttrValue &value = attrs.findOrInsert(key)->value;
            value.setReal(j * 0.5);
            value.getText();
        }
    }
    EXPECT_EQ(conditions.count(), 12);
    conditions.remove(CString("state with a fairly long name number 5"));
    CTreeMap<CString, CTreeMap<CString, CAttrValue>> copy(conditions);
    EXPECT_EQ(copy.find(CString("state with a fairly long name number 11"))->value.count(), 12);
    conditions.clear();
    EXPECT_EQ(copy.count(), 11);
}

// Readers of one value on several threads at once, as the audio threads of several instances read the shared
// description: each first read converts and caches, and every reader gets the converted form, never a cached
// bit without its value (a released start lets them all convert at the same moment).
TEST(AttrValueThreads, ConcurrentFirstReadsAllSeeTheConvertedForms) {
    // Many rounds with fresh values, so that each round's first reads race again.
    constexpr int kThreads = 4;
    constexpr int kRounds = 300;
    for (int round = 0; round < kRounds; ++round) {
        CAttrValue value;
        value.setFromText(CString("0.0125"));
        CAttrValue number;
        number.setReal(2.5);
        // ready acts as a spin barrier: each thread counts itself in, then busy-waits until all
        // four have arrived, so their first reads start together.
        std::atomic<int> ready{0};
        std::atomic<int> wrong{0};
        std::vector<std::thread> readers;
        for (int t = 0; t < kThreads; ++t)
            readers.emplace_back([&, t] {
                ready.fetch_add(1);
                while (ready.load() < kThreads) {
                }
                // Different kinds first on different threads, so that bits are published side by side.
                if (t % 2 == 0) {
                    if (value.getReal() != 0.0125 || value.getInt() != 0 || number.getInt() != 3)
                        wrong.fetch_add(1);
                } else {
                    if (number.getInt() != 3 || value.getReal() != 0.0125 || text8(number.getText()) != "2.5000")
                        wrong.fetch_add(1);
                }
                // Every thread also reads value as bool and text: "0.0125" is not a bool, so
                // false, and its own text comes back unchanged.
                if (value.getBool() || text8(value.getText()) != "0.0125")
                    wrong.fetch_add(1);
            });
        for (std::thread &reader : readers)
            reader.join();
        ASSERT_EQ(wrong.load(), 0) << "round " << round;
        // The integer and bool reads of "0.0125" fail, so value caches only R | T. number read
        // every kind successfully except bool, so it has R | I | T.
        EXPECT_EQ(value.flags() & (R | T), R | T);
        EXPECT_EQ(number.flags() & (R | I | T), R | I | T);
    }
}

} // namespace
} // namespace tarn
