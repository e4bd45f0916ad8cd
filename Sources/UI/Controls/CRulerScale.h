#pragma once
// The scale and label layout of a ruler, held by value in CRuler: from a value range, its extent in pixels,
// the stepping table and the label settings it computes the label positions and texts and the line
// positions by kind. It works on numbers and texts alone and creates no views.
//
// Positions count in pixels along the axis from the top (vertical) or the left edge (horizontal) of the
// ruled view; the maximum lies at `start`, the minimum at `end` (in the middle of a waveform scale, whose
// maximum lies at both ends).
#include "Core/CArray.h"
#include "Core/CString.h"
#include "Core/CTreeMap.h"

#include <cstdint>

namespace tarn {

class CStringList;

// One label: where it lies along the axis and what it reads. value is the number the text was made from
// (not a number for the evenly spaced labels, whose texts come from their source).
struct CRulerLabel {
    double position = 0.0;
    CString text;
    double value = 0.0;
};

// A candidate pair of the stepping table: the minor step and the major step in value units.
struct CRulerStepping {
    double minorStep = 0.0;
    double majorStep = 0.0;
};

class CRulerScale {
public:
    // Line kinds, the keys of `hairlines`. A logarithmic scale files all its lines as minor.
    static constexpr int32_t kMinorLine = 0;
    static constexpr int32_t kMajorLine = 1;
    static constexpr int32_t kEdgeLine = 2;

    // Source of the texts of the evenly spaced labels: the display text of a normalised value 0..1.
    class TextSource {
    public:
        virtual ~TextSource() = default;
        virtual CString formatNormalized(double value) = 0;
    };

    // Source of a list of texts: the titles of a ruler's labels, the routing labels of its hint.
    class TitleSource {
    public:
        virtual ~TitleSource() = default;
        virtual const CStringList &titleTexts() = 0;
    };

    CRulerScale() = default;
    CRulerScale(const CRulerScale &) = delete;
    CRulerScale &operator=(const CRulerScale &) = delete;

    // Rebuilds hairlines, labels and labelValues from the other fields.
    void layout(bool isVertical);

    // Replaces the stepping table by the pairs of a text such as "1/3 3/6 6/12": pieces split at blanks,
    // each "minor/major". False at the first piece that is no pair; the pairs read before it stay.
    bool setSteppings(const CString &text);

    // The text of a label for a value: the titles entry the value falls on when a list is given, else the
    // value printed through the format (values above 999.9 of a logarithmic scale in thousands with "k").
    static CString formatLabel(double value, bool isLogarithmic, const CString &format, const CStringList *list,
                               double minValue, double maxValue);

    // Normalised position 0..1 of a value (shaped by the exponent) and the pixel offset of a normalised
    // position from `origin`.
    double normalized(double value) const;
    double offset(double t) const;

    // --- input ---
    double start = 0.0;
    double end = 0.0;
    bool isLabelsLinear = false;
    bool isLogarithmic = false;
    bool isWaveform = false;
    CString labelFormat;
    // Label box size along the axis, in pixels (already scaled).
    double labelSize = 0.0;
    // Evenly spaced labels; below 2 the mode is off.
    int32_t lineCount = 0;
    // Not owned; null gives the evenly spaced labels the text "?".
    TextSource *lineCountParam = nullptr;
    CArray<CRulerStepping *, 32, true> steppings;
    // Room one minor step needs for its pair to be chosen.
    double minStepSpacing = 0.0;
    double exponent = 1.0;
    double minorStep = 0.0;
    double majorStep = 0.0;
    // The titles list (not owned); null when there is none.
    const CStringList *titles = nullptr;
    double minValue = 0.0;
    double maxValue = 1.0;
    double visibleStart = 0.0;
    double visibleEnd = 0.0;
    // Thickness of the ruler before UI scaling.
    double rulerSize = 0.0;

    // --- output ---
    CTreeMap<int32_t, CArray<double>> hairlines;
    CArray<CRulerLabel *, 32, true> labels;
    // The value of each range and stepped label, in the order they were added.
    CArray<double> labelValues;
    double origin = 0.0;
    double length = 0.0;
    // Index of the stepping pair the last layout used; -1 when it used the steps as set.
    int32_t steppingUsed = -1;

private:
    void addLabel(double position, const CString &text, double value);
    void addLine(int32_t kind, double position);
    CString textOf(double value) const;
    void addRangeLabels();
    void walkSteps(bool isMajor, bool isVertical);
    void examineStep(double value, bool isMajor, bool isVertical, int32_t kind, double &lastLine, double &lastLabel);
    int32_t evenLabelLimit() const;
    // One level of evenly spaced labels; false when the level did not fit and no finer level may follow.
    bool addEvenLabels(double first, double step, bool isFirstLevel);
    void addTitlesLabels();
    void dedupeIntegerLabels(int32_t firstIndex);
};

} // namespace tarn
