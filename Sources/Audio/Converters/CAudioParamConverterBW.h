#pragma once

#include "Audio/CAudioParamConverter.h"

namespace tarn {

// "audio:cvt-bw": a bandwidth (octaves in the shared description) as typed, shown with two decimals in every
// form; the normalised mapping is square law, giving the narrow end more of the travel.
class CAudioParamConverterBW : public CAudioParamConverter {
public:
    double parseValue(const CAudioParamInfo &info, int32_t component, const CString &text, uint8_t *ok) const override;
    // Fallback 0.001.
    double parseDefinitionValue(const CAudioParamInfo &info, int32_t component, const CString &text,
                                uint8_t *ok) const override;
    CString &formatValue(CString &out, const CAudioParamInfo &info, int32_t component, double value,
                         const CAudioParamData *data, int32_t form) const override;
    double toPlainValue(const CAudioParamInfo &info, int32_t component, double x) const override;
    double toNormalizedValue(const CAudioParamInfo &info, int32_t component, double v) const override;
};

} // namespace tarn
