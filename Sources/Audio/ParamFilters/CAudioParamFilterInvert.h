#pragma once

#include "Audio/CAudioParamFilter.h"

namespace tarn {

// One source, one destination: the destination is the source mirrored inside the source's range, through
// the source's converter (1 - its normalised value, back to plain). For a gain range symmetric in decibels
// that is the reciprocal factor, the negated decibel value. The destination's own range is not applied.
class CAudioParamFilterInvert : public CAudioParamFilter {
public:
    int32_t getSourceCount() const override { return 1; }
    int32_t getDestinationCount() const override { return 1; }
    int32_t computeValue(int32_t group, int32_t index, double *outputs) const override;
};

} // namespace tarn
