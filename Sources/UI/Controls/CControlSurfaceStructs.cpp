/*
 * Layer-record helpers: pointAt grows the points with copies of defaultPoint to reach an index and
 * answers a scratch record reset to defaultPoint for negative ones; valueParams copies the seven
 * value parameters.
 */
#include "UI/Controls/CControlSurfaceStructs.h"

namespace tarn {

CControlSurfaceStructs::PointState &CControlSurfaceStructs::LayerInfo::pointAt(int32_t point) {
    if (point < 0) {
        m_scratch = defaultPoint;
        return m_scratch;
    }
    while (points.count() <= point)
        points.append(defaultPoint);
    return points[point];
}

void CControlSurfaceStructs::LayerInfo::valueParams(CUIParam *out[7]) const {
    out[0] = xyParam;
    out[1] = xParam;
    out[2] = yParam;
    out[3] = bwParam;
    out[4] = dynParam;
    out[5] = filterModeParam;
    out[6] = prevFilterModeParam;
}

} // namespace tarn
