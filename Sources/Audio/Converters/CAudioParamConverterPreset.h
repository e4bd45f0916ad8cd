#pragma once

#include "Audio/CAudioParamConverter.h"
#include "Core/CStringList.h"

namespace tarn {

// "audio:cvt-preset": shows a whole number as the name of a preset of a stored preset list (the list that
// the attribute "store-name" names), so that a parameter can select one of the user's presets. It parses,
// maps and shows values as the enumerated converter does, with the presets' names; without names every
// value shows "Reserve".
class CAudioParamConverterPreset : public CAudioParamConverter {
public:
    // Declares the attributes the class reads by name.
    static void buildAttrTable(CObjectClass *record);
    // The base's init, then the names of the first bank of the stored list "store-name" (a leading "/"
    // names the maker-wide store). The item's sources are read in order, a damaged one logged and passed
    // over; without a list that reads, or with one that holds no bank, the lists stay empty.
    CError *init() override;

    double parseValue(const CAudioParamInfo &info, int32_t component, const CString &text, uint8_t *ok) const override;
    // Fallback 0.
    double parseDefinitionValue(const CAudioParamInfo &info, int32_t component, const CString &text,
                                uint8_t *ok) const override;
    CString &formatValue(CString &out, const CAudioParamInfo &info, int32_t component, double value,
                         const CAudioParamData *data, int32_t form) const override;
    // The linear mapping, rounded half away from zero.
    double toPlainValue(const CAudioParamInfo &info, int32_t component, double x) const override;

    // Replaces both lists from the visible parts of the presets' names, in list order. The state name is the
    // whole visible part; the short name is its second non-empty ";"-separated piece when it has two or more
    // ("Warm tube;Warm" gives "Warm"), else the whole visible part, and is not cut to a length.
    void setPresetNames(const CStringList &visibleNames);

    CStringList stateNames;
    CStringList shortNames;
};

} // namespace tarn
