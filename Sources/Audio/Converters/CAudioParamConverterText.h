#pragma once

#include "Audio/CAudioParamConverter.h"

namespace tarn {

// "audio:cvt-text": the converter of string parameters, whose plain values are keys of string items in the
// parameter's data set. The text is the item's string; parsing only reports success, since users store new
// texts as items themselves. The linear mapping only moves keys.
class CAudioParamConverterText : public CAudioParamConverter {
public:
    // 0, always well formed, not clamped.
    double parseValue(const CAudioParamInfo &info, int32_t component, const CString &text, uint8_t *ok) const override;
    double parseDefinitionValue(const CAudioParamInfo &info, int32_t component, const CString &text,
                                uint8_t *ok) const override;
    // The string of the item whose key is the rounded value; the empty text for a missing key, a raw item or
    // no data set. Form and bounds are not used.
    CString &formatValue(CString &out, const CAudioParamInfo &info, int32_t component, double value,
                         const CAudioParamData *data, int32_t form) const override;
};

} // namespace tarn
