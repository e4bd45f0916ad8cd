#pragma once

#include "Audio/CAudioParamConverter.h"

namespace tarn {

// "audio:cvt-real": a plain number as typed, shown with "decimals" decimals (0 to 10; none in the compact
// form); the normalised mapping is linear.
class CAudioParamConverterReal : public CAudioParamConverter {
public:
    // Declares the attributes the class reads by name.
    static void buildAttrTable(CObjectClass *record);
    // Initialisation: the base's init, then "decimals"; a value outside 0..10 fails.
    CError *init() override;

    double parseValue(const CAudioParamInfo &info, int32_t component, const CString &text, uint8_t *ok) const override;
    // Fallback 0.
    double parseDefinitionValue(const CAudioParamInfo &info, int32_t component, const CString &text,
                                uint8_t *ok) const override;
    CString &formatValue(CString &out, const CAudioParamInfo &info, int32_t component, double value,
                         const CAudioParamData *data, int32_t form) const override;

    int32_t decimals = 0;
};

} // namespace tarn
