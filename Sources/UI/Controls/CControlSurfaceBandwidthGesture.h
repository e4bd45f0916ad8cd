#pragma once
// The band-width drag of the control surface: while a left drag holds points and the right button or Alt
// (without Ctrl) is down, the pointer's horizontal travel widens or narrows the band of every selected point
// from the width it had when this drag began, instead of moving the points.
#include "Core/CArray.h"
#include "UI/CDragInfo.h"
#include "UI/Controls/CControlSurfaceGesture.h"

namespace tarn {

class CControlSurfaceBandwidthGesture : public CControlSurfaceGesture {
public:
    using CControlSurfaceGesture::CControlSurfaceGesture;

    // Takes the selected points' band widths as the start; nothing when it already runs.
    CError *begin(const Pointer &pointer) override;
    // One step over the selected points (begun first where it does not run yet).
    CError *move(const Pointer &pointer) override;
    CError *release(const Pointer &pointer) override;
    // Ends the drag; the point drag it interrupted confines the pointer again.
    void cancel() override;

private:
    CDragInfo m_tracker;
    CArray<double> m_start;
};

} // namespace tarn
