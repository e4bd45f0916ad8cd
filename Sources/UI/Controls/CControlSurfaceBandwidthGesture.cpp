/*
 * Changes the band width of every selected point by horizontal drag. begin records each selected
 * point's width at the start, in selection order, and starts the drag tracker. Each move adds the
 * tracker's horizontal travel, as a fraction of the graph width, to those start widths, clamps the
 * result to 0..1 and marks each point dirty for the model to write. release and cancel stop the
 * tracker and hand pointer confinement back to the surface.
 */
#include "UI/Controls/CControlSurfaceBandwidthGesture.h"

#include "Core/PassOn.h"
#include "UI/Controls/CControlSurfaceEvents.h"

namespace tarn {

namespace {

const char *const kUnit = "Sources/UI/Controls/CControlSurfaceBandwidthGesture";

} // namespace

CError *CControlSurfaceBandwidthGesture::begin(const Pointer &) {
    if (isActive())
        return nullptr;
    setActive(true);
    TARN_PASS_ON(m_tracker.beginDrag(&surface(), nullptr, false, true, true));
    m_start.clear();
    for (const CControlSurfaceStructs::PointRef &ref : surface().model().selection()) {
        const CControlSurfaceStructs::PointState *state = surface().getPointState(ref);
        // A point without a state still records 0, so m_start stays index-aligned with the
        // selection that move walks.
        m_start.append(state != nullptr ? state->bw : 0.0);
    }
    return nullptr;
}

CError *CControlSurfaceBandwidthGesture::move(const Pointer &pointer) {
    CControlSurfaceEvents &view = surface();
    if (!isActive())
        TARN_PASS_ON(begin(pointer));
    m_tracker.update(pointer.shift);
    m_tracker.confineCursor(false);
    // Travel is relative to the drag start. For example, posX 30 on a 300-pixel graph adds 0.1 to
    // every start width.
    const double d = m_tracker.posX / view.graphRect.width;
    for (int32_t i = 0; i < view.model().selection().count(); ++i) {
        CControlSurfaceStructs::PointState *state = view.getPointState(view.model().selection()[i]);
        if (state == nullptr)
            continue;
        const double bw = (i < m_start.count() ? m_start[i] : 0.0) + d;
        // With 0.0001 of slack, a raw width outside 0..1 makes the tracker take its axis limit
        // from the current position. A start of 0.95 plus 0.1 gives 1.05, which triggers that call
        // and stores 1.0.
        if (bw < -0.0001 || bw > 1.0001)
            m_tracker.setAxisLimitFromPosition();
        state->bw = CControlSurfaceBase::clamp01(bw);
        view.markPointDirty(view.model().selection()[i]);
    }
    return nullptr;
}

CError *CControlSurfaceBandwidthGesture::release(const Pointer &) {
    cancel();
    return nullptr;
}

void CControlSurfaceBandwidthGesture::cancel() {
    // The guard makes cancel after release, or a second cancel, do nothing, so endDrag and the
    // re-confinement run once per drag.
    if (!isActive())
        return;
    setActive(false);
    m_tracker.endDrag();
    surface().confineDragCursor();
}

} // namespace tarn
