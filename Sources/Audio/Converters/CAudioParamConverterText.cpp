/*
 * Shows string parameters by looking the value up as a key in the parameter's data set. Parsing
 * ignores the text, and definition parsing reuses the same path.
 */
#include "Audio/Converters/CAudioParamConverterText.h"

#include "Audio/CAudioParamData.h"

namespace tarn {

double CAudioParamConverterText::parseValue(const CAudioParamInfo &, int32_t, const CString &, uint8_t *ok) const {
    // ok may be null; when it is given, it is set to 1 whatever the text says.
    if (ok != nullptr)
        *ok = 1;
    return 0.0;
}

double CAudioParamConverterText::parseDefinitionValue(const CAudioParamInfo &info, int32_t component,
                                                      const CString &text, uint8_t *ok) const {
    return parseValue(info, component, text, ok);
}

CString &CAudioParamConverterText::formatValue(CString &out, const CAudioParamInfo &, int32_t, double value,
                                               const CAudioParamData *data, int32_t) const {
    int32_t key = 0;
    // keyFromValue decides whether the value gives a usable key. A failure there, or a missing
    // data set, gives the empty text.
    if (data == nullptr || !CAudioParamData::keyFromValue(value, key))
        out = emptyString;
    else
        out = data->getString(key);
    return out;
}

} // namespace tarn
