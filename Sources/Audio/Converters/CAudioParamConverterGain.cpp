/*
 * Converts between linear amplitude factors and decibel texts. init reads and checks the
 * "decimals" count, which formatValue later uses. Parsing turns typed decibels into a factor with
 * exp(dB / kDecibelsPerNeper) before the base's range or fallback helpers. Formatting goes back
 * with ln(factor) times the same constant, and the normalised mapping is the base's logarithmic
 * pair.
 */
#include "Audio/Converters/CAudioParamConverterGain.h"

#include "Audio/CAudioParamInfo.h"
#include "Core/CError.h"

#include <cmath>

namespace tarn {

namespace {
const char kUnit[] = "Sources/Audio/Converters/CAudioParamConverterGain";
}

CError *CAudioParamConverterGain::init() {
    // A failing base initialisation is passed on with this unit's location and the object's name,
    // before any attribute is read.
    if (CError *error = CObject::init())
        return withLocation(error, kUnit, __LINE__, getName());
    decimals = getAttrInt("decimals");
    // The range 0..10 bounds the decimals later handed to CString::fromReal. The error message
    // quotes the attribute's own text rather than the parsed number.
    if (decimals < 0 || decimals > 10)
        return addError(nullptr, kUnit, __LINE__, getName(),
                        "@tarnstr_CAudioParamConverterGain_init_InvalidDecimals Invalid decimals %1 specified.",
                        getAttrString("decimals"));
    return nullptr;
}

double CAudioParamConverterGain::parseValue(const CAudioParamInfo &info, int32_t component, const CString &text,
                                            uint8_t *ok) const {
    double decibels = 0.0;
    const bool good = parseDecimal(text, decibels, true);
    // Typed "-6" gives exp(-6 / 8.6859) ≈ 0.501 before the range step, and "0" gives 1.0.
    return parsedInRange(info, component, good, std::exp(decibels / kDecibelsPerNeper), ok);
}

double CAudioParamConverterGain::parseDefinitionValue(const CAudioParamInfo &, int32_t, const CString &text,
                                                      uint8_t *ok) const {
    double decibels = 0.0;
    const bool good = parseDecimal(text, decibels, true);
    // The fallback 1.0 is the factor of 0 dB.
    return parsedOr(good, std::exp(decibels / kDecibelsPerNeper), 1.0, ok);
}

CString &CAudioParamConverterGain::formatValue(CString &out, const CAudioParamInfo &, int32_t, double value,
                                               const CAudioParamData *, int32_t form) const {
    // A factor of 0.5 shows "-6.02" with decimals 2, and "-6" in the compact form 1. The value
    // must be above 0 for the logarithm to be finite.
    out = CString::fromReal(std::log(value) * kDecibelsPerNeper, form == 1 ? 0 : decimals);
    return out;
}

double CAudioParamConverterGain::toPlainValue(const CAudioParamInfo &info, int32_t component, double x) const {
    return logToPlain(info, component, x);
}

double CAudioParamConverterGain::toNormalizedValue(const CAudioParamInfo &info, int32_t component, double v) const {
    return logToNormalized(info, component, v);
}

void CAudioParamConverterGain::buildAttrTable(CObjectClass *record) {
    CAudioParamConverter::buildAttrTable(record);
    // Read by name at initialisation or by the operations that use them.
    record->declareAttr("decimals", CAttrType::integer);
}

} // namespace tarn
