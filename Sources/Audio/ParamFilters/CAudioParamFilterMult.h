#pragma once

#include "Audio/CAudioParamFilter.h"

namespace tarn {

// Two sources, one destination: their product, or with the definition's "is-division" their quotient. For
// gain factors the product is the sum in decibels.
class CAudioParamFilterMult : public CAudioParamFilter {
public:
    // The base's, then "is-division" of the definition (false when missing).
    CError *initParams(const CAudioParamFilterDef *def, CAudioParamCollector *paramCollector,
                       const CArray<CAudioParam *> &sourceParams,
                       const CArray<CAudioParam *> &destinationParams) override;
    int32_t getSourceCount() const override { return 2; }
    int32_t getDestinationCount() const override { return 1; }
    int32_t computeValue(int32_t group, int32_t index, double *outputs) const override;

    bool isDivision = false;
};

} // namespace tarn
