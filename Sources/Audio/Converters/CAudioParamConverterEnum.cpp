/*
 * Converts between a step index and state names. The state-names attribute fills parallel lists of
 * full and short names, parsing reads an integer index, and formatting turns a value, counted from
 * the parameter's rounded minimum, into the name at that position. Bounded parsing falls back to
 * the rounded minimum and keeps the result in range, while definition parsing falls back to 0 with
 * no range applied. The plain value is rounded half away from zero, so it lands on a whole step.
 */
#include "Audio/Converters/CAudioParamConverterEnum.h"

#include "Audio/CAudioParamData.h"
#include "Audio/CAudioParamInfo.h"
#include "Core/CAttrValue.h"
#include "Core/CObjectClass.h"

namespace tarn {

namespace {
const char kUnit[] = "Sources/Audio/Converters/CAudioParamConverterEnum";
}

void CAudioParamConverterEnum::buildAttrTable(CObjectClass *record) {
    CAudioParamConverter::buildAttrTable(record);
    record->addAttr("state-names", TARN_ATTR_WRAPPER(CAudioParamConverterEnum, setStateNames, kUnit));
}

CError *CAudioParamConverterEnum::setStateNames(CAttrValue &value) {
    setStateNamesText(value.getText());
    return nullptr;
}

void CAudioParamConverterEnum::setStateNamesText(const CString &text) {
    CStringList entries;
    text.split(entries, ';', true);
    // Both lists are rebuilt from scratch, so they always keep the same length.
    stateNames.clear();
    shortNames.clear();
    CStringList parts;
    // For "Low|L;High" this gives the names Low and High and the short names L and High, each
    // short name cut to kShortNameLength.
    for (const CString *entry : entries) {
        entry->split(parts, '|', true);
        if (parts.count() >= 2) {
            // Parts after the second are ignored.
            stateNames.add(*parts[0]);
            shortNames.add(parts[1]->substring(0, kShortNameLength));
        } else {
            // One piece or none ("a|", "|b", "|"): the entry stays as written.
            stateNames.add(*entry);
            shortNames.add(entry->substring(0, kShortNameLength));
        }
    }
}

double CAudioParamConverterEnum::parseIndexText(const CAudioParamInfo &info, int32_t component, const CString &text,
                                                uint8_t *ok, bool bounded) {
    bool good = false;
    const double index = text.toIntInRange(0, &good);
    if (!bounded)
        return parsedOr(good, index, 0.0, ok);
    // The fallback is the minimum rounded half away from zero, so a failed parse yields the first
    // state.
    return keepInRange(info, component, parsedOr(good, index, roundHalfAway(getMin(info, component)), ok));
}

CString &CAudioParamConverterEnum::formatIndex(CString &out, const CStringList &names, const CStringList &shortForms,
                                               const CAudioParamInfo &info, int32_t component, double value,
                                               int32_t form, bool reserveWhenEmpty) {
    int32_t rounded = 0;
    int32_t roundedMin = 0;
    if (!CAudioParamData::keyFromValue(value, rounded) ||
        !CAudioParamData::keyFromValue(getMin(info, component), roundedMin)) {
        out = kReserve;
        return out;
    }
    // The index counts from the rounded minimum: minimum 1 and value 3 give index 2, the third
    // name. Computing in 64 bits keeps extreme keys from overflowing.
    const int64_t index = static_cast<int64_t>(rounded) - roundedMin;
    // With no names the index itself is shown as a decimal number, unless reserveWhenEmpty asks
    // for the reserve text instead.
    if (names.isEmpty() && !reserveWhenEmpty) {
        if (index < INT32_MIN || index > INT32_MAX)
            out = kReserve;
        else
            out = CString::fromInt(static_cast<int32_t>(index), 0, 10);
        return out;
    }
    if (index < 0 || index >= names.count()) {
        out = kReserve;
        return out;
    }
    // Form 2 takes the short name when one exists at that index and otherwise falls back to the
    // full name.
    const CStringList &list = form == 2 && static_cast<int32_t>(index) < shortForms.count() ? shortForms : names;
    const CString *name = list[static_cast<int32_t>(index)];
    out = name != nullptr ? *name : emptyString;
    return out;
}

double CAudioParamConverterEnum::parseValue(const CAudioParamInfo &info, int32_t component, const CString &text,
                                            uint8_t *ok) const {
    return parseIndexText(info, component, text, ok, true);
}

double CAudioParamConverterEnum::parseDefinitionValue(const CAudioParamInfo &info, int32_t component,
                                                      const CString &text, uint8_t *ok) const {
    return parseIndexText(info, component, text, ok, false);
}

CString &CAudioParamConverterEnum::formatValue(CString &out, const CAudioParamInfo &info, int32_t component,
                                               double value, const CAudioParamData *, int32_t form) const {
    return formatIndex(out, stateNames, shortNames, info, component, value, form, false);
}

double CAudioParamConverterEnum::toPlainValue(const CAudioParamInfo &info, int32_t component, double x) const {
    // Rounding makes every plain value a whole step, which formatIndex then maps to a name.
    return roundHalfAway(CAudioParamConverter::toPlainValue(info, component, x));
}

} // namespace tarn
