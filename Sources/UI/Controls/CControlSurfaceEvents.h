#pragma once
// The input level of the control surface: a left press decides the gesture (select, reset, point drag,
// selection area, zoom rectangle, freeform stroke), each move goes to the gesture that is active, and the
// release commits it as one undo entry and puts the pointer back on the dragged point. The wheel moves the
// slider under the pointer (slider mode) or widens the hovered point's band. Pan and zoom write the placement
// attributes of the scroller base views. Each gesture mode is an object of its own that keeps its state.
#include "UI/Controls/CControlSurfaceAreaGesture.h"
#include "UI/Controls/CControlSurfaceBandwidthGesture.h"
#include "UI/Controls/CControlSurfaceBase.h"
#include "UI/Controls/CControlSurfaceClickGesture.h"
#include "UI/Controls/CControlSurfaceDragGesture.h"
#include "UI/Controls/CControlSurfacePanGesture.h"
#include "UI/Controls/CControlSurfaceStrokeGesture.h"

namespace tarn {

class CControlSurfaceEvents : public CControlSurfaceBase {
public:
    CControlSurfaceEvents() = default;
    ~CControlSurfaceEvents() override = default;

    CError *onMouseEnter() override;
    CError *onMouseExit() override;
    CError *onMouseMove(CAttrMap &params) override;
    CError *onMousePress(CAttrMap &params) override;
    CError *onMouseRelease(CAttrMap &params) override;
    CError *onMouseWheel(CAttrMap &params) override;
    CError *onMousePressR(CAttrMap &params) override;
    CError *onMouseReleaseR(CAttrMap &params) override;
    CError *onMouseXButtonRelease(CAttrMap &params) override;
    CError *onPopupResult(CAttrMap &params) override;

    CError *panView(double dx, double dy);
    CError *resetZoom();
    // Zooms the scroller base views to the rectangle from (ax, ay) to (x, y), graph units 0..1 from the top
    // left; nothing for a rectangle under 10 pixels across.
    CError *zoomToRect(double ax, double ay, double x, double y);
    // Stretches the selection area from its anchor to (x, y) and shows or hides the zoom label.
    CError *updateSelectionArea(double x, double y);
    // Moves the scroller base views 15 % of the way to the requested offsets.
    CError *applyScrollRequest();
    void syncScrollRequest() override;

    // The gesture modes.
    CControlSurfaceAreaGesture &areaGesture() { return m_area; }
    const CControlSurfaceAreaGesture &areaGesture() const { return m_area; }
    CControlSurfaceBandwidthGesture &bandwidthGesture() { return m_bandwidth; }
    const CControlSurfaceBandwidthGesture &bandwidthGesture() const { return m_bandwidth; }
    CControlSurfaceClickGesture &clickGesture() { return m_click; }
    const CControlSurfaceClickGesture &clickGesture() const { return m_click; }
    CControlSurfaceDragGesture &dragGesture() { return m_drag; }
    const CControlSurfaceDragGesture &dragGesture() const { return m_drag; }
    const CControlSurfacePanGesture &panGesture() const { return m_pan; }
    CControlSurfaceStrokeGesture &strokeGesture() { return m_stroke; }
    const CControlSurfaceStrokeGesture &strokeGesture() const { return m_stroke; }

    // The point drag confines the pointer again after an interruption.
    void confineDragCursor();
    bool isTabletMode();
    // Whether the pointer lies outside the view's clip rectangle.
    bool isPointerOutside();

    // What the model level asks of the gestures.
    bool isDragTracking() const override;
    bool isPanning() const override;
    const CRect &selectionRect() const override;
    void lockDragX() override;

private:
    friend class CControlSurfaceAreaGesture;
    friend class CControlSurfaceBandwidthGesture;
    friend class CControlSurfaceClickGesture;
    friend class CControlSurfaceDragGesture;
    friend class CControlSurfacePanGesture;
    friend class CControlSurfaceStrokeGesture;

    CControlSurfaceGesture::Pointer readPointer(CAttrMap &params);
    // The gesture the moves of a held button go to: the pan, the band-width drag, the stroke, the selection
    // area or the point drag, the first that is active; null when none is.
    CControlSurfaceGesture *activeGesture();
    void listenToUpdateTimer();
    // On empty ground a press with Ctrl starts a group sweep, else the selection area.
    CError *pressEmptyGround(const CControlSurfaceGesture::Pointer &press);
    // The flush and the gesture's undo entry; and the end of the drag (trackers, timers, the pointer put back
    // on the dragged point, at target when there is one).
    CError *commitGesture(bool sweepEnded);
    CError *finishDrag(const CPoint *target);
    double shiftFactor();
    double wheelFactor();

    CControlSurfaceAreaGesture m_area{*this};
    CControlSurfaceBandwidthGesture m_bandwidth{*this};
    CControlSurfaceClickGesture m_click{*this};
    CControlSurfaceDragGesture m_drag{*this};
    CControlSurfacePanGesture m_pan{*this};
    CControlSurfaceStrokeGesture m_stroke{*this};
};

} // namespace tarn
