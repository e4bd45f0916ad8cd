/*
 * Maps fractions to percent texts and back. Parsing divides the typed number by 100 before the
 * base's range or fallback helpers, and formatting multiplies by 100. The linear mapping is
 * inherited.
 */
#include "Audio/Converters/CAudioParamConverterPercent.h"

#include "Audio/CAudioParamInfo.h"

namespace tarn {

double CAudioParamConverterPercent::parseValue(const CAudioParamInfo &info, int32_t component, const CString &text,
                                               uint8_t *ok) const {
    double value = 0.0;
    const bool good = parseDecimal(text, value, true);
    // Typed "25" gives 0.25 before the range step.
    return parsedInRange(info, component, good, value * 0.01, ok);
}

double CAudioParamConverterPercent::parseDefinitionValue(const CAudioParamInfo &, int32_t, const CString &text,
                                                         uint8_t *ok) const {
    double value = 0.0;
    const bool good = parseDecimal(text, value, true);
    return parsedOr(good, value * 0.01, 0.0, ok);
}

CString &CAudioParamConverterPercent::formatValue(CString &out, const CAudioParamInfo &, int32_t, double value,
                                                  const CAudioParamData *, int32_t form) const {
    // 0.127 shows "12.7", or "13" in the compact form 1.
    out = CString::fromReal(value * 100.0, form == 1 ? 0 : 1);
    return out;
}

} // namespace tarn
