/*
 * Bandwidth converter: typed text is read as a decimal and kept in the parameter's range, while
 * definition text falls back to 0.001 when it cannot be read. Values are shown with two decimals,
 * and the normalised mapping goes through the square-law helpers of the base.
 */
#include "Audio/Converters/CAudioParamConverterBW.h"

#include "Audio/CAudioParamInfo.h"

namespace tarn {

double CAudioParamConverterBW::parseValue(const CAudioParamInfo &info, int32_t component, const CString &text,
                                          uint8_t *ok) const {
    double value = 0.0;
    const bool good = parseDecimal(text, value, true);
    return parsedInRange(info, component, good, value, ok);
}

double CAudioParamConverterBW::parseDefinitionValue(const CAudioParamInfo &, int32_t, const CString &text,
                                                    uint8_t *ok) const {
    double value = 0.0;
    const bool good = parseDecimal(text, value, true);
    return parsedOr(good, value, 0.001, ok);
}

CString &CAudioParamConverterBW::formatValue(CString &out, const CAudioParamInfo &, int32_t, double value,
                                             const CAudioParamData *, int32_t) const {
    // The form and data arguments are ignored, so every form shows the same two-decimal text.
    out = CString::fromReal(value, 2);
    return out;
}

double CAudioParamConverterBW::toPlainValue(const CAudioParamInfo &info, int32_t component, double x) const {
    return squareToPlain(info, component, x);
}

double CAudioParamConverterBW::toNormalizedValue(const CAudioParamInfo &info, int32_t component, double v) const {
    return squareToNormalized(info, component, v);
}

} // namespace tarn
