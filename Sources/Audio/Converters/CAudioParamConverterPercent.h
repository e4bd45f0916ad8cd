#pragma once

#include "Audio/CAudioParamConverter.h"

namespace tarn {

// "audio:cvt-percent": the plain value is a fraction, the text shows it times 100 with one decimal (none in
// the compact form); the normalised mapping is linear.
class CAudioParamConverterPercent : public CAudioParamConverter {
public:
    double parseValue(const CAudioParamInfo &info, int32_t component, const CString &text, uint8_t *ok) const override;
    // Fallback 0.
    double parseDefinitionValue(const CAudioParamInfo &info, int32_t component, const CString &text,
                                uint8_t *ok) const override;
    CString &formatValue(CString &out, const CAudioParamInfo &info, int32_t component, double value,
                         const CAudioParamData *data, int32_t form) const override;
};

} // namespace tarn
