#pragma once
// Tracks one mouse drag on behalf of a view: between press and release it turns the movement of the editor's
// shared cursor position into per-step movement and an accumulated, limited position, optionally at fine
// precision, with one-sided or two-sided limits, axis locks and a leading tracker whose steps it mirrors. It
// can hide the cursor during the drag and park it at the press point afterwards, hold the cursor inside the
// view's window on screen and centre it on a rectangle. Held by value in every draggable object; its
// owners call it from their mouse handlers and read its public fields. Distances are screen pixels.
#include "Core/CTarget.h"
#include "UI/CEditorSettings.h"
#include "UI/CHIDInfoUpdateHandler.h"
#include "UI/CPoint.h"
#include "UI/CRect.h"

namespace tarn {

class CView;
class CWindowSharedData;

class CDragInfo : public CHIDInfoUpdateHandler {
public:
    CDragInfo() = default;
    // A drag still active is ended first, which gives the cursor back.
    ~CDragInfo() override;

    CDragInfo(const CDragInfo &) = delete;
    CDragInfo &operator=(const CDragInfo &) = delete;

    // Starts (or starts over) a drag of the view from the current cursor position, or from the leader's
    // press point. Limits are cleared; the lock positions keep their values. Never fails.
    CError *beginDrag(CView *view, CDragInfo *leader, bool isVertical, bool isHideCursor, bool isParkCursor);
    // One step: isFine when Shift is held.
    void update(bool isFine);
    // Parks the cursor at the press point (isPark), or holds it inside the client area of the view's window.
    void confineCursor(bool isPark);
    void endDrag();
    // Moves the cursor to the centre of a rectangle in the view's own coordinates and takes it as the press
    // point.
    void centerCursor(const CRect &rect);
    // How far the cursor is from the press point.
    double getDistance() const;
    // Range-clip mode on the tracker's axis: the limits are tested against the raw total.
    void setAxisRange(double min, double max);
    // A one-sided limit at the current position on the tracker's axis: the position may move back towards
    // the press point at once, but no further out on that side.
    void setAxisLimitFromPosition();
    // Keeps the bounds rectangle, moved by the position, touching or overlapping the item rectangle.
    void setBoundsLimits(const CRect &item, const CRect &bounds);

    void onCursorWarp() override;

    bool hasMinX = false;
    bool hasMinY = false;
    bool hasMaxX = false;
    bool hasMaxY = false;
    double minX = 0.0;
    double minY = 0.0;
    double maxX = 0.0;
    double maxY = 0.0;
    // The editor's global settings, bound at the start of a drag; read at every use.
    CTarget<CObject *> settings;
    bool isRangeClip = false;
    bool isLockX = false;
    bool isLockY = false;
    bool isHideCursor = false;
    bool isParkCursor = false;
    bool isActive = false;
    bool isVertical = false;
    // Cursor position seen at the last step.
    double lastX = 0.0;
    double lastY = 0.0;
    // Movement of the last step after precision, limits and locks.
    double deltaX = 0.0;
    double deltaY = 0.0;
    // Not owned; may be null.
    CDragInfo *leader = nullptr;
    // Press point.
    double anchorX = 0.0;
    double anchorY = 0.0;
    // Not owned.
    CView *view = nullptr;
    // Accumulated movement since the press after limits and locks.
    double posX = 0.0;
    double posY = 0.0;
    // Accumulated movement since the press before limits and locks.
    double totalX = 0.0;
    double totalY = 0.0;
    // The value a locked axis holds.
    double lockPosX = 0.0;
    double lockPosY = 0.0;

private:
    CEditorSettings readSettings();
    CWindowSharedData *sharedData() const;
    // The editor's tracking position; the origin without a view.
    CPoint trackPosition() const;
    // The end of a drag without the active test: shared by endDrag and the destructor.
    void finishDrag();
};

} // namespace tarn
