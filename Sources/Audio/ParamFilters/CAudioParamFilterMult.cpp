/*
 * Combines two source values into one output, as a product or as a quotient depending on a flag
 * that initParams reads from the definition.
 */
#include "Audio/ParamFilters/CAudioParamFilterMult.h"

#include "Audio/CAudioParam.h"
#include "Audio/CAudioParamFilterDef.h"
#include "Core/CError.h"

namespace tarn {

namespace {
const char kUnit[] = "Sources/Audio/ParamFilters/CAudioParamFilterMult";
}

CError *CAudioParamFilterMult::initParams(const CAudioParamFilterDef *def, CAudioParamCollector *paramCollector,
                                          const CArray<CAudioParam *> &sourceParams,
                                          const CArray<CAudioParam *> &destinationParams) {
    // An error from the base is returned with this unit's location, and isDivision stays as it
    // was.
    if (CError *error = CAudioParamFilter::initParams(def, paramCollector, sourceParams, destinationParams))
        return withLocation(error, kUnit, __LINE__);
    // With no definition, the filter multiplies.
    isDivision = def != nullptr && def->getAttrBool("is-division");
    return nullptr;
}

int32_t CAudioParamFilterMult::computeValue(int32_t group, int32_t index, double *outputs) const {
    const double a = sources[0]->valueAt(group, index);
    const double b = sources[1]->valueAt(group, index);
    // Division follows IEEE, so a zero b gives an infinity or NaN that is written out as it is.
    outputs[0] = isDivision ? a / b : a * b;
    return 1;
}

} // namespace tarn
