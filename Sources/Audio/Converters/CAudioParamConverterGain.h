#pragma once

#include "Audio/CAudioParamConverter.h"

namespace tarn {

// "audio:cvt-gain": the plain value is a linear amplitude factor, the text shows decibels (20 log10 v) with
// "decimals" decimals (0 to 10; none in the compact form). The normalised mapping is logarithmic, so the
// bounds must be above 0 (definitions write them in decibels).
class CAudioParamConverterGain : public CAudioParamConverter {
public:
    // Declares the attributes the class reads by name.
    static void buildAttrTable(CObjectClass *record);
    // dB = ln(factor) x kDecibelsPerNeper, that is 20 / ln 10.
    static constexpr double kDecibelsPerNeper = 8.685889638065037;

    // Initialisation: the base's init, then "decimals"; a value outside 0..10 fails.
    CError *init() override;

    double parseValue(const CAudioParamInfo &info, int32_t component, const CString &text, uint8_t *ok) const override;
    // Fallback 1.0 (0 dB).
    double parseDefinitionValue(const CAudioParamInfo &info, int32_t component, const CString &text,
                                uint8_t *ok) const override;
    CString &formatValue(CString &out, const CAudioParamInfo &info, int32_t component, double value,
                         const CAudioParamData *data, int32_t form) const override;
    double toPlainValue(const CAudioParamInfo &info, int32_t component, double x) const override;
    double toNormalizedValue(const CAudioParamInfo &info, int32_t component, double v) const override;

    int32_t decimals = 0;
};

} // namespace tarn
