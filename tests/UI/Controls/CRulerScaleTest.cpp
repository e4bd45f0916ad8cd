// Ruler scale: the stepping table, the choice of the step pair, the label positions, texts and values and the
// line positions by kind for linear, logarithmic and waveform scales, evenly spaced and titles labels.
#include "UI/Controls/CRulerScale.h"

#include "Core/CStringList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace tarn::test {

namespace {

// Positions to a millionth of a pixel: what the layout computes in steps of a value's fraction.
double rounded(double position) { return std::round(position * 1e6) / 1e6; }

// A label reduced to its rounded position and its text, so whole vectors of labels can be compared
// with EXPECT_EQ.
struct Label {
    double position;
    std::string text;
    bool operator==(const Label &other) const { return position == other.position && text == other.text; }
};

// gtest finds this PrintTo by argument-dependent lookup and uses it to print a failing Label as
// {position, "text"} instead of raw bytes.
void PrintTo(const Label &label, std::ostream *out) { *out << "{" << label.position << ", \"" << label.text << "\"}"; }

// Copies each label in the scale's own order, with positions rounded to a millionth, so exact
// equality holds against fractional layout results.
std::vector<Label> labelsOf(const CRulerScale &scale) {
    std::vector<Label> labels;
    for (const CRulerLabel *label : scale.labels)
        labels.push_back({rounded(label->position), label->text.text8()});
    return labels;
}

// Returns an empty vector when the scale filed no lines of that kind. A test can then compare with
// an empty list instead of checking for a missing node.
std::vector<double> linesOf(CRulerScale &scale, int32_t kind) {
    std::vector<double> lines;
    if (auto *node = scale.hairlines.find(kind))
        for (double position : node->value)
            lines.push_back(rounded(position));
    return lines;
}

// Copies the label values, which stand in the same order as the labels, into a std::vector for
// comparison.
std::vector<double> valuesOf(const CRulerScale &scale) {
    return std::vector<double>(scale.labelValues.begin(), scale.labelValues.end());
}

// The control surface's ruler: -12 .. 12 on a vertical ruler of 241 pixels, "%.0f", label size 13.
void setUpSurfaceRuler(CRulerScale &scale) {
    // Pixels 0 .. 240 against values -12 .. 12 give 10 pixels per unit, with 12 at pixel 0, 0 at
    // 120 and -12 at 240. minStepSpacing is 1.2 times the label size, 15.6 pixels. Being an ASSERT
    // inside a void helper, a failed setSteppings returns only from this helper.
    scale.start = 0.0;
    scale.end = 240.0;
    scale.minValue = -12.0;
    scale.maxValue = 12.0;
    scale.labelFormat = "%.0f";
    scale.labelSize = 13.0;
    scale.minStepSpacing = 1.2 * 13.0;
    scale.minorStep = 1.0;
    scale.majorStep = 6.0;
    ASSERT_TRUE(scale.setSteppings("1/3 3/6 6/12"));
}

} // namespace

// setSteppings reads space-separated minor/major pairs. Per the cases: a comma reads as a decimal
// point, a doubled slash counts as one, and an unreadable number such as "x", "-", "." or "1e3"
// reads as 0. A piece without a slash, a piece with three parts, or spaces around the slash make
// it return false. Pairs read before the bad piece stay: "1/3 4 6/12" keeps 1/3, while "1/2/3"
// fails on its first piece and leaves none.
TEST(RulerScaleSteppings, ParsesPairsAndKeepsThoseBeforeABadPiece) {
    struct Case {
        const char *text;
        bool ok;
        std::vector<std::pair<double, double>> pairs;
    };
    const Case cases[] = {
        {"1/3 3/6 6/12", true, {{1, 3}, {3, 6}, {6, 12}}},
        {"", true, {}},
        {"  0,5/2.5  ", true, {{0.5, 2.5}}},
        {"1//3", true, {{1, 3}}},
        {"-2/x 1e3/+4", true, {{-2, 0}, {0, 0}}},
        {"-/.", true, {{0, 0}}},
        {"1/3 4 6/12", false, {{1, 3}}},
        {"1/2/3", false, {}},
        {"1 / 3", false, {}},
    };
    for (const Case &c : cases) {
        CRulerScale scale;
        // Five pairs are filled in before each case, so the checked pairs show that setSteppings
        // drops the old table before it parses.
        ASSERT_TRUE(scale.setSteppings("9/9 9/9 9/9 9/9 9/9"));
        EXPECT_EQ(scale.setSteppings(c.text), c.ok) << c.text;
        std::vector<std::pair<double, double>> pairs;
        for (const CRulerStepping *pair : scale.steppings)
            pairs.emplace_back(pair->minorStep, pair->majorStep);
        EXPECT_EQ(pairs, c.pairs) << c.text;
    }
}

