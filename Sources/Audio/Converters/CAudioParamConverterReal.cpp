/*
 * A plain-number converter. init checks the "decimals" attribute, and parsing hands the typed
 * number unchanged to the base's range or fallback helpers. Formatting prints the value with those
 * decimals, or with none in the compact form 1. The linear mapping is inherited.
 */
#include "Audio/Converters/CAudioParamConverterReal.h"

#include "Audio/CAudioParamInfo.h"
#include "Core/CError.h"

namespace tarn {

namespace {
const char kUnit[] = "Sources/Audio/Converters/CAudioParamConverterReal";
}

CError *CAudioParamConverterReal::init() {
    // A base failure is returned with this unit's location and the object's name, before
    // "decimals" is read.
    if (CError *error = CObject::init())
        return withLocation(error, kUnit, __LINE__, getName());
    decimals = getAttrInt("decimals");
    // Outside 0..10, init fails, and the error message quotes the attribute's own text.
    if (decimals < 0 || decimals > 10)
        return addError(nullptr, kUnit, __LINE__, getName(),
                        "@tarnstr_CAudioParamConverterReal_init_InvalidDecimals Invalid decimals %1 specified.",
                        getAttrString("decimals"));
    return nullptr;
}

double CAudioParamConverterReal::parseValue(const CAudioParamInfo &info, int32_t component, const CString &text,
                                            uint8_t *ok) const {
    double value = 0.0;
    const bool good = parseDecimal(text, value, true);
    // The number is not scaled; range handling is left to the base's helper.
    return parsedInRange(info, component, good, value, ok);
}

double CAudioParamConverterReal::parseDefinitionValue(const CAudioParamInfo &, int32_t, const CString &text,
                                                      uint8_t *ok) const {
    double value = 0.0;
    const bool good = parseDecimal(text, value, true);
    // 0 is the fallback for an ill-formed definition text.
    return parsedOr(good, value, 0.0, ok);
}

CString &CAudioParamConverterReal::formatValue(CString &out, const CAudioParamInfo &, int32_t, double value,
                                               const CAudioParamData *, int32_t form) const {
    // 3.14159 shows "3.14" with decimals 2, and "3" in form 1.
    out = CString::fromReal(value, form == 1 ? 0 : decimals);
    return out;
}

void CAudioParamConverterReal::buildAttrTable(CObjectClass *record) {
    CAudioParamConverter::buildAttrTable(record);
    // Read by name at initialisation or by the operations that use them.
    record->declareAttr("decimals", CAttrType::integer);
}

} // namespace tarn
