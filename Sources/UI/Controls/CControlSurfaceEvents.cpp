#include "UI/Controls/CControlSurfaceEvents.h"

#include "Core/Application.h"
#include "Core/EventParams.h"
#include "Core/Nearest.h"
#include "Core/PassOn.h"
#include "UI/CEditorSettings.h"
#include "UI/CGlobalSettings.h"
#include "UI/CTextView.h"
#include "UI/CValueList.h"
#include "UI/CViewArea.h"
#include "UI/CViewAreaSolver.h"
#include "UI/CWindowSharedData.h"
#include "UI/Controls/CSpectrumContainer.h"

#include <cmath>

namespace tarn {

namespace {

const char *const kUnit = "Sources/UI/Controls/CControlSurfaceEvents";
constexpr int32_t kButtonLeft = 'L';

} // namespace

bool CControlSurfaceEvents::isTabletMode() { return CEditorSettings::read(globalSettingsLink.find()).tabletMode; }

double CControlSurfaceEvents::shiftFactor() { return CEditorSettings::read(globalSettingsLink.find()).shiftFactor(); }

double CControlSurfaceEvents::wheelFactor() { return CEditorSettings::read(globalSettingsLink.find()).wheelFactor; }

bool CControlSurfaceEvents::isPointerOutside() {
    CPoint point;
    return !cursorInView(point);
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

CError *CControlSurfaceEvents::onMousePress(CAttrMap &params) {
    TARN_PASS_ON(runCommand("mouse-press", &params));
    Press press;
    press.isDouble = readParamBool(params, "is-double-click");
    press.alt = readParamBool(params, "is-alt");
    press.ctrl = readParamBool(params, "is-ctrl");
    press.shift = readParamBool(params, "is-shift");
    press.x = readParamReal(params, "x");
    press.y = readParamReal(params, "y");

    if (press.alt && isZoomingEnabled && press.isDouble) {
        zoomAreaActive = false;
        return withLocation(resetZoom(), kUnit, __LINE__, getFullName());
    }
    const LayerInfo *current = layerAt(model().currentLayer());
    if (simpleXYMode && current != nullptr && current->isFreeformDrawing && !press.ctrl && !press.shift) {
        beginFreeformStroke(press);
        return nullptr;
    }
    if (press.isDouble) {
        bool handled = false;
        TARN_PASS_ON(pressDoubleClick(press, handled));
        if (handled)
            return nullptr;
    }
    TARN_PASS_ON(pressSelect(press));
    holdParamUpdates();
    isDragArmed = true;
    shiftAtPress = press.shift;
    if (model().selection().isEmpty())
        TARN_PASS_ON(pressEmptyGround(press));

    selectionArea = CRect{};
    selectionAnchor = CPoint{press.x, press.y};
    clearDrawSlot(selectionAreaSlot);
    if (selectionAreaActive && !isSelectionAreaEnabled && !(press.alt && isZoomingEnabled)) {
        selectionAreaActive = false;
        return nullptr;
    }
    return withLocation(beginDrag(press), kUnit, __LINE__, getFullName());
}

void CControlSurfaceEvents::beginFreeformStroke(const Press &press) {
    strokeLength = 0.0;
    strokeLastX = press.x;
    strokeLastY = press.y;
    clearHover();
    isFreeformStroke = true;
    gestureParams.clear();
    strokeFreeform(press.x, press.y, false);
    if (CObject *timer = updateTimerLink.find())
        listenObject(timer->getFullName(), "tick", "update-timer");
}

CError *CControlSurfaceEvents::pressDoubleClick(const Press &press, bool &handled) {
    const double x = press.x;
    const double y = press.y;
    handled = true;
    if (isSliderMode) {
        resetPointAt(x, y, press.ctrl);
        return nullptr;
    }
    if (press.ctrl) {
        if (simpleXYMode && model().selection().count() == 1)
            return withLocation(resetEndPoint(model().selection()[0]), kUnit, __LINE__, getFullName());
        for (const PointRef &ref : model().selection()) {
            const LayerInfo *info = layerAt(ref.layer);
            if (info != nullptr && info->yParam != nullptr)
                info->yParam->reset(ref.point, true, false, -1, -1);
        }
        isReleaseSuppressed = true;
        return nullptr;
    }
    const int32_t mark = findMarkAt(x, y, true, false);
    if (mark >= 0 && isExistingPoint(painter().marks()[mark]->ref)) {
        const PointRef ref = painter().marks()[mark]->ref;
        if (simpleXYMode)
            return withLocation(removePoint(ref, false, -1), kUnit, __LINE__, getFullName());
        toggleFilterType(ref, false, true);
        return nullptr;
    }
    if (mark < 0 && isDblclickAddPoint && model().layerCount() > 0) {
        int32_t count = 0;
        int32_t max = 0;
        TARN_PASS_ON(getPointCount(model().currentLayer(), count, max, -1));
        if (count >= max)
            return nullptr;
        TARN_PASS_ON(addPoint(model().currentLayer(), x, y, false, -1));
        if (lastAddedPoint.isValid())
            return nullptr;
    }
    handled = false;
    return nullptr;
}

CError *CControlSurfaceEvents::pressSelect(const Press &press) {
    const double x = press.x;
    const double y = press.y;
    savedCurrentPoint = model().currentPoint();
    savedSelection = model().selection();
    hadSelectionAtPress = !model().selection().isEmpty();
    selectionAreaActive = false;

    if (isSelectedMarkAt(x, y)) {
        if (press.shift)
            return withLocation(selectAt(x, y, true, true), kUnit, __LINE__, getFullName());
        if (model().selection().count() == 1)
            clearSelection(true);
        return withLocation(selectAt(x, y, false, true), kUnit, __LINE__, getFullName());
    }
    const int32_t segment = findSegmentAt(x, y, true);
    if (!press.shift) {
        savedSelectionNoShift = model().selection();
        if (segment < 0)
            clearSelection(true);
    }
    if (segment >= 0 && model().selection().count() == 1)
        clearSelection(true);
    const int32_t before = model().selection().count();
    TARN_PASS_ON(selectAt(x, y, press.shift, true));
    if (press.shift && model().selection().count() == before)
        selectionAreaActive = true;
    return nullptr;
}

CError *CControlSurfaceEvents::pressEmptyGround(const Press &press) {
    if (press.ctrl && !isSliderMode && (!simpleXYMode || sweep.tempFilterMode() != -1)) {
        selectionAreaActive = false;
        return withLocation(sweep.begin(press.x, press.y), kUnit, __LINE__, getFullName());
    }
    selectionAreaActive = true;
    return nullptr;
}

CError *CControlSurfaceEvents::beginDrag(const Press &press) {
    const double x = press.x;
    const double y = press.y;
    TARN_PASS_ON(dragTracker.beginDrag(this, nullptr, marksVertical, true, false));
    isDragMoved = false;
    segmentMismatch = false;

    const int32_t mark = sweep.isRunning() ? -1 : findMarkAt(x, y, true, false);
    if (sweep.isRunning()) {
        dragPoint = PointRef{sweep.sweptPoint().layer, sweep.sweptPoint().point};
        dragSegment = -1;
    } else if (mark >= 0) {
        dragPoint = painter().marks()[mark]->ref;
        dragSegment = -1;
    } else {
        dragPoint = PointRef{};
        dragSegment = findSegmentAt(x, y, true);
        dragSegmentPosition = 0.0;
        if (dragSegment >= 0) {
            CPoint projected{x, y};
            dragSegmentPosition = projectOnSegment(x, y, dragSegment, projected);
        }
    }

    double ax = 0.0;
    double ay = 0.0;
    dragOffset = getDragAnchor(ax, ay) ? CPoint{x - ax, y - ay} : CPoint{};
    captureDragStart();

    highlightedPoints = model().selection();
    isPointDrag = !selectionAreaActive;
    if (selectionAreaActive && press.alt && isZoomingEnabled) {
        zoomAreaActive = true;
        zoomAnchor = CPoint{clamp01(x / graphRect.width), clamp01(y / graphRect.height)};
    }
    if (CObject *timer = updateTimerLink.find())
        listenObject(timer->getFullName(), "tick", "update-timer");
    return withLocation(updateCursorReadout(), kUnit, __LINE__, getFullName());
}

void CControlSurfaceEvents::captureDragStart() {
    dragStartPositions.clear();
    const double w = graphRect.width;
    const double h = graphRect.height;
    double minX = 1e300;
    double maxX = -1e300;
    double minY = 1e300;
    double maxY = -1e300;
    for (const PointRef &ref : model().selection()) {
        const PointState *state = getPointState(ref);
        if (state == nullptr) {
            dragStartPositions.append(CPoint{});
            continue;
        }
        const CPoint start{clamp01(state->gx), clamp01(state->gy)};
        dragStartPositions.append(start);
        minX = std::fmin(minX, start.x);
        maxX = std::fmax(maxX, start.x);
        minY = std::fmin(minY, 1.0 - start.y);
        maxY = std::fmax(maxY, 1.0 - start.y);
    }
    const CRect box = minX <= maxX
                          ? CRect{graphRect.x + minX * w, graphRect.y + minY * h, (maxX - minX) * w, (maxY - minY) * h}
                          : CRect{graphRect.x + w, graphRect.y + h, -w, -h};
    dragTracker.setBoundsLimits(graphRect, box);
}

// --- move ---

CError *CControlSurfaceEvents::onMouseMove(CAttrMap &params) {
    TARN_PASS_ON(runCommand("mouse-move", &params));
    const int32_t button = readParamInt(params, "button");
    const bool left = readParamBool(params, "is-button-l");
    const bool right = readParamBool(params, "is-button-r");
    const bool alt = readParamBool(params, "is-alt");
    const bool ctrl = readParamBool(params, "is-ctrl");
    const bool shift = readParamBool(params, "is-shift");
    const double x = readParamReal(params, "x");
    const double y = readParamReal(params, "y");
    const bool fine = shift || (isSliderMode && button == kButtonLeft && right);

    if (isRightDrag) {
        dragTracker.update(fine);
        if (isPointerOutside())
            dragTracker.confineCursor(false);
        return withLocation(panView(dragTracker.deltaX / graphRect.width, dragTracker.deltaY / graphRect.height), kUnit,
                            __LINE__, getFullName());
    }
    lockDragAxes(ctrl, alt);
    const bool bandwidthButtons = button == kButtonLeft && left && (!simpleXYMode || sweep.isRunning());
    const bool u = bandwidthButtons && right;
    const bool v = bandwidthButtons && !right && alt && !ctrl;
    if (isBandwidthDrag && !u && !v) {
        isBandwidthDrag = false;
        bandwidthTracker.endDrag();
        dragTracker.confineCursor(true);
    }
    bool stroked = false;
    if (!isSliderMode && (u || v) && !highlightedPoints.isEmpty()) {
        TARN_PASS_ON(dragBandwidth(shift));
    } else if (!isBandwidthDrag) {
        if (isFreeformStroke) {
            strokeFreeform(x, y, ctrl);
            stroked = true;
            invalidate();
        } else if (selectionAreaActive) {
            TARN_PASS_ON(updateSelectionArea(x, y));
        } else if (isDragArmed) {
            dragPoints(isSliderMode && ctrl, fine, isPointerOutside());
        } else {
            updateHover(x, y);
        }
    }
    if (isDragArmed || stroked)
        invalidateChangedPoints();
    return withLocation(updateCursorReadout(), kUnit, __LINE__, getFullName());
}

void CControlSurfaceEvents::lockDragAxes(bool ctrl, bool alt) {
    if (!isSliderMode && !sweep.isRunning()) {
        dragTracker.isLockX = ctrl && !alt;
        dragTracker.isLockY = ctrl && alt;
        if (dragTracker.isLockX)
            dragTracker.lockPosX = dragTracker.posX;
        if (dragTracker.isLockY)
            dragTracker.lockPosY = dragTracker.posY;
    }
    if (dragTracker.isActive) {
        if (dragSegment >= 0) {
            dragTracker.isLockX = !ctrl;
            dragTracker.lockPosX = 0.0;
        } else if (simpleXYMode && isDrawSegments && model().selection().count() >= 2) {
            int32_t marksInLayer = 0;
            for (const PointMark *mark : painter().marks())
                if (mark->ref.layer == model().selection()[0].layer)
                    ++marksInLayer;
            if (marksInLayer > 2) {
                dragTracker.isLockY = !ctrl;
                dragTracker.lockPosY = 0.0;
            }
        }
    }
}

CError *CControlSurfaceEvents::dragBandwidth(bool fine) {
    if (!isBandwidthDrag)
        TARN_PASS_ON(beginBandwidthDrag());
    bandwidthTracker.update(fine);
    bandwidthTracker.confineCursor(false);
    const double d = bandwidthTracker.posX / graphRect.width;
    for (int32_t i = 0; i < model().selection().count(); ++i) {
        PointState *state = getPointState(model().selection()[i]);
        if (state == nullptr)
            continue;
        double bw = (i < bandwidthStart.count() ? bandwidthStart[i] : 0.0) + d;
        if (bw < -0.0001 || bw > 1.0001)
            bandwidthTracker.setAxisLimitFromPosition();
        state->bw = clamp01(bw);
        markPointDirty(model().selection()[i]);
    }
    return nullptr;
}

CError *CControlSurfaceEvents::beginBandwidthDrag() {
    if (isBandwidthDrag)
        return nullptr;
    isBandwidthDrag = true;
    TARN_PASS_ON(bandwidthTracker.beginDrag(this, nullptr, false, true, true));
    bandwidthStart.clear();
    for (const PointRef &ref : model().selection()) {
        const PointState *state = getPointState(ref);
        bandwidthStart.append(state != nullptr ? state->bw : 0.0);
    }
    return nullptr;
}

void CControlSurfaceEvents::dragPoints(bool recordPartnerMoves, bool fine, bool confine) {
    if (!dragTracker.isActive || graphRect.width < 1.0 || graphRect.height < 1.0)
        return;
    if (isTabletMode()) {
        CPoint point;
        cursorInView(point);
        const CViewArea *area = viewArea();
        if (area == nullptr || point.x < 0.0 || point.y < 0.0 || point.x >= area->totalRect().width ||
            point.y >= area->totalRect().height)
            return;
    }
    dragTracker.update(fine);
    if (dragTracker.getDistance() < 1.0)
        return;
    if (confine)
        dragTracker.confineCursor(false);
    if (!isDragMoved && (isExistingPoint(dragPoint) || dragSegment >= 0))
        beginPointMove();
    const double dX = dragTracker.posX / graphRect.width;
    const double dY = dragTracker.posY / graphRect.height;
    for (int32_t i = 0; i < model().selection().count(); ++i)
        movePoint(i, dX, dY, recordPartnerMoves);
    bool segmentsMoved = false;
    const auto resort = [&](int32_t layer) {
        rebuildSortedOrder(layer);
        if (const LayerInfo *info = layerAt(layer))
            segmentsMoved = segmentsMoved || info->isDragSegments;
    };
    for (const auto &entry : model().dirtyLayers())
        resort(entry.key);
    for (const auto &entry : model().dirtyPoints())
        resort(entry.key);
    syncScrollRequest();
    if (simpleXYMode && segmentsMoved)
        logAndRelease(flushChanges());
}

void CControlSurfaceEvents::beginPointMove() {
    isDragMoved = true;
    for (int32_t i = 0; i < model().selection().count(); ++i)
        if (isExistingPoint(model().selection()[i]))
            toggleFilterType(model().selection()[i], true, i == model().selection().count() - 1);
    const int32_t layer = dragSegment >= 0 && dragSegment < painter().segments().count()
                              ? painter().segments()[dragSegment]->from.layer
                              : dragPoint.layer;
    if (LayerInfo *info = layerAt(layer)) {
        gestureParams.clear();
        for (CUIParam *param : {info->xyParam, info->xParam, info->yParam, info->bwParam, info->dynParam})
            if (param != nullptr) {
                gestureParams.append(param);
                model().undoGroup().addParam(param);
            }
    }
}

void CControlSurfaceEvents::movePoint(int32_t i, double dX, double dY, bool recordPartnerMoves) {
    const PointRef ref = model().selection()[i];
    PointState *state = getPointState(ref);
    if (state == nullptr)
        return;
    LayerInfo *info = model().layers()[ref.layer];
    bool fixedX = state->isFixedX;
    if (simpleXYMode && ref.layer != sweep.tempLayer() && (ref.point == 0 || ref.point == info->pointCount - 1))
        fixedX = true;
    if (!fixedX) {
        double gx = i < dragStartPositions.count() ? dragStartPositions[i].x + dX : state->gx;
        if (simpleXYMode && !sweep.isRunning() && info->pointCount > 0) {
            const double first = info->pointAt(0).gx;
            const double last = info->pointAt(info->pointCount - 1).gx;
            gx = std::fmin(last - 0.001, std::fmax(first + 0.001, gx));
        }
        state = placeOnAxis(ref, 0, gx);
    }
    if (!state->isFixedY)
        state = placeOnAxis(ref, 1, i < dragStartPositions.count() ? dragStartPositions[i].y - dY : state->gy);
    if (recordPartnerMoves) {
        const int32_t partner = findLayer(info->linkedLayerName);
        PointMove *move = &model().moveFor(partner, ref.point);
        move->moveX = move->moveX || !state->isFixedX;
        move->moveY = move->moveY || !state->isFixedY;
        move->dx -= dragTracker.deltaX / graphRect.width;
        move->dy -= dragTracker.deltaY / graphRect.height;
    }
}

CControlSurfaceStructs::PointState *CControlSurfaceEvents::placeOnAxis(const PointRef &ref, int32_t axis, double g) {
    LayerInfo *info = model().layers()[ref.layer];
    const auto along = [axis](const PointState &p) { return axis == 0 ? p.gx : p.gy; };
    if ((axis == 1) == info->isVertical && info->minDistance > 0.0) {
        if (ref.point > 0)
            g = std::fmax(g, along(info->pointAt(ref.point - 1)) + info->minDistance);
        if (ref.point + 1 < info->pointCount)
            g = std::fmin(g, along(info->pointAt(ref.point + 1)) - info->minDistance);
    }
    double lo = 0.0;
    double hi = 1.0;
    CUIParam *param = info->xyParam != nullptr ? info->xyParam : (axis == 0 ? info->xParam : info->yParam);
    if (param != nullptr && !(simpleXYMode && isSimpleXYIgnoreMinMax)) {
        const double a = mapAxis(axis, ref.layer, 0.0, false);
        const double b = mapAxis(axis, ref.layer, 1.0, false);
        lo = std::fmin(a, b);
        hi = std::fmax(a, b);
    }
    PointState *state = getPointState(ref);
    (axis == 0 ? state->gx : state->gy) = std::fmin(hi, std::fmax(lo, clamp01(g)));
    markPointDirty(ref);
    return state;
}

void CControlSurfaceEvents::strokeFreeform(double x, double y, bool ctrl) {
    const double px = strokeLastX;
    const double py = strokeLastY;
    strokeLastX = x;
    strokeLastY = y;
    strokeLength += std::hypot(x - px, y - py);
    if (!isSliderMode && strokeLength < freehandRightButtonDelta)
        return;
    CArray<const PointMark *> candidates;
    for (const PointMark *mark : painter().marks()) {
        const LayerInfo *info = layerAt(mark->ref.layer);
        if (info != nullptr && info->isEditable && !info->isInvalid && getPointState(mark->ref) != nullptr)
            candidates.append(mark);
    }
    for (const PointMark *c : candidates) {
        LayerInfo *info = model().layers()[c->ref.layer];
        const bool vertical = info->isVertical;
        const double u = vertical ? c->x : c->y;
        const double a = vertical ? x : y;
        const double w = vertical ? px : py;
        double above = 1e10;
        double below = 1e10;
        for (const PointMark *other : candidates) {
            const double v = vertical ? other->x : other->y;
            if (v > u)
                above = std::fmin(above, v - u);
            else if (v < u)
                below = std::fmin(below, u - v);
        }
        double f;
        if (u - below / 2.0 < a && a < u + above / 2.0)
            f = 1.0;
        else if (std::fmin(w, a) < u && u < std::fmax(w, a))
            f = std::fabs(a - w) <= kEpsilon ? 1.0 : std::fabs((u - w) / (a - w));
        else
            f = -1.0;
        if (f <= 0.0)
            continue;
        double value = vertical ? 1.0 - (py - graphRect.y - f * (py - y)) / graphRect.height
                                : (px - graphRect.x - f * (px - x)) / graphRect.width;
        value = clamp01(value);
        if (isExistingPoint(c->ref))
            toggleFilterType(c->ref, true, true);
        if (ctrl && info->yParam != nullptr)
            value = info->yParam->getNormalizedComponent(c->ref.point, 0);
        PointState *state = getPointState(c->ref);
        if (state == nullptr)
            continue;
        if (vertical)
            state->gy = value;
        else
            state->gx = value;
        markPointDirty(c->ref);
        if (gestureParams.isEmpty()) {
            CUIParam *param = info->xyParam != nullptr ? info->xyParam : (vertical ? info->yParam : info->xParam);
            if (param != nullptr) {
                model().undoGroup().addParam(param);
                gestureParams.append(param);
            }
        }
    }
}

// --- release ---

CError *CControlSurfaceEvents::onMouseRelease(CAttrMap &params) {
    const double x = readParamReal(params, "x");
    const double y = readParamReal(params, "y");
    const bool alt = readParamBool(params, "is-alt");
    isFreeformStroke = false;
    if (isReleaseSuppressed) {
        isReleaseSuppressed = false;
        return nullptr;
    }
    CPoint target;
    double ax = 0.0;
    double ay = 0.0;
    const bool hasTarget = !isTabletMode() && getDragAnchor(ax, ay);
    if (hasTarget)
        target = CPoint{ax + dragOffset.x, ay + dragOffset.y};

    bool sweepEnded = false;
    if (sweep.isRunning()) {
        TARN_PASS_ON(sweep.end());
        sweepEnded = true;
    }

    TARN_PASS_ON(releaseClick(x, y, alt));
    TARN_PASS_ON(releaseArea(x, y));
    TARN_PASS_ON(commitGesture(sweepEnded));
    TARN_PASS_ON(finishDrag(hasTarget ? &target : nullptr));
    if (simpleXYMode)
        for (int32_t layer = 0; layer < model().layerCount(); ++layer)
            TARN_PASS_ON(sortLayerPoints(layer, true, -1, nullptr));
    lastAddedPoint = PointRef{};
    if (sweepEnded) {
        model().restoreSelection(savedSelection);
        savedSelection.clear();
        requestCurrentPoint(savedCurrentPoint);
    }
    return withLocation(runCommand("mouse-release", &params), kUnit, __LINE__, getFullName());
}

CError *CControlSurfaceEvents::releaseClick(double x, double y, bool alt) {
    const bool isClick = !shiftAtPress && std::hypot(dragTracker.posX, dragTracker.posY) < 1.0 && !isBandwidthDrag;
    if (isClick) {
        const int32_t mark = findMarkAt(x, y, true, false);
        if (mark < 0 || !contains(model().selection(), painter().marks()[mark]->ref))
            clearSelection(true);
        if (!(simpleXYMode && lastAddedPoint.isValid()))
            TARN_PASS_ON(selectAt(x, y, false, true));
        if (!alt && !hadSelectionAtPress && (selectionArea.width < 0.00001 || selectionArea.height < 0.00001) &&
            model().selection().isEmpty() && model().layerCount() > 0) {
            if (const LayerInfo *info = layerAt(model().currentLayer()))
                if (info->resetParam != nullptr) {
                    CUIParamValue zero;
                    info->resetParam->setValue(0, &zero);
                }
            if (CSpectrumContainer *spectrum = spectrumContainerLink.find())
                spectrum->resetDisplays();
        }
    }
    hadSelectionAtPress = false;
    return nullptr;
}

CError *CControlSurfaceEvents::releaseArea(double x, double y) {
    if (selectionAreaActive) {
        if (zoomAreaActive) {
            TARN_PASS_ON(zoomToRect(clamp01(x / graphRect.width), clamp01(y / graphRect.height)));
        } else {
            model().clearSelection();
            for (const PointMark *mark : painter().marks()) {
                const LayerInfo *info = layerAt(mark->ref.layer);
                if (info != nullptr && info->isEditable && isInSelectionArea(mark->x, mark->y))
                    addToSelection(mark->ref, true);
            }
            if (model().selection().count() == 1 && !isExistingPoint(model().currentPoint()))
                requestCurrentPoint(model().selection()[0]);
        }
    } else if (selectedSegment != -1) {
        model().restoreSelection(savedSelectionNoShift);
        selectedSegment = -1;
        segmentPoints.clear();
    }
    return nullptr;
}

CError *CControlSurfaceEvents::commitGesture(bool sweepEnded) {
    // Moves the update timer has not sent yet belong to this gesture's entry: a quick drag is undoable too.
    TARN_PASS_ON(flushChanges());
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
    gestureParams.clear();
    dragTracker.endDrag();
    if (isBandwidthDrag) {
        isBandwidthDrag = false;
        bandwidthTracker.endDrag();
        dragTracker.confineCursor(true);
    }
    isDragArmed = false;
    shiftAtPress = false;
    selectionAreaActive = false;
    segmentMismatch = false;
    if (zoomAreaActive) {
        zoomAreaActive = false;
        if (CTextView *label = zoomInLabelLink.find())
            TARN_PASS_ON(label->setAttrInt("is-hidden", 1, true));
    }
    TARN_PASS_ON(releaseFocus());
    TARN_PASS_ON(flushChanges());
    if (isPointDrag) {
        isPointDrag = false;
        if (target != nullptr)
            setCursorPos(*target, true);
        dragPoint = PointRef{};
        dragSegment = -1;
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
    const double d =
        readParamReal(params, "delta") * wheelFactor() * (readParamBool(params, "is-shift") ? shiftFactor() : 1.0);
    if (!isSliderMode && !(simpleXYMode && !sweep.isRunning())) {
        if (!isDragArmed)
            model().undoGroup().commit();
        const PointRefs targets = [&] {
            PointRefs list;
            if (isDragArmed)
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
            if (first && !isDragArmed) {
                clearSelection(true);
                requestCurrentPoint(ref);
            }
            first = false;
        }
        if (!isDragArmed)
            model().undoGroup().commit();
        if (isExistingPoint(hoverPoint) || hoverPoint.isValid())
            return withLocation(updateCursorReadout(), kUnit, __LINE__, getFullName());
        return nullptr;
    }
    if (isDragArmed)
        return nullptr;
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
    const double x = readParamReal(params, "x");
    const double y = readParamReal(params, "y");
    const bool alt = readParamBool(params, "is-alt");
    const bool ctrl = readParamBool(params, "is-ctrl");
    TARN_PASS_ON(runCommand("mouse-press-r", &params));
    if (alt && isZoomingEnabled) {
        TARN_PASS_ON(dragTracker.beginDrag(this, nullptr, marksVertical, true, true));
        isRightDrag = true;
        return nullptr;
    }
    holdParamUpdates();
    if (isFreehandModeAllowed) {
        strokeLastX = x;
        strokeLastY = y;
        strokeLength = 0.0;
        clearHover();
        isFreeformStroke = true;
        gestureParams.clear();
        strokeFreeform(x, y, ctrl);
    } else {
        if (CWindowSharedData *shared = windowSharedData().isBound() ? windowSharedData().find() : nullptr)
            shared->setPressedView(nullptr);
        TARN_PASS_ON(startHoldTimer());
        TARN_PASS_ON(openPointPopup(x, y));
    }
    if (CObject *timer = updateTimerLink.find())
        listenObject(timer->getFullName(), "tick", "update-timer");
    queueRectUpdate();
    return nullptr;
}

CError *CControlSurfaceEvents::onMouseReleaseR(CAttrMap &params) {
    const double x = readParamReal(params, "x");
    const double y = readParamReal(params, "y");
    if (isRightDrag) {
        dragTracker.endDrag();
        isRightDrag = false;
        return nullptr;
    }
    TARN_PASS_ON(flushChanges());
    model().undoGroup().commitTitled("Filter position change");
    gestureParams.clear();
    isFreeformStroke = false;
    queueRectUpdate();
    if (CObject *timer = updateTimerLink.find())
        unlistenObject(timer->getFullName(), "tick");
    TARN_PASS_ON(startHoldTimer());
    if (isBandwidthDrag) {
        isBandwidthDrag = false;
        bandwidthTracker.endDrag();
        dragTracker.confineCursor(true);
    }
    if (!isSelectedMarkAt(x, y) && !isSliderMode &&
        (!isFreehandModeAllowed || strokeLength < freehandRightButtonDelta)) {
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
    int32_t k = button == 1 ? m + 1 : (button == 2 ? m - 1 : m);
    if (k < 0)
        k = n - 1;
    else if (k > n - 1)
        k = 0;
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
        const int32_t i = readParamInt(params, "index") - list->prefixCount;
        if (i == (simpleXYMode ? -1 : -2))
            return withLocation(removePoint(ref, false, -1), kUnit, __LINE__, getFullName());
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
    selectionEnd = CPoint{x > selectionAnchor.x ? x + 1.0 : x, y > selectionAnchor.y ? y + 1.0 : y};
    selectionArea = CRect{std::fmin(selectionAnchor.x, selectionEnd.x), std::fmin(selectionAnchor.y, selectionEnd.y),
                          std::fabs(selectionEnd.x - selectionAnchor.x), std::fabs(selectionEnd.y - selectionAnchor.y)};
    setDrawSlotRect(selectionAreaSlot, selectionArea);
    getAlignedImageCoords(50, true, -1, -1, selectionAreaSlot, selectionCornerImages[0][0],
                          selectionCornerImages[0][1]);
    getAlignedImageCoords(50, true, 1, 1, selectionAreaSlot, selectionCornerImages[1][0], selectionCornerImages[1][1]);
    getAlignedImageCoords(60, true, -1, -1, selectionAreaSlot, selectionCornerImages[2][0],
                          selectionCornerImages[2][1]);
    getAlignedImageCoords(60, true, 1, 1, selectionAreaSlot, selectionCornerImages[3][0], selectionCornerImages[3][1]);
    if (zoomAreaActive)
        if (CTextView *label = zoomInLabelLink.find()) {
            const double w = selectionArea.width;
            const bool hidden = std::sqrt(w * 2.0 * w) < 10.0;
            if (!label->isReadOnly())
                TARN_PASS_ON(label->setAttrInt("is-hidden", hidden ? 1 : 0, true));
            if (!hidden && label->viewArea() != nullptr) {
                const double scale = uiScale > 0.0 ? uiScale : 1.0;
                label->viewArea()->setOuterBorderLeft(selectionArea.x + 4.0 * scale);
                label->viewArea()->setOuterBorderTop(selectionArea.y + scale);
            }
        }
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

CError *CControlSurfaceEvents::zoomToRect(double x, double y) {
    const double ax = zoomAnchor.x;
    const double ay = zoomAnchor.y;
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
