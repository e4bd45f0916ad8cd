#pragma once
// The input level of the control surface: a left press decides the gesture (select, reset, point drag,
// selection area, zoom rectangle, freeform stroke), each move carries it out, and the release commits it as
// one undo entry and puts the pointer back on the dragged point. The wheel moves the slider under the
// pointer (slider mode) or widens the hovered point's band. Pan and zoom write the placement attributes of
// the scroller base views.
#include "UI/Controls/CControlSurfaceBase.h"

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

    // One point-drag step from the tracker's total displacement.
    void dragPoints(bool recordPartnerMoves, bool fine, bool confine);
    CError *beginBandwidthDrag();
    void strokeFreeform(double x, double y, bool ctrl);
    CError *panView(double dx, double dy);
    CError *resetZoom();
    CError *zoomToRect(double x, double y);
    // Stretches the selection area from its anchor to (x, y) and shows or hides the zoom label.
    CError *updateSelectionArea(double x, double y);
    // Moves the scroller base views 15 % of the way to the requested offsets.
    CError *applyScrollRequest();
    void syncScrollRequest() override;

protected:
    // The modifiers and position of a left press.
    struct Press {
        bool isDouble = false;
        bool alt = false;
        bool ctrl = false;
        bool shift = false;
        double x = 0.0;
        double y = 0.0;
    };
    // The steps of a left press, one per gesture it can start: a freeform stroke; the double-click actions
    // (slider reset, value reset, point removal or filter toggle, point addition), handled when nothing more
    // is to happen; the selection by the press; on empty ground a group sweep or a selection area; and the
    // drag of the selected points, a segment or the area, with the start positions and bounds it keeps.
    void beginFreeformStroke(const Press &press);
    CError *pressDoubleClick(const Press &press, bool &handled);
    CError *pressSelect(const Press &press);
    CError *pressEmptyGround(const Press &press);
    CError *beginDrag(const Press &press);
    void captureDragStart();
    // The steps of a move: the axis locks of a drag (Ctrl, Ctrl+Alt, segments and curves), and one step of a
    // band-width drag over the selected points.
    void lockDragAxes(bool ctrl, bool alt);
    CError *dragBandwidth(bool fine);
    // The steps of a point drag: the first move files the dragged layer's parameters in the undo group (and
    // turns the selected bands on); each move places every selected point (i, its index in the selection) from
    // its start position and the displacement dX, dY (graph units), one axis at a time, kept the minimum
    // distance off its neighbours and inside its parameter's range. placeOnAxis answers the point's state
    // anew, as reaching a neighbour may move the records.
    void beginPointMove();
    void movePoint(int32_t i, double dX, double dY, bool recordPartnerMoves);
    PointState *placeOnAxis(const PointRef &ref, int32_t axis, double g);
    // The steps of a left release: a click without a move (select, or reset on empty ground); the end of a
    // selection area (select what it holds, or zoom) or of a segment pick; the flush and the gesture's undo
    // entry; and the end of the drag (trackers, timers, the pointer put back on the dragged point, at
    // target when there is one).
    CError *releaseClick(double x, double y, bool alt);
    CError *releaseArea(double x, double y);
    CError *commitGesture(bool sweepEnded);
    CError *finishDrag(const CPoint *target);

    bool isTabletMode();
    double shiftFactor();
    double wheelFactor();
    // Whether the pointer lies outside the view's clip rectangle.
    bool isPointerOutside();
};

} // namespace tarn
