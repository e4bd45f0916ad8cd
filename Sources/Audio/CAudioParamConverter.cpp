#include "Audio/CAudioParamConverter.h"

#include "Audio/CAudioParamInfo.h"
#include "Core/CError.h"

namespace tarn {

namespace {
const char kUnit[] = "Sources/Audio/CAudioParamConverter";
}

CError *CAudioParamConverter::initChilds() {
    if (CError *error = CObject::initChilds())
        return addError(error, kUnit, __LINE__, getName(), emptyString);
    label = getAttrString("label");
    isDiscrete = getAttrBool("is-discrete") ? 1 : 0;
    return nullptr;
}

double CAudioParamConverter::toPlainValue(const CAudioParamInfo &info, int32_t component, double x) const {
    double min = info.minValues[component];
    double max = info.maxValues[component];
    return min + x * (max - min);
}

double CAudioParamConverter::toNormalizedValue(const CAudioParamInfo &info, int32_t component, double v) const {
    double min = info.minValues[component];
    double max = info.maxValues[component];
    return (v - min) / (max - min);
}

} // namespace tarn
