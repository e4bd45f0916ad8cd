/*
 * Draws the control surface's display lists into a view. paint draws either the slider tracks or
 * the graph (crosshair, segments, the flat fallback line), then the point marks in both modes, and
 * in graph mode the selection rings and the selection area last. Colours are named only through
 * the view's own colour set; with a borrowed set every colour call is skipped while the images
 * still draw. addMark, appendSlider and addSegment fill the lists between calls to clear, and
 * paint only reads them together with the model and the Scene.
 */
#include "UI/Controls/CControlSurfacePainter.h"

#include "UI/CView.h"
#include "UI/CViewArea.h"
#include "UI/CViewColorSet.h"
#include "UI/Controls/CControlSurfaceModel.h"

namespace tarn {

namespace {

// Names the colour the next image layers take; nothing without a colour set of the view's own.
void useColor(CViewColorSet *colors, const CString &name) {
    // A borrowed colour set is never renamed, because ownColors hands it out as null.
    if (colors != nullptr)
        colors->setBaseName(name);
}

CViewColorSet *ownColors(const CView &view) { return !view.isColorSetBorrowed() ? view.colorSet() : nullptr; }

// Both mark passes skip the mark that stands at the swept point.
bool isSwept(const CControlSurfaceStructs::PointMark *mark, const CControlSurfaceStructs::PointRef &swept) {
    return mark->ref.layer == swept.layer && mark->ref.point == swept.point;
}

} // namespace

// Reserves room for kSliderTableSize (30) tracks before the first rebuild.
CControlSurfacePainter::CControlSurfacePainter() { m_sliders.reserve(kSliderTableSize); }

CControlSurfaceStructs::PointMark *CControlSurfacePainter::addMark() {
    auto *mark = new PointMark();
    m_marks.append(mark);
    return mark;
}

CControlSurfaceStructs::SliderTrack &CControlSurfacePainter::appendSlider() {
    // Grows the table by default tracks only when the count has reached its length; entries below
    // it are handed out again with their old contents, so the caller must set every field it uses.
    // With 30 entries and a count of 30 this appends one and answers entry 30; after forgetSliders
    // it answers entry 0 as it was.
    while (m_sliders.count() <= m_sliderCount)
        m_sliders.append(SliderTrack{});
    return m_sliders[m_sliderCount++];
}

void CControlSurfacePainter::clear() {
    // Drops the slider count but keeps the table, so appendSlider reuses its entries.
    m_sliderCount = 0;
    m_marks.clear();
    m_segments.clear();
}

bool CControlSurfacePainter::isInArea(const CRect &area, double x, double y) {
    CRect r = area;
    // Widens the area by 7 on every side only when both sides are at least 1e-5: {10, 10, 20, 20}
    // becomes {3, 3, 34, 34}, taking x from 3 up to but not including 37. A zero-width area
    // contains no point, since x >= r.x and x < r.x fail together.
    if (r.width >= 1e-5 && r.height >= 1e-5)
        r = CRect{r.x - 7.0, r.y - 7.0, r.width + 14.0, r.height + 14.0};
    return x >= r.x && y >= r.y && x < r.x + r.width && y < r.y + r.height;
}

// --- paint ---

void CControlSurfacePainter::paint(CView &view, const Scene &scene) const {
    if (scene.isSliderMode)
        paintSliders(view);
    else
        paintGraph(view, scene);
    paintMarks(view, scene);
    if (!scene.isSliderMode)
        paintSelection(view, scene);
}

void CControlSurfacePainter::paintSliders(CView &view) const {
    useColor(ownColors(view), "CSSliderBarPit");
    for (int32_t n = 0; n < m_sliderCount; ++n) {
        const SliderTrack &track = m_sliders[n];
        // Three images per track: base + 2 and base + 3 (into the pit slot) at the start, base + 4
        // at the end; the two flags of the pit image are set for bases 200 and 100 respectively.
        view.drawImage(track.imageBase + 2, true, track.startX, track.startY, 0, 1.0, false, false, false);
        view.drawImage(track.imageBase + 3, true, track.startX, track.startY, track.pitSlot, 1.0,
                       track.imageBase == 200, track.imageBase == 100, false);
        view.drawImage(track.imageBase + 4, true, track.endX, track.endY, 0, 1.0, false, false, false);
    }
}

void CControlSurfacePainter::paintGraph(CView &view, const Scene &scene) const {
    CViewColorSet *colors = ownColors(view);
    // The crosshair fills with colour 4, and not during a right drag.
    if (scene.isCrosshairShown && !scene.isRightDrag && colors != nullptr) {
        view.fillDrawSlot(scene.crosshairSlotA, &colors->getColor(4), 255);
        view.fillDrawSlot(scene.crosshairSlotB, &colors->getColor(4), 255);
    }
    if (scene.isDrawSegments && colors != nullptr)
        for (int32_t i = 0; i < m_segments.count(); ++i) {
            const Segment *segment = m_segments[i];
            // The brush is set before each polyline: 4.5 for the hovered segment unless the scene
            // reports a mismatch, 3.0 otherwise.
            view.setBrushSize(i == scene.hoverSegment && !scene.isSegmentMismatch ? 4.5 : 3.0);
            view.drawPolyline(segment->line, 2, 1.0, &colors->getColor(segment->colorSlot), 255, false);
        }
    const LayerInfo *current = scene.model->layerAt(scene.model->currentLayer());
    if (scene.isSimpleXY && m_segments.isEmpty() && colors != nullptr && current != nullptr &&
        current->xyParam != nullptr && current->xyParam->getBridge() != nullptr) {
        // An empty curve still shows where it lies: flat through the middle of the graph.
        const CViewArea *area = view.viewArea();
        const double ax = area != nullptr ? area->totalRect().x : 0.0;
        const double ay = area != nullptr ? area->totalRect().y : 0.0;
        const CRect &g = scene.graphRect;
        // The line runs at the graph's vertical middle, offset by the view area's origin: a graph
        // at y 20 with height 100 gives y = ay + 70.
        const CPoint line[2] = {CPoint{ax + g.x, ay + g.y + g.height / 2.0},
                                CPoint{ax + g.x + g.width, ay + g.y + g.height / 2.0}};
        view.drawPolyline(line, 2, 1.0, &colors->getColor(2), 255, false);
    }
}

void CControlSurfacePainter::paintMarks(CView &view, const Scene &scene) const {
    CViewColorSet *colors = ownColors(view);
    for (const PointMark *mark : m_marks) {
        if (isSwept(mark, scene.swept))
            continue;
        const LayerInfo *info = scene.model->layerAt(mark->ref.layer);
        // Marks of a missing layer, of a freeform-drawing layer or of a layer with hidden points
        // are not drawn.
        if (info == nullptr || info->isFreeformDrawing || info->isPointsHidden)
            continue;
        if (mark->isAnchor && colors != nullptr) {
            const CViewArea *area = view.viewArea();
            // An anchor gets a one-pixel-wide vertical line at its x across the whole view area
            // height, filled with colour 5.
            view.setDrawSlotRect(scene.currentLineSlot,
                                 CRect{mark->x, 0.0, 1.0, area != nullptr ? area->totalRect().height : 0.0});
            view.fillDrawSlot(scene.currentLineSlot, &colors->getColor(5), 255);
        }
        CString name = mark->colorName;
        // scene.highlighted is read for every drawn mark, so it must be set before paint; during a
        // freeform stroke every mark of an editable, valid layer takes the hover colour.
        if ((scene.isFreeformStroke && info->isEditable && !info->isInvalid) ||
            scene.highlighted->indexOf(mark->ref) >= 0)
            name.append("_Hover");
        useColor(colors, name);
        int32_t image = mark->imageIndex;
        // In slider mode a selected mark uses the next image; an unselected one gets its shadow
        // (image + 5, opacity 0.33) unless shadows are hidden.
        if (scene.isSliderMode) {
            if (scene.model->isSelected(mark->ref))
                image += 1;
            else if (!scene.isShadowHidden)
                view.drawImage(mark->imageIndex + 5, true, mark->imageX, mark->imageY, 0, 0.33, false, false, false);
        }
        // The opacities multiply: an invalid layer's mark outside the area draws at 0.25 × 0.5 =
        // 0.125.
        const double a = info->isInvalid ? 0.25 : 1.0;
        const double b = mark->isInside ? 1.0 : 0.5;
        view.drawImage(image, true, mark->imageX, mark->imageY, 0, a * b, false, false, false);
    }
}

void CControlSurfacePainter::paintSelection(CView &view, const Scene &scene) const {
    CViewColorSet *colors = ownColors(view);
    useColor(colors, "CSSelectLine");
    for (const PointMark *mark : m_marks) {
        if (isSwept(mark, scene.swept))
            continue;
        const LayerInfo *info = scene.model->layerAt(mark->ref.layer);
        if (info == nullptr || info->isFreeformDrawing)
            continue;
        bool selected = scene.model->isSelected(mark->ref);
        // Inside an active selection area (not a zoom area) the rings preview what the area would
        // select: never on an invalid layer or one with hidden points, else when the layer is
        // editable or the point is already selected.
        if (scene.isSelectionAreaActive && !scene.isZoomAreaActive && isInArea(scene.selectionArea, mark->x, mark->y))
            selected = !info->isInvalid && !info->isPointsHidden && (info->isEditable || selected);
        const bool current = mark->ref == scene.model->currentPoint();
        if (current) {
            // The current point's ring is image + 10, moved for the two ranges: image index 3
            // gives 23, index 35 gives 45 and then 75.
            int32_t k = mark->imageIndex + 10;
            if (k >= 10 && k <= 19)
                k = mark->imageIndex + 20;
            if (k >= 40 && k <= 49)
                k += 30;
            view.drawImage(k, true, mark->imageX, mark->imageY, 0, 1.0, false, false, false);
        } else if (selected) {
            view.drawImage(mark->imageIndex + 10, true, mark->imageX, mark->imageY, 0, 0.5, false, false, false);
        }
    }
    if (scene.isSelectionAreaActive && colors != nullptr) {
        const int32_t slot = scene.selectionAreaSlot;
        // selectionCornerImages must point at four (x, y) pairs: images 50 for the first two
        // corners, 60 for the last two, each with its own flag.
        const int32_t(*corner)[2] = scene.selectionCornerImages;
        view.fillDrawSlot(slot, &colors->getColor(0), 255);
        view.drawImage(50, true, corner[0][0], corner[0][1], slot, 1.0, true, false, false);
        view.drawImage(50, true, corner[1][0], corner[1][1], slot, 1.0, true, false, false);
        view.drawImage(60, true, corner[2][0], corner[2][1], slot, 1.0, false, true, false);
        view.drawImage(60, true, corner[3][0], corner[3][1], slot, 1.0, false, true, false);
    }
}

} // namespace tarn
