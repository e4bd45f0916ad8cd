/*
 * Drives the rubber band of the control surface. anchorAt fixes the start point and clears the
 * drawn area, and begin arms the gesture. Each move calls stretch, which turns anchor and pointer
 * into a rectangle, writes it into the surface's selection-area draw slot and reads back four
 * corner image positions for the painter. On release the band either selects the editable marks
 * inside it, or zooms between the anchored and released graph fractions when startZoom made it a
 * zoom rectangle. end disarms the gesture and hides the zoom label that stretch may have shown.
 */
#include "UI/Controls/CControlSurfaceAreaGesture.h"

#include "Core/Application.h"
#include "Core/PassOn.h"
#include "UI/CTextView.h"
#include "UI/CViewArea.h"
#include "UI/Controls/CControlSurfaceEvents.h"

#include <cmath>

namespace tarn {

namespace {

const char *const kUnit = "Sources/UI/Controls/CControlSurfaceAreaGesture";

} // namespace

CError *CControlSurfaceAreaGesture::begin(const Pointer &) {
    setActive(true);
    return nullptr;
}

CError *CControlSurfaceAreaGesture::move(const Pointer &pointer) {
    TARN_PASS_ON(stretch(pointer.x, pointer.y));
    return nullptr;
}

void CControlSurfaceAreaGesture::anchorAt(double x, double y) {
    m_rect = CRect{};
    m_anchor = CPoint{x, y};
    surface().clearDrawSlot(surface().selectionAreaSlot);
}

void CControlSurfaceAreaGesture::startZoom(double x, double y) {
    const CRect &graph = surface().graphRect;
    m_zoom = true;
    // The zoom anchor is kept as a fraction of the graph, clamped to 0..1, so it stays valid if
    // the pointer leaves the graph. For example, x = 150 on a 300-pixel graph gives 0.5, and x =
    // 400 gives 1.
    m_zoomAnchor =
        CPoint{CControlSurfaceBase::clamp01(x / graph.width), CControlSurfaceBase::clamp01(y / graph.height)};
}

CError *CControlSurfaceAreaGesture::stretch(double x, double y) {
    CControlSurfaceEvents &view = surface();
    // A pointer right of or below the anchor gets one extra pixel, so the rectangle includes the
    // pixel under the pointer. For example, anchor x 10 and pointer x 20 give end 21 and width 11,
    // while pointer x 5 gives end 5 and width 5.
    m_end = CPoint{x > m_anchor.x ? x + 1.0 : x, y > m_anchor.y ? y + 1.0 : y};
    // fmin and fabs normalise the rectangle, so a drag up or to the left still yields a positive
    // width and height with the top-left corner as origin.
    m_rect = CRect{std::fmin(m_anchor.x, m_end.x), std::fmin(m_anchor.y, m_end.y), std::fabs(m_end.x - m_anchor.x),
                   std::fabs(m_end.y - m_anchor.y)};
    const int32_t slot = view.selectionAreaSlot;
    view.setDrawSlotRect(slot, m_rect);
    // The four queries fill the corner image positions that cornerImages() hands to the painter,
    // using the slot rectangle set just before.
    view.getAlignedImageCoords(50, true, -1, -1, slot, m_cornerImages[0][0], m_cornerImages[0][1]);
    view.getAlignedImageCoords(50, true, 1, 1, slot, m_cornerImages[1][0], m_cornerImages[1][1]);
    view.getAlignedImageCoords(60, true, -1, -1, slot, m_cornerImages[2][0], m_cornerImages[2][1]);
    view.getAlignedImageCoords(60, true, 1, 1, slot, m_cornerImages[3][0], m_cornerImages[3][1]);
    if (m_zoom)
        if (CTextView *label = view.zoomInLabelLink.find()) {
            const double w = m_rect.width;
            // sqrt(2·w²) is w·√2, so the label is hidden while the band is narrower than about
            // 7.07 pixels. A width of 7 gives 9.9 and stays hidden; a width of 8 gives 11.3 and
            // shows the label.
            const bool hidden = std::sqrt(w * 2.0 * w) < 10.0;
            if (!label->isReadOnly())
                TARN_PASS_ON(label->setAttrInt("is-hidden", hidden ? 1 : 0, true));
            if (!hidden && label->viewArea() != nullptr) {
                // A missing or non-positive uiScale falls back to 1. The label then sits 4 scaled
                // pixels right of the band's left edge and 1 scaled pixel below its top.
                const double scale = uiScale > 0.0 ? uiScale : 1.0;
                label->viewArea()->setOuterBorderLeft(m_rect.x + 4.0 * scale);
                label->viewArea()->setOuterBorderTop(m_rect.y + scale);
            }
        }
    return nullptr;
}

CError *CControlSurfaceAreaGesture::release(const Pointer &pointer) {
    CControlSurfaceEvents &view = surface();
    if (m_zoom) {
        const CRect &graph = view.graphRect;
        // The release point is converted to the same clamped graph fractions as the anchor. A zoom
        // band selects nothing, so the method returns straight after the zoom.
        TARN_PASS_ON(view.zoomToRect(m_zoomAnchor.x, m_zoomAnchor.y,
                                     CControlSurfaceBase::clamp01(pointer.x / graph.width),
                                     CControlSurfaceBase::clamp01(pointer.y / graph.height)));
        return nullptr;
    }
    // Selection is rebuilt from scratch: only marks on editable layers whose centres lie in the
    // selection area are added.
    view.model().clearSelection();
    for (const CControlSurfaceStructs::PointMark *mark : view.painter().marks()) {
        const CControlSurfaceStructs::LayerInfo *info = view.layerAt(mark->ref.layer);
        if (info != nullptr && info->isEditable && view.isInSelectionArea(mark->x, mark->y))
            view.addToSelection(mark->ref, true);
    }
    // When the band caught exactly one point and the current point no longer exists, that point is
    // requested as the new current point through the layer's selection parameter.
    if (view.model().selection().count() == 1 && !view.isExistingPoint(view.model().currentPoint()))
        view.requestCurrentPoint(view.model().selection()[0]);
    return nullptr;
}

CError *CControlSurfaceAreaGesture::end() {
    setActive(false);
    if (!m_zoom)
        return nullptr;
    // The zoom flag is dropped here, so the next band selects unless startZoom is called again.
    m_zoom = false;
    if (CTextView *label = surface().zoomInLabelLink.find())
        TARN_PASS_ON(label->setAttrInt("is-hidden", 1, true));
    return nullptr;
}

} // namespace tarn
