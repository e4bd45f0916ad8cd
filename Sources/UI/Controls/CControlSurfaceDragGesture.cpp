/*
 * The point drag runs as follows: begin starts the tracker, records the grab offset and each
 * selected point's clamped start position, and gives the tracker a bounding box around those
 * points. Each move calls dragPoints, which does nothing until the tracker reports at least a
 * pixel of travel. On the first real move, beginPointMove files the layer's parameters in the undo
 * group. After that, every selected point is placed from its start position plus the total
 * displacement. m_startPositions is indexed in selection order, so movePoint's i addresses both.
 * m_pointDrag stays set until finishDrag reads it through takePointDrag.
 */
#include "UI/Controls/CControlSurfaceDragGesture.h"

#include "Core/PassOn.h"
#include "UI/CViewArea.h"
#include "UI/Controls/CControlSurfaceEvents.h"

#include <cmath>

namespace tarn {

namespace {

const char *const kUnit = "Sources/UI/Controls/CControlSurfaceDragGesture";

using PointRef = CControlSurfaceStructs::PointRef;
using PointState = CControlSurfaceStructs::PointState;
using LayerInfo = CControlSurfaceStructs::LayerInfo;

} // namespace

CError *CControlSurfaceDragGesture::begin(const Pointer &pointer) {
    CControlSurfaceEvents &view = surface();
    const double x = pointer.x;
    const double y = pointer.y;
    TARN_PASS_ON(m_tracker.beginDrag(&view, nullptr, view.marksVertical, true, false));
    m_moved = false;
    view.clearSegmentMismatch();
    view.holdAt(x, y);

    double ax = 0.0;
    double ay = 0.0;
    // The offset is the pointer minus the anchor, e.g. a press at (105,52) on an anchor at
    // (100,50) gives (5,2). onMouseRelease adds it back to put the cursor on the same spot of the
    // point. With no anchor the offset is zero.
    m_offset = view.getDragAnchor(ax, ay) ? CPoint{x - ax, y - ay} : CPoint{};
    captureStart();

    view.highlightedPoints = view.model().selection();
    // A press that the selection area took is not a point drag, so finishDrag neither moves the
    // cursor nor releases the hold for it.
    m_pointDrag = !view.areaGesture().isActive();
    // With Alt and zooming enabled, the selection area becomes a zoom rectangle.
    if (view.areaGesture().isActive() && pointer.alt && view.isZoomingEnabled)
        view.areaGesture().startZoom(x, y);
    if (CObject *timer = view.updateTimerLink.find())
        view.listenObject(timer->getFullName(), "tick", "update-timer");
    TARN_PASS_ON(view.updateCursorReadout());
    return nullptr;
}

void CControlSurfaceDragGesture::captureStart() {
    CControlSurfaceEvents &view = surface();
    const CRect &graph = view.graphRect;
    m_startPositions.clear();
    const double w = graph.width;
    const double h = graph.height;
    // These sentinels let the first found point set both bounds of each axis.
    double minX = 1e300;
    double maxX = -1e300;
    double minY = 1e300;
    double maxY = -1e300;
    for (const PointRef &ref : view.model().selection()) {
        const PointState *state = view.getPointState(ref);
        if (state == nullptr) {
            // A placeholder keeps the array aligned with the selection, so index i still matches
            // the selection's i in movePoint.
            m_startPositions.append(CPoint{});
            continue;
        }
        const CPoint start{CControlSurfaceBase::clamp01(state->gx), CControlSurfaceBase::clamp01(state->gy)};
        m_startPositions.append(start);
        minX = std::fmin(minX, start.x);
        maxX = std::fmax(maxX, start.x);
        // The y bounds are flipped because gy grows upward while pixel y grows downward.
        minY = std::fmin(minY, 1.0 - start.y);
        maxY = std::fmax(maxY, 1.0 - start.y);
    }
    // Example: graph (10,20,200,100) and points (0.25,0.8) and (0.75,0.4) give x 0.25 to 0.75 and
    // flipped y 0.2 to 0.6, so the box is (60,40,100,40). If no point state was found, minX stays
    // above maxX and the inverted box is passed instead.
    const CRect box = minX <= maxX ? CRect{graph.x + minX * w, graph.y + minY * h, (maxX - minX) * w, (maxY - minY) * h}
                                   : CRect{graph.x + w, graph.y + h, -w, -h};
    m_tracker.setBoundsLimits(graph, box);
}

CError *CControlSurfaceDragGesture::move(const Pointer &pointer) {
    CControlSurfaceEvents &view = surface();
    // Ctrl in slider mode also records the linked layer's moves, and a pointer outside the view
    // confines the cursor.
    dragPoints(view.isSliderMode && pointer.ctrl, pointer.fine, view.isPointerOutside());
    return nullptr;
}

CError *CControlSurfaceDragGesture::release(const Pointer &) {
    m_tracker.endDrag();
    return nullptr;
}

void CControlSurfaceDragGesture::cancel() {
    m_tracker.endDrag();
    disarm();
    m_pointDrag = false;
}

bool CControlSurfaceDragGesture::isClick() const {
    // posX and posY are the total travel, e.g. (0.6,0.6) is 0.85 px and still a click, while (1,0)
    // is not. A press with Shift is never a click.
    return !m_shiftAtPress && std::hypot(m_tracker.posX, m_tracker.posY) < 1.0;
}

bool CControlSurfaceDragGesture::takePointDrag() {
    const bool was = m_pointDrag;
    m_pointDrag = false;
    return was;
}

void CControlSurfaceDragGesture::lockAxes(bool ctrl, bool alt) {
    CControlSurfaceEvents &view = surface();
    // Ctrl locks x and Ctrl+Alt locks y at the current travel. This does not apply in slider mode
    // or during a sweep.
    if (!view.isSliderMode && !view.sweep.isRunning()) {
        m_tracker.isLockX = ctrl && !alt;
        m_tracker.isLockY = ctrl && alt;
        if (m_tracker.isLockX)
            m_tracker.lockPosX = m_tracker.posX;
        if (m_tracker.isLockY)
            m_tracker.lockPosY = m_tracker.posY;
    }
    if (!m_tracker.isActive)
        return;
    // A dragged segment keeps its x at zero travel unless Ctrl is held.
    if (view.draggedSegment() >= 0) {
        m_tracker.isLockX = !ctrl;
        m_tracker.lockPosX = 0.0;
    } else if (view.simpleXYMode && view.isDrawSegments && view.model().selection().count() >= 2) {
        // The marks are counted in the first selected point's layer. The y lock applies only when
        // that layer shows more than two marks.
        int32_t marksInLayer = 0;
        for (const CControlSurfaceStructs::PointMark *mark : view.painter().marks())
            if (mark->ref.layer == view.model().selection()[0].layer)
                ++marksInLayer;
        if (marksInLayer > 2) {
            m_tracker.isLockY = !ctrl;
            m_tracker.lockPosY = 0.0;
        }
    }
}

void CControlSurfaceDragGesture::dragPoints(bool recordPartnerMoves, bool fine, bool confine) {
    CControlSurfaceEvents &view = surface();
    const CRect &graph = view.graphRect;
    // A graph under a pixel wide or high would make the normalised displacement meaningless.
    if (!m_tracker.isActive || graph.width < 1.0 || graph.height < 1.0)
        return;
    if (view.isTabletMode()) {
        CPoint point;
        view.cursorInView(point);
        const CViewArea *area = view.viewArea();
        if (area == nullptr || point.x < 0.0 || point.y < 0.0 || point.x >= area->totalRect().width ||
            point.y >= area->totalRect().height)
            return;
    }
    m_tracker.update(fine);
    // Below a pixel of travel nothing is moved, filed or marked dirty, so a plain click leaves no
    // undo entry.
    if (m_tracker.getDistance() < 1.0)
        return;
    if (confine)
        m_tracker.confineCursor(false);
    // m_moved makes this happen once per drag, and only when the press took an existing point or a
    // segment.
    if (!m_moved && (view.isExistingPoint(view.draggedPoint()) || view.draggedSegment() >= 0))
        beginPointMove();
    // Example: 50 px of travel on a 200 px wide graph gives dX 0.25. Points are placed from their
    // start positions, so steps do not accumulate.
    const double dX = m_tracker.posX / graph.width;
    const double dY = m_tracker.posY / graph.height;
    for (int32_t i = 0; i < view.model().selection().count(); ++i)
        movePoint(i, dX, dY, recordPartnerMoves);
    bool segmentsMoved = false;
    // Both maps' keys are passed as layer numbers. segmentsMoved becomes true if any re-sorted
    // layer drags segments.
    const auto resort = [&](int32_t layer) {
        view.rebuildSortedOrder(layer);
        if (const LayerInfo *info = view.layerAt(layer))
            segmentsMoved = segmentsMoved || info->isDragSegments;
    };
    for (const auto &entry : view.model().dirtyLayers())
        resort(entry.key);
    for (const auto &entry : view.model().dirtyPoints())
        resort(entry.key);
    view.syncScrollRequest();
    if (view.simpleXYMode && segmentsMoved)
        logAndRelease(view.flushChanges());
}

void CControlSurfaceDragGesture::beginPointMove() {
    CControlSurfaceEvents &view = surface();
    m_moved = true;
    const CControlSurfaceStructs::PointRefs &selection = view.model().selection();
    for (int32_t i = 0; i < selection.count(); ++i)
        if (view.isExistingPoint(selection[i]))
            view.toggleFilterType(selection[i], true, i == selection.count() - 1);
    // The segment's own layer is used when the dragged segment index is valid, otherwise the
    // dragged point's layer.
    const int32_t layer = view.draggedSegment() >= 0 && view.draggedSegment() < view.painter().segments().count()
                              ? view.painter().segments()[view.draggedSegment()]->from.layer
                              : view.draggedPoint().layer;
    if (LayerInfo *info = view.layerAt(layer)) {
        view.strokeGesture().forgetParams();
        // These parameters join the undo group that commitGesture commits on release, so the whole
        // drag becomes one entry.
        for (CUIParam *param : {info->xyParam, info->xParam, info->yParam, info->bwParam, info->dynParam})
            if (param != nullptr)
                view.model().undoGroup().addParam(param);
    }
}

void CControlSurfaceDragGesture::movePoint(int32_t i, double dX, double dY, bool recordPartnerMoves) {
    CControlSurfaceEvents &view = surface();
    const PointRef ref = view.model().selection()[i];
    PointState *state = view.getPointState(ref);
    if (state == nullptr)
        return;
    LayerInfo *info = view.model().layers()[ref.layer];
    bool fixedX = state->isFixedX;
    // In simple x-y mode a curve's first and last points keep their x, except in the sweep's
    // temporary layer.
    if (view.simpleXYMode && ref.layer != view.sweep.tempLayer() &&
        (ref.point == 0 || ref.point == info->pointCount - 1))
        fixedX = true;
    if (!fixedX) {
        double gx = i < m_startPositions.count() ? m_startPositions[i].x + dX : state->gx;
        if (view.simpleXYMode && !view.sweep.isRunning() && info->pointCount > 0) {
            const double first = info->pointAt(0).gx;
            const double last = info->pointAt(info->pointCount - 1).gx;
            // Example: with ends at 0.1 and 0.9, gx 0.95 becomes 0.899, so an inner point never
            // reaches an end point.
            gx = std::fmin(last - 0.001, std::fmax(first + 0.001, gx));
        }
        // The state pointer is taken anew because placing may move the records.
        state = placeOnAxis(ref, 0, gx);
    }
    if (!state->isFixedY)
        state = placeOnAxis(ref, 1, i < m_startPositions.count() ? m_startPositions[i].y - dY : state->gy);
    // The partner moves accumulate over the steps. The flags are ORed and dx and dy take each
    // step's tracker delta, not the total travel.
    if (recordPartnerMoves) {
        const int32_t partner = view.findLayer(info->linkedLayerName);
        CControlSurfaceStructs::PointMove *move = &view.model().moveFor(partner, ref.point);
        move->moveX = move->moveX || !state->isFixedX;
        move->moveY = move->moveY || !state->isFixedY;
        move->dx -= m_tracker.deltaX / view.graphRect.width;
        move->dy -= m_tracker.deltaY / view.graphRect.height;
    }
}

PointState *CControlSurfaceDragGesture::placeOnAxis(const PointRef &ref, int32_t axis, double g) {
    CControlSurfaceEvents &view = surface();
    LayerInfo *info = view.model().layers()[ref.layer];
    const auto along = [axis](const PointState &p) { return axis == 0 ? p.gx : p.gy; };
    // The minimum distance applies only on the layer's ordering axis: y for a vertical layer, x
    // otherwise. Example: neighbours at 0.3 and 0.5 with distance 0.05 turn g 0.52 into 0.45.
    if ((axis == 1) == info->isVertical && info->minDistance > 0.0) {
        if (ref.point > 0)
            g = std::fmax(g, along(info->pointAt(ref.point - 1)) + info->minDistance);
        if (ref.point + 1 < info->pointCount)
            g = std::fmin(g, along(info->pointAt(ref.point + 1)) - info->minDistance);
    }
    double lo = 0.0;
    double hi = 1.0;
    // An x-y parameter bounds both axes; otherwise each axis uses its own parameter.
    CUIParam *param = info->xyParam != nullptr ? info->xyParam : (axis == 0 ? info->xParam : info->yParam);
    if (param != nullptr && !(view.simpleXYMode && view.isSimpleXYIgnoreMinMax)) {
        const double a = view.mapAxis(axis, ref.layer, 0.0, false);
        const double b = view.mapAxis(axis, ref.layer, 1.0, false);
        // Taking the min and max keeps the range valid when the mapping runs backwards. Without a
        // parameter, or in simple x-y mode ignoring min and max, the range stays 0 to 1.
        lo = std::fmin(a, b);
        hi = std::fmax(a, b);
    }
    PointState *state = view.getPointState(ref);
    (axis == 0 ? state->gx : state->gy) = std::fmin(hi, std::fmax(lo, CControlSurfaceBase::clamp01(g)));
    view.markPointDirty(ref);
    return state;
}

} // namespace tarn
