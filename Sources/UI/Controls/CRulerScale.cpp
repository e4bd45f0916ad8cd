/*
 * Computes a ruler's layout. layout clears the outputs and takes origin and a signed length from
 * start and end, then follows one of three paths. With lineCount at least 2 it places evenly
 * spaced labels in levels of halving spacing. With isLabelsLinear set it places one label per
 * title. Otherwise it adds range labels for the maximum, minimum and zero, then walks the steps,
 * major before minor. Every value reaches pixels through normalized and then offset. On the
 * stepped path, integer-text labels are deduplicated and then mirrored for a waveform, in that
 * order.
 */
#include "UI/Controls/CRulerScale.h"

#include "Core/CStringList.h"
#include "Core/FormatDouble.h"

#include <cmath>
#include <limits>

namespace tarn {

namespace {

// Tolerance for the zero and equality tests of isZero, which treats anything within it as 0.
constexpr double kEpsilon = 2.220446049250313e-16;
// Value of the evenly spaced labels, whose texts come from lineCountParam rather than from a
// number.
const double kNoValue = std::numeric_limits<double>::quiet_NaN();
// More evenly spaced labels than this are no ruler: a larger count from a description is cut to it, so that
// one level stays a bounded amount of work.
constexpr int32_t kMaxEvenLabels = 4096;
// A walk with more candidates than this has a step far below a pixel; it is left out instead of run.
constexpr int64_t kMaxWalkCandidates = 100000;

bool isZero(double value) { return std::fabs(value) <= kEpsilon; }

} // namespace

// The result is 0 at the minimum and 1 at the maximum. A logarithmic scale with a zero minimum
// maps every value to 0, since its logarithm would be undefined. An exponent other than 1 bends t;
// values below 0 are held at 0 first, so pow never sees a negative base.
double CRulerScale::normalized(double value) const {
    double t;
    if (isLogarithmic)
        t = isZero(minValue) ? 0.0 : (std::log(value) - std::log(minValue)) / std::log(maxValue / minValue);
    else
        t = (value - minValue) / (maxValue - minValue);
    if (std::fabs(exponent - 1.0) > kEpsilon)
        t = t < 0.0 ? 0.0 : std::pow(t, exponent);
    return t;
}

// The maximum (t = 1) lands at offset 0 from origin when end is past start. Example: start 0, end
// 200, t 0.25 gives 150. When end lies before start the extent is negative, so -t * extent still
// counts up from origin. A waveform scale uses only half the extent.
double CRulerScale::offset(double t) const {
    const double extent = (end - start) * (isWaveform ? 0.5 : 1.0);
    return end > start ? (1.0 - t) * extent : -t * extent;
}

CString CRulerScale::formatLabel(double value, bool isLogarithmic, const CString &format, const CStringList *list,
                                 double minValue, double maxValue) {
    if (list != nullptr) {
        double g = 0.0;
        // A zero-width range leaves g at 0, so every value reads as the first title.
        if (std::fabs(maxValue - minValue) > kEpsilon) {
            g = (value - minValue) / (maxValue - minValue);
            g = g < 0.0 ? 0.0 : (g > 1.0 ? 1.0 : g);
            if (std::isnan(g))
                g = 0.0;
        }
        // Example: 5 titles and a value halfway through the range give g 0.5 and index round(4 *
        // 0.5) = 2, the third title.
        const double index = roundHalfAway((list->count() - 1) * g);
        // A missing entry gives an empty text, which dedupeIntegerLabels later skips.
        if (index < 0.0 || index >= list->count() || list->at(static_cast<int32_t>(index)) == nullptr)
            return CString();
        return *list->at(static_cast<int32_t>(index));
    }

    const char *suffix = "";
    // Example: 2500 on a logarithmic scale is printed as 2.5 with a "k" after the formatted
    // number.
    if (isLogarithmic && value > 999.9) {
        suffix = "k";
        value /= 1000.0;
    }
    // The format comes from the description: anything but one double conversion gives way to the plain number.
    CString text = formatDouble(format, value);
    // A small negative value can print as "-0"; it reads as a plain 0.
    if (text == "-0")
        text = "0";
    text.append(suffix);
    return text;
}

bool CRulerScale::setSteppings(const CString &text) {
    // The table is emptied before parsing, so a failed parse leaves only the pairs before the bad
    // piece.
    steppings.clear();
    CStringList pieces;
    text.split(pieces, ' ', true);
    CStringList parts;
    for (const CString *piece : pieces) {
        piece->split(parts, '/', true);
        if (parts.count() != 2)
            return false;
        CRulerStepping *pair = steppings.appendNew();
        // A part that is no number makes that step 0; the pair still counts.
        if (!parseDecimal(*parts[0], pair->minorStep, true))
            pair->minorStep = 0.0;
        if (!parseDecimal(*parts[1], pair->majorStep, true))
            pair->majorStep = 0.0;
    }
    return true;
}

void CRulerScale::addLabel(double position, const CString &text, double value) {
    CRulerLabel *label = labels.appendNew();
    label->position = position;
    label->text = text;
    label->value = value;
}

void CRulerScale::addLine(int32_t kind, double position) { hairlines.findOrInsert(kind)->value.append(position); }

CString CRulerScale::textOf(double value) const {
    return formatLabel(value, isLogarithmic, labelFormat, titles, minValue, maxValue);
}

void CRulerScale::layout(bool isVertical) {
    hairlines.clear();
    labels.clear();
    labelValues.clear();
    steppingUsed = -1;

    // origin is the lower of start and end, the point that offset counts from, so positions are
    // offset + origin.
    origin = start + std::fmin(0.0, end - start);
    length = (end - start) * (isWaveform ? 0.5 : 1.0);

    // With both ends at zero there is no range to mark, and no line or label is made.
    if (isZero(minValue) && isZero(maxValue))
        return;
    // A ruled view with no extent gets the maximum's label alone, at start.
    if (isZero(length)) {
        addLabel(start, textOf(maxValue), maxValue);
        return;
    }
    if (lineCount >= 2) {
        double first = 0.0;
        // Example: lineCount 5 gives step 0.25 and labels at h = 0, 0.25, 0.5, 0.75 and 1. The
        // next level starts at 0.125 with the same step, filling the midpoints. After that both
        // first and step halve, so each level fills the gaps the last one left.
        double step = 1.0 / (evenLabelLimit() - 1);
        bool isFirstLevel = true;
        // Stops when a level would exceed the label limit (that level is not added), once the
        // limit is reached, or when a step drops below a pixel.
        while (addEvenLabels(first, step, isFirstLevel) && labels.count() < evenLabelLimit()) {
            if (isFirstLevel)
                first = step / 2.0;
            else {
                first /= 2.0;
                step /= 2.0;
            }
            isFirstLevel = false;
            // Finer levels than a pixel cannot place a label apart from its neighbours.
            if (std::fabs(step * length) < 1.0)
                break;
        }
        return;
    }
    if (isLabelsLinear) {
        addTitlesLabels();
        return;
    }

    addRangeLabels();
    // Range labels come first in labels and labelValues, so rangeCount marks where the stepped
    // labels begin.
    const int32_t rangeCount = labelValues.count();
    if (steppings.isEmpty()) {
        // Without a table, a zero minor step means no walk at all.
        if (isZero(minorStep))
            return;
        walkSteps(true, isVertical);
        walkSteps(false, isVertical);
    } else {
        const double savedMinor = minorStep;
        const double savedMajor = majorStep;
        // Takes the first pair whose minor step is more than minStepSpacing pixels long. If none
        // is, the loop ends on the last pair and that one is used. The ruler's own steps are
        // restored afterwards, so layout can run again from the same input.
        for (int32_t i = 0; i < steppings.count(); ++i) {
            minorStep = steppings[i]->minorStep;
            majorStep = steppings[i]->majorStep;
            steppingUsed = i;
            if (std::fabs(offset(normalized(0.0)) - offset(normalized(minorStep))) > minStepSpacing)
                break;
        }
        walkSteps(true, isVertical);
        walkSteps(false, isVertical);
        minorStep = savedMinor;
        majorStep = savedMajor;
    }

    // Deduplication runs only for formats with no decimal point or with ".0f", where distinct
    // values can print the same.
    if (!labelFormat.matchWildcard("*.*") || labelFormat.matchWildcard("*.0f"))
        dedupeIntegerLabels(rangeCount);

    // Each stepped label is mirrored about the middle of the axis, after deduplication so the
    // mirrors copy the kept set. The mirrors get no labelValues entry.
    if (isWaveform) {
        const int32_t count = labels.count();
        for (int32_t i = rangeCount; i < count; ++i) {
            const CRulerLabel *label = labels[i];
            addLabel(start + end - label->position, label->text, label->value);
        }
    }
}

void CRulerScale::addRangeLabels() {
    // A logarithmic scale files its range lines as minor, like all its lines.
    const int32_t kind = isLogarithmic ? kMinorLine : kEdgeLine;
    addLine(kind, start);
    // labelValues receives the maximum, the second maximum of a waveform, the minimum and then
    // zero, in the same order as their labels.
    labelValues.append(maxValue);
    addLabel(start, textOf(maxValue), maxValue);
    if (isWaveform) {
        addLine(kind, end);
        labelValues.append(maxValue);
        addLabel(end, textOf(maxValue), maxValue);
    }
    addLine(kind, start + length);
    labelValues.append(minValue);
    addLabel(start + length, textOf(minValue), minValue);

    if (isLogarithmic)
        return;
    const double z = offset(normalized(0.0));
    // z counts from origin; the ends count from the axis start.
    const double position = z + origin;
    // Zero gets a line and a label only strictly between the ends, with either sign of length. A
    // logarithmic scale has no zero and returned above.
    const bool inside = (length > 0.0 && start < position && position < start + length) ||
                        (length < 0.0 && start + length < position && position < start);
    if (!inside)
        return;
    addLine(kEdgeLine, z + origin);
    labelValues.append(0.0);
    addLabel(z + origin, textOf(0.0), 0.0);
    if (isWaveform)
        addLine(kEdgeLine, start + end - origin - z);
}

void CRulerScale::walkSteps(bool isMajor, bool isVertical) {
    const int32_t kind = isLogarithmic ? kMinorLine : (isMajor ? kMajorLine : kMinorLine);
    // lastLine and lastLabel start at twice the length, outside the axis, so the first candidate
    // is never held back by an earlier one.
    double lastLine = 2.0 * length;
    double lastLabel = 2.0 * length;

    if (isLogarithmic) {
        const double pMax = offset(normalized(maxValue));
        bool havePrevious = false;
        bool previousAbove = false;
        bool crossed = false;
        // Candidates go down from 100 * 10^4 through 1 * 10^4, then 9 * 10^k to 1 * 10^k for k = 3
        // to 1, and finally 9 down to 2. That is a 1-2-…-9 ladder per decade, walked from the top.
        for (int32_t k = 4; k >= 0; --k) {
            const double power = std::pow(10.0, k);
            const int32_t highest = k == 4 ? 100 : 9;
            const int32_t lowest = k == 0 ? 2 : 1;
            for (int32_t n = highest; n >= lowest; --n) {
                const double value = n * power;
                const bool above = value > maxValue;
                // Just below the maximum a candidate too near its label is left out.
                const bool drop = !crossed && havePrevious && previousAbove && value < maxValue &&
                                  std::fabs(pMax - offset(normalized(value))) <= labelSize;
                // crossed turns true at the first candidate below the maximum, so only that one
                // candidate can be dropped.
                if (havePrevious && previousAbove && value < maxValue)
                    crossed = true;
                havePrevious = true;
                previousAbove = above;
                if (!drop)
                    examineStep(value, isMajor, isVertical, kind, lastLine, lastLabel);
            }
        }
        return;
    }

    double step = isMajor ? majorStep : minorStep;
    // With the maximum below the minimum the walk must go upward, so the step changes sign.
    if (maxValue < minValue)
        step = -step;
    // A zero or broken step would never reach the minimum; one that far below a pixel is no ruler either.
    if (isZero(step) || !std::isfinite(step))
        return;
    const bool reversed = maxValue < minValue;
    // Example: max 10, min 0, step 3. next is (3 + 2) * 3 = 15 and the candidate count is 5. The
    // values visited are 12 (above max, skipped), 9, 6, 3 and 0. examineStep turns 0 away, then
    // next reaches the minimum and the walk ends.
    double next = (roundHalfAway(maxValue / step) + 2.0) * step;
    const double candidateCount = (next - minValue) / step;
    // Written as a negated <=, so a NaN count also ends the walk.
    if (!(candidateCount <= static_cast<double>(kMaxWalkCandidates)))
        return;
    // The count above is exact to rounding; the bound keeps a walk finite whatever the arithmetic does.
    for (int64_t candidates = 0; candidates <= kMaxWalkCandidates + 2; ++candidates) {
        if (isZero(next - minValue) || (reversed ? next > minValue : next < minValue))
            return;
        const double value = next - step;
        next = value;
        if (reversed ? value < maxValue : value > maxValue)
            continue;
        examineStep(value, isMajor, isVertical, kind, lastLine, lastLabel);
    }
}

void CRulerScale::examineStep(double value, bool isMajor, bool isVertical, int32_t kind, double &lastLine,
                              double &lastLabel) {
    // The minimum, maximum and zero already have range labels and lines.
    if (isZero(value - minValue) || isZero(value - maxValue) || isZero(value))
        return;
    const double pMin = offset(normalized(minValue));
    const double pMax = offset(normalized(maxValue));
    const double pZero = offset(normalized(0.0));
    const double o = offset(normalized(value));
    const double position = o + origin;

    // A line needs more than 2 px from the last kept line and more than 3 px from the zero,
    // minimum and maximum positions.
    if (std::fabs(lastLine - o) > 2.0 && std::fabs(pZero - o) > 3.0 && std::fabs(pMin - o) > 3.0 &&
        std::fabs(pMax - o) > 3.0) {
        bool keep = true;
        if (!isMajor) {
            // A minor line on a major one would only thicken it.
            for (double major : hairlines.findOrInsert(kMajorLine)->value)
                if (std::fabs(major + 1.0 - position) < 2.0)
                    keep = false;
        }
        // On a vertical ruler a line past the axis end is not kept.
        if (keep && isVertical && position > start + length)
            keep = false;
        if (keep) {
            lastLine = o;
            addLine(kind, position);
            if (isWaveform)
                addLine(kind, start + end - origin - o);
        }
    }

    // A label needs more than labelSize from the last label and from the range labels. A minor
    // candidate is also checked against every label placed so far, majors included.
    if (std::fabs(lastLabel - o) > labelSize && std::fabs(pMin - o) > labelSize && std::fabs(pMax - o) > labelSize &&
        std::fabs(pZero - o) > labelSize) {
        // Without a label size no label can be too near; the search would only cost time.
        if (!isMajor && labelSize > 0.0)
            for (const CRulerLabel *label : labels)
                if (std::fabs(label->position - position) < labelSize)
                    return;
        // A line can lie outside the range, but its label is only added for a value within it.
        const bool inRange =
            maxValue < minValue ? (maxValue <= value && value <= minValue) : (minValue <= value && value <= maxValue);
        if (!inRange)
            return;
        lastLabel = o;
        labelValues.append(value);
        addLabel(position, textOf(value), value);
    }
}

bool CRulerScale::addEvenLabels(double first, double step, bool isFirstLevel) {
    CArray<CRulerLabel *, 32, true> level;
    // The bound 1.0001 lets h reach 1 despite accumulated rounding from repeated addition.
    for (double h = first; h < 1.0001; h += step) {
        const double position = (1.0 - h) * length + start;
        // Only positions within the visible span, give or take 0.1 px, become labels.
        if (position < visibleStart - 0.1 || position > visibleEnd + 0.1)
            continue;
        CRulerLabel *label = level.appendNew();
        label->position = position;
        label->text = lineCountParam != nullptr ? lineCountParam->formatNormalized(h) : CString("?");
        label->value = kNoValue;
        // A level is added whole or not at all: once the total would pass the limit it is
        // abandoned, and false ends the level loop in layout.
        if (level.count() + labels.count() > evenLabelLimit())
            return false;
    }
    // The first level draws major lines and every finer level draws minor ones.
    const int32_t kind = isFirstLevel ? kMajorLine : kMinorLine;
    while (!level.isEmpty()) {
        CRulerLabel *label = level.take(0);
        addLine(kind, label->position);
        labels.append(label);
    }
    return true;
}

int32_t CRulerScale::evenLabelLimit() const { return lineCount < kMaxEvenLabels ? lineCount : kMaxEvenLabels; }

void CRulerScale::addTitlesLabels() {
    if (titles == nullptr || titles->isEmpty())
        return;
    const int32_t n = titles->count();
    for (int32_t i = 0; i < n; ++i) {
        // Title i lands at its own fraction of the axis, and its interpolated value maps back to
        // entry i in formatLabel. A single title sits in the middle.
        const double t = n == 1 ? 0.0 : static_cast<double>(i) / (n - 1);
        const double position = start + length * (n == 1 ? 0.5 : t);
        const double value = minValue + t * (maxValue - minValue);
        addLabel(position, textOf(value), value);
    }
}

void CRulerScale::dedupeIntegerLabels(int32_t firstIndex) {
    CArray<CRulerLabel *, 32, true> kept;
    const int32_t count = labels.count();
    for (int32_t i = 0; i < count; ++i) {
        CRulerLabel *label = labels[i];
        // Range labels are copied unchanged and also serve as texts that later labels may not
        // repeat.
        if (i < firstIndex) {
            CRulerLabel *copy = kept.appendNew();
            *copy = *label;
            continue;
        }
        if (label->text.isEmpty())
            continue;
        double number = 0.0;
        // A text that does not parse counts as -999, far from any value, so distance alone does
        // not prefer a label.
        if (!parseDecimal(label->text, number, true))
            number = -999.0;
        bool isRangeText = false;
        for (int32_t j = 0; j < firstIndex && j < count; ++j)
            if (labels[j]->text == label->text)
                isRangeText = true;
        if (isRangeText)
            continue;
        // Among stepped labels sharing this text, the one whose value lies nearest the number the
        // text shows is kept. Example: 1.2 and 0.9 both read "1"; 0.9 is 0.1 away and wins.
        // Mirrored waveform labels have no labelValues entry and are never chosen.
        int32_t chosen = i;
        double best = 999.0;
        for (int32_t j = i; j < count; ++j) {
            if (labels[j]->text != label->text || j >= labelValues.count())
                continue;
            const double distance = std::fabs(labelValues[j] - number);
            if (distance < best) {
                best = distance;
                chosen = j;
            }
        }
        CRulerLabel *copy = kept.appendNew();
        *copy = *labels[chosen];
        const CString text(label->text);
        // Blanking the text of every label from here on with the same text makes the empty check
        // skip them later, so each text is kept once.
        for (int32_t j = i; j < count; ++j)
            if (labels[j]->text == text)
                labels[j]->text = CString();
    }
    // labels is rebuilt from kept, with range labels first and then one label per distinct stepped
    // text.
    labels.clear();
    while (!kept.isEmpty())
        labels.append(kept.take(0));
}

} // namespace tarn
