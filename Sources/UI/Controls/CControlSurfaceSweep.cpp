#include "UI/Controls/CControlSurfaceSweep.h"

namespace tarn {

bool CControlSurfaceSweep::holds(int32_t layer, int32_t point) const {
    for (const auto &entry : groupPoints)
        if (entry.value.layer == layer && entry.value.point == point)
            return true;
    return false;
}

} // namespace tarn
