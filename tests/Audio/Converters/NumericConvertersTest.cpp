/*
 * Table tests for the numeric converters: the number grammar they share, the clamping of typed
 * values, the linear, logarithmic and square-law mappings between normalised and plain values, and
 * the texts each converter shows in its forms. Each converter is built on its own with a
 * one-component range, and fields such as decimals, scale and the time flags are set directly
 * rather than through attributes. The tables rely on parseValue clamping to the range and
 * parseDefinitionValue not clamping.
 */
#include "Audio/Converters/CAudioParamConverterBW.h"
#include "Audio/Converters/CAudioParamConverterFreq.h"
#include "Audio/Converters/CAudioParamConverterGain.h"
#include "Audio/Converters/CAudioParamConverterPercent.h"
#include "Audio/Converters/CAudioParamConverterReal.h"
#include "Audio/Converters/CAudioParamConverterTime.h"
#include "Support/ConverterTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tarn::test {
namespace {

std::string format(const CAudioParamConverter &converter, const CAudioParamInfo &info, double value, int32_t form) {
    // Started as "previous", so each expected text also shows that the output is replaced.
    CString out("previous");
    return text8(converter.formatValue(out, info, 0, value, nullptr, form));
}

// The number text every numeric converter reads, through the unbounded parse of the real converter (which
// keeps the number as typed).
TEST(ConverterNumberText, GrammarTable) {
    struct Case {
        const char *text;
        bool ok;
        double value;
    };
    // Comma and dot both mark the decimal point, and the empty text, "-", "." and "-." read as 0
    // and pass. A leading '+', spaces, exponents, hexadecimal, units, "inf" and "nan" all fail.
    const Case cases[] = {
        {"12,5", true, 12.5},
        {"12.5", true, 12.5},
        {"-3.25", true, -3.25},
        {"007", true, 7.0},
        {"", true, 0.0},
        {"-", true, 0.0},
        {".", true, 0.0},
        {"-.", true, 0.0},
        {"5.", true, 5.0},
        {",5", true, 0.5},
        {"-0", true, 0.0},
        {"0.000001", true, 1e-6},
        {"12.5.1", false, 0.0},
        {"1,2,3", false, 0.0},
        {"+3", false, 0.0},
        {" 3", false, 0.0},
        {"3 ", false, 0.0},
        {"3 dB", false, 0.0},
        {"1e3", false, 0.0},
        {"3-", false, 0.0},
        {"--1", false, 0.0},
        {"0x10", false, 0.0},
        {"inf", false, 0.0},
        {"nan", false, 0.0},
        {"abc", false, 0.0},
        // The integer part and the fraction are held in signed 64-bit integers: beyond them a text is
        // ill-formed, not read wrongly.
        {"9223372036854775807", true, 9223372036854775807.0},
        {"9223372036854775808", false, 0.0},
        {"-99999999999999999999", false, 0.0},
        {"0.123456789012345678", true, 0.123456789012345678},
        {"0.1234567890123456789", false, 0.0},
        {"000000000000000000000001.5", true, 1.5},
    };
    CAudioParamConverterReal real;
    // The unbounded parse is used, so this wide range does not limit the values read.
    OneComponent range(-1e30, 1e30);
    for (const Case &c : cases) {
        for (bool wide : {false, true}) {
            // Seeded with 7 so a parse that left the flag unwritten fails the check.
            uint8_t ok = 7;
            CString text = wide ? wideText(c.text) : CString(c.text);
            double value = real.parseDefinitionValue(range.info, 0, text, &ok);
            EXPECT_EQ(ok, c.ok ? 1 : 0) << c.text << (wide ? " (16-bit)" : "");
            // A failed parse's value is not checked here; other tests show what it falls back to.
            if (c.ok) {
                EXPECT_DOUBLE_EQ(value, c.value) << c.text;
            }
        }
    }
    // Digits of other scripts are not digits here, whatever the locale.
    CString arabicThree(u"\u0663");
    // Set to 1 first, so the 0 afterwards proves the digit was refused.
    uint8_t ok = 1;
    real.parseDefinitionValue(range.info, 0, arabicThree, &ok);
    EXPECT_EQ(ok, 0);
    // The flag may be left out.
    EXPECT_DOUBLE_EQ(real.parseDefinitionValue(range.info, 0, "2,5", nullptr), 2.5);
}

// Typed texts are kept inside the component's range, whichever way round the bounds are written.
TEST(ConverterNumberText, ParseClampsToRange) {
    struct Case {
        double min, max;
        const char *text;
        double value;
    };
    // Reversed bounds clamp as the ordered pair does: over 3..1, "7" gives 3 and "0" gives 1. The
    // empty text reads as 0 and is raised to the minimum 1.
    const Case cases[] = {
        {1, 150, "", 1}, {1, 150, "58.5", 58.5}, {1, 3, "7", 3},  {3, 1, "7", 3},
        {3, 1, "0", 1},  {3, 1, "2", 2},         {1, 3, "-5", 1},
    };
    CAudioParamConverterReal real;
    for (const Case &c : cases) {
        OneComponent range(c.min, c.max);
        uint8_t ok = 0;
        EXPECT_DOUBLE_EQ(real.parseValue(range.info, 0, c.text, &ok), c.value)
            << c.min << ".." << c.max << " " << c.text;
        EXPECT_EQ(ok, 1);
    }
    OneComponent range(1, 3);
    uint8_t ok = 1;
    // A failed text clears the flag and still returns a value inside the range; which value is not
    // fixed here.
    double fallback = real.parseValue(range.info, 0, "x", &ok);
    EXPECT_EQ(ok, 0);
    EXPECT_GE(fallback, 1.0);
    EXPECT_LE(fallback, 3.0);
}

// The two linear mappings: neither clamps nor rounds.
TEST(ConverterMappings, LinearTable) {
    struct Case {
        double min, max, x, plain;
    };
    // Plain is min + x·(max − min) both ways, with no clamp: 1.25 over 0..4 gives 5, above the
    // maximum, and −0.25 gives −1.
    const Case cases[] = {
        {0, 4, 0.5, 2}, {0, 4, 1.25, 5}, {0, 4, 0.75, 3}, {0, 4, -0.25, -1}, {-12, 12, 0.5, 0}, {-12, 12, 0, -12},
    };
    CAudioParamConverterReal real;
    CAudioParamConverterPercent percent;
    for (const Case &c : cases) {
        OneComponent range(c.min, c.max);
        for (const CAudioParamConverter *converter :
             {static_cast<const CAudioParamConverter *>(&real), static_cast<const CAudioParamConverter *>(&percent)}) {
            EXPECT_DOUBLE_EQ(converter->toPlainValue(range.info, 0, c.x), c.plain) << c.min << ".." << c.max;
            EXPECT_DOUBLE_EQ(converter->toNormalizedValue(range.info, 0, c.plain), c.x) << c.min << ".." << c.max;
        }
    }
}

TEST(ConverterReal, FormatsWithItsDecimals) {
    struct Case {
        int32_t decimals;
        double value;
        int32_t form;
        const char *text;
    };
    // Form 1 rounds to a whole number, halves away from zero (58.5 to 59, −2.5 to −3), while forms
    // 0, 2, 3 and −1 show the set decimals. −0.04 with one decimal shows "0.0" with no minus sign,
    // and 1.125, exact in binary, rounds up to "1.13".
    const Case cases[] = {
        {2, 58.5, 0, "58.50"},  {2, 58.5, 1, "59"},           {2, 58.5, 2, "58.50"}, {2, 58.5, 3, "58.50"},
        {2, 58.5, -1, "58.50"}, {2, -2.5, 1, "-3"},           {1, -0.04, 0, "0.0"},  {0, 1.23, 0, "1"},
        {2, 1.125, 0, "1.13"},  {10, 0.5, 0, "0.5000000000"},
    };
    OneComponent range(-100, 100);
    for (const Case &c : cases) {
        CAudioParamConverterReal real;
        real.decimals = c.decimals;
        EXPECT_EQ(format(real, range.info, c.value, c.form), c.text) << c.value << " form " << c.form;
    }
}

TEST(ConverterPercent, FractionsShownTimesHundred) {
    CAudioParamConverterPercent percent;
    // Typed and shown as percent but stored as a fraction: "50" is 0.5, "80" is clamped to the 0.5
    // maximum, and "50%" fails because the sign is outside the grammar. Texts have one decimal
    // (0.1234 gives "12.3") and are whole in form 1.
    OneComponent range(0, 0.5);
    uint8_t ok = 0;
    EXPECT_DOUBLE_EQ(percent.parseValue(range.info, 0, "50", &ok), 0.5);
    EXPECT_EQ(ok, 1);
    EXPECT_DOUBLE_EQ(percent.parseValue(range.info, 0, "80", &ok), 0.5);
    EXPECT_DOUBLE_EQ(percent.parseValue(range.info, 0, "12,5", &ok), 0.125);
    EXPECT_DOUBLE_EQ(percent.parseDefinitionValue(range.info, 0, "50", &ok), 0.5);
    EXPECT_DOUBLE_EQ(percent.parseDefinitionValue(range.info, 0, "50%", &ok), 0.0);
    EXPECT_EQ(ok, 0);
    EXPECT_EQ(format(percent, range.info, 0.5, 0), "50.0");
    EXPECT_EQ(format(percent, range.info, 0.5, 1), "50");
    EXPECT_EQ(format(percent, range.info, 0.5, 2), "50.0");
    EXPECT_EQ(format(percent, range.info, 0.1234, 0), "12.3");
}

// A gain converter with one decimal over a range written -12 .. 12 dB, bounds read as a definition reads them.
class ConverterGain : public ::testing::Test {
protected:
    void SetUp() override {
        gain.decimals = 1;
        // Decibel bounds become factors: −12 dB is 10^(−0.6) ≈ 0.2511886 and 12 dB is 10^0.6 ≈
        // 3.9810717. The range is still 0..0 here, which the unbounded parse does not clamp to.
        range.info.minValues[0] = gain.parseDefinitionValue(range.info, 0, "-12", nullptr);
        range.info.maxValues[0] = gain.parseDefinitionValue(range.info, 0, "12", nullptr);
    }
    CAudioParamConverterGain gain;
    OneComponent range{0, 0};
};

TEST_F(ConverterGain, DecibelTextsAndFactors) {
    EXPECT_NEAR(range.info.minValues[0], 0.2511886, 1e-7);
    EXPECT_NEAR(range.info.maxValues[0], 3.9810717, 1e-7);

    struct ParseCase {
        const char *text;
        double value;
    };
    const ParseCase parses[] = {
        {"0", 1.0}, {"-6", 0.5011872336}, {"20", 3.9810717}, {"-40", 0.2511886}, {"6,0", 1.9952623}};
    for (const ParseCase &c : parses) {
        uint8_t ok = 0;
        EXPECT_NEAR(gain.parseValue(range.info, 0, c.text, &ok), c.value, 1e-7) << c.text;
        EXPECT_EQ(ok, 1) << c.text;
    }
    uint8_t ok = 1;
    EXPECT_NEAR(gain.parseDefinitionValue(range.info, 0, "-6", &ok), 0.5011872336, 1e-10);
    // A unit suffix fails, and the failed text reads as 0 dB, the factor 1.
    EXPECT_DOUBLE_EQ(gain.parseDefinitionValue(range.info, 0, "0 dB", &ok), 1.0);
    EXPECT_EQ(ok, 0);

    struct FormatCase {
        double value;
        const char *normal;
        const char *compact;
    };
    // A factor is shown as 20·log10 of it with one decimal, whole in form 1: 1.0116 is about 0.10
    // dB, so "0.1" and "0".
    const FormatCase formats[] = {
        {0.5011872336, "-6.0", "-6"}, {1.0, "0.0", "0"},    {3.9810717, "12.0", "12"},
        {0.2511886, "-12.0", "-12"},  {1.0116, "0.1", "0"},
    };
    for (const FormatCase &c : formats) {
        EXPECT_EQ(format(gain, range.info, c.value, 0), c.normal) << c.value;
        EXPECT_EQ(format(gain, range.info, c.value, 2), c.normal) << c.value;
        EXPECT_EQ(format(gain, range.info, c.value, 1), c.compact) << c.value;
    }
}

TEST_F(ConverterGain, LogarithmicMapping) {
    // The normalised value is linear in decibels between the bounds, so the bounds map to 0 and 1.
    EXPECT_NEAR(gain.toNormalizedValue(range.info, 0, range.info.minValues[0]), 0.0, 1e-12);
    EXPECT_NEAR(gain.toNormalizedValue(range.info, 0, range.info.maxValues[0]), 1.0, 1e-12);
    // Symmetric in decibels: the middle is 0 dB, a quarter is -6 dB.
    EXPECT_NEAR(gain.toPlainValue(range.info, 0, 0.5), 1.0, 1e-12);
    EXPECT_NEAR(gain.toPlainValue(range.info, 0, 0.25), 0.5011872336, 1e-9);
    EXPECT_NEAR(gain.toNormalizedValue(range.info, 0, 1.0), 0.5, 1e-12);
    // Each round trip returns x to within 1e-12 across the range.
    for (double x : {0.0, 0.1, 0.33, 0.5, 0.9, 1.0})
        EXPECT_NEAR(gain.toNormalizedValue(range.info, 0, gain.toPlainValue(range.info, 0, x)), x, 1e-12);
}

TEST(ConverterFreq, FrequencyTextTable) {
    struct Case {
        double hertz;
        const char *normal;
        const char *compact;
    };
    // Below 100 Hz one decimal, then whole hertz, and from 1000 on kilohertz with a 'k'. Rounding
    // can move a value into the next band in the normal form (99.95 shows "100", 999.5 shows
    // "1.00k"), while the compact form keeps 9994 as "10.0k". The compact form shows fewer
    // decimals: 1500 gives "1.5k" and 22050 gives "22k".
    const Case cases[] = {
        {7, "7.0", "7"},         {99.94, "99.9", "100"},   {440, "440", "440"},     {999.5, "1.00k", "1000"},
        {1500, "1.50k", "1.5k"}, {9994, "9.99k", "10.0k"}, {10000, "10.0k", "10k"}, {22050, "22.1k", "22k"},
        {99.95, "100", "100"},   {20, "20.0", "20"},       {2830, "2.83k", "2.8k"}, {99999, "100.0k", "100k"},
        {0, "0.0", "0"},
    };
    CAudioParamConverterFreq freq;
    OneComponent range(20, 22050);
    for (const Case &c : cases) {
        CString out;
        EXPECT_EQ(text8(formatFrequencyText(out, c.hertz, 0)), c.normal) << c.hertz;
        // The free function formats with no range or converter; form 1 is the compact text.
        EXPECT_EQ(text8(formatFrequencyText(out, c.hertz, 1)), c.compact) << c.hertz;
        // The converter's text is the same; the short form is the normal one.
        EXPECT_EQ(format(freq, range.info, c.hertz, 0), c.normal) << c.hertz;
        // Form 2 gives the normal text, not a shorter one.
        EXPECT_EQ(format(freq, range.info, c.hertz, 2), c.normal) << c.hertz;
        EXPECT_EQ(format(freq, range.info, c.hertz, 1), c.compact) << c.hertz;
    }
}

TEST(ConverterFreq, KiloSuffixAndRange) {
    struct Case {
        const char *text;
        bool ok;
        double value;
    };
    // A 'k' or 'K' right after the number multiplies by 1000, so a bare "k" reads as 0 and is
    // raised to 20. Typed values are clamped (30k to 22050, 10 to 20); spaces, a second 'k', a
    // leading 'k' or "Hz" fail.
    const Case cases[] = {
        {"1.2k", true, 1200}, {"1.2K", true, 1200}, {"1.5k", true, 1500}, {"2,83K", true, 2830},
        {"k", true, 20},      {"440", true, 440},   {"30k", true, 22050}, {"1.2 k", false, 0},
        {"1.2kk", false, 0},  {"k1", false, 0},     {"1.2kHz", false, 0}, {"10", true, 20},
    };
    CAudioParamConverterFreq freq;
    OneComponent range(20, 22050);
    for (const Case &c : cases) {
        uint8_t ok = 7;
        double value = freq.parseValue(range.info, 0, c.text, &ok);
        EXPECT_EQ(ok, c.ok ? 1 : 0) << c.text;
        if (c.ok) {
            EXPECT_DOUBLE_EQ(value, c.value) << c.text;
        } else {
            EXPECT_TRUE(value >= 20 && value <= 22050) << c.text;
        }
    }
    uint8_t ok = 0;
    // Unclamped, the bare "k" stays 0 and passes.
    EXPECT_DOUBLE_EQ(freq.parseDefinitionValue(range.info, 0, "k", &ok), 0.0);
    EXPECT_EQ(ok, 1);
    EXPECT_DOUBLE_EQ(freq.parseDefinitionValue(range.info, 0, "2,83K", &ok), 2830.0);
    EXPECT_DOUBLE_EQ(freq.parseDefinitionValue(range.info, 0, "1.2 k", &ok), 0.0);
    EXPECT_EQ(ok, 0);
    // Logarithmic mapping: 20 Hz .. 20 kHz has its middle at the geometric mean.
    OneComponent audible(20, 20000);
    // √(20·20000) ≈ 632.5 Hz is the geometric mean, where a logarithmic scale puts its middle.
    EXPECT_NEAR(freq.toNormalizedValue(audible.info, 0, std::sqrt(20.0 * 20000.0)), 0.5, 1e-12);
    EXPECT_NEAR(freq.toPlainValue(audible.info, 0, 1.0), 20000.0, 1e-9);
    EXPECT_NEAR(freq.toPlainValue(audible.info, 0, 0.0), 20.0, 1e-12);
}

TEST(ConverterTime, TextTable) {
    struct Case {
        double scale;
        bool precise, exact;
        double value;
        const char *normal;
        const char *compact;
    };
    // A value is shown divided by the scale: 0.002 at scale 0.001 is 2, shown "2.00", and larger
    // results get fewer decimals (5.74, 50.0, 750). isPrecise and isExact add decimals, as 5.737,
    // 50.00 and 750.000 show. Compact texts of 100 or more are divided by 1000 and marked '*': 750
    // gives "0.8*", and 250 at scale 1 gives "0.3*".
    const Case cases[] = {
        {0.001, false, false, 0.002, "2.00", "2.0"},  {0.001, false, false, 0.00573696, "5.74", "5.7"},
        {0.001, false, false, 0.05, "50.0", "50"},    {0.001, false, false, 0.75, "750", "0.8*"},
        {0.001, false, false, 5, "5000", "5.0*"},     {0.001, false, false, 0.0095, "9.5", "10"},
        {0.001, false, false, 0.0995, "100", "0.1*"}, {0.001, true, false, 0.00573696, "5.737", "5.7"},
        {0.001, false, true, 0.05, "50.00", "50"},    {0.001, true, true, 0.75, "750.000", "0.8*"},
        {1.0, false, false, 2.5, "2.50", "2.5"},      {1.0, false, false, 250, "250", "0.3*"},
        {0.001, false, false, -0.05, "-50.0", "-50"},
    };
    // Formatting does not clamp: −0.05 is below the 0.0001 minimum and still shows "-50.0".
    OneComponent range(0.0001, 10);
    for (const Case &c : cases) {
        CAudioParamConverterTime time;
        time.scale = c.scale;
        time.isPrecise = c.precise ? 1 : 0;
        time.isExact = c.exact ? 1 : 0;
        EXPECT_EQ(format(time, range.info, c.value, 0), c.normal) << c.value;
        EXPECT_EQ(format(time, range.info, c.value, 2), c.normal) << c.value;
        EXPECT_EQ(format(time, range.info, c.value, 1), c.compact) << c.value;
    }
}

TEST(ConverterTime, ParseAndMappings) {
    CAudioParamConverterTime time;
    time.scale = 0.001;
    OneComponent range(0.0001, 0.5);
    uint8_t ok = 0;
    // A typed value is multiplied by the scale: "5" gives 0.005, "900" gives 0.9 clamped to 0.5,
    // and "0" is raised to 0.0001, while the unbounded "750" stays 0.75.
    EXPECT_DOUBLE_EQ(time.parseValue(range.info, 0, "5", &ok), 0.005);
    EXPECT_EQ(ok, 1);
    EXPECT_DOUBLE_EQ(time.parseValue(range.info, 0, "900", &ok), 0.5);
    EXPECT_DOUBLE_EQ(time.parseValue(range.info, 0, "0", &ok), 0.0001);
    EXPECT_DOUBLE_EQ(time.parseDefinitionValue(range.info, 0, "750", &ok), 0.75);
    // Units are not accepted, and the failed text reads as 0.
    EXPECT_DOUBLE_EQ(time.parseDefinitionValue(range.info, 0, "7 ms", &ok), 0.0);
    EXPECT_EQ(ok, 0);

    OneComponent span(1, 5);
    // Square law by default, linear with is-exact, logarithmic with is-log (which wins).
    EXPECT_DOUBLE_EQ(time.toPlainValue(span.info, 0, 0.5), 2.0);
    EXPECT_DOUBLE_EQ(time.toNormalizedValue(span.info, 0, 2.0), 0.5);
    time.isExact = 1;
    EXPECT_DOUBLE_EQ(time.toPlainValue(span.info, 0, 0.5), 3.0);
    // Linear on the way back: (2 − 1)/4 = 0.25.
    EXPECT_DOUBLE_EQ(time.toNormalizedValue(span.info, 0, 2.0), 0.25);
    time.isLog = 1;
    EXPECT_NEAR(time.toPlainValue(span.info, 0, 0.5), std::sqrt(5.0), 1e-12);
    EXPECT_NEAR(time.toNormalizedValue(span.info, 0, std::sqrt(5.0)), 0.5, 1e-12);
}

TEST(ConverterBW, TextsAndSquareLaw) {
    CAudioParamConverterBW bw;
    OneComponent range(0.01, 7);
    uint8_t ok = 1;
    // A failed unbounded parse gives 0.001 here, not 0.
    EXPECT_DOUBLE_EQ(bw.parseDefinitionValue(range.info, 0, "abc", &ok), 0.001);
    EXPECT_EQ(ok, 0);
    EXPECT_DOUBLE_EQ(bw.parseDefinitionValue(range.info, 0, "1,5", &ok), 1.5);
    EXPECT_EQ(ok, 1);
    // Clamped to the maximum 7.
    EXPECT_DOUBLE_EQ(bw.parseValue(range.info, 0, "9", &ok), 7.0);
    // Two decimals in every form tried, including 5, which no other test passes.
    for (int32_t form : {0, 1, 2, 5})
        EXPECT_EQ(format(bw, range.info, 3.1, form), "3.10") << form;
    // Square law: 0.01 + 0.5²·(7 − 0.01) = 0.01 + 1.7475 = 1.7575.
    EXPECT_DOUBLE_EQ(bw.toPlainValue(range.info, 0, 0.5), 1.7575);
    EXPECT_DOUBLE_EQ(bw.toNormalizedValue(range.info, 0, 1.7575), 0.5);
    // Below the minimum the normalised value is still positive, so the round trip stays at or above it.
    double below = bw.toNormalizedValue(range.info, 0, 0.0);
    EXPECT_GT(below, 0.0);
    EXPECT_GT(bw.toPlainValue(range.info, 0, below), 0.01);
}

} // namespace
} // namespace tarn::test
