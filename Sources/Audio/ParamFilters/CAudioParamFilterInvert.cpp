/*
 * Computes the mirrored value for each group and index. When the source has no first converter, it
 * writes nothing and returns 0; otherwise it writes one output and returns 1.
 */
#include "Audio/ParamFilters/CAudioParamFilterInvert.h"

#include "Audio/CAudioParam.h"
#include "Audio/CAudioParamConverter.h"

namespace tarn {

int32_t CAudioParamFilterInvert::computeValue(int32_t group, int32_t index, double *outputs) const {
    const CAudioParam &source = *sources[0];
    const CAudioParamInfo &info = source.info;
    if (info.converters.isEmpty() || info.converters[0] == nullptr)
        return 0;
    const CAudioParamConverter &converter = *info.converters[0];
    const double normalized = converter.toNormalizedValue(info, 0, source.valueAt(group, index));
    // For example, a normalised source value of 0.25 yields the plain value of 0.75.
    outputs[0] = converter.toPlainValue(info, 0, 1.0 - normalized);
    return 1;
}

} // namespace tarn