TEST(RulerScaleFormat, PrintsValuesThroughTheFormatAndTitlesByPosition) {
    struct Case {
        double value;
        bool isLogarithmic;
        const char *format;
        const char *expected;
    };
    const Case cases[] = {
        {-3.2, false, "%.0f", "-3"},    {-0.3, false, "%.0f", "0"},     {12.0, false, "%.0f", "12"},
        {-0.4, false, "%.0f", "0"},     {-0.04, false, "%.1f", "-0.0"}, {2000.0, true, "%.0f", "2k"},
        {1500.0, true, "%.1f", "1.5k"}, {999.9, true, "%.0f", "1000"},  {1500.0, false, "%.1f", "1500.0"},
        {5.0, false, "%g dB", "5 dB"},  {5.0, false, "%s", "5"},        {5.0, false, "%f %f", "5"},
        {5.0, false, "%*f", "5"},       {5.0, false, "%Lf", "5"},       {5.0, false, "100%%", "100%"},
        {5.0, false, "", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(std::string(CRulerScale::formatLabel(c.value, c.isLogarithmic, c.format, nullptr, 0, 1).text8()),
                  c.expected)
            << c.value << " " << c.format;

    CStringList titles;
    for (const char *title : {"L", "R", "C", "S"})
        titles.add(title);
    // With four titles over 0 .. 9, the picks fit index = round((value - min) / (max - min) x 3),
    // clamped to the list. For example, 1.4 gives 0.47 and "L", 1.6 gives 0.53 and "R", 4.9 gives
    // 1.63 and "C", and -5 and 20 clamp to "L" and "S".
    const std::pair<double, const char *> picks[] = {{-5, "L"},  {0, "L"},   {1.4, "L"}, {1.6, "R"},
                                                     {4.9, "C"}, {7.6, "S"}, {9, "S"},   {20, "S"}};
    for (const auto &[value, title] : picks)
        EXPECT_EQ(std::string(CRulerScale::formatLabel(value, false, "%.0f", &titles, 0, 9).text8()), title) << value;
    // An empty range picks the first title.
    EXPECT_EQ(std::string(CRulerScale::formatLabel(7, false, "", &titles, 3, 3).text8()), "L");
}

// Flags, a width, a precision and "l" are all accepted on a single double conversion. Any other
// conversion, a star, a second conversion or a bare "%" falls back to the plain number. The plain
// number is short: 2.5 stays "2.5", -0.0 prints as "0" and 1500 prints as "1500", or as "1.5k" on
// a logarithmic scale.
TEST(RulerScaleFormat, AnythingButOneDoubleConversionPrintsThePlainNumber) {
    struct Case {
        double value;
        const char *format;
        const char *expected;
    };
    const Case cases[] = {
        {2.5, "gain %+08.3f dB", "gain +002.500 dB"},
        {2.5, "%-6.1e|", "2.5e+00|"},
        {2.5, "%#G%%", "2.50000%"},
        {2.5, "%lf", "2.500000"},
        {2.5, "dB", "dB"},
        {2.5, "%s", "2.5"},
        {2.5, "%n", "2.5"},
        {2.5, "%d", "2.5"},
        {2.5, "%x", "2.5"},
        {2.5, "%a", "2.5"},
        {2.5, "%.*f", "2.5"},
        {2.5, "%*.1f", "2.5"},
        {2.5, "%.1f %.1f", "2.5"},
        {2.5, "%.1f %s", "2.5"},
        {2.5, "%", "2.5"},
        {2.5, "%5", "2.5"},
        {-0.0, "%s", "0"},
        {1500.0, "%n", "1500"},
        // A width past three digits could only pad beyond the buffer.
        {2.5, "%9999f", "2.5"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(std::string(CRulerScale::formatLabel(c.value, false, c.format, nullptr, 0, 1).text8()), c.expected)
            << c.format;
    // The plain-number fallback still applies the thousands rule of logarithmic scales.
    EXPECT_EQ(std::string(CRulerScale::formatLabel(1500.0, true, "%n", nullptr, 0, 1).text8()), "1.5k");

    // Output longer than the buffer is cut to 127 characters.
    const std::string wide = CRulerScale::formatLabel(1.0, false, "%999.3f", nullptr, 0, 1).text8();
    // "%999.3f" is accepted because its width has three digits. Right-justified, it is 994 spaces
    // and then "1.000", so the first 127 characters are all spaces.
    EXPECT_EQ(wide.size(), 127u);
    EXPECT_EQ(wide, std::string(127, ' '));
    // 300 literal characters come before the conversion, so the cut keeps only the text before it.
    std::string literal(300, 'x');
    literal += "%.0f";
    EXPECT_EQ(std::string(CRulerScale::formatLabel(1.0, false, literal.c_str(), nullptr, 0, 1).text8()),
              std::string(127, 'x'));
}

// The first two numbers do not fit a signed 64-bit integer, the second being one past its largest
// value, and each reads as a zero step. The largest value itself, 9223372036854775807, is kept as
// a double.
TEST(RulerScaleSteppings, NumbersPastSixtyFourBitsReadAsZeroSteps) {
    CRulerScale scale;
    ASSERT_TRUE(scale.setSteppings("99999999999999999999/2 1/9223372036854775808 9223372036854775807/1"));
    ASSERT_EQ(scale.steppings.count(), 3);
    EXPECT_EQ(scale.steppings[0]->minorStep, 0.0);
    EXPECT_EQ(scale.steppings[0]->majorStep, 2.0);
    EXPECT_EQ(scale.steppings[1]->minorStep, 1.0);
    EXPECT_EQ(scale.steppings[1]->majorStep, 0.0);
    EXPECT_EQ(scale.steppings[2]->minorStep, 9223372036854775807.0);
}

// 0 .. 1000 laid over 100000 pixels. A walk is skipped when a step is infinite, NaN, not above
// zero or too fine for the candidate bound. The cases show this: a minor step of 0.01 is dropped
// even though 0.0101 walks.
TEST(RulerScaleLayout, WalksWithABrokenOrTooFineStepAreLeftOut) {
    struct Case {
        double minorStep;
        double majorStep;
        bool walks;
    };
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // 0 .. 1000: a step of 0.01 gives 100 002 candidates, 0.0101 just under 100 000.
    const Case cases[] = {
        {100.0, 500.0, true}, {0.0101, 500.0, true}, {0.01, 1e-300, false}, {1e-17, 1e-17, false},
        {inf, inf, false},    {nan, nan, false},     {-inf, 0.0, false},
    };
    for (const Case &c : cases) {
        CRulerScale scale;
        scale.start = 0;
        scale.end = 100000;
        scale.minValue = 0;
        scale.maxValue = 1000;
        scale.labelFormat = "%.4f";
        scale.minorStep = c.minorStep;
        scale.majorStep = c.majorStep;
        scale.layout(true);
        // The range ends always stand; walked lines come on top of them.
        const size_t walked =
            linesOf(scale, CRulerScale::kMinorLine).size() + linesOf(scale, CRulerScale::kMajorLine).size();
        EXPECT_EQ(walked > 0, c.walks) << c.minorStep << " " << c.majorStep;
        // The edge lines always hold exactly the two range ends here, because 0 is a range end and
        // is not strictly inside 0 .. 1000.
        EXPECT_EQ(linesOf(scale, CRulerScale::kEdgeLine), (std::vector<double>{0, 100000})) << c.minorStep;
    }
}

// When 0 lies strictly inside the range, a third edge line and a last label "0" are added. For -1
// .. 3 over 100 .. 200, the maximum sits at the start, so 0, a quarter of the way up from -1,
// lands at 200 - 25 = 175. A range wholly above or below 0 gets only its two ends.
TEST(RulerScaleLayout, TheZeroLineLiesBetweenTheEndsOfAnAxisThatStartsAwayFromZero) {
    struct Case {
        double start;
        double end;
        double minValue;
        double maxValue;
        std::vector<double> edges;
    };
    const Case cases[] = {
        {100, 200, -1, 1, {100, 200, 150}}, {100, 200, -1, 3, {100, 200, 175}}, {200, 100, -1, 1, {200, 100, 150}},
        {100, 200, 1, 3, {100, 200}},       {100, 200, -3, -1, {100, 200}},     {0, 100, -1, 1, {0, 100, 50}},
    };
    for (const Case &c : cases) {
        CRulerScale scale;
        scale.start = c.start;
        scale.end = c.end;
        scale.minValue = c.minValue;
        scale.maxValue = c.maxValue;
        scale.labelFormat = "%.0f";
        // No steps are set, so the only labels are the range ends and, where present, zero.
        scale.layout(true);
        EXPECT_EQ(linesOf(scale, CRulerScale::kEdgeLine), c.edges) << c.start << " " << c.end << " " << c.minValue;
        const bool hasZero = c.edges.size() == 3;
        EXPECT_EQ(scale.labels.count(), hasZero ? 3 : 2);
        if (hasZero) {
            EXPECT_EQ(labelsOf(scale).back(), (Label{c.edges[2], "0"}));
        }
    }
}

TEST(RulerScaleLayout, EmptyRangeAndZeroLength) {
    CRulerScale scale;
    scale.start = 0;
    scale.end = 100;
    scale.minValue = 0;
    scale.maxValue = 0;
    scale.labelFormat = "%.1f";
    // A range of 0 .. 0 yields neither labels nor lines.
    scale.layout(true);
    EXPECT_TRUE(scale.labels.isEmpty());
    EXPECT_TRUE(scale.hairlines.isEmpty());

    scale.maxValue = 5;
    // A length of zero leaves one label at the shared pixel with the maximum's text, and no lines.
    scale.start = scale.end = 30;
    scale.layout(true);
    EXPECT_EQ(labelsOf(scale), (std::vector<Label>{{30, "5.0"}}));
    EXPECT_TRUE(scale.hairlines.isEmpty());
}

TEST(RulerScaleLayout, ChoosesTheFirstPairWideEnoughAndLabelsStepsAwayFromEachOther) {
    CRulerScale scale;
    setUpSurfaceRuler(scale);
    scale.layout(true);

    // 1/3 spans 10 pixels (not above 15.6), 3/6 spans 30 and is chosen; the attribute steps come back.
    EXPECT_EQ(scale.steppingUsed, 1);
    // Layout reports the chosen pair through steppingUsed but leaves minorStep and majorStep at
    // the attribute values 1 and 6.
    EXPECT_EQ(scale.minorStep, 1.0);
    EXPECT_EQ(scale.majorStep, 6.0);
    // Labels come in the order range ends, zero, major steps and then minor steps, the minors from
    // the chosen pair's step of 3.
    EXPECT_EQ(labelsOf(scale), (std::vector<Label>{{0, "12"},
                                                   {240, "-12"},
                                                   {120, "0"},
                                                   {60, "6"},
                                                   {180, "-6"},
                                                   {30, "9"},
                                                   {90, "3"},
                                                   {150, "-3"},
                                                   {210, "-9"}}));
    // labelValues runs parallel to the labels, one value per label.
    EXPECT_EQ(valuesOf(scale), (std::vector<double>{12, -12, 0, 6, -6, 9, 3, -3, -9}));
    EXPECT_EQ(linesOf(scale, CRulerScale::kEdgeLine), (std::vector<double>{0, 240, 120}));
    EXPECT_EQ(linesOf(scale, CRulerScale::kMajorLine), (std::vector<double>{60, 180}));
    // The minor steps 6 and -6 lie on major lines and get no line of their own.
    EXPECT_EQ(linesOf(scale, CRulerScale::kMinorLine), (std::vector<double>{30, 90, 150, 210}));
}

TEST(RulerScaleLayout, TakesTheLastPairWhenNoneIsWideEnough) {
    CRulerScale scale;
    setUpSurfaceRuler(scale);
    // At one pixel per unit every pair spans under 15.6, so the last pair, index 2 (6/12), is used
    // and only the end and zero labels fit.
    scale.end = 24.0; // one pixel per unit: 6/12 spans 6 pixels
    scale.layout(true);
    EXPECT_EQ(scale.steppingUsed, 2);
    EXPECT_EQ(labelsOf(scale), (std::vector<Label>{{0, "12"}, {24, "-12"}, {12, "0"}}));
    // Lines of the walks keep 3 pixels from the range lines and 2 from each other.
    EXPECT_EQ(linesOf(scale, CRulerScale::kMajorLine), (std::vector<double>{}));
    EXPECT_EQ(linesOf(scale, CRulerScale::kMinorLine), (std::vector<double>{6, 18}));
}

TEST(RulerScaleLayout, WithoutPairsUsesTheAttributeStepsAndAZeroMinorStepWalksNothing) {
    CRulerScale scale;
    setUpSurfaceRuler(scale);
    // With the pairs cleared, the attribute steps are used. A minor step of 0 walks nothing, so
    // the edge kind is the only one filed.
    scale.steppings.clear();
    scale.minorStep = 0.0;
    scale.layout(true);
    EXPECT_EQ(labelsOf(scale), (std::vector<Label>{{0, "12"}, {240, "-12"}, {120, "0"}}));
    EXPECT_EQ(linesOf(scale, CRulerScale::kEdgeLine), (std::vector<double>{0, 240, 120}));
    EXPECT_EQ(scale.hairlines.count(), 1);

    scale.minorStep = 4.0;
    scale.majorStep = 8.0;
    scale.layout(true);
    // -1 marks that no pair was chosen. The majors at ±8 sit at pixels 40 and 200 and the minors
    // at ±4 at 80 and 160; the minors at ±8 are left to the majors.
    EXPECT_EQ(scale.steppingUsed, -1);
    EXPECT_EQ(linesOf(scale, CRulerScale::kMajorLine), (std::vector<double>{40, 200}));
    EXPECT_EQ(linesOf(scale, CRulerScale::kMinorLine), (std::vector<double>{80, 160}));
    EXPECT_EQ(
        labelsOf(scale),
        (std::vector<Label>{{0, "12"}, {240, "-12"}, {120, "0"}, {40, "8"}, {200, "-8"}, {80, "4"}, {160, "-4"}}));
}

TEST(RulerScaleLayout, HorizontalScaleRunsFromTheRight) {
    CRulerScale scale;
    setUpSurfaceRuler(scale);
    scale.start = 240.0;
    scale.end = 0.0;
    // Laying the scale out horizontally, with start 240 and end 0, places 12 at pixel 240 and -12
    // at pixel 0. origin and length come back as 0 and -240.
    scale.layout(false);
    EXPECT_EQ(scale.origin, 0.0);
    EXPECT_EQ(scale.length, -240.0);
    EXPECT_EQ(labelsOf(scale), (std::vector<Label>{{240, "12"},
                                                   {0, "-12"},
                                                   {120, "0"},
                                                   {180, "6"},
                                                   {60, "-6"},
                                                   {210, "9"},
                                                   {150, "3"},
                                                   {90, "-3"},
                                                   {30, "-9"}}));
    EXPECT_EQ(linesOf(scale, CRulerScale::kMajorLine), (std::vector<double>{180, 60}));
}

TEST(RulerScaleLayout, IntegerFormatKeepsOneLabelPerText) {
    CRulerScale scale;
    scale.start = 0;
    scale.end = 400;
    scale.minValue = 0;
    scale.maxValue = 2;
    scale.labelSize = 10;
    scale.minorStep = 0.25;
    scale.majorStep = 0.5;

    scale.labelFormat = "%.0f";
    // 0 .. 2 over 400 pixels gives 200 pixels per unit. Zero is a range end here, so no zero label
    // is added.
    scale.layout(true);
    // The quarter steps print "2", "1" or "0": a step printing the text of a range label goes, and of the
    // steps printing "1" only one stays.
    std::vector<std::string> texts;
    for (const Label &label : labelsOf(scale))
        texts.push_back(label.text);
    std::vector<std::string> sorted = texts;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(std::unique(sorted.begin(), sorted.end()), sorted.end()) << ::testing::PrintToString(texts);
    EXPECT_EQ(texts, (std::vector<std::string>{"2", "0", "1"}));
    // The "1" that stays is the label of the value 1, nearest to what it prints.
    EXPECT_EQ(labelsOf(scale)[2].position, 200.0);

    // One decimal keeps every text.
    scale.labelFormat = "%.1f";
    scale.layout(true);
    // With one decimal, the 2 range labels and the 7 quarter steps from 0.25 to 1.75 all have
    // distinct texts: 9 labels.
    EXPECT_EQ(scale.labels.count(), 9);
}

TEST(RulerScaleLayout, LogarithmicScaleFilesEveryLineAsMinorAndPrintsThousandsWithK) {
    CRulerScale scale;
    scale.isLogarithmic = true;
    scale.start = 0;
    scale.end = 300;
    scale.minValue = 10;
    scale.maxValue = 10000;
    scale.labelFormat = "%.0f";
    scale.labelSize = 20;
    scale.minStepSpacing = 24;
    scale.minorStep = 1;
    scale.majorStep = 10;
    // Three decades, 10 .. 10000, over 300 pixels give 100 pixels a decade, with 10000 at pixel 0
    // and 10 at pixel 300.
    scale.layout(false);

    EXPECT_TRUE(linesOf(scale, CRulerScale::kMajorLine).empty());
    EXPECT_TRUE(linesOf(scale, CRulerScale::kEdgeLine).empty());
    const std::vector<double> lines = linesOf(scale, CRulerScale::kMinorLine);
    // Range ends first, then one line per decade step at 100 pixels a decade.
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], 0.0);
    EXPECT_EQ(lines[1], 300.0);
    auto near = [&](double value) {
        for (double line : lines)
            if (std::fabs(line - value) < 1e-5)
                return true;
        return false;
    };
    EXPECT_TRUE(near(100.0)); // 1000
    EXPECT_TRUE(near(200.0)); // 100
    // 500 sits at 300 - 100 x (log10 500 - 1), about 130.1 pixels.
    EXPECT_TRUE(near(300.0 - 100.0 * std::log10(500.0) + 100.0));
    std::vector<Label> labels = labelsOf(scale);
    ASSERT_GE(labels.size(), 4u);
    // Labels start with the range ends, 10000 printed as "10k" at pixel 0 and 10 at pixel 300.
    EXPECT_EQ(labels[0], (Label{0, "10k"}));
    EXPECT_EQ(labels[1], (Label{300, "10"}));
    bool hasThousand = false;
    for (const Label &label : labels)
        if (label.text == "1k") {
            hasThousand = true;
            EXPECT_NEAR(label.position, 100.0, 1e-9);
        }
    EXPECT_TRUE(hasThousand);
}

TEST(RulerScaleLayout, WaveformMirrorsTheUpperHalf) {
    CRulerScale scale;
    scale.isWaveform = true;
    scale.start = 0;
    scale.end = 200;
    scale.minValue = 0;
    scale.maxValue = 1;
    scale.labelFormat = "%.1f";
    scale.labelSize = 10;
    scale.minorStep = 0.25;
    scale.majorStep = 0.5;
    // In waveform mode the 0 .. 1 range fills half the length, 100 pixels, from each end toward
    // the middle. 1.0 sits at both ends and 0.0 at pixel 100, and every step appears once in each
    // half.
    scale.layout(true);

    EXPECT_EQ(scale.length, 100.0);
    // With "%.1f", 0.75 and 0.25 print as "0.8" and "0.2".
    EXPECT_EQ(labelsOf(scale), (std::vector<Label>{{0, "1.0"},
                                                   {200, "1.0"},
                                                   {100, "0.0"},
                                                   {50, "0.5"},
                                                   {25, "0.8"},
                                                   {75, "0.2"},
                                                   {150, "0.5"},
                                                   {175, "0.8"},
                                                   {125, "0.2"}}));
    EXPECT_EQ(linesOf(scale, CRulerScale::kEdgeLine), (std::vector<double>{0, 200, 100}));
    EXPECT_EQ(linesOf(scale, CRulerScale::kMajorLine), (std::vector<double>{50, 150}));
    EXPECT_EQ(linesOf(scale, CRulerScale::kMinorLine), (std::vector<double>{25, 175, 75, 125}));
}

TEST(RulerScaleLayout, EqualEndsOfTheRangeGiveTheRangeLabelsOnly) {
    CRulerScale scale;
    setUpSurfaceRuler(scale);
    scale.minValue = scale.maxValue = 3.0;
    // With equal range ends, both end labels print "3", no zero label is added and no walk runs,
    // so only the edge kind is filed.
    scale.layout(true);
    EXPECT_EQ(labelsOf(scale), (std::vector<Label>{{0, "3"}, {240, "3"}}));
    EXPECT_EQ(linesOf(scale, CRulerScale::kEdgeLine), (std::vector<double>{0, 240}));
    EXPECT_EQ(scale.hairlines.count(), 1);
}

TEST(RulerScaleLayout, EvenlySpacedLabelsFillInFinerLevelsWhilePartIsVisible) {
    struct Source : CRulerScale::TextSource {
        // Gives labels a text from the normalized value, printed with three decimals.
        CString formatNormalized(double value) override { return CString::fromReal(value, 3); }
    };
    CRulerScale scale;
    scale.start = 0;
    scale.end = 240;
    scale.lineCount = 5;
    scale.visibleStart = 0;
    scale.visibleEnd = 240;
    // With lineCount 5 over 240 pixels, a major line and a label stand every 60 pixels from the
    // end back to the start. Without a text source each label reads "?".
    scale.layout(true);
    EXPECT_EQ(labelsOf(scale), (std::vector<Label>{{240, "?"}, {180, "?"}, {120, "?"}, {60, "?"}, {0, "?"}}));
    EXPECT_EQ(linesOf(scale, CRulerScale::kMajorLine), (std::vector<double>{240, 180, 120, 60, 0}));

    Source source;
    scale.lineCountParam = &source;
    scale.visibleEnd = 120;
    // With half the length visible, the visible 0 .. 120 pixels are labelled with the normalized
    // value 1 - position / 240, so 120 reads 0.500. The midpoints 90 and 30 come as a finer level
    // and are filed as minor lines.
    scale.layout(true);
    EXPECT_EQ(labelsOf(scale),
              (std::vector<Label>{{120, "0.500"}, {60, "0.750"}, {0, "1.000"}, {90, "0.625"}, {30, "0.875"}}));
    EXPECT_EQ(linesOf(scale, CRulerScale::kMinorLine), (std::vector<double>{90, 30}));

    // A quarter visible: 2 labels, the midpoint level brings 1, the next level of 2 would pass 5: it stops.
    scale.visibleEnd = 60;
    scale.layout(true);
    EXPECT_EQ(labelsOf(scale),
              (std::vector<Label>{{60, "0.750"}, {0, "1.000"}, {30, "0.875"}, {45, "0.813"}, {15, "0.938"}}));

    // A count beyond any axis is cut to a bounded one.
    scale.lineCountParam = nullptr;
    scale.visibleEnd = 240;
    // The largest 32-bit count is cut to 4096 labels, which still span from pixel 240 down to
    // about 0.
    scale.lineCount = 2147483647;
    scale.layout(true);
    EXPECT_EQ(scale.labels.count(), 4096);
    EXPECT_EQ(scale.labels[0]->position, 240.0);
    EXPECT_NEAR(scale.labels.last()->position, 0.0, 1e-9);
    scale.lineCount = 5;

    // Nothing visible: the levels end at pixel spacing instead of running on.
    scale.visibleStart = 1000;
    scale.visibleEnd = 1100;
    scale.layout(true);
    EXPECT_TRUE(scale.labels.isEmpty());
}

TEST(RulerScaleLayout, TitlesLabelsLieEvenlyWithTheirEntries) {
    CStringList titles;
    for (const char *title : {"A", "B", "C", "D"})
        titles.add(title);
    CRulerScale scale;
    scale.start = 0;
    scale.end = 90;
    scale.isLabelsLinear = true;
    scale.titles = &titles;
    // Four titles over 0 .. 90 lie 90 / 3 = 30 pixels apart, from the start to the end. No
    // hairlines are filed and no label values are kept.
    scale.layout(true);
    EXPECT_EQ(labelsOf(scale), (std::vector<Label>{{0, "A"}, {30, "B"}, {60, "C"}, {90, "D"}}));
    EXPECT_TRUE(scale.hairlines.isEmpty());
    EXPECT_TRUE(scale.labelValues.isEmpty());

    CStringList one;
    one.add("only");
    scale.titles = &one;
    scale.layout(true);
    // A single title is placed at the middle of the length, 45.
    EXPECT_EQ(labelsOf(scale), (std::vector<Label>{{45, "only"}}));

    scale.titles = nullptr;
    // Without a titles list, no labels are made.
    scale.layout(true);
    EXPECT_TRUE(scale.labels.isEmpty());
}

} // namespace tarn::test
