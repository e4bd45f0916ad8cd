// ember ui ruler: the label layout of a ruler for a value range and a pixel extent, as the ruler computes it
// on each layout pass: the step pair chosen, the labels with their positions, texts and values, and the line
// positions by kind.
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

int usage() {
    std::fprintf(stderr,
                 "usage: ember ui ruler [--min A] [--max B] [--start S] [--end E] [--vertical] [--log] [--waveform] "
                 "[--exponent X] [--format F] [--stepping T] [--step-minor m] [--step-major M] [--label-size N] "
                 "[--line-count n] [--visible a b] [--labels-linear --titles A,B,...]\n");
    return 2;
}

bool parseFiniteNumber(const char *text, double &value) {
    return ember::parseNumber(text, value) && std::isfinite(value);
}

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

void printNumber(double value) {
    if (std::isnan(value))
        std::printf("-");
    else
        std::printf("%.10g", value);
}

} // namespace

namespace ember {

int runUiRuler(int argc, char **argv) {
    CRulerScale scale;
    bool isVertical = false;
    bool hasVisible = false;
    CStringList titles;
    for (int i = 2; i < argc; ++i) {
        const char *name = argv[i];
        if (!std::strcmp(name, "--vertical")) {
            isVertical = true;
            continue;
        }
        if (!std::strcmp(name, "--log")) {
            scale.isLogarithmic = true;
            continue;
        }
        if (!std::strcmp(name, "--waveform")) {
            scale.isWaveform = true;
            continue;
        }
        if (!std::strcmp(name, "--labels-linear")) {
            scale.isLabelsLinear = true;
            continue;
        }
        if (i + 1 >= argc)
            return usage();
        const char *value = argv[++i];
        double number = 0.0;
        if (!std::strcmp(name, "--format")) {
            scale.labelFormat = fromUtf8(value);
        } else if (!std::strcmp(name, "--stepping")) {
            if (!scale.setSteppings(fromUtf8(value))) {
                std::fprintf(stderr, "ember ui ruler: invalid stepping '%s'\n", value);
                return 2;
            }
        } else if (!std::strcmp(name, "--titles")) {
            fromUtf8(value).split(titles, ',', false);
            scale.titles = &titles;
        } else if (!std::strcmp(name, "--visible")) {
            double last = 0.0;
            if (i + 1 >= argc || !parseFiniteNumber(value, number) || !parseFiniteNumber(argv[++i], last))
                return usage();
            scale.visibleStart = number;
            scale.visibleEnd = last;
            hasVisible = true;
        } else if (!parseFiniteNumber(value, number)) {
            return usage();
        } else if (!std::strcmp(name, "--min")) {
            scale.minValue = number;
        } else if (!std::strcmp(name, "--max")) {
            scale.maxValue = number;
        } else if (!std::strcmp(name, "--start")) {
            scale.start = number;
        } else if (!std::strcmp(name, "--end")) {
            scale.end = number;
        } else if (!std::strcmp(name, "--exponent")) {
            scale.exponent = number;
        } else if (!std::strcmp(name, "--step-minor")) {
            scale.minorStep = number;
        } else if (!std::strcmp(name, "--step-major")) {
            scale.majorStep = number;
        } else if (!std::strcmp(name, "--label-size")) {
            scale.labelSize = roundHalfAway(number);
        } else if (!std::strcmp(name, "--line-count")) {
            if (number != std::floor(number) || number < 0 || number > kMaxLineCount)
                return usage();
            scale.lineCount = static_cast<int32_t>(number);
        } else {
            return usage();
        }
    }
    // As a ruler sets it: the room one minor step needs, and the whole axis visible unless told.
    scale.minStepSpacing = 1.2 * scale.labelSize;
    if (!hasVisible) {
        scale.visibleStart = std::fmin(scale.start, scale.end);
        scale.visibleEnd = std::fmax(scale.start, scale.end) + 1.0;
    }

    scale.layout(isVertical);

    std::printf("scale %s%s %s: min ", scale.isLogarithmic ? "logarithmic" : "linear",
                scale.isWaveform ? " waveform" : "", isVertical ? "vertical" : "horizontal");
    printNumber(scale.minValue);
    std::printf(" max ");
    printNumber(scale.maxValue);
    std::printf(" start %.4f end %.4f origin %.4f length %.4f\n", scale.start, scale.end, scale.origin, scale.length);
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
    for (const auto &kind : scale.hairlines) {
        std::printf("lines %s %d:", kindName(kind.key), kind.value.count());
        for (double position : kind.value)
            std::printf(" %.4f", position);
        std::printf("\n");
    }
    return 0;
}

} // namespace ember
