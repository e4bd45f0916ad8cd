/*
 * Table tests for the converters that show names or items rather than numbers: the enumeration's
 * "state-names" parser, its texts, its integer parsing and rounded mapping, the text converter
 * showing string items of CAudioParamData, and the preset converter fed through setPresetNames.
 * Parse tests run each text both as narrow text and as 16-bit text from wideText and expect the
 * same result. The format helper starts the output as "previous", so each expected text also shows
 * that formatValue replaces the output.
 */
#include "Audio/CAudioParamData.h"
#include "Audio/Converters/CAudioParamConverterEnum.h"
#include "Audio/Converters/CAudioParamConverterPreset.h"
#include "Audio/Converters/CAudioParamConverterText.h"
#include "Support/ConverterTestSupport.h"
#include "Core/CAttrValue.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace tarn::test {
namespace {

std::vector<std::string> entries(const CStringList &list) {
    std::vector<std::string> out;
    for (const CString *entry : list)
        out.push_back(text8(*entry));
    return out;
}

std::string format(const CAudioParamConverter &converter, const CAudioParamInfo &info, double value, int32_t form,
                   const CAudioParamData *data = nullptr) {
    CString out("previous");
    return text8(converter.formatValue(out, info, 0, value, data, form));
}

using Names = std::vector<std::string>;

// The "state-names" parser: names between ';', short forms after '|'.
TEST(ConverterEnumStateNames, ParserTable) {
    struct Case {
        const char *text;
        Names names;
        Names shorts;
    };
    // Empty segments between ';' are dropped. A '|' splits a name only with text on both sides
    // ("a|" and "|b" stay whole), and "a|b|c" and "a||b" both give the name "a" and short form
    // "b". A short form, given or taken from the name, is cut to seven characters: "Resonance"
    // becomes "Resonan".
    const Case cases[] = {
        {"", {}, {}},
        {";;;", {}, {}},
        {"Off;On", {"Off", "On"}, {"Off", "On"}},
        {"a;;b;", {"a", "b"}, {"a", "b"}},
        {";;Off;;On;", {"Off", "On"}, {"Off", "On"}},
        {"a|b|c", {"a"}, {"b"}},
        {"a|", {"a|"}, {"a|"}},
        {"|b", {"|b"}, {"|b"}},
        {"a||b", {"a"}, {"b"}},
        {"|", {"|"}, {"|"}},
        {"Resonance", {"Resonance"}, {"Resonan"}},
        {"Overdrive|LongShortForm", {"Overdrive"}, {"LongSho"}},
        {"Off;Peaking;Lo-shelf|Lo-shlf;Hi-shelf|Hi-shlf;Lo-pass;Hi-pass",
         {"Off", "Peaking", "Lo-shelf", "Hi-shelf", "Lo-pass", "Hi-pass"},
         {"Off", "Peaking", "Lo-shlf", "Hi-shlf", "Lo-pass", "Hi-pass"}},
        {"Auto;1x;2x;4x;8x", {"Auto", "1x", "2x", "4x", "8x"}, {"Auto", "1x", "2x", "4x", "8x"}},
    };
    for (const Case &c : cases) {
        for (bool wide : {false, true}) {
            CAudioParamConverterEnum converter;
            // Whatever an earlier setting left is replaced entirely.
            converter.setStateNamesText("Old;Names|Gone;Three");
            CAttrValue value;
            value.setFromText(wide ? wideText(c.text) : CString(c.text));
            // A null result means no error, even for the empty and all-separator texts.
            EXPECT_EQ(converter.setStateNames(value), nullptr);
            EXPECT_EQ(entries(converter.stateNames), c.names) << c.text;
            EXPECT_EQ(entries(converter.shortNames), c.shorts) << c.text;
        }
    }
}

TEST(ConverterEnum, StateTextsTable) {
    struct Case {
        const char *names;
        double min, max;
        double value;
        int32_t form;
        const char *text;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The index is the value rounded half away from zero, less the rounded minimum: 2.5 gives 3
    // and "4x", 2.49 gives 2 and "2x". Indices below 0 or past the last name, NaN and 1e300 show
    // "Reserve". Form 2 picks the short form; forms 0 and 1 show the full name.
    const Case cases[] = {
        {"Off;On", 0, 1, 0, 0, "Off"},
        {"Off;On", 0, 1, 1, 0, "On"},
        {"Off;On", 0, 1, 1, 2, "On"},
        {"Off;On", 0, 1, 2, 0, "Reserve"},
        {"Off;On", 0, 1, -1, 0, "Reserve"},
        {"Off;On", 0, 1, nan, 0, "Reserve"},
        {"Off;On", 0, 1, 1e300, 0, "Reserve"},
        {"Off;Peaking;Lo-shelf|Lo-shlf;Hi-shelf|Hi-shlf;Lo-pass;Hi-pass", 0, 5, 2, 0, "Lo-shelf"},
        {"Off;Peaking;Lo-shelf|Lo-shlf;Hi-shelf|Hi-shlf;Lo-pass;Hi-pass", 0, 5, 2, 2, "Lo-shlf"},
        {"Off;Peaking;Lo-shelf|Lo-shlf;Hi-shelf|Hi-shlf;Lo-pass;Hi-pass", 0, 5, 2, 1, "Lo-shelf"},
        {"Off;Peaking;Lo-shelf|Lo-shlf;Hi-shelf|Hi-shlf;Lo-pass;Hi-pass", 0, 5, 1, 0, "Peaking"},
        {"Off;Peaking;Lo-shelf|Lo-shlf;Hi-shelf|Hi-shlf;Lo-pass;Hi-pass", 0, 5, 1, 2, "Peaking"},
        {"Auto;1x;2x;4x;8x", 0, 4, 2.5, 0, "4x"},
        {"Auto;1x;2x;4x;8x", 0, 4, -0.5, 0, "Reserve"},
        {"Auto;1x;2x;4x;8x", 0, 4, 2.49, 0, "2x"},
        {"Overdrive", 0, 1, 0, 2, "Overdri"},
        // Index = R(value) - R(min): with min 1 the value 1 is the first name.
        {"One;Two", 1, 2, 1, 0, "One"},
        // Without names the index itself, also below 0.
        {"", 1, 64, 2, 0, "1"},
        {"", 1, 64, 64, 0, "63"},
        {"", 1, 64, 0, 0, "-1"},
        {"", 0, 3, 3, 2, "3"},
        {"", 0, 3, nan, 0, "Reserve"},
    };
    for (const Case &c : cases) {
        CAudioParamConverterEnum converter;
        converter.setStateNamesText(c.names);
        OneComponent range(c.min, c.max);
        EXPECT_EQ(format(converter, range.info, c.value, c.form), c.text) << c.names << " value " << c.value;
    }
}

// Typed texts are integers; names are not accepted, and beyond 32 bits a text is ill-formed.
TEST(ConverterEnum, IntegerTextTable) {
    struct Case {
        const char *text;
        bool ok;
        double bounded;   // range 0..1
        double unbounded; // no range
    };
    // Accepted: an optional '-' with decimal digits (leading zeros stay decimal, so "07" is 7), or
    // hexadecimal after "0x", "0X", "#" or "$". The bounded result is clamped to 0..1 ("05" gives
    // 1, "-3" gives 0), while the unbounded one keeps the number. Anything outside signed 32 bits
    // fails, as do "+1", spaces, fractions and names, and a failure yields 0 both ways.
    const Case cases[] = {
        {"1", true, 1, 1},
        {"0", true, 0, 0},
        {"-0", true, 0, 0},
        {"0x1", true, 1, 1},
        {"0X1", true, 1, 1},
        {"#1", true, 1, 1},
        {"$1", true, 1, 1},
        {"05", true, 1, 5},
        {"07", true, 1, 7},
        {"-3", true, 0, -3},
        {"0x1F", true, 1, 31},
        {"#ff", true, 1, 255},
        {"2147483647", true, 1, 2147483647.0},
        {"-2147483648", true, 0, -2147483648.0},
        {"2147483648", false, 0, 0},
        {"0xFFFFFFFF", false, 0, 0},
        {"-2147483649", false, 0, 0},
        {"99999999999", false, 0, 0},
        {"", false, 0, 0},
        {"-", false, 0, 0},
        {"0x", false, 0, 0},
        {"#", false, 0, 0},
        {"$", false, 0, 0},
        {"1.0", false, 0, 0},
        {" 1", false, 0, 0},
        {"1a", false, 0, 0},
        {"On", false, 0, 0},
        {"+1", false, 0, 0},
        {"0b1", false, 0, 0},
    };
    CAudioParamConverterEnum converter;
    converter.setStateNamesText("Off;On");
    OneComponent range(0, 1);
    for (const Case &c : cases) {
        for (bool wide : {false, true}) {
            CString text = wide ? wideText(c.text) : CString(c.text);
            // Seeded with 7, neither 0 nor 1, so the check proves the parse writes the flag on
            // every outcome.
            uint8_t ok = 7;
            double bounded = converter.parseValue(range.info, 0, text, &ok);
            EXPECT_EQ(ok, c.ok ? 1 : 0) << c.text;
            EXPECT_DOUBLE_EQ(bounded, c.bounded) << c.text;
            ok = 7;
            // The flag is reset before the unbounded parse, which must write it too.
            EXPECT_DOUBLE_EQ(converter.parseDefinitionValue(range.info, 0, text, &ok), c.unbounded) << c.text;
            EXPECT_EQ(ok, c.ok ? 1 : 0) << c.text;
        }
    }
}

// Plain values of an enumeration are whole numbers, halves away from zero; the way back is linear.
TEST(ConverterEnum, RoundedMapping) {
    struct Case {
        double min, max, x, plain;
    };
    // Plain is min + x·(max − min) rounded half away from zero: 0.3 over 0..4 is 1.2 and gives 1,
    // 0.375 is 1.5 and gives 2, and 0.625 over −4..0 is −1.5 and gives −2.
    const Case cases[] = {
        {0, 4, 0.3, 1}, {0, 4, 0.375, 2}, {-4, 0, 0.625, -2}, {0, 4, 1, 4}, {0, 4, 0, 0}, {0, 1, 0.49, 0},
    };
    CAudioParamConverterEnum enumeration;
    CAudioParamConverterPreset preset;
    for (const Case &c : cases) {
        OneComponent range(c.min, c.max);
        EXPECT_DOUBLE_EQ(enumeration.toPlainValue(range.info, 0, c.x), c.plain) << c.min << ".." << c.max << " " << c.x;
        EXPECT_DOUBLE_EQ(preset.toPlainValue(range.info, 0, c.x), c.plain) << c.min << ".." << c.max << " " << c.x;
    }
    OneComponent range(0, 4);
    // No rounding on the way back: 1.5 over 0..4 is 1.5/4 = 0.375.
    EXPECT_DOUBLE_EQ(enumeration.toNormalizedValue(range.info, 0, 1.5), 0.375);
    EXPECT_DOUBLE_EQ(preset.toNormalizedValue(range.info, 0, 3), 0.75);
}

TEST(ConverterText, ShowsTheStringItem) {
    CAudioParamData data;
    int32_t first = data.addString(CString("first"));
    int32_t second = data.addString(CString("Unnamed instance"));
    int32_t third = data.addString(CString("third"));
    int32_t raw = data.addRaw();
    // The keys start at 1 and count up, so the third string is key 3 and the raw item key 4.
    ASSERT_EQ(third, 3);
    CAudioParamConverterText text;
    OneComponent range(0, CAudioParamInfo::kItemKeyMax);
    // 3.4 rounds to key 3 and 2.5 rounds away from zero to 3; the form does not change the text.
    EXPECT_EQ(format(text, range.info, 3.4, 0, &data), "third");
    EXPECT_EQ(format(text, range.info, 2.5, 2, &data), "third");
    EXPECT_EQ(format(text, range.info, second, 1, &data), "Unnamed instance");
    EXPECT_EQ(format(text, range.info, first, 0, &data), "first");
    // A key with no item, a raw item, an infinite value and missing data each give an empty text,
    // replacing "previous".
    EXPECT_EQ(format(text, range.info, 17, 0, &data), "");
    EXPECT_EQ(format(text, range.info, raw, 0, &data), "");
    EXPECT_EQ(format(text, range.info, std::numeric_limits<double>::infinity(), 0, &data), "");
    EXPECT_EQ(format(text, range.info, 1, 0, nullptr), "");
    // Any typed text, the empty one included, is accepted and reads as 0.
    for (const char *typed : {"", "anything", "12"}) {
        uint8_t ok = 0;
        EXPECT_DOUBLE_EQ(text.parseValue(range.info, 0, typed, &ok), 0.0);
        EXPECT_EQ(ok, 1);
        ok = 0;
        EXPECT_DOUBLE_EQ(text.parseDefinitionValue(range.info, 0, typed, &ok), 0.0);
        EXPECT_EQ(ok, 1);
    }
    EXPECT_DOUBLE_EQ(text.toPlainValue(range.info, 0, 0.5), 4194304.0);
}

TEST(ConverterPreset, NamesFromPresetNames) {
    // Without names every value shows "Reserve", 0 and 12 included.
    CAudioParamConverterPreset preset;
    OneComponent range(0, 12);
    // No stored list: every value shows "Reserve".
    for (double value : {0.0, 1.0, 12.0})
        EXPECT_EQ(format(preset, range.info, value, 0), "Reserve");

    CStringList visible;
    for (const char *name : {"5842", "12AT7", "6DJ8", "12AX7", "12AX7A", "6550", "7250"})
        visible.add(CString(name));
    // Value 6 is the last of the seven names, and 7, 8, 12 and -1 fall outside them.
    preset.setPresetNames(visible);
    EXPECT_EQ(format(preset, range.info, 0, 0), "5842");
    EXPECT_EQ(format(preset, range.info, 6, 2), "7250");
    for (double value : {7.0, 8.0, 12.0, -1.0})
        EXPECT_EQ(format(preset, range.info, value, 0), "Reserve") << value;

    visible.clear();
    visible.add(CString("Warm tube;Warm"));
    visible.add(CString("A very long preset name"));
    // Unlike the enumeration, ';' does not split preset names: each text stays one name, and
    // "x;;y;z" gets the short form "y".
    visible.add(CString("x;;y;z"));
    preset.setPresetNames(visible);
    EXPECT_EQ(entries(preset.stateNames), (Names{"Warm tube;Warm", "A very long preset name", "x;;y;z"}));
    EXPECT_EQ(entries(preset.shortNames), (Names{"Warm", "A very long preset name", "y"}));
    // Form 0 shows the whole name, ';' included.
    EXPECT_EQ(format(preset, range.info, 0, 0), "Warm tube;Warm");
    EXPECT_EQ(format(preset, range.info, 0, 2), "Warm");
    EXPECT_EQ(format(preset, range.info, 1, 2), "A very long preset name");

    uint8_t ok = 0;
    // "#10" is hexadecimal 16, clamped to the range's 12.
    EXPECT_DOUBLE_EQ(preset.parseValue(range.info, 0, "#10", &ok), 12.0);
    EXPECT_EQ(ok, 1);
    // A name is not a value here: "Warm" fails and reads as 0.
    EXPECT_DOUBLE_EQ(preset.parseDefinitionValue(range.info, 0, "Warm", &ok), 0.0);
    EXPECT_EQ(ok, 0);
}

} // namespace
} // namespace tarn::test
