/*
 * Turns model changes into drawing. A view-area update insets the graph rectangle by slider
 * margins, re-spans the rulers only when the rectangle moved, and then rebuilds the marks and
 * hairlines in that order. The marks are placed inside graphRect, and the hairline count follows
 * the painter's slider count. prepareDraw runs the deferred rebuilds selected by the dirty flags
 * and applies a pending current point once. draw hands the painter a scene assembled from the
 * surface's state. The painter lists, pointNumViews, hairlineViews and rulerLinks are shared by
 * all these steps.
 */
#include "UI/Controls/CControlSurfaceVisual.h"

#include "Core/Application.h"
#include "Core/CNotifyServer.h"
#include "Core/Nearest.h"
#include "Core/PassOn.h"
#include "UI/CColorSwatch.h"
#include "UI/CViewArea.h"
#include "UI/CViewColorSet.h"
#include "UI/Controls/CRuler.h"

#include <cmath>

namespace tarn {

namespace {

const char *const kUnit = "Sources/UI/Controls/CControlSurfaceVisual";

// The scale falls back to 1 when uiScale is not positive, so the scaled offsets below never vanish
// or flip sign.
double scale() { return uiScale > 0.0 ? uiScale : 1.0; }

} // namespace

void CControlSurfaceVisual::imageSize(int32_t image, double &w, double &h) const { getImageSize(image, true, w, h); }

// The link is appended unbound, and the caller binds it.
CTarget<CView *> *CControlSurfaceVisual::addViewLink(CArray<CTarget<CView *> *, 32, true> &list) {
    auto *link = new CTarget<CView *>();
    list.append(link);
    return link;
}

// The list is grown with fresh links or trimmed from the end to exactly n; a zero or negative n
// empties it.
void CControlSurfaceVisual::resizeViewLinks(CArray<CTarget<CView *> *, 32, true> &list, int32_t n) {
    while (list.count() < n)
        addViewLink(list);
    while (list.count() > n && list.count() > 0)
        list.remove(list.count() - 1);
}

// --- graph rectangle and rulers ---

void CControlSurfaceVisual::updateRulerSpans() {
    // The ruler range runs from the graph's top row to its last row. For example, y = 8 and height
    // = 100 give 8 to 107.
    for (CTarget<CRuler *> *link : rulerLinks)
        if (CRuler *ruler = link->find())
            ruler->setFixedRange(graphRect.y, graphRect.y + graphRect.height - 1.0);
}

CError *CControlSurfaceVisual::handleViewAreaUpdate(const CRect &total, const CRect &clip) {
    TARN_PASS_ON(CView::handleViewAreaUpdate(total, clip));
    // The margins are half the widest and half the tallest slider image found; the flags decide
    // whether each margin is applied at all.
    double mx = 0.0;
    double my = 0.0;
    bool flagX = false;
    bool flagY = false;
    for (const LayerInfo *info : model().layers()) {
        // In slider mode, a layer with more than one point turns on the margin across its sliders:
        // x for vertical layers and y for horizontal ones.
        if (isSliderMode && info->pointCount > 1) {
            if (info->isVertical)
                flagX = true;
            else
                flagY = true;
        }
        for (int32_t p = 0; p < info->pointCount; ++p) {
            double w = 0.0;
            double h = 0.0;
            // The image measured depends only on the layer's orientation, so every point of a
            // layer gives the same size.
            imageSize(info->isVertical ? 100 : 200, w, h);
            // mx tracks the largest half-width over all layers, but a new maximum switches the x
            // margin on only for a horizontal layer; the y margin works the same way for a
            // vertical layer.
            if (w / 2.0 > mx) {
                mx = w / 2.0;
                if (!info->isVertical)
                    flagX = true;
            }
            if (h / 2.0 > my) {
                my = h / 2.0;
                if (info->isVertical)
                    flagY = true;
            }
        }
    }
    // Example: with only vertical single-point layers outside slider mode, flagX stays false, so
    // the graph spans the full width.
    if (!flagX)
        mx = 0.0;
    if (!flagY)
        my = 0.0;
    const CViewArea *area = viewArea();
    // The view area's total rectangle is preferred over the rectangle passed in.
    const double width = area != nullptr ? area->totalRect().width : total.width;
    const double height = area != nullptr ? area->totalRect().height : total.height;
    // The graph is inset by the margin on both sides, and its size is floored at 0.001 so spans
    // stay positive. For example, width 300 and mx 12 give x 12 and width 276.
    const CRect next{mx, my, std::fmax(0.001, width - 2.0 * mx), std::fmax(0.001, height - 2.0 * my)};
    // The rulers are updated only when some edge moved by more than kEpsilon.
    const bool changed = std::fabs(next.x - graphRect.x) > kEpsilon || std::fabs(next.y - graphRect.y) > kEpsilon ||
                         std::fabs(next.width - graphRect.width) > kEpsilon ||
                         std::fabs(next.height - graphRect.height) > kEpsilon;
    graphRect = next;
    if (changed)
        updateRulerSpans();
    // The marks are rebuilt on every area update because they depend on graphRect and on the
    // view's origin.
    TARN_PASS_ON(rebuildMarks());
    return withLocation(updateHairlines(), kUnit, __LINE__, getFullName());
}

// --- display lists ---

CError *CControlSurfaceVisual::rebuildMarks() {
    // The old count is kept so that "slider-count-changed" is sent only when the rebuild changes
    // the number of slider tracks.
    const int32_t oldSliderCount = painter().sliderCount();
    painter().clear();
    const CViewArea *area = viewArea();
    const CRect view = area != nullptr ? area->totalRect() : CRect{};
    const double areaX = view.x;
    const double areaY = view.y;

    for (int32_t layer = model().layerCount() - 1; layer >= 0; --layer) {
        LayerInfo *info = model().layers()[layer];
        // The swatch check comes before the visibility test, so a missing swatch aborts the
        // rebuild even for a hidden layer, leaving the marks made so far in the painter.
        CColorSwatch *swatch = info->colorSwatchLink.find();
        if (swatch == nullptr)
            swatch = colorSwatchLink.find();
        if (swatch == nullptr)
            return addError(nullptr, kUnit, __LINE__, getFullName(), "Unable to locate color swatch");
        if (!info->isVisible || info->sortedOrder.isEmpty())
            continue;
        // Points are taken in sortedOrder, and k + 1 gives the next point for a segment.
        for (int32_t k = 0; k < info->sortedOrder.count(); ++k) {
            const int32_t p = info->sortedOrder[k];
            const PointState s = info->pointAt(p);
            marksVertical = info->isVertical;
            // The base image is chosen by orientation in slider mode and is ten times the point
            // kind otherwise; the variants below add 1 or 2 to it.
            int32_t base = isSliderMode ? (info->isVertical ? 100 : 200) : s.kind * 10;
            double w = 0.0;
            double h = 0.0;
            imageSize(base, w, h);
            // The hit box is shrunk. A slider keeps 65% across its track, and any other mark keeps
            // 85% both ways; for example, 20 by 20 becomes 17 by 17.
            if (isSliderMode) {
                if (info->isVertical)
                    w *= 0.65;
                else
                    h *= 0.65;
            } else {
                w *= 0.85;
                h *= 0.85;
            }
            PointMark *mark = painter().addMark();
            // The inside test allows 1e-5 around the unit range, and marks outside it are still
            // placed, clamped to the graph edge.
            mark->isInside = s.gx > -1e-5 && s.gx < 1.00001 && s.gy > -1e-5 && s.gy < 1.00001;
            // Scaling by width - 1 puts gx = 1 on the last column. For example, x = 10, width =
            // 201 and gx = 0.5 give 110. y is flipped, so gy = 0 lands on the graph bottom.
            mark->x = clamp01(s.gx) * (graphRect.width - 1.0) + graphRect.x;
            mark->y = (1.0 - clamp01(s.gy)) * graphRect.height + graphRect.y;
            mark->isAnchor = s.kind == 3;
            // An anchor with a fixed y is pinned 15 scaled pixels above the graph bottom, whatever
            // its gy.
            if (mark->isAnchor && s.isFixedY)
                mark->y = graphRect.y + graphRect.height - 15.0 * scale();
            mark->colorName = swatch->colorName(s.colorIndex);
            // A point whose filter mode is zero takes swatch colour 0 instead of its own.
            if (info->filterModeParam != nullptr && std::fabs(info->filterModeParam->getValue(p).value[0]) <= kEpsilon)
                mark->colorName = swatch->colorName(0);
            // The position is rounded to a tenth, and the image position is then the nearest whole
            // pixel in view coordinates.
            const double d = roundHalfAway(10.0 * mark->x) / 10.0;
            const double b = roundHalfAway(10.0 * mark->y) / 10.0;
            mark->imageX = nearest(areaX + d);
            mark->imageY = nearest(areaY + b);
            int32_t image = base;
            if (!isSliderMode) {
                // Outside slider mode, rounding by more than a quarter pixel selects a variant
                // image and pulls an upward rounding back one pixel. For example, d = 10.6 gives
                // imageX 11 and ex 0.4, so imageX becomes 10 and the image +1. d = 10.4 gives ex
                // -0.4, so the image is +1 and the position stays 10.
                const double ex = mark->imageX - d - areaX;
                if (ex > 0.25) {
                    mark->imageX -= 1;
                    image += 1;
                } else if (ex < -0.25) {
                    image += 1;
                }
                const double ey = mark->imageY - b - areaY;
                if (ey > 0.25) {
                    mark->imageY -= 1;
                    image += 2;
                } else if (ey < -0.25) {
                    image += 2;
                }
            }
            // addSliderTrack reads only imageX and imageY, which are already set at this point.
            if (isSliderMode && info->isEditable)
                addSliderTrack(*info, PointRef{layer, p}, *mark, base, d, b, view);
            mark->imageIndex = image;
            mark->ref = PointRef{layer, p};
            // The hit box is centred on the tenth-rounded position, in local pixels that exclude
            // the area origin.
            mark->hitX = d - w / 2.0;
            mark->hitY = b - h / 2.0;
            mark->hitW = w;
            mark->hitH = h;

            // A segment joins each point to the next one in sorted order, but only on layers with
            // drag segments.
            if (info->isDragSegments && k + 1 < info->sortedOrder.count())
                addSegment(*info, layer, p, info->sortedOrder[k + 1], view);
        }
    }

    // The point numbers are refreshed only when maxPointNumberShown is positive; otherwise the
    // existing labels are not touched.
    if (maxPointNumberShown > 0)
        TARN_PASS_ON(updatePointNumbers());

    if (painter().sliderCount() != oldSliderCount)
        TARN_PASS_ON(notify("slider-count-changed"));
    return withLocation(updateCursorReadout(), kUnit, __LINE__, getFullName());
}

void CControlSurfaceVisual::addSliderTrack(const LayerInfo &info, const PointRef &ref, const PointMark &mark,
                                           int32_t base, double d, double b, const CRect &view) {
    const double areaX = view.x;
    const double areaY = view.y;
    const double viewW = view.width;
    const double viewH = view.height;
    // The table grows past its first thirty entries instead of writing beyond them.
    SliderTrack &track = painter().appendSlider();
    track.trackRef = ref;
    track.thumbX = mark.imageX;
    track.thumbY = mark.imageY;
    double w2 = 0.0;
    double h2 = 0.0;
    double w4 = 0.0;
    double h4 = 0.0;
    // The sizes of the base + 2 and base + 4 images give the track's thickness and the pit's
    // insets.
    imageSize(base + 2, w2, h2);
    imageSize(base + 4, w4, h4);
    CRect pit;
    // In a vertical track, the pit spans the whole view width and the graph height less half of
    // both image heights. For example, y 10, height 200, h2 8 and h4 12 give a pit at y 14 with
    // height 190.
    if (info.isVertical) {
        track.trackRect = CRect{d - w2 / 2.0, graphRect.y, w2, graphRect.height};
        track.startX = track.thumbX;
        track.startY = nearest(areaY + graphRect.y);
        track.endX = track.thumbX;
        track.endY = nearest(areaY + graphRect.y + graphRect.height);
        pit = CRect{0.0, graphRect.y + h2 / 2.0, viewW, graphRect.height - (h4 + h2) / 2.0};
    } else {
        track.trackRect = CRect{graphRect.x, b - h2 / 2.0, graphRect.width, h2};
        track.startX = nearest(areaX + graphRect.x);
        track.startY = track.thumbY;
        track.endX = nearest(areaX + graphRect.x + graphRect.width);
        track.endY = track.thumbY;
        pit = CRect{graphRect.x + w2 / 2.0, 0.0, graphRect.width - (w4 + w2) / 2.0, viewH};
    }
    track.imageBase = base;
    // The pit slot is created only while the entry holds slot 0; after that, only its rectangle is
    // updated.
    if (track.pitSlot == 0)
        track.pitSlot = addDrawSlot();
    setDrawSlotRect(track.pitSlot, pit);
}

void CControlSurfaceVisual::addSegment(LayerInfo &info, int32_t layer, int32_t p, int32_t q, const CRect &view) {
    const double areaX = view.x;
    const double areaY = view.y;
    // A q outside the layer's points adds nothing.
    if (q >= 0 && q < info.pointCount) {
        auto *segment = new Segment();
        segment->colorSlot = info.isEditable ? 2 : 3;
        segment->from = PointRef{layer, p};
        segment->to = PointRef{layer, q};
        const PointState &a = info.pointAt(p);
        const PointState &c = info.pointAt(q);
        // Unlike the marks, the endpoints are not clamped and include the area origin, so a
        // segment can leave the graph.
        segment->line[0] = CPoint{a.gx * (graphRect.width - 1.0) + areaX + graphRect.x,
                                  (1.0 - a.gy) * graphRect.height + areaY + graphRect.y};
        segment->line[1] = CPoint{c.gx * (graphRect.width - 1.0) + areaX + graphRect.x,
                                  (1.0 - c.gy) * graphRect.height + areaY + graphRect.y};
        painter().addSegment(segment);
    }
}

CError *CControlSurfaceVisual::updatePointNumbers() {
    // One label view is created per mark, on demand; labels are never removed here, so the surplus
    // is hidden below.
    while (pointNumViews.count() < painter().marks().count()) {
        CObject *child = nullptr;
        TARN_PASS_ON(createChild(&child, getAttrString("point-num-tag"), "point-num", true, nullptr, nullptr));
        CTarget<CView *> *link = addViewLink(pointNumViews);
        link->bind(this, child->getFullName(), emptyString, this, emptyString);
        link->listenEvent("view-area-update", "request-view-area-updates");
    }
    for (int32_t i = 0; i < pointNumViews.count(); ++i) {
        CView *label = pointNumViews[i]->find();
        if (label == nullptr)
            continue;
        // Labels past the mark count, and marks whose label text is empty, are hidden.
        const CString text = i < painter().marks().count() ? getPointLabel(painter().marks()[i]->ref) : CString();
        if (text.isEmpty()) {
            TARN_PASS_ON(label->setAttrInt("is-hidden", 1, true));
            continue;
        }
        TARN_PASS_ON(label->setAttr("title", text, true));
        TARN_PASS_ON(label->setAttrInt("is-hidden", 0, true));
        if (label->viewArea() != nullptr) {
            // Each label is placed 10 scaled pixels up and to the left of its mark.
            label->viewArea()->setOuterBorderLeft(painter().marks()[i]->x - 10.0 * scale());
            label->viewArea()->setOuterBorderTop(painter().marks()[i]->y - 10.0 * scale());
        }
    }
    return nullptr;
}

CError *CControlSurfaceVisual::updateHairlines() {
    // Outside slider mode, the hairline views are left as they are.
    if (!isSliderMode)
        return nullptr;
    const CViewArea *area = viewArea();
    const double areaX = area != nullptr ? area->totalRect().x : 0.0;
    bool changed = false;
    // Each new hairline view gets "min-max" and the track width in unscaled units, and one ruler
    // link is bound to each of its ".ruler1" and ".ruler2" children.
    while (hairlineViews.count() < painter().sliderCount()) {
        const int32_t i = hairlineViews.count();
        CAttrMap attrs;
        attrs.findOrInsert("min-max")->value.setFromText(getAttrString("min-max"));
        attrs.findOrInsert("width")->value.setReal(painter().slider(i).trackRect.width / scale());
        CObject *child = nullptr;
        TARN_PASS_ON(createChild(&child, getAttrString("hairlines-tag"), "hairlines", true, &attrs, nullptr));
        CTarget<CView *> *link = addViewLink(hairlineViews);
        link->bind(this, child->getFullName(), emptyString, this, emptyString);
        link->listenEvent("view-area-update", "request-view-area-updates");
        for (const char *suffix : {".ruler1", ".ruler2"}) {
            CString path = child->getFullName();
            path.append(suffix);
            appendRulerLink()->bind(this, path, emptyString, this, emptyString);
        }
        changed = true;
    }
    // Surplus views are removed from the end. For each suffix, the last ruler link whose path
    // matches and that has no attribute, change event or subscription, as made above, is dropped
    // before the view is released.
    while (hairlineViews.count() > painter().sliderCount()) {
        CTarget<CView *> *link = hairlineViews.last();
        const CString base = link->getFixedPath();
        for (const char *suffix : {".ruler1", ".ruler2"}) {
            CString path = base;
            path.append(suffix);
            for (int32_t r = rulerLinks.count() - 1; r >= 0; --r)
                if (rulerLinks[r]->getFixedPath() == path && rulerLinks[r]->getAttrName().isEmpty() &&
                    rulerLinks[r]->getChangeEvent().isEmpty() && rulerLinks[r]->getSubscriptions().isEmpty()) {
                    rulerLinks.remove(r);
                    break;
                }
        }
        if (CView *view = link->find())
            view->releaseBridged();
        hairlineViews.remove(hairlineViews.count() - 1);
        changed = true;
    }
    // New or removed rulers are given the graph's span.
    if (changed)
        updateRulerSpans();
    // Each hairline is centred on its thumb. For example, thumbX 110, areaX 0 and width 8 give a
    // left border of 105.5.
    for (int32_t i = 0; i < painter().sliderCount() && i < hairlineViews.count(); ++i)
        if (CView *view = hairlineViews[i]->find())
            if (view->viewArea() != nullptr)
                view->viewArea()->setOuterBorderLeft(painter().slider(i).thumbX - 0.5 - areaX -
                                                     painter().slider(i).trackRect.width / 2.0);
    return nullptr;
}

// --- render ---

bool CControlSurfaceVisual::prepareDraw(int32_t) {
    // The deferred rebuild logs and releases its errors, so the frame still draws.
    if (marksDirty) {
        marksDirty = false;
        logAndRelease(rebuildMarks());
        // A slider's hairline overlay, with its rulers, goes with the thumb the marks have just moved.
        logAndRelease(updateHairlines());
    }
    // The skip flag clears itself and geometryDirty together, so one pending graph-point update is
    // dropped.
    if (skipGraphPointUpdate) {
        skipGraphPointUpdate = false;
        geometryDirty = false;
    } else if (geometryDirty) {
        geometryDirty = false;
        logAndRelease(updateCurrentGraphPoint(false));
    }
    restoreGroupSelection();
    // The pending current point is applied once and then cleared.
    if (model().pendingCurrentPoint().isValid()) {
        logAndRelease(setCurrentPoint(model().pendingCurrentPoint()));
        logAndRelease(updateCursorReadout());
        logAndRelease(updateCurrentGraphPoint(false));
        model().setPendingCurrentPoint(PointRef{});
    }
    // The result tells the renderer whether draw has anything to paint.
    return isSliderMode || areaGesture().isActive() || painter().hasContent() || simpleXYMode || isCrosshairShown;
}

void CControlSurfaceVisual::draw() {
    // A simple-xy surface draws nothing while a sweep is running.
    if (simpleXYMode && sweep.isRunning())
        return;
    CControlSurfacePainter::Scene scene;
    scene.model = &model();
    scene.highlighted = &highlightedPoints;
    // Without a sweep, the swept reference is layer -1, point -1.
    scene.swept = PointRef{sweep.sweptPoint().layer, sweep.sweptPoint().point};
    scene.graphRect = graphRect;
    scene.selectionArea = areaGesture().rect();
    scene.selectionCornerImages = areaGesture().cornerImages();
    scene.selectionAreaSlot = selectionAreaSlot;
    scene.crosshairSlotA = crosshairSlotA;
    scene.crosshairSlotB = crosshairSlotB;
    scene.currentLineSlot = currentLineSlot;
    scene.hoverSegment = hoverSegment;
    scene.isSliderMode = isSliderMode;
    scene.isSimpleXY = simpleXYMode;
    scene.isCrosshairShown = isCrosshairShown;
    scene.isRightDrag = panGesture().isActive();
    scene.isDrawSegments = isDrawSegments;
    scene.isSegmentMismatch = isSegmentMismatch();
    scene.isFreeformStroke = strokeGesture().isActive();
    scene.isShadowHidden = isShadowHidden;
    scene.isSelectionAreaActive = areaGesture().isActive();
    scene.isZoomAreaActive = areaGesture().isZoom();
    painter().paint(*this, scene);
}

} // namespace tarn
