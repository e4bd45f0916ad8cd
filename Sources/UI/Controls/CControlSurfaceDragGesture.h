#pragma once
// The point drag of the control surface: a left press arms it; from a point it drags the selected points,
// from a drag segment the segment's two ends, elsewhere nothing (the selection area or the click takes the
// press). Each move places every selected point from its start position and the pointer's total displacement,
// kept off its neighbours and inside its parameter's range; Ctrl (and Ctrl+Alt) lock an axis. The first move
// files the dragged layer's parameters in the undo group. The surface commits the drag on release.
#include "Core/CArray.h"
#include "UI/CDragInfo.h"
#include "UI/CRect.h"
#include "UI/Controls/CControlSurfaceGesture.h"
#include "UI/Controls/CControlSurfaceStructs.h"

namespace tarn {

class CControlSurfaceDragGesture : public CControlSurfaceGesture {
public:
    using CControlSurfaceGesture::CControlSurfaceGesture;

    // Starts the tracker and takes what the press holds: the point (or the swept one), else the segment under
    // it, with the grab offset and the selected points' start positions.
    CError *begin(const Pointer &pointer) override;
    // One drag step.
    CError *move(const Pointer &pointer) override;
    // Ends the tracker.
    CError *release(const Pointer &pointer) override;
    void cancel() override;

    // Arms the drag for the press, active to the release (shift: Shift was down).
    void arm(bool shift) {
        setActive(true);
        m_shiftAtPress = shift;
    }
    void disarm() {
        setActive(false);
        m_shiftAtPress = false;
    }
    // The axis locks a move asks for (Ctrl, Ctrl+Alt; a segment keeps its x, a simple x-y curve its y).
    void lockAxes(bool ctrl, bool alt);
    // Whether the press ends as a click: no Shift at the press and less than a pixel of travel.
    bool isClick() const;
    // Whether the press took a point or segment; forgets it.
    bool takePointDrag();
    // Where the pointer grabbed the dragged point, relative to it.
    const CPoint &grabOffset() const { return m_offset; }
    CDragInfo &tracker() { return m_tracker; }
    const CDragInfo &tracker() const { return m_tracker; }

private:
    void captureStart();
    void dragPoints(bool recordPartnerMoves, bool fine, bool confine);
    void beginPointMove();
    void movePoint(int32_t i, double dX, double dY, bool recordPartnerMoves);
    // Places a point on one axis (0 x, 1 y); answers its state anew, as reaching a neighbour may move the records.
    CControlSurfaceStructs::PointState *placeOnAxis(const CControlSurfaceStructs::PointRef &ref, int32_t axis,
                                                    double g);

    bool m_shiftAtPress = false;
    bool m_moved = false;
    bool m_pointDrag = false;
    CDragInfo m_tracker;
    CPoint m_offset;
    CArray<CPoint> m_startPositions;
};

} // namespace tarn
