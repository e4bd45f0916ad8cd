/*
 * Converts times between a display unit and plain values scaled by "scale". init reads the four
 * attributes and rejects a scale that is not a finite number above 0, because parsing multiplies
 * by it and formatting divides by it. Parsing then goes through the base's range or fallback
 * helpers. formatValue picks its decimals from the rounded size of the display number. The
 * normalised mapping is chosen on each call: isLog first, then isExact, else the base's square-law
 * helpers.
 */
#include "Audio/Converters/CAudioParamConverterTime.h"

#include "Audio/CAudioParamInfo.h"
#include "Core/CError.h"

#include <cmath>

namespace tarn {

namespace {
const char kUnit[] = "Sources/Audio/Converters/CAudioParamConverterTime";
}

CError *CAudioParamConverterTime::init() {
    if (CError *error = CObject::init())
        return withLocation(error, kUnit, __LINE__, getName());
    isLog = getAttrBool("is-log") ? 1 : 0;
    scale = getAttrReal("scale");
    isExact = getAttrBool("is-exact") ? 1 : 0;
    isPrecise = getAttrBool("is-precise") ? 1 : 0;
    // !(scale > 0.0) also rejects NaN, and isfinite rejects infinity; a scale of 0 would make
    // formatValue divide by zero.
    if (!(scale > 0.0) || !std::isfinite(scale))
        return addError(nullptr, kUnit, __LINE__, getName(),
                        "@tarnstr_CAudioParamConverterTime_init_InvalidScale Invalid scale %1 specified.",
                        CString::fromReal(scale, 4));
    return nullptr;
}

double CAudioParamConverterTime::parseValue(const CAudioParamInfo &info, int32_t component, const CString &text,
                                            uint8_t *ok) const {
    double value = 0.0;
    const bool good = parseDecimal(text, value, true);
    // With scale 0.001, typed "250" gives 0.25 before the range step.
    return parsedInRange(info, component, good, value * scale, ok);
}

double CAudioParamConverterTime::parseDefinitionValue(const CAudioParamInfo &, int32_t, const CString &text,
                                                      uint8_t *ok) const {
    double value = 0.0;
    const bool good = parseDecimal(text, value, true);
    return parsedOr(good, value * scale, 0.0, ok);
}

CString &CAudioParamConverterTime::formatValue(CString &out, const CAudioParamInfo &, int32_t, double value,
                                               const CAudioParamData *, int32_t form) const {
    const double display = value / scale;
    // n is the rounded magnitude, so negative times choose their decimals as positive ones do. A
    // display number of 9.6 rounds to 10 and is already handled as two-digit.
    const double n = roundHalfAway(std::fabs(display));
    if (form == 1) {
        if (n < 10.0) {
            out = CString::fromReal(display, 1);
        } else if (n >= 100.0) {
            // From 100 display units, the compact text counts thousands of them. At scale 0.001, a
            // value of 1.5 s displays as 1500, which is shown as "1.5*".
            out = CString::fromReal(value * 0.001 / scale, 1);
            out.append("*");
        } else {
            out = CString::fromReal(display, 0);
        }
        return out;
    }
    int32_t decimals;
    // In the normal text, isExact always gives isPrecise + 2 decimals. Otherwise a display number
    // that rounds below 10, below 100 or from 100 gets 2, 1 or 0 decimals, plus isPrecise. For
    // example, 45.3 with isPrecise 1 shows "45.30".
    if (isExact || n < 10.0)
        decimals = isPrecise + 2;
    else if (n >= 100.0)
        decimals = isPrecise;
    else
        decimals = isPrecise + 1;
    out = CString::fromReal(display, decimals);
    return out;
}

double CAudioParamConverterTime::toPlainValue(const CAudioParamInfo &info, int32_t component, double x) const {
    // isLog wins over isExact; when neither flag is set, the mapping is square law.
    if (isLog)
        return logToPlain(info, component, x);
    if (isExact)
        return CAudioParamConverter::toPlainValue(info, component, x);
    return squareToPlain(info, component, x);
}

double CAudioParamConverterTime::toNormalizedValue(const CAudioParamInfo &info, int32_t component, double v) const {
    // This must check the flags in the same order as toPlainValue, so that both directions use the
    // same mapping.
    if (isLog)
        return logToNormalized(info, component, v);
    if (isExact)
        return CAudioParamConverter::toNormalizedValue(info, component, v);
    return squareToNormalized(info, component, v);
}

void CAudioParamConverterTime::buildAttrTable(CObjectClass *record) {
    CAudioParamConverter::buildAttrTable(record);
    // Read by name at initialisation or by the operations that use them.
    record->declareAttr("is-exact", CAttrType::boolean);
    record->declareAttr("is-log", CAttrType::boolean);
    record->declareAttr("is-precise", CAttrType::boolean);
    record->declareAttr("scale", CAttrType::real);
}

} // namespace tarn
