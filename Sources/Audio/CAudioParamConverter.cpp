/*
 * Provides the range arithmetic that the value converters share. Every operation reads the
 * component's minimum and maximum from the description it is given and keeps nothing between
 * calls. The static helpers give derived classes clamping, the endings of their text parsers, and
 * the logarithmic and square-law mappings. The virtual linear pair is the default mapping.
 * Initialisation reads the two attributes that buildAttrTable declares.
 */
#include "Audio/CAudioParamConverter.h"

#include "Audio/CAudioParamInfo.h"
#include "Core/CError.h"

#include <cmath>

namespace tarn {

namespace {
const char kUnit[] = "Sources/Audio/CAudioParamConverter";
}

// The base's children are initialised first; its error is returned with this unit and the object's
// name attached, and the attributes are then left unread.
CError *CAudioParamConverter::initChilds() {
    if (CError *error = CObject::initChilds())
        return withLocation(error, kUnit, __LINE__, getName());
    label = getAttrString("label");
    isDiscrete = getAttrBool("is-discrete") ? 1 : 0;
    return nullptr;
}

double CAudioParamConverter::getMin(const CAudioParamInfo &info, int32_t component) {
    return info.minValues[component];
}

double CAudioParamConverter::getMax(const CAudioParamInfo &info, int32_t component) {
    return info.maxValues[component];
}

// Example: a description written as minimum 10 and maximum -10 is swapped to the range -10..10, so
// a value of 20 comes back as 10 and -15 as -10.
double CAudioParamConverter::keepInRange(const CAudioParamInfo &info, int32_t component, double value) {
    double lo = info.minValues[component];
    double hi = info.maxValues[component];
    if (lo > hi) {
        double swap = lo;
        lo = hi;
        hi = swap;
    }
    // A value that is not a number stays one; the callers' parsers never produce it.
    return value < lo ? lo : value > hi ? hi : value;
}

double CAudioParamConverter::parsedInRange(const CAudioParamInfo &info, int32_t component, bool good, double value,
                                           uint8_t *ok) {
    if (ok != nullptr)
        *ok = good ? 1 : 0;
    // An ill-formed text falls back to the minimum and is still clamped, so a description whose
    // minimum exceeds its maximum also stays inside the range.
    return keepInRange(info, component, good ? value : info.minValues[component]);
}

double CAudioParamConverter::parsedOr(bool good, double value, double fallback, uint8_t *ok) {
    if (ok != nullptr)
        *ok = good ? 1 : 0;
    return good ? value : fallback;
}

// Example: minimum 20 and maximum 20000 at x 0.5 give exp(ln 20 + 0.5 ln 1000), which is 20 times
// the square root of 1000, about 632.5.
double CAudioParamConverter::logToPlain(const CAudioParamInfo &info, int32_t component, double x) {
    const double min = info.minValues[component];
    const double max = info.maxValues[component];
    return std::exp(std::log(min) + x * std::log(max / min));
}

double CAudioParamConverter::logToNormalized(const CAudioParamInfo &info, int32_t component, double v) {
    const double min = info.minValues[component];
    const double max = info.maxValues[component];
    return std::log(v / min) / std::log(max / min);
}

double CAudioParamConverter::squareToPlain(const CAudioParamInfo &info, int32_t component, double x) {
    const double min = info.minValues[component];
    const double max = info.maxValues[component];
    return min + x * x * (max - min);
}

// The absolute value keeps the square root defined for values below the minimum. With minimum 0
// and maximum 100, v 25 gives 0.5, which squareToPlain turns back into 25.
double CAudioParamConverter::squareToNormalized(const CAudioParamInfo &info, int32_t component, double v) {
    const double min = info.minValues[component];
    const double max = info.maxValues[component];
    return std::sqrt(std::fabs((v - min) / (max - min)));
}

// Example: minimum 0 and maximum 10 at x 0.3 give 3.
double CAudioParamConverter::toPlainValue(const CAudioParamInfo &info, int32_t component, double x) const {
    double min = info.minValues[component];
    double max = info.maxValues[component];
    return min + x * (max - min);
}

double CAudioParamConverter::toNormalizedValue(const CAudioParamInfo &info, int32_t component, double v) const {
    double min = info.minValues[component];
    double max = info.maxValues[component];
    return (v - min) / (max - min);
}

void CAudioParamConverter::buildAttrTable(CObjectClass *record) {
    // The base class's attributes are declared first, then this class's.
    CObject::buildAttrTable(record);
    // Read by name at initialisation or by the operations that use them.
    record->declareAttr("is-discrete", CAttrType::boolean);
    record->declareAttr("label", CAttrType::text);
}

} // namespace tarn
