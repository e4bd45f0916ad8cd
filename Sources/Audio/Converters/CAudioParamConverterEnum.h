#pragma once

#include "Audio/CAudioParamConverter.h"
#include "Core/CStringList.h"

namespace tarn {

class CAttrValue;
class CObjectClass;

// "audio:cvt-enum": a whole number shown as one of the state names of the attribute "state-names" ("Off;On";
// a name may carry a short form after "|", "Lo-shelf|Lo-shlf"). Value i steps above the component's minimum
// shows name i; values outside the names show "Reserve"; without names the step count itself is shown.
// Typed texts are integers (decimal, or hexadecimal after "0x", "#" or "$"); names are not accepted.
//
// "state-names" is the one converter attribute with a handler: the names follow every later change of it.
class CAudioParamConverterEnum : public CAudioParamConverter {
public:
    // The text of a value outside the names.
    static constexpr const char *kReserve = "Reserve";
    // Longest short form.
    static constexpr int32_t kShortNameLength = 7;

    double parseValue(const CAudioParamInfo &info, int32_t component, const CString &text, uint8_t *ok) const override;
    // Fallback 0.
    double parseDefinitionValue(const CAudioParamInfo &info, int32_t component, const CString &text,
                                uint8_t *ok) const override;
    // The short name for form 2, the state name for every other form.
    CString &formatValue(CString &out, const CAudioParamInfo &info, int32_t component, double value,
                         const CAudioParamData *data, int32_t form) const override;
    // The linear mapping, rounded half away from zero.
    double toPlainValue(const CAudioParamInfo &info, int32_t component, double x) const override;

    // Handler of "state-names": rebuilds both lists from the attribute's text. Never fails.
    virtual CError *setStateNames(CAttrValue &value);
    // The same for a text.
    void setStateNamesText(const CString &text);

    static void buildAttrTable(CObjectClass *record);

    // --- shared with the preset converter ---

    // An integer text (the syntax of CString::toIntInRange; beyond 32 bits ill-formed). Bounded: kept in the
    // component's range, the rounded minimum when ill-formed; unbounded: 0 when ill-formed.
    static double parseIndexText(const CAudioParamInfo &info, int32_t component, const CString &text, uint8_t *ok,
                                 bool bounded);
    // The name of the value's index, R(value) - R(min). Without names the index as a number, unless
    // reserveWhenEmpty; an index outside the names, or one that no 32-bit integer holds, shows "Reserve".
    static CString &formatIndex(CString &out, const CStringList &names, const CStringList &shortForms,
                                const CAudioParamInfo &info, int32_t component, double value, int32_t form,
                                bool reserveWhenEmpty);

    // Parallel lists: entry i of shortNames is the short form of entry i of stateNames.
    CStringList stateNames;
    CStringList shortNames;
};

} // namespace tarn
