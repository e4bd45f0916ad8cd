/*
 * Tracks one pointer drag for a view. beginDrag resets the state and takes its anchor from the
 * tracked pointer, or from a leader drag. update turns pointer movement into a step delta and a
 * position that is range-clipped, clamped or locked. endDrag, or the destructor, restores the
 * cursor and unregisters the warp handler. Limits come from setAxisRange, which clips each step,
 * or from setAxisLimitFromPosition and setBoundsLimits, which clamp the position. Cursor moves and
 * hiding are skipped in tablet mode, as read from the editor settings.
 */
#include "UI/CDragInfo.h"

#include "Core/CObjectClass.h"
#include "UI/CView.h"
#include "UI/CViewArea.h"
#include "UI/CWindowSharedData.h"

#include <algorithm>
#include <cmath>

namespace tarn {

namespace {

// 2^-52: a held point closer than this to the last one is no move.
constexpr double kMoveEpsilon = 2.220446049250313e-16;

} // namespace

// Ending an active drag here unregisters the warp handler and shows and parks the cursor again.
CDragInfo::~CDragInfo() {
    if (isActive)
        finishDrag();
}

CEditorSettings CDragInfo::readSettings() {
    // When the settings link is unbound, the settings are read with nullptr.
    return CEditorSettings::read(settings.isBound() ? settings.find() : nullptr);
}

CWindowSharedData *CDragInfo::sharedData() const {
    if (view == nullptr || !view->windowSharedData().isBound())
        return nullptr;
    return view->windowSharedData().find();
}

CPoint CDragInfo::trackPosition() const {
    const CWindowSharedData *shared = sharedData();
    // Without a view or shared data the tracked position is a default CPoint.
    return shared != nullptr ? shared->trackPosition() : CPoint();
}

// Every limit, lock, total and position is cleared here, so beginDrag must come before any limit
// setter or update. A follower copies its leader's anchor.
CError *CDragInfo::beginDrag(CView *dragView, CDragInfo *leaderInfo, bool vertical, bool hideCursor, bool parkCursor) {
    leader = leaderInfo;
    hasMinX = hasMinY = hasMaxX = hasMaxY = false;
    deltaX = deltaY = posX = posY = totalX = totalY = 0.0;
    view = dragView;
    isRangeClip = isLockX = isLockY = false;
    isHideCursor = hideCursor;
    isParkCursor = parkCursor;
    isVertical = vertical;
    if (view != nullptr)
        settings.bind(view, CEditorSettings::kPath, emptyString, nullptr, emptyString);
    if (leader != nullptr) {
        anchorX = leader->anchorX;
        anchorY = leader->anchorY;
    } else {
        const CPoint track = trackPosition();
        anchorX = track.x;
        anchorY = track.y;
    }
    // While registered, each cursor warp calls onCursorWarp.
    if (CWindowSharedData *shared = sharedData())
        shared->addWarpHandler(this);
    lastX = anchorX;
    lastY = anchorY;
    isActive = true;
    return nullptr;
}

void CDragInfo::update(bool isFine) {
    if (!isActive)
        return;
    if (leader != nullptr) {
        // The leader's steps come already scaled by its own precision.
        deltaX = leader->deltaX;
        deltaY = leader->deltaY;
        lastX = leader->lastX;
        lastY = leader->lastY;
    } else {
        // Example: a track x of 110 with a last x of 100 and a fine factor of 0.1 gives a deltaX
        // of 1.
        const double factor = isFine ? readSettings().shiftFactor() : 1.0;
        const CPoint track = trackPosition();
        deltaX = (track.x - lastX) * factor;
        deltaY = (track.y - lastY) * factor;
        lastX = track.x;
        lastY = track.y;
    }
    // The totals add up the unclipped steps, so range clipping compares the whole drag against the
    // limits.
    totalX += deltaX;
    totalY += deltaY;

    double newX = 0.0;
    double newY = 0.0;
    bool isXSettled = false;
    bool isYSettled = false;
    if (isRangeClip) {
        // An axis cut at a limit ends the step exactly there.
        if (hasMaxX && totalX > maxX) {
            // Example: with maxX at 10, posX at 8 and totalX reaching 12, deltaX becomes 2 and the
            // position ends at 10.
            deltaX = std::max(0.0, maxX - posX);
            newX = maxX;
            isXSettled = true;
        }
        if (hasMaxY && totalY > maxY) {
            deltaY = std::max(0.0, maxY - posY);
            newY = maxY;
            isYSettled = true;
        }
        if (hasMinX && totalX < minX) {
            deltaX = std::min(0.0, minX - posX);
            newX = minX;
            isXSettled = true;
        }
        if (hasMinY && totalY < minY) {
            deltaY = std::min(0.0, minY - posY);
            newY = minY;
            isYSettled = true;
        }
    }
    // A lock overrides any clip on that axis.
    if (isLockX) {
        deltaX = 0.0;
        newX = lockPosX;
        isXSettled = true;
    }
    if (isLockY) {
        deltaY = 0.0;
        newY = lockPosY;
        isYSettled = true;
    }
    if (!isXSettled)
        newX = posX + deltaX;
    if (!isYSettled)
        newY = posY + deltaY;
    if (isRangeClip) {
        posX = newX;
        posY = newY;
    } else {
        // Without range clipping the new position is clamped instead. Example: with minX at 0,
        // posX at 1 and deltaX at -3, posX becomes 0.
        if (hasMinX)
            newX = std::max(minX, newX);
        posX = hasMaxX ? std::min(maxX, newX) : newX;
        if (hasMinY)
            newY = std::max(minY, newY);
        posY = hasMaxY ? std::min(maxY, newY) : newY;
    }
    // The cursor is hidden again on every update.
    if (isHideCursor && view != nullptr && !readSettings().tabletMode)
        view->showCursor(false);
}

void CDragInfo::confineCursor(bool isPark) {
    if (!isActive || view == nullptr || readSettings().tabletMode)
        return;
    if (isPark) {
        // The move tells every tracker, so this one measures its next step from the anchor.
        view->setScreenCursorPos(CPoint{anchorX, anchorY}, true);
        return;
    }
    CPoint point{lastX, lastY};
    // A view without a root view uses itself.
    const CView *root = view->rootCView() != nullptr ? view->rootCView() : view;
    const CString &windowName = root->getAttrString("window");
    CObject *window = windowName.isEmpty() ? nullptr : view->findObject(windowName);
    if (window == nullptr || root->viewArea() == nullptr)
        return;
    // The window origin is updated first, if the window has that event, so that "actual-x" and
    // "actual-y" are current.
    if (window->getClassRecord() != nullptr && window->getClassRecord()->findEvent("update-window-origin") != nullptr)
        logAndRelease(window->runEvent("update-window-origin"));
    // The window's client area on the screen, its last pixel included: a pointer that left it is held at its
    // edge, and the hand's next movement past the edge counts again from there. The drag goes on as far as
    // the hand moves, while the pointer stays over the window that holds the capture.
    const CRect area = root->viewArea()->clipRect();
    if (area.width < 1.0 || area.height < 1.0)
        return;
    const double left = window->getAttrReal("actual-x") + area.x;
    const double top = window->getAttrReal("actual-y") + area.y;
    // Example: with a left edge of 100 and a width of 50, x is held between 100 and 149.
    point.x = std::clamp(point.x, left, left + area.width - 1.0);
    point.y = std::clamp(point.y, top, top + area.height - 1.0);
    // The cursor moves only when clamping changed the point. The last point follows, so the next
    // step counts from the edge.
    if (std::fabs(point.x - lastX) > kMoveEpsilon || std::fabs(point.y - lastY) > kMoveEpsilon) {
        view->setScreenCursorPos(point, true);
        lastX = point.x;
        lastY = point.y;
    }
}

void CDragInfo::endDrag() {
    if (isActive)
        finishDrag();
}

void CDragInfo::finishDrag() {
    if (CWindowSharedData *shared = sharedData())
        shared->removeWarpHandler(this);
    leader = nullptr;
    deltaX = deltaY = posX = posY = 0.0;
    const bool isTablet = readSettings().tabletMode;
    // Parking returns the cursor to the anchor before it is shown again.
    if (isParkCursor && !isTablet && view != nullptr)
        view->setScreenCursorPos(CPoint{anchorX, anchorY}, true);
    if (isHideCursor && !isTablet && view != nullptr)
        view->showCursor(true);
    isActive = false;
}

void CDragInfo::centerCursor(const CRect &rect) {
    if (view == nullptr || readSettings().tabletMode)
        return;
    view->setCursorPos(CPoint{rect.x + rect.width * 0.5, rect.y + rect.height * 0.5}, true);
    // A refused move leaves the cursor where it was, and that becomes the anchor.
    const CPoint track = trackPosition();
    anchorX = track.x;
    anchorY = track.y;
}

double CDragInfo::getDistance() const {
    if (view == nullptr)
        return 0.0;
    const CPoint track = trackPosition();
    // Example: an anchor at (0, 0) and a pointer at (3, 4) give 5.
    return std::sqrt((anchorX - track.x) * (anchorX - track.x) + (anchorY - track.y) * (anchorY - track.y));
}

void CDragInfo::setAxisRange(double min, double max) {
    isRangeClip = true;
    // All earlier limits are dropped, and only the drag's axis gets the new range.
    hasMinX = hasMinY = hasMaxX = hasMaxY = false;
    if (isVertical) {
        minY = min;
        maxY = max;
        hasMinY = hasMaxY = true;
    } else {
        minX = min;
        maxX = max;
        hasMinX = hasMaxX = true;
    }
}

void CDragInfo::setAxisLimitFromPosition() {
    const double p = isVertical ? posY : posX;
    isRangeClip = false;
    hasMinX = hasMinY = hasMaxX = hasMaxY = false;
    // At the press point itself the limit is a minimum.
    if (p > 0.0) {
        (isVertical ? maxY : maxX) = p;
        (isVertical ? hasMaxY : hasMaxX) = true;
    } else {
        (isVertical ? minY : minX) = p;
        (isVertical ? hasMinY : hasMinX) = true;
    }
}

void CDragInfo::setBoundsLimits(const CRect &item, const CRect &bounds) {
    isRangeClip = false;
    hasMinX = hasMinY = hasMaxX = hasMaxY = true;
    // Example: an item with x 10 and width 20 inside bounds with x 0 and width 100 gives minX -90
    // and maxX 30.
    minX = item.x - bounds.x - bounds.width;
    minY = item.y - bounds.y - bounds.height;
    maxX = item.x + item.width - bounds.x;
    maxY = item.y + item.height - bounds.y;
}

void CDragInfo::onCursorWarp() {
    // After a warp the next update measures its step from the anchor.
    lastX = anchorX;
    lastY = anchorY;
}

} // namespace tarn
