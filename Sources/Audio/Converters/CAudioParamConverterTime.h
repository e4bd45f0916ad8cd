#pragma once

#include "Audio/CAudioParamConverter.h"

namespace tarn {

// "audio:cvt-time": the text is in a display unit, the plain value is that number times "scale" (with scale
// 0.001 and label "ms", the text shows milliseconds and the value is in seconds). The text's decimals follow
// the size of the number; "is-exact" keeps two decimals (and a linear mapping), "is-precise" adds one. The
// mapping is logarithmic with "is-log", linear with "is-exact", else square law.
class CAudioParamConverterTime : public CAudioParamConverter {
public:
    // Declares the attributes the class reads by name.
    static void buildAttrTable(CObjectClass *record);
    // Initialisation: the base's init, then "is-log", "scale", "is-exact" and "is-precise"; a scale of 0 or less
    // fails.
    CError *init() override;

    double parseValue(const CAudioParamInfo &info, int32_t component, const CString &text, uint8_t *ok) const override;
    // Fallback 0.
    double parseDefinitionValue(const CAudioParamInfo &info, int32_t component, const CString &text,
                                uint8_t *ok) const override;
    // With d the value in display units: compact gives d with one decimal below 10 (rounded), whole below
    // 100, and from 100 the value in thousandfold units with one decimal and a "*" ("0.8*" for 750 ms).
    CString &formatValue(CString &out, const CAudioParamInfo &info, int32_t component, double value,
                         const CAudioParamData *data, int32_t form) const override;
    double toPlainValue(const CAudioParamInfo &info, int32_t component, double x) const override;
    double toNormalizedValue(const CAudioParamInfo &info, int32_t component, double v) const override;

    uint8_t isLog = 0;
    double scale = 0.0;
    uint8_t isExact = 0;
    // 0 or 1, added to the decimals of the normal text.
    int32_t isPrecise = 0;
};

} // namespace tarn
