// ember ui ruler: the label layout of a ruler for a value range and a pixel extent, as the ruler computes it
// on each layout pass: the step pair chosen, the labels with their positions, texts and values, and the line
// positions by kind.
#include "COptionParser.h"
#include "ToolText.h"

#include "Core/CStringList.h"
#include "UI/Controls/CRulerScale.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

using namespace tarn;
using ember::escaped;
using ember::fromUtf8;

// More evenly spaced labels than this are no ruler; it also bounds the work of one level.
constexpr int32_t kMaxLineCount = 10000;

// Fails when parseNumber refuses the text, and also when the parsed value is NaN or infinite.
bool parseFiniteNumber(const char *text, double &value) {
    return ember::parseNumber(text, value) && std::isfinite(value);
}

// Maps the key of a hairline kind to its name in the listing; any key outside the three known
// kinds lists as "other".
const char *kindName(int32_t kind) {
    switch (kind) {
    case CRulerScale::kMinorLine:
        return "minor";
    case CRulerScale::kMajorLine:
        return "major";
    case CRulerScale::kEdgeLine:
        return "edge";
    default:
        return "other";
    }
}

// NaN prints as "-". Other values print with up to ten significant digits, so 0.1 prints as "0.1"
// and 2500 as "2500".
void printNumber(double value) {
    if (std::isnan(value))
        std::printf("-");
    else
        std::printf("%.10g", value);
}

} // namespace

