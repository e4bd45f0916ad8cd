/*
 * The click gesture of the control surface: a double click resets, removes, retypes or adds
 * points, a press selects marks or segments (with shift it toggles or starts an area selection),
 * and a release of a plain click reselects what lies under the pointer. begin saves the current
 * point and the selection so that restoreAfterSweep and restoreBeforeSegment can put them back
 * later. A ctrl double click sets a flag that takeSuppressedRelease hands out once.
 */
#include "UI/Controls/CControlSurfaceClickGesture.h"

#include "Core/PassOn.h"
#include "UI/Controls/CControlSurfaceEvents.h"
#include "UI/Controls/CSpectrumContainer.h"

namespace tarn {

namespace {

const char *const kUnit = "Sources/UI/Controls/CControlSurfaceClickGesture";

using PointRef = CControlSurfaceStructs::PointRef;
using LayerInfo = CControlSurfaceStructs::LayerInfo;

} // namespace

// handled ends false only when nothing was done: no mark hit and no addition, a full layer, or an
// addition that made no point.
CError *CControlSurfaceClickGesture::doubleClick(const Pointer &pointer, bool &handled) {
    CControlSurfaceEvents &view = surface();
    const double x = pointer.x;
    const double y = pointer.y;
    handled = true;
    if (view.isSliderMode) {
        view.resetPointAt(x, y, pointer.ctrl);
        return nullptr;
    }
    if (pointer.ctrl) {
        // With one selected point in simple x-y mode, its end point is reset; otherwise each
        // selected point's y parameter is.
        if (view.simpleXYMode && view.model().selection().count() == 1) {
            TARN_PASS_ON(view.resetEndPoint(view.model().selection()[0]));
            return nullptr;
        }
        for (const PointRef &ref : view.model().selection()) {
            const LayerInfo *info = view.layerAt(ref.layer);
            if (info != nullptr && info->yParam != nullptr)
                info->yParam->reset(ref.point, true, false, -1, -1);
        }
        // The release that follows this double click is to be skipped; takeSuppressedRelease
        // reports and clears it.
        m_releaseSuppressed = true;
        return nullptr;
    }
    const int32_t mark = view.findMarkAt(x, y, true, false);
    if (mark >= 0 && view.isExistingPoint(view.painter().marks()[mark]->ref)) {
        const PointRef ref = view.painter().marks()[mark]->ref;
        if (view.simpleXYMode) {
            TARN_PASS_ON(view.removePoint(ref, false, -1));
            return nullptr;
        }
        view.toggleFilterType(ref, false, true);
        return nullptr;
    }
    // Adds only where no mark lies and the current layer has room: with count 8 and max 8 nothing
    // is added.
    if (mark < 0 && view.isDblclickAddPoint && view.model().layerCount() > 0) {
        int32_t count = 0;
        int32_t max = 0;
        TARN_PASS_ON(view.getPointCount(view.model().currentLayer(), count, max, -1));
        if (count >= max)
            return nullptr;
        TARN_PASS_ON(view.addPoint(view.model().currentLayer(), x, y, false, -1));
        if (view.lastAdded().isValid())
            return nullptr;
    }
    handled = false;
    return nullptr;
}

CError *CControlSurfaceClickGesture::begin(const Pointer &pointer) {
    CControlSurfaceEvents &view = surface();
    const double x = pointer.x;
    const double y = pointer.y;
    setActive(true);
    m_savedCurrentPoint = view.model().currentPoint();
    // Saved before anything below changes the selection, for restoreAfterSweep.
    m_savedSelection = view.model().selection();
    m_hadSelection = !view.model().selection().isEmpty();
    view.areaGesture().cancel();

    if (view.isSelectedMarkAt(x, y)) {
        if (pointer.shift) {
            TARN_PASS_ON(view.selectAt(x, y, true, true));
            return nullptr;
        }
        // A lone selection is cleared first, so the press picks the mark under the pointer afresh.
        if (view.model().selection().count() == 1)
            view.clearSelection(true);
        TARN_PASS_ON(view.selectAt(x, y, false, true));
        return nullptr;
    }
    const int32_t segment = view.findSegmentAt(x, y, true);
    if (!pointer.shift) {
        // Kept for restoreBeforeSegment; a press on a segment keeps the selection unless it holds
        // one point.
        m_savedSelectionNoShift = view.model().selection();
        if (segment < 0)
            view.clearSelection(true);
    }
    if (segment >= 0 && view.model().selection().count() == 1)
        view.clearSelection(true);
    const int32_t before = view.model().selection().count();
    TARN_PASS_ON(view.selectAt(x, y, pointer.shift, true));
    // A shift press that selected nothing new starts an area selection instead.
    if (pointer.shift && view.model().selection().count() == before)
        TARN_PASS_ON(view.areaGesture().begin(pointer));
    return nullptr;
}

bool CControlSurfaceClickGesture::takeSuppressedRelease() {
    const bool suppressed = m_releaseSuppressed;
    m_releaseSuppressed = false;
    return suppressed;
}

CError *CControlSurfaceClickGesture::release(const Pointer &pointer) {
    CControlSurfaceEvents &view = surface();
    const double x = pointer.x;
    const double y = pointer.y;
    setActive(false);
    // Only a click that did not drag, with no band-width gesture running, reselects.
    if (view.dragGesture().isClick() && !view.bandwidthGesture().isActive()) {
        const int32_t mark = view.findMarkAt(x, y, true, false);
        // The selection survives only when the release lands on one of its marks.
        if (mark < 0 || !CControlSurfaceBase::contains(view.model().selection(), view.painter().marks()[mark]->ref))
            view.clearSelection(true);
        if (!(view.simpleXYMode && view.lastAdded().isValid()))
            TARN_PASS_ON(view.selectAt(x, y, false, true));
        const CRect &area = view.areaGesture().rect();
        // A click in empty space (no alt, no selection before or after, an area under 0.00001 on a
        // side) zeroes the current layer's reset parameter and resets the spectrum displays.
        if (!pointer.alt && !m_hadSelection && (area.width < 0.00001 || area.height < 0.00001) &&
            view.model().selection().isEmpty() && view.model().layerCount() > 0) {
            if (const LayerInfo *info = view.layerAt(view.model().currentLayer()))
                if (info->resetParam != nullptr) {
                    CUIParamValue zero;
                    info->resetParam->setValue(0, &zero);
                }
            if (CSpectrumContainer *spectrum = view.spectrumContainerLink.find())
                spectrum->resetDisplays();
        }
    }
    m_hadSelection = false;
    return nullptr;
}

// The saved selection is emptied once used, so a second call restores nothing.
void CControlSurfaceClickGesture::restoreAfterSweep() {
    surface().model().restoreSelection(m_savedSelection);
    m_savedSelection.clear();
    surface().requestCurrentPoint(m_savedCurrentPoint);
}

void CControlSurfaceClickGesture::restoreBeforeSegment() {
    surface().model().restoreSelection(m_savedSelectionNoShift);
}

} // namespace tarn
