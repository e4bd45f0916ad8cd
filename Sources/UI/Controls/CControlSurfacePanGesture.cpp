/*
 * Shifts the visible part of the graph while the pointer drags. begin starts the tracker on the
 * surface and passes on any failure before the gesture turns active; each move pans by the
 * tracker's deltas; release and cancel both end the drag and deactivate.
 */
#include "UI/Controls/CControlSurfacePanGesture.h"

#include "Core/PassOn.h"
#include "UI/Controls/CControlSurfaceEvents.h"

namespace tarn {

namespace {

const char *const kUnit = "Sources/UI/Controls/CControlSurfacePanGesture";

} // namespace

CError *CControlSurfacePanGesture::begin(const Pointer &) {
    TARN_PASS_ON(m_tracker.beginDrag(&surface(), nullptr, surface().marksVertical, true, true));
    setActive(true);
    return nullptr;
}

CError *CControlSurfacePanGesture::move(const Pointer &pointer) {
    CControlSurfaceEvents &view = surface();
    m_tracker.update(pointer.fine);
    if (view.isPointerOutside())
        m_tracker.confineCursor(false);
    // Deltas go as fractions of the graph's size: 50 pixels across a 200-wide graph pan by 0.25.
    TARN_PASS_ON(view.panView(m_tracker.deltaX / view.graphRect.width, m_tracker.deltaY / view.graphRect.height));
    return nullptr;
}

CError *CControlSurfacePanGesture::release(const Pointer &) {
    cancel();
    return nullptr;
}

void CControlSurfacePanGesture::cancel() {
    m_tracker.endDrag();
    setActive(false);
}

} // namespace tarn