namespace ember {

// Parses the options onto a CRulerScale, runs one layout pass, and prints the scale's settings,
// the chosen stepping pair, the labels and the line positions by kind. It returns 0 once printed,
// or the parser's code when an option is refused.
int runUiRuler(int argc, char **argv) {
    CRulerScale scale;
    bool isVertical = false;
    bool hasVisible = false;
    CStringList titles;
    COptionParser options("ember ui ruler");
    // Each numeric option is bound to the scale field it overwrites. The same table declares the
    // options and reads them back, so the two cannot drift apart.
    const struct {
        const char *name;
        const char *valueName;
        double *value;
    } numbers[] = {{"--min", "A", &scale.minValue},        {"--max", "B", &scale.maxValue},
                   {"--start", "S", &scale.start},         {"--end", "E", &scale.end},
                   {"--exponent", "X", &scale.exponent},   {"--step-minor", "m", &scale.minorStep},
                   {"--step-major", "M", &scale.majorStep}};
    for (const auto &number : numbers)
        options.option(number.name, number.valueName);
    options.flag("--vertical");
    options.flag("--log");
    options.flag("--waveform");
    options.option("--format", "F");
    options.option("--stepping", "T");
    options.option("--label-size", "N");
    options.option("--line-count", "n");
    options.option("--visible", "a b");
    options.flag("--labels-linear");
    options.option("--titles", "A,B,...");
    // Parsing starts after the first two arguments.
    if (!options.parse(argc - 2, argv + 2))
        return options.exitCode();
    // An absent option succeeds and leaves the field at the scale's own default. Only given text
    // that fails to parse, or parses to a non-finite value, is refused.
    const auto numberOf = [&options](const char *name, double &value) {
        const char *text = options.value(name);
        return text == nullptr || parseFiniteNumber(text, value);
    };
    for (const auto &number : numbers)
        if (!numberOf(number.name, *number.value))
            return options.refuse(number.name, options.value(number.name), "the value is a finite number");
    isVertical = options.has("--vertical");
    // These options can only switch a setting on. A scale that already defaults to true stays true
    // without the flag.
    scale.isLogarithmic = scale.isLogarithmic || options.has("--log");
    scale.isWaveform = scale.isWaveform || options.has("--waveform");
    scale.isLabelsLinear = scale.isLabelsLinear || options.has("--labels-linear");
    if (const char *format = options.value("--format"))
        scale.labelFormat = fromUtf8(format);
    if (const char *stepping = options.value("--stepping"))
        if (!scale.setSteppings(fromUtf8(stepping))) {
            return options.refuse("--stepping", stepping, "steppings read MINOR/MAJOR pairs (\"1/3 3/6\")");
        }
    if (const char *text = options.value("--titles")) {
        // The scale keeps a pointer to the local list, which stays alive until layout and printing
        // are done. The false argument is passed through to split as given.
        fromUtf8(text).split(titles, ',', false);
        scale.titles = &titles;
    }
    if (options.has("--visible")) {
        // The second-to-last value is the visible start and the last value is the visible end.
        const CArray<const char *> visible = options.values("--visible");
        if (!parseFiniteNumber(visible.last(), scale.visibleEnd) ||
            !parseFiniteNumber(visible[visible.count() - 2], scale.visibleStart))
            return options.refuse("--visible",
                                  (std::string(visible[visible.count() - 2]) + " " + visible.last()).c_str(),
                                  "the visible range is two finite numbers");
        hasVisible = true;
    }
    double number = 0.0;
    if (options.has("--label-size")) {
        if (!numberOf("--label-size", number))
            return options.refuse("--label-size", options.value("--label-size"), "the size is a finite number");
        // Rounds half away from zero, so 12.5 becomes 13 and -12.5 becomes -13.
        scale.labelSize = roundHalfAway(number);
    }
    if (options.has("--line-count")) {
        // Fractions, negatives and values above the bound are refused. 10000 passes, while 10000.5
        // and 10001 fail.
        if (!numberOf("--line-count", number) || number != std::floor(number) || number < 0 || number > kMaxLineCount)
            return options.refuse("--line-count", options.value("--line-count"),
                                  "the count is a whole number from 0 to " + std::to_string(kMaxLineCount));
        scale.lineCount = static_cast<int32_t>(number);
    }
    // As a ruler sets it: the room one minor step needs, and the whole axis visible unless told.
    scale.minStepSpacing = 1.2 * scale.labelSize;
    if (!hasVisible) {
        // fmin and fmax keep a reversed axis in order. For example, start 400 and end 0 give a
        // visible range of 0 to 401.
        scale.visibleStart = std::fmin(scale.start, scale.end);
        scale.visibleEnd = std::fmax(scale.start, scale.end) + 1.0;
    }

    // The printing below reads the fields this pass fills: origin, length, steppingUsed, labels
    // and hairlines.
    scale.layout(isVertical);

    std::printf("scale %s%s %s: min ", scale.isLogarithmic ? "logarithmic" : "linear",
                scale.isWaveform ? " waveform" : "", isVertical ? "vertical" : "horizontal");
    printNumber(scale.minValue);
    std::printf(" max ");
    printNumber(scale.maxValue);
    std::printf(" start %.4f end %.4f origin %.4f length %.4f\n", scale.start, scale.end, scale.origin, scale.length);
    // A negative index means no stepping pair was chosen, so no stepping line is printed.
    if (scale.steppingUsed >= 0) {
        const CRulerStepping *pair = scale.steppings[scale.steppingUsed];
        std::printf("stepping %d: ", scale.steppingUsed);
        printNumber(pair->minorStep);
        std::printf("/");
        printNumber(pair->majorStep);
        std::printf("\n");
    }
    std::printf("labels %d\n", scale.labels.count());
    for (const CRulerLabel *label : scale.labels) {
        std::printf("  %.4f \"%s\" ", label->position, escaped(label->text).c_str());
        printNumber(label->value);
        std::printf("\n");
    }
    // Prints one line per hairline kind: the kind's name, its count, and each position with four
    // decimals.
    for (const auto &kind : scale.hairlines) {
        std::printf("lines %s %d:", kindName(kind.key), kind.value.count());
        for (double position : kind.value)
            std::printf(" %.4f", position);
        std::printf("\n");
    }
    return 0;
}

} // namespace ember
