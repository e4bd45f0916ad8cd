#pragma once

#include "Audio/CAudioParamConverter.h"

namespace tarn {

// "audio:cvt-freq": the plain value is in hertz; a typed text may end in "k" or "K" for kilohertz. The text
// is formatFrequencyText's and the normalised mapping is logarithmic (bounds above 0).
class CAudioParamConverterFreq : public CAudioParamConverter {
public:
    double parseValue(const CAudioParamInfo &info, int32_t component, const CString &text, uint8_t *ok) const override;
    // Fallback 0.
    double parseDefinitionValue(const CAudioParamInfo &info, int32_t component, const CString &text,
                                uint8_t *ok) const override;
    // formatFrequencyText of the value with the form as its mode: the short form is the normal text.
    CString &formatValue(CString &out, const CAudioParamInfo &info, int32_t component, double value,
                         const CAudioParamData *data, int32_t form) const override;
    double toPlainValue(const CAudioParamInfo &info, int32_t component, double x) const override;
    double toNormalizedValue(const CAudioParamInfo &info, int32_t component, double v) const override;
};

// The text of a frequency in hertz, without a unit. With n = 10 f rounded: the compact form (1) gives whole
// hertz below n = 10000 ("440"), then kilohertz with one decimal below n = 100000 ("10.0k") and whole
// kilohertz above ("22k"); any other form gives one decimal below n = 1000 ("99.9"), whole hertz while f
// rounds below 1000, then kilohertz with two decimals ("1.50k") or, from 10 kHz as f / 10 rounds, one
// ("22.1k").
CString &formatFrequencyText(CString &out, double frequency, int32_t form);

} // namespace tarn
