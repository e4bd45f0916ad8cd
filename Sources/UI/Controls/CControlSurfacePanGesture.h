#pragma once
// The pan of a zoomable control surface: a right press with Alt drags the visible part of the graph, each move
// shifting the scroller base views by the pointer's displacement over the graph's size.
#include "UI/CDragInfo.h"
#include "UI/Controls/CControlSurfaceGesture.h"

namespace tarn {

class CControlSurfacePanGesture : public CControlSurfaceGesture {
public:
    using CControlSurfaceGesture::CControlSurfaceGesture;

    CError *begin(const Pointer &pointer) override;
    CError *move(const Pointer &pointer) override;
    CError *release(const Pointer &pointer) override;
    void cancel() override;

private:
    CDragInfo m_tracker;
};

} // namespace tarn
