/*
 * The control surface's pointer events are routed here to its gestures: left and right press,
 * move, release, wheel, extra buttons and popup results. Scroll, pan and zoom helpers live here
 * too. A left press goes through the click gesture and then arms the point drag. A move goes to
 * the first active gesture in a fixed priority order. A release ends the click, the area or the
 * segment pick, then commits the undo group and finishes the drag, which stops listening to the
 * update timer. Wheel and extra-button edits commit the undo group before and after themselves, so
 * each becomes its own entry unless a drag is collecting.
 */
#include "UI/Controls/CControlSurfaceEvents.h"

#include "Core/EventParams.h"
#include "Core/Nearest.h"
#include "Core/PassOn.h"
#include "UI/CEditorSettings.h"
#include "UI/CGlobalSettings.h"
#include "UI/CValueList.h"
#include "UI/CViewArea.h"
#include "UI/CViewAreaSolver.h"
#include "UI/CWindowSharedData.h"

#include <cmath>

namespace tarn {

namespace {

const char *const kUnit = "Sources/UI/Controls/CControlSurfaceEvents";
// The move event's button parameter is compared with this character code for the left button.
constexpr int32_t kButtonLeft = 'L';

} // namespace

// The editor settings are read anew from the global settings on each call.
bool CControlSurfaceEvents::isTabletMode() { return CEditorSettings::read(globalSettingsLink.find()).tabletMode; }

double CControlSurfaceEvents::shiftFactor() { return CEditorSettings::read(globalSettingsLink.find()).shiftFactor(); }

double CControlSurfaceEvents::wheelFactor() { return CEditorSettings::read(globalSettingsLink.find()).wheelFactor; }

bool CControlSurfaceEvents::isPointerOutside() {
    CPoint point;
    return !cursorInView(point);
}

CControlSurfaceGesture::Pointer CControlSurfaceEvents::readPointer(CAttrMap &params) {
    // fine is left at its default here; onMouseMove sets it.
    CControlSurfaceGesture::Pointer pointer;
    pointer.isDouble = readParamBool(params, "is-double-click");
    pointer.alt = readParamBool(params, "is-alt");
    pointer.ctrl = readParamBool(params, "is-ctrl");
    pointer.shift = readParamBool(params, "is-shift");
    pointer.x = readParamReal(params, "x");
    pointer.y = readParamReal(params, "y");
    return pointer;
}

CControlSurfaceGesture *CControlSurfaceEvents::activeGesture() {
    // This is the priority order: the pan wins, and the point drag comes last, so a selection area
    // takes the moves even though the drag is armed at every press.
    for (CControlSurfaceGesture *gesture :
         std::initializer_list<CControlSurfaceGesture *>{&m_pan, &m_bandwidth, &m_stroke, &m_area, &m_drag})
        if (gesture->isActive())
            return gesture;
    return nullptr;
}

void CControlSurfaceEvents::listenToUpdateTimer() {
    if (CObject *timer = updateTimerLink.find())
        listenObject(timer->getFullName(), "tick", "update-timer");
}

void CControlSurfaceEvents::confineDragCursor() { m_drag.tracker().confineCursor(true); }

bool CControlSurfaceEvents::isDragTracking() const { return m_drag.tracker().isActive || m_pan.isActive(); }

bool CControlSurfaceEvents::isPanning() const { return m_pan.isActive(); }

const CRect &CControlSurfaceEvents::selectionRect() const { return m_area.rect(); }

void CControlSurfaceEvents::lockDragX() {
    CDragInfo &tracker = m_drag.tracker();
    tracker.isLockX = true;
    tracker.lockPosX = tracker.posX;
}

// --- enter and exit ---

CError *CControlSurfaceEvents::onMouseEnter() {
    mouseOutside = false;
    return withLocation(updateCursorReadout(), kUnit, __LINE__, getFullName());
}

CError *CControlSurfaceEvents::onMouseExit() {
    highlightedPoints.clear();
    hoverPoint = PointRef{};
    geometryDirty = true;
    invalidate();
    hoverSegment = -1;
    mouseOutside = true;
    TARN_PASS_ON(updateCursorReadout());
    invalidateChangedPoints();
    return nullptr;
}

// --- press ---

// A left press decides the gesture: a zoom reset, a freeform stroke, a double-click action, or the selection
// by the press with the point drag armed, on empty ground a group sweep or the selection area.
CError *CControlSurfaceEvents::onMousePress(CAttrMap &params) {
    // The press command runs first, and its error aborts the press.
    TARN_PASS_ON(runCommand("mouse-press", &params));
    const CControlSurfaceGesture::Pointer press = readPointer(params);

    // An Alt double-click with zooming only resets the zoom, and drops any zoom rectangle in
    // progress.
    if (press.alt && isZoomingEnabled && press.isDouble) {
        m_area.cancelZoom();
        return withLocation(resetZoom(), kUnit, __LINE__, getFullName());
    }
    const LayerInfo *current = layerAt(model().currentLayer());
    // On a freeform-drawing current layer, a press without Ctrl or Shift draws a stroke instead of
    // selecting.
    if (simpleXYMode && current != nullptr && current->isFreeformDrawing && !press.ctrl && !press.shift) {
        TARN_PASS_ON(m_stroke.begin(press));
        listenToUpdateTimer();
        return nullptr;
    }
    if (press.isDouble) {
        bool handled = false;
        TARN_PASS_ON(m_click.doubleClick(press, handled));
        // An unhandled double-click continues as an ordinary press.
        if (handled)
            return nullptr;
    }
    TARN_PASS_ON(m_click.begin(press));
    holdParamUpdates();
    m_drag.arm(press.shift);
    // A selection still empty after the click's own selection means the press hit empty ground.
    if (model().selection().isEmpty())
        TARN_PASS_ON(pressEmptyGround(press));

    m_area.anchorAt(press.x, press.y);
    // A selection area that is disabled is cancelled, unless it serves an Alt zoom. The drag then
    // does not begin.
    if (m_area.isActive() && !isSelectionAreaEnabled && !(press.alt && isZoomingEnabled)) {
        m_area.cancel();
        return nullptr;
    }
    return withLocation(m_drag.begin(press), kUnit, __LINE__, getFullName());
}

CError *CControlSurfaceEvents::pressEmptyGround(const CControlSurfaceGesture::Pointer &press) {
    // Ctrl on empty ground starts a group sweep. This does not happen in slider mode, nor in
    // simple x-y mode while the sweep's temporary filter mode is -1.
    if (press.ctrl && !isSliderMode && (!simpleXYMode || sweep.tempFilterMode() != -1)) {
        m_area.cancel();
        return withLocation(sweep.begin(press.x, press.y), kUnit, __LINE__, getFullName());
    }
    return withLocation(m_area.begin(press), kUnit, __LINE__, getFullName());
}

// --- move ---

// A move goes to the active gesture: the pan, else (after the drag's axis locks) the band-width drag while
// its buttons are held over highlighted points, the stroke, the selection area or the point drag; without
// one it updates the hover.
CError *CControlSurfaceEvents::onMouseMove(CAttrMap &params) {
    TARN_PASS_ON(runCommand("mouse-move", &params));
    const int32_t button = readParamInt(params, "button");
    const bool left = readParamBool(params, "is-button-l");
    const bool right = readParamBool(params, "is-button-r");
    CControlSurfaceGesture::Pointer pointer = readPointer(params);
    // Moves are fine with Shift, or in slider mode when the right button is held during a left
    // drag.
    pointer.fine = pointer.shift || (isSliderMode && button == kButtonLeft && right);

    if (m_pan.isActive())
        return withLocation(m_pan.move(pointer), kUnit, __LINE__, getFullName());
    // The locks are set before any gesture moves, so this step already uses them.
    m_drag.lockAxes(pointer.ctrl, pointer.alt);
    // The band-width drag needs the left button, and in simple x-y mode also a running sweep. It
    // then runs with the right button held, or with Alt and without Ctrl.
    const bool bandwidthButtons = button == kButtonLeft && left && (!simpleXYMode || sweep.isRunning());
    const bool u = bandwidthButtons && right;
    const bool v = bandwidthButtons && !right && pointer.alt && !pointer.ctrl;
    if (m_bandwidth.isActive() && !u && !v)
        m_bandwidth.cancel();
    bool stroked = false;
    // With no highlighted points, or in slider mode, the band-width drag does not move. If it is
    // still active, the move goes to no gesture at all.
    if (!isSliderMode && (u || v) && !highlightedPoints.isEmpty()) {
        TARN_PASS_ON(m_bandwidth.move(pointer));
    } else if (!m_bandwidth.isActive()) {
        if (CControlSurfaceGesture *gesture = activeGesture()) {
            TARN_PASS_ON(gesture->move(pointer));
            stroked = gesture == &m_stroke;
        } else {
            updateHover(pointer.x, pointer.y);
        }
    }
    if (m_drag.isActive() || stroked)
        invalidateChangedPoints();
    return withLocation(updateCursorReadout(), kUnit, __LINE__, getFullName());
}

// --- release ---

// A left release ends what the press began: a sweep, the click, the selection area or a segment pick, then
// commits the gesture as one undo entry and ends the drag.
CError *CControlSurfaceEvents::onMouseRelease(CAttrMap &params) {
    const CControlSurfaceGesture::Pointer pointer = readPointer(params);
    TARN_PASS_ON(m_stroke.release(pointer));
    // A double-click that already acted consumes its release whole, including the release command.
    if (m_click.takeSuppressedRelease())
        return nullptr;
    CPoint target;
    double ax = 0.0;
    double ay = 0.0;
    // The anchor is read before the sweep ends and the drag commits, e.g. anchor (100,50) with
    // grab offset (5,2) puts the cursor back at (105,52). Tablet mode never moves the cursor.
    const bool hasTarget = !isTabletMode() && getDragAnchor(ax, ay);
    if (hasTarget)
        target = CPoint{ax + m_drag.grabOffset().x, ay + m_drag.grabOffset().y};

    bool sweepEnded = false;
    if (sweep.isRunning()) {
        TARN_PASS_ON(sweep.end());
        sweepEnded = true;
    }

    TARN_PASS_ON(m_click.release(pointer));
    if (m_area.isActive()) {
        TARN_PASS_ON(m_area.release(pointer));
    } else if (endSegmentPick()) {
        // The segment pick's own selection of two ends is dropped for the one the press found.
        m_click.restoreBeforeSegment();
    }
    // Commit comes before finishDrag because finishDrag disarms the drag and ends the area.
    TARN_PASS_ON(commitGesture(sweepEnded));
    TARN_PASS_ON(finishDrag(hasTarget ? &target : nullptr));
    // In simple x-y mode every layer's points are sorted after the drag.
    if (simpleXYMode)
        for (int32_t layer = 0; layer < model().layerCount(); ++layer)
            TARN_PASS_ON(sortLayerPoints(layer, true, -1, nullptr));
    forgetLastAdded();
    // After a sweep, the click gives back the selection the press found.
    if (sweepEnded)
        m_click.restoreAfterSweep();
    return withLocation(runCommand("mouse-release", &params), kUnit, __LINE__, getFullName());
}

CError *CControlSurfaceEvents::commitGesture(bool sweepEnded) {
    // Moves the update timer has not sent yet belong to this gesture's entry: a quick drag is undoable too.
    TARN_PASS_ON(flushChanges());
    // The count is taken before slider mode clears the selection, so the title reflects how many
    // points moved.
    const int32_t n = model().selection().count();
    if (isSliderMode)
        clearSelection(true);
    if (sweepEnded)
        model().undoGroup().cancel();
    else
        model().undoGroup().commitTitled(n > 1 ? "Control points group position change"
                                               : "Control point position change");
    return nullptr;
}

CError *CControlSurfaceEvents::finishDrag(const CPoint *target) {
    m_stroke.forgetParams();
    TARN_PASS_ON(m_drag.release(CControlSurfaceGesture::Pointer{}));
    m_bandwidth.cancel();
    m_drag.disarm();
    clearSegmentMismatch();
    TARN_PASS_ON(m_area.end());
    TARN_PASS_ON(releaseFocus());
    TARN_PASS_ON(flushChanges());
    // The cursor is restored and the hold released only for a press that took a point or segment.
    if (m_drag.takePointDrag()) {
        if (target != nullptr)
            setCursorPos(*target, true);
        releaseHold();
    }
    if (CObject *timer = updateTimerLink.find())
        unlistenObject(timer->getFullName(), "tick");
    TARN_PASS_ON(startHoldTimer());
    TARN_PASS_ON(updateCursorReadout());
    invalidateChangedPoints();
    return nullptr;
}

// --- wheel ---

CError *CControlSurfaceEvents::onMouseWheel(CAttrMap &params) {
    // Example: delta 1, wheel factor 0.01 and, with Shift, shift factor 0.1 give a step of 0.001.
    const double d =
        readParamReal(params, "delta") * wheelFactor() * (readParamBool(params, "is-shift") ? shiftFactor() : 1.0);
    // Band widths change here except in slider mode and in simple x-y mode without a sweep.
    if (!isSliderMode && !(simpleXYMode && !sweep.isRunning())) {
        // Outside a drag, committing first keeps the wheel step out of earlier changes. During a
        // drag the drag's undo group collects it.
        if (!m_drag.isActive())
            model().undoGroup().commit();
        // During a drag every selected point changes; otherwise only the hovered one.
        const PointRefs targets = [&] {
            PointRefs list;
            if (m_drag.isActive())
                list = model().selection();
            else
                list.append(hoverPoint);
            return list;
        }();
        bool first = true;
        for (const PointRef &ref : targets) {
            PointState *state = getPointState(ref);
            if (state == nullptr)
                continue;
            state->bw = clamp01(state->bw + d);
            markPointDirty(ref);
            TARN_PASS_ON(flushChanges());
            // Outside a drag, the first point changed becomes the current point in place of the
            // selection.
            if (first && !m_drag.isActive()) {
                clearSelection(true);
                requestCurrentPoint(ref);
            }
            first = false;
        }
        if (!m_drag.isActive())
            model().undoGroup().commit();
        if (isExistingPoint(hoverPoint) || hoverPoint.isValid())
            return withLocation(updateCursorReadout(), kUnit, __LINE__, getFullName());
        return nullptr;
    }
    if (m_drag.isActive())
        return nullptr;
    // The slider point under the cursor is the target, or in simple x-y mode the mark under the
    // pointer.
    PointRef target = sliderPointUnderCursor;
    if (simpleXYMode) {
        const int32_t mark = findMarkAt(readParamReal(params, "x"), readParamReal(params, "y"), true, true);
        target = mark >= 0 ? painter().marks()[mark]->ref : PointRef{};
    }
    if (!target.isValid())
        return nullptr;
    const LayerInfo *info = layerAt(target.layer);
    PointState *state = getPointState(target);
    if (info != nullptr && info->isEditable && !info->isInvalid && !info->isPointsHidden && state != nullptr) {
        model().undoGroup().commit();
        // In simple x-y mode, or for a point fixed in x, the wheel moves y.
        if (!state->isFixedX && !simpleXYMode)
            state->gx = clamp01(state->gx + d);
        else
            state->gy = clamp01(state->gy + d);
        markPointDirty(target);
        TARN_PASS_ON(flushChanges());
        invalidateChangedPoints();
        model().undoGroup().commit();
    }
    if (hoverPoint.isValid())
        return withLocation(updateCursorReadout(), kUnit, __LINE__, getFullName());
    return nullptr;
}

// --- right button and extra buttons ---

CError *CControlSurfaceEvents::onMousePressR(CAttrMap &params) {
    const CControlSurfaceGesture::Pointer press = readPointer(params);
    TARN_PASS_ON(runCommand("mouse-press-r", &params));
    // Alt with zooming enabled makes the right button pan.
    if (press.alt && isZoomingEnabled) {
        TARN_PASS_ON(m_pan.begin(press));
        return nullptr;
    }
    holdParamUpdates();
    if (isFreehandModeAllowed) {
        TARN_PASS_ON(m_stroke.begin(press));
    } else {
        if (CWindowSharedData *shared = windowSharedData().isBound() ? windowSharedData().find() : nullptr)
            shared->setPressedView(nullptr);
        TARN_PASS_ON(startHoldTimer());
        TARN_PASS_ON(openPointPopup(press.x, press.y));
    }
    listenToUpdateTimer();
    queueRectUpdate();
    return nullptr;
}

CError *CControlSurfaceEvents::onMouseReleaseR(CAttrMap &params) {
    const double x = readParamReal(params, "x");
    const double y = readParamReal(params, "y");
    // Ending a pan does nothing else.
    if (m_pan.isActive()) {
        m_pan.cancel();
        return nullptr;
    }
    TARN_PASS_ON(flushChanges());
    // The right-button gesture's changes are committed as one entry.
    model().undoGroup().commitTitled("Filter position change");
    m_stroke.cancel();
    queueRectUpdate();
    if (CObject *timer = updateTimerLink.find())
        unlistenObject(timer->getFullName(), "tick");
    TARN_PASS_ON(startHoldTimer());
    m_bandwidth.cancel();
    // A right release that is off a selected mark, and not a long enough freehand stroke, selects
    // every mark of the current layer if that layer is editable. This does not happen in slider
    // mode.
    if (!isSelectedMarkAt(x, y) && !isSliderMode &&
        (!isFreehandModeAllowed || m_stroke.length() < freehandRightButtonDelta)) {
        model().clearSelection();
        for (const PointMark *mark : painter().marks()) {
            const LayerInfo *info = layerAt(mark->ref.layer);
            if (mark->ref.layer == model().currentLayer() && info != nullptr && info->isEditable)
                addToSelection(mark->ref, true);
        }
    }
    return withLocation(runCommand("mouse-release-r", &params), kUnit, __LINE__, getFullName());
}

CError *CControlSurfaceEvents::onMouseXButtonRelease(CAttrMap &params) {
    if (!isExistingPoint(hoverPoint))
        return nullptr;
    const int32_t button = readParamInt(params, "xbutton");
    const LayerInfo *info = model().layers()[hoverPoint.layer];
    CUIParam *param = info->filterModeParam;
    auto *list = dynamic_cast<CValueList *>(findObject(info->filterModeListName));
    if (param == nullptr || list == nullptr || info->filterModeListName.isEmpty())
        return nullptr;
    const int32_t m = nearest(param->getValue(hoverPoint.point).value[0]);
    const int32_t n = list->values.count() - list->prefixCount;
    // Button 1 steps to the next filter mode and button 2 to the previous one, with wrap-around.
    // Example: six values with two prefixed gives four modes; mode 3 plus one wraps to 0, and mode
    // 0 minus one wraps to 3.
    int32_t k = button == 1 ? m + 1 : (button == 2 ? m - 1 : m);
    if (k < 0)
        k = n - 1;
    else if (k > n - 1)
        k = 0;
    // The commits before and after make the change its own undo entry.
    model().undoGroup().commit();
    model().undoGroup().addParam(param);
    CUIParamValue value;
    value.value[0] = k;
    param->setValue(hoverPoint.point, &value);
    model().undoGroup().commit();
    return nullptr;
}

CError *CControlSurfaceEvents::onPopupResult(CAttrMap &params) {
    TARN_PASS_ON(CView::onPopupResult(params));
    // A popup is opened only for a point it selects; with the selection gone meanwhile there is nothing to set.
    const PointRefs targets = model().selection();
    for (const PointRef &ref : targets) {
        if (getPointState(ref) == nullptr)
            continue;
        const LayerInfo *info = model().layers()[ref.layer];
        auto *list = dynamic_cast<CValueList *>(findObject(info->filterModeListName));
        if (list == nullptr || info->filterModeListName.isEmpty())
            continue;
        // The index counts from the list's prefixed entries.
        const int32_t i = readParamInt(params, "index") - list->prefixCount;
        // This index removes the point and returns at once, so the remaining selected points are
        // left as they are.
        if (i == (simpleXYMode ? -1 : -2))
            return withLocation(removePoint(ref, false, -1), kUnit, __LINE__, getFullName());
        // Each point's new mode is committed as its own entry.
        if (i >= 0 && info->filterModeParam != nullptr) {
            model().undoGroup().addParam(info->filterModeParam);
            CUIParamValue value;
            value.value[0] = i;
            info->filterModeParam->setValue(ref.point, &value);
            model().undoGroup().commit();
        }
    }
    return nullptr;
}

// --- scrolling, pan and zoom ---

void CControlSurfaceEvents::syncScrollRequest() {
    // Only the target offsets are stored here; applyScrollRequest eases toward them on later
    // calls.
    scrollRequestX = scrollAxisOf(scrollerBaseViewXLink.find(), false).offset;
    scrollRequestY = scrollAxisOf(scrollerBaseViewYLink.find(), true).offset;
    scrollRequestPending = true;
}

CError *CControlSurfaceEvents::applyScrollRequest() {
    bool moved = false;
    struct Axis {
        CTarget<CView *> *link;
        const char *attr;
        double request;
        bool vertical;
    };
    const Axis axes[] = {{&scrollerBaseViewXLink, "offset-x", scrollRequestX, false},
                         {&scrollerBaseViewYLink, "offset-y", scrollRequestY, true}};
    for (const Axis &axis : axes) {
        CView *view = axis.link->find();
        if (view == nullptr)
            continue;
        const ScrollAxis state = scrollAxisOf(view, axis.vertical);
        // Each call moves 15% of the way, e.g. request 0.4 from offset 0.2 gives 0.23. The request
        // stays pending while any axis still differs by more than kEpsilon.
        const double b = state.scrollable ? 0.15 * axis.request + 0.85 * state.offset : 0.15 * axis.request;
        if (std::fabs(view->getAttrReal(axis.attr) - b) > kEpsilon) {
            moved = true;
            if (!view->isReadOnly())
                TARN_PASS_ON(view->setAttrReal(axis.attr, b, true));
        }
    }
    if (!moved)
        scrollRequestPending = false;
    return nullptr;
}

CError *CControlSurfaceEvents::updateSelectionArea(double x, double y) {
    TARN_PASS_ON(m_area.stretch(x, y));
    return nullptr;
}

CError *CControlSurfaceEvents::panView(double dx, double dy) {
    struct Axis {
        CView *view;
        double delta;
        const char *attr;
        bool vertical;
    };
    const Axis axes[] = {{scrollerBaseViewXLink.find(), dx, "offset-x", false},
                         {scrollerBaseViewYAltLink.find(), dy, "offset-y", true}};
    for (const Axis &axis : axes) {
        if (axis.view == nullptr)
            continue;
        const ScrollAxis state = scrollAxisOf(axis.view, axis.vertical);
        // The offset is kept between 0 and 1 minus the ratio, e.g. ratio 0.25, offset 0.7 and
        // delta 0.1 give 0.75.
        double next = std::fmax(0.0, state.offset + axis.delta);
        if (state.ratio + next > 1.0)
            next = 1.0 - state.ratio;
        TARN_PASS_ON(axis.view->setAttrReal(axis.attr, next, true));
    }
    return nullptr;
}

CError *CControlSurfaceEvents::resetZoom() {
    if (CView *view = scrollerBaseViewXLink.find()) {
        TARN_PASS_ON(view->setAttrReal("offset-x", 0.0, true));
        TARN_PASS_ON(view->setAttrReal("ratio-x", 1.0, true));
    }
    if (CView *view = scrollerBaseViewYAltLink.find()) {
        TARN_PASS_ON(view->setAttrReal("offset-y", 0.0, true));
        TARN_PASS_ON(view->setAttrReal("ratio-y", 1.0, true));
    }
    return nullptr;
}

CError *CControlSurfaceEvents::zoomToRect(double ax, double ay, double x, double y) {
    // A rectangle whose diagonal is under 10 px does not zoom.
    if (std::hypot((x - ax) * graphRect.width, (y - ay) * graphRect.height) < 10.0)
        return nullptr;
    struct Axis {
        CView *view;
        double from;
        double to;
        const char *ratio;
        const char *offset;
        bool vertical;
    };
    const Axis axes[] = {{scrollerBaseViewXLink.find(), ax, x, "ratio-x", "offset-x", false},
                         {scrollerBaseViewYAltLink.find(), ay, y, "ratio-y", "offset-y", true}};
    for (const Axis &axis : axes) {
        if (axis.view == nullptr)
            continue;
        // The ratio is the span, raised to the view area's minimum, and the offset is the lower
        // end, pulled back so the two fit in 1. Example: 0.8 to 0.95 with minimum 0.3 gives ratio
        // 0.3 and offset 0.7.
        double w = std::fabs(axis.to - axis.from);
        const CViewArea *area = axis.view->viewArea();
        const double minRatio = area != nullptr ? (axis.vertical ? area->minRatioY() : area->minRatioX()) : 0.0;
        if (w < minRatio)
            w = minRatio;
        TARN_PASS_ON(axis.view->setAttrReal(axis.ratio, w, true));
        const double start = std::fmin(axis.from, axis.to);
        TARN_PASS_ON(axis.view->setAttrReal(axis.offset, w + start > 1.0 ? 1.0 - w : start, true));
    }
    return nullptr;
}

} // namespace tarn
