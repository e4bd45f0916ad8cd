/*
 * Holds the control surface's shared machinery beneath its gestures and painter. init reads its
 * switches, links and timer from attributes. Each layer's point states (graph fractions gx and gy
 * in 0..1, plus band width) are kept in step with the UI parameters that store them, and mapAxis
 * converts between graph fractions and normalised parameter values through each layer's min-max
 * range. Parameter changes come in through onPointParamChanged, which resizes layers, reads
 * values, re-sorts and schedules repaint. Edits go out through flushChanges, addPoint, removePoint
 * and the filter-type and freeform toggles, which write parameters inside the model's undo group.
 * Hit tests use the painter's marks and segments, and the cursor readout exports curpos-*
 * attributes.
 */
#include "UI/Controls/CControlSurfaceBase.h"

#include "Audio/CAudioInterfaceClient.h"
#include "Core/Application.h"
#include "Core/CStringList.h"
#include "Core/Nearest.h"
#include "Core/PassOn.h"
#include "UI/CColorSwatch.h"
#include "UI/CGlobalSettings.h"
#include "UI/CParamBridge.h"
#include "UI/CTextView.h"
#include "UI/CValueList.h"
#include "UI/CViewArea.h"
#include "UI/CViewAreaSolver.h"
#include "UI/CViewColorSet.h"
#include "UI/CWindowSharedData.h"
#include "UI/Controls/CMinMax.h"
#include "UI/Controls/CRuler.h"
#include "UI/Controls/CSpectrumContainer.h"
#include "UI/Controls/CSplineSampler.h"

#include <cmath>

namespace tarn {

namespace {

const char *const kUnit = "Sources/UI/Controls/CControlSurfaceBase";

// The rectangle is half-open: the left and top edges are inside, the right and bottom edges are
// not. For example, left 10 and width 5 hold x from 10 up to, but not including, 15.
bool inRect(double x, double y, double left, double top, double width, double height) {
    return x >= left && y >= top && x < left + width && y < top + height;
}

} // namespace

// --- lifecycle ---

CControlSurfaceBase::CControlSurfaceBase() {
    // The graph starts 0.001 wide and high rather than 0, so the many divisions by graphRect width
    // and height give finite numbers before the first layout.
    graphRect.width = 0.001;
    graphRect.height = 0.001;
}

CControlSurfaceBase::~CControlSurfaceBase() = default;

CError *CControlSurfaceBase::init() {
    TARN_PASS_ON(CView::init());

    globalSettingsLink.bind(this, "ui.global-settings", emptyString, this, emptyString);
    globalSettingsLink.setReportMissing(true);
    interfaceClientLink.bind(this, emptyString, emptyString, this, "interface-client");
    interfaceClientLink.setReportMissing(true);
    colorSwatchLink.bind(this, emptyString, emptyString, this, "color-swatch");
    colorSwatchLink.setReportMissing(true);

    // The undo group needs the interface client, so it is set up only after interfaceClientLink is
    // bound above.
    m_model.undoGroup().init(interfaceClientLink.find());

    CStringList rulers;
    // Each space-separated path in the "ruler" attribute gets its own ruler link, bound in the
    // order given.
    getAttrString("ruler").split(rulers, ' ', true);
    for (const CString *path : rulers)
        appendRulerLink()->bind(this, *path, emptyString, this, emptyString);

    freehandRightButtonDelta = getAttrReal("freehand-right-button-delta");
    isDblclickAddPoint = getAttrBool("is-dblclick-add-point");
    isDrawSegments = getAttrBool("is-draw-segments");
    isExportX = getAttrBool("is-export-x");
    isExportY = getAttrBool("is-export-y");
    isExportBw = getAttrBool("is-export-bw");
    isFreehandModeAllowed = getAttrBool("is-freehand-mode-allowed");
    isGainShown = getAttrBool("is-gain-shown");
    isSelectionAreaEnabled = getAttrBool("is-selection-area-enabled");
    isSimpleXYIgnoreMinMax = getAttrBool("is-simple-xy-ignore-minmax");
    simpleXYMode = getAttrBool("is-simple-xy-param-mode");
    m_model.setWholeLayerEdits(simpleXYMode);
    isZoomingEnabled = getAttrBool("is-zooming-enabled");
    maxPointNumberShown = getAttrInt("max-point-number-shown");
    maxPointNumberShownGroups = getAttrInt("max-point-number-shown-groups");
    // Simple XY mode always allows freehand mode, whatever the attribute says.
    if (simpleXYMode)
        isFreehandModeAllowed = true;
    geometryDirty = true;

    // These are the readout defaults. curpos-band-sel starts at -1, the same value setCurrentPoint
    // exports when there is no current point, and the four hide switches start at 1, hiding their
    // readouts until updateCursorReadout decides otherwise.
    TARN_PASS_ON(setAttr("curpos-active-color", "Default", true));
    TARN_PASS_ON(setAttr("curpos-alignment", "bottom", true));
    static const char *const kReadoutInts[] = {"curpos-band-sel", "curpos-hide-labels", "curpos-hide-spectrum",
                                               "curpos-hide-values", "curpos-hide-td-values"};
    for (const char *name : kReadoutInts)
        TARN_PASS_ON(setAttrInt(name, name == kReadoutInts[0] ? -1 : 1, true));

    graphRect.width = 0.001;
    graphRect.height = 0.001;
    // The slots are created once and their indexes kept, so later code can set or clear each
    // rectangle by index.
    selectionAreaSlot = addDrawSlot();
    crosshairSlotA = addDrawSlot();
    crosshairSlotB = addDrawSlot();
    isCrosshairShown = false;
    currentLineSlot = addDrawSlot();

    // Fills and lines take these colour names; the image layers' slots stay with the colour name that each
    // drawing step sets (the point's own colour).
    if (colorSet() != nullptr && !isColorSetBorrowed()) {
        colorSet()->setColorName(0, "/CSSelectBG");
        colorSet()->setColorName(1, "/CSSelectLine");
        colorSet()->setColorName(2, "/CSSegment");
        colorSet()->setColorName(3, getAttrString("segment-underlay-color"));
        colorSet()->setColorName(4, "/CrosshairLine");
        colorSet()->setColorName(5, "/GraphCurrentLines");
    }

    // add-band-auto-types is a comma list read in triples: from, to, filter type. For example,
    // "0,100,2,101,500,3" gives two rules. A trailing incomplete triple is dropped: with 7 pieces,
    // i = 6 fails i + 2 < 7.
    const CString bandTypes = getAttrString("add-band-auto-types");
    if (!bandTypes.isEmpty()) {
        CStringList pieces;
        bandTypes.split(pieces, ',', true);
        const int32_t n = pieces.count();
        for (int32_t i = 0; n >= 3 && i + 2 < n; i += 3) {
            AutoBandType *record = appendAutoBandType();
            record->from = pieces[i]->trim().toInt(0);
            record->to = pieces[i + 1]->trim().toInt(0);
            record->filterType = pieces[i + 2]->trim().toInt(0);
        }
    }

    scrollerBaseViewXLink.bind(this, emptyString, emptyString, this, "scroller-base-view-x");
    scrollerBaseViewYLink.bind(this, emptyString, emptyString, this, "scroller-base-view-y");
    scrollerBaseViewYAltLink.bind(this, emptyString, emptyString, this, "scroller-base-view-y-alt");
    spectrumContainerLink.bind(this, emptyString, emptyString, this, "spectrum-container");

    // The auto-scroll timer ticks at 60 fps and its ticks go to the "auto-scroll-timer" handler. A
    // creation error is returned with this unit and line attached.
    CAttrMap timerAttrs;
    timerAttrs.findOrInsert("fps")->value.setInt(60);
    return withLocation(createTimer(autoScrollTimerLink, "auto-scroll-timer", timerAttrs, "auto-scroll-timer"), kUnit,
                        __LINE__, getFullName());
}

// Runs after the children exist: the sweep is set up, the readout is exported once, and
// "control-surface-ready" is sent last, so listeners see a surface that is already initialised.
CError *CControlSurfaceBase::initChilds() {
    TARN_PASS_ON(CView::initChilds());
    TARN_PASS_ON(sweep.init(this));
    TARN_PASS_ON(updateCursorReadout());
    // The zoom label link is bound only when zooming is enabled. Otherwise its find() stays empty,
    // and the area gesture's label updates skip themselves.
    if (isZoomingEnabled) {
        zoomInLabelLink.bind(this, emptyString, emptyString, this, "zoom-in-label");
        zoomInLabelLink.setReportMissing(true);
    }
    TARN_PASS_ON(notify("control-surface-ready"));
    return nullptr;
}

// Hands back the freshly appended link so the caller can bind it.
CTarget<CRuler *> *CControlSurfaceBase::appendRulerLink() {
    auto *link = new CTarget<CRuler *>();
    rulerLinks.append(link);
    return link;
}

CControlSurfaceStructs::AutoBandType *CControlSurfaceBase::appendAutoBandType() {
    auto *record = new AutoBandType();
    autoBandTypes.append(record);
    return record;
}

// Most state changes in this class repaint through here. The forced report makes the solver
// process the area even if its rectangle did not change. Without an area or solver the call does
// nothing.
void CControlSurfaceBase::queueRectUpdate() {
    CViewArea *area = viewArea();
    if (area != nullptr && area->solver() != nullptr) {
        area->setForceReport();
        area->solver()->queueRectUpdate(area);
    }
}

// --- selection memory ---

void CControlSurfaceBase::restoreGroupSelection() { m_model.switchGroupSelection(); }

// Replaces a layer's records, but for the positions both lists share, each axis not marked fixed
// keeps its old graph coordinate. For example, 5 old and 3 new records keep old gx and gy for the
// first 3 on unfixed axes. Sliders and hover are then dropped, the current point is reselected if
// it still exists, and reloadLayer re-reads every parameter.
void CControlSurfaceBase::setLayerPoints(int32_t layer, const PointStates &records) {
    LayerInfo *info = layerAt(layer);
    if (info == nullptr)
        return;
    const PointStates old = info->points;
    info->points = records;
    const int32_t common = old.count() < records.count() ? old.count() : records.count();
    for (int32_t i = 0; i < common; ++i) {
        if (!info->points[i].isFixedX)
            info->points[i].gx = old[i].gx;
        if (!info->points[i].isFixedY)
            info->points[i].gy = old[i].gy;
    }
    m_painter.forgetSliders();
    hoverPoint = PointRef{};
    geometryDirty = true;
    invalidate();
    if (isExistingPoint(m_model.currentPoint()))
        addToSelection(m_model.currentPoint(), false);
    reloadLayer(layer);
}

// Trims from the end or pads with default records until exactly n remain; a negative n counts as
// 0.
void CControlSurfaceBase::resizePointRecords(PointStates &points, int32_t n) {
    if (n < 0)
        n = 0;
    while (points.count() > n)
        points.remove(points.count() - 1);
    while (points.count() < n)
        points.append(PointState{});
}

// --- point and band model ---

void CControlSurfaceBase::onLayerParamActive(int32_t layer) {
    LayerInfo *info = layerAt(layer);
    if (info == nullptr)
        return;
    info->isInvalid = false;
    CUIParam *params[7];
    info->valueParams(params);
    for (CUIParam *param : params)
        if (param != nullptr && !param->isActive()) {
            info->isInvalid = true;
            break;
        }
    queueRectUpdate();
}

void CControlSurfaceBase::onLayerParamInactive(int32_t layer) {
    if (LayerInfo *info = layerAt(layer))
        info->isInvalid = true;
    queueRectUpdate();
}

// Both outputs are zeroed first, so every early return reports 0 of 0.
CError *CControlSurfaceBase::getPointCount(int32_t layer, int32_t &count, int32_t &max, int32_t group) {
    count = 0;
    max = 0;
    LayerInfo *info = layerAt(layer);
    if (info == nullptr)
        return nullptr;
    // A count parameter wins: its value for the group is rounded to the count, and its maximum
    // gives max.
    if (info->countParam != nullptr) {
        count = nearest(info->countParam->getValue(0, group).value[0]);
        max = nearest(info->countParam->getMaxValue(0));
        return nullptr;
    }
    if (!simpleXYMode)
        return addError(nullptr, kUnit, __LINE__, getFullName(),
                        "@tarnstr_CControlSurfaceBase_getPointCount_NoUIParamCount UIParamCount not defined.");
    // Without a count parameter, only simple XY mode can count points, taking the element count of
    // the xy, x or y parameter in that order, with a fixed max of 999.
    CUIParam *source =
        info->xyParam != nullptr ? info->xyParam : (info->xParam != nullptr ? info->xParam : info->yParam);
    if (source != nullptr) {
        count = source->getElementCount(group);
        max = 999;
    }
    return nullptr;
}

void CControlSurfaceBase::clearSelection(bool resetSelParam) {
    m_model.clearSelection();
    // The selection parameter holds a 1-based point index (requestCurrentPoint writes point + 1),
    // so writing 0 means no point. onPointParamChanged turns 0 back into point -1.
    if (resetSelParam) {
        LayerInfo *info = layerAt(m_model.currentPoint().layer);
        if (info != nullptr && info->selParam != nullptr && info->selParam->getBridge() != nullptr) {
            CUIParamValue zero;
            info->selParam->setValue(0, &zero);
        }
    }
    geometryDirty = true;
    invalidate();
}

void CControlSurfaceBase::clearHover() {
    highlightedPoints.clear();
    hoverPoint = PointRef{};
    geometryDirty = true;
    invalidate();
    sliderPointUnderCursor = PointRef{};
}

void CControlSurfaceBase::markPointDirty(const PointRef &ref) { m_model.markPointDirty(ref); }

// Writes pending point edits to the parameters. The Map adapter lets the model turn graph
// fractions into values through mapAxis with toValue true.
CError *CControlSurfaceBase::flushChanges() {
    // The view's side of the collection: the graph-to-value mapping and the group sweep's points.
    struct Map final : CControlSurfaceModel::AxisMap {
        explicit Map(CControlSurfaceBase &owner) : surface(owner) {}
        double toValue(int32_t axis, int32_t layer, double g) override { return surface.mapAxis(axis, layer, g, true); }
        CControlSurfaceBase &surface;
    } map(*this);
    CControlSurfaceModel::SweptPoints swept;
    swept.point = PointRef{sweep.sweptPoint().layer, sweep.sweptPoint().point};
    // While the sweep runs, its points in other groups are passed along so the model writes them
    // too; the sweep's own group is excluded.
    if (sweep.isRunning()) {
        const int32_t ownGroup = getLayerGroup(swept.point.layer);
        for (const auto &entry : sweep.groupPoints())
            if (entry.key != ownGroup)
                swept.groups.findOrInsert(entry.key)->value = entry.value.point;
    }
    CControlSurfaceModel::ParamValues values;
    CTreeMap<int32_t, bool> xChanged;
    m_model.collectValues(map, swept, values, xChanged);

    m_model.writeValues(values);

    // In simple XY mode every layer whose x changed is re-sorted, so stored points stay in
    // ascending x order.
    if (simpleXYMode)
        for (const auto &entry : xChanged)
            TARN_PASS_ON(sortLayerPoints(entry.key, true, -1, nullptr));
    return nullptr;
}

// Sorts the xy parameter's points by x and rewrites them in that order. It does nothing outside
// simple XY mode, without an xy parameter, or when force is false.
CError *CControlSurfaceBase::sortLayerPoints(int32_t layer, bool force, int32_t group, const CPoint *extra) {
    LayerInfo *info = layerAt(layer);
    if (!simpleXYMode || info == nullptr || info->xyParam == nullptr || !force)
        return nullptr;
    int32_t count = 0;
    int32_t max = 0;
    TARN_PASS_ON(getPointCount(layer, count, max, group));
    struct Entry {
        int32_t old;
        double x;
        double y;
    };
    CTreeMap<int64_t, Entry> keyed;
    // Keys are x·10000 rounded. An equal key is bumped by 1 until free, so points with the same x
    // keep their arrival order. For example, two points at x 0.25 get keys 2500 and 2501.
    const auto file = [&keyed](int32_t old, double x, double y) {
        int64_t key = static_cast<int64_t>(roundHalfAway(x * 10000.0));
        while (keyed.find(key) != nullptr)
            ++key;
        keyed.findOrInsert(key)->value = Entry{old, x, y};
    };
    for (int32_t k = 0; k < count; ++k) {
        const CUIParamValue v = info->xyParam->getNormalizedValue(k, group);
        file(k, v.value[0], v.value[1]);
    }
    // The extra point is filed under old index -1, and count grows by one so the final write
    // includes it.
    if (extra != nullptr) {
        file(-1, extra->x, extra->y);
        ++count;
    }
    // Index references are remapped on copies and assigned back only if the order changed, so the
    // live lists stay intact until then.
    PointRefs highlighted = highlightedPoints;
    PointRefs selected = m_model.selection();
    PointRefs segmentEnds = segmentPoints;
    PointRef drag = dragPoint;
    PointRef hover = hoverPoint;
    bool changed = false;
    CArray<CUIParamValue, 0> records;
    int32_t n = 0;
    // Visiting the map in key order gives each point its new index n, and its graph coordinates
    // are recomputed from the stored values.
    for (const auto &entry : keyed) {
        CUIParamValue record;
        record.value[0] = entry.value.x;
        record.value[1] = entry.value.y;
        records.append(record);
        PointState &ps = info->pointAt(n);
        ps.gx = mapAxis(0, layer, entry.value.x, false);
        ps.gy = mapAxis(1, layer, entry.value.y, false);
        const int32_t c = entry.value.old;
        // An inserted point, or any point whose index changed, counts as a change that must be
        // written back.
        if (c == -1 || c != n)
            changed = true;
        if (c != -1 && c != n) {
            const PointRef from{layer, c};
            const PointRef to{layer, n};
            // Drag and hover references are remapped only during drag tracking; otherwise they
            // keep their indexes.
            if (isDragTracking()) {
                if (dragPoint == from)
                    drag = to;
                if (hoverPoint == from)
                    hover = to;
            }
            using Pair = std::pair<const PointRefs *, PointRefs *>;
            // The index is looked up in the original list but written into the copy. For example,
            // when points 0 and 1 swap, the 1→0 step finds 1's original slot and does not find the
            // 0→1 value just written.
            for (auto [original, copy] : {Pair{&highlightedPoints, &highlighted}, Pair{&m_model.selection(), &selected},
                                          Pair{&segmentPoints, &segmentEnds}}) {
                const int32_t at = original->indexOf(from);
                if (at >= 0)
                    (*copy)[at] = to;
            }
        }
        ++n;
    }
    if (changed) {
        dragPoint = drag;
        hoverPoint = hover;
        highlightedPoints = highlighted;
        m_model.restoreSelection(selected);
        segmentPoints = segmentEnds;
        // segmentMismatch records whether the painter's dragged segment still has the remapped
        // ends, in the same order.
        if (dragSegment >= 0 && dragSegment < m_painter.segments().count() && segmentPoints.count() == 2)
            segmentMismatch = m_painter.segments()[dragSegment]->from != segmentPoints[0] ||
                              m_painter.segments()[dragSegment]->to != segmentPoints[1];
        // Rewrites all count records in sorted order for the group, as normalised values.
        info->xyParam->setValues(0, count, records.data(), true, group);
    }
    return nullptr;
}

// Hover, highlights and selection are cleared first, even when nothing is then removed.
CError *CControlSurfaceBase::removePoint(const PointRef &ref, bool silent, int32_t group) {
    LayerInfo *info = layerAt(ref.layer);
    highlightedPoints.clear();
    hoverPoint = PointRef{};
    geometryDirty = true;
    invalidate();
    clearSelection(true);
    if (info == nullptr || ref.point < 0)
        return nullptr;
    // The simple path covers simple XY layers other than the sweep's temporary layer. It removes
    // an element by rewriting each parameter without it; the other path works through the count
    // parameter.
    const bool simplePath = simpleXYMode && ref.layer != sweep.tempLayer();
    // When the model marks this layer for a whole-layer edit, pending values are written first, so
    // the counts read below match the parameters.
    if (m_model.markLayerDirtyIfWhole(ref.layer)) {
        TARN_PASS_ON(flushChanges());
    }
    int32_t count = 0;
    if (simplePath) {
        // The first and last points of a simple XY layer are reset rather than removed.
        if (ref.point == 0 || ref.point == info->pointCount - 1)
            return withLocation(resetEndPoint(ref), kUnit, __LINE__, getFullName());
        int32_t max = 0;
        TARN_PASS_ON(getPointCount(ref.layer, count, max, group));
    } else {
        if (info->countParam == nullptr)
            return nullptr;
        count = nearest(info->countParam->getValue(0, group).value[0]);
    }
    if (ref.point >= count)
        return nullptr;
    // The eighth slot holds the count parameter, so it is handled in the same pass as the value
    // parameters.
    CUIParam *params[8];
    info->valueParams(params);
    params[7] = info->countParam;
    // A silent removal while the sweep has a temporary filter mode only removes points whose
    // filter mode matches it.
    if (silent && sweep.tempFilterMode() != -1 && info->filterModeParam != nullptr &&
        nearest(info->filterModeParam->getValue(ref.point, group).value[0]) != sweep.tempFilterMode())
        return nullptr;
    for (CUIParam *param : params) {
        if (param == nullptr)
            continue;
        if (!silent)
            m_model.undoGroup().addParam(param);
        // Each parameter is rebuilt from every element except the removed one and written back one
        // shorter. For example, 5 elements with point 2 removed write elements 0, 1, 3 and 4 as
        // four records.
        if (simplePath) {
            CArray<CUIParamValue, 0> records;
            for (int32_t e = 0; e < count; ++e)
                if (e != ref.point)
                    records.append(param->getNormalizedValue(e, group));
            param->setValues(0, count - 1, records.data(), true, group);
        } else if (param == info->countParam) {
            CUIParamValue value;
            const double current = roundHalfAway(param->getValue(0, group).value[0]);
            value.value[0] = current - 1.0 > 0.0 ? current - 1.0 : 0.0;
            param->setValue(0, &value, group);
        } else {
            const CUIParamValue last = param->getNormalizedValue(count - 1, group);
            param->setNormalizedValue(ref.point, &last, group);
        }
    }
    // Only a non-silent removal records parameters and commits an undo step; silent ones leave the
    // undo group untouched.
    if (!silent)
        m_model.undoGroup().commitTitled("Control point remove");
    reloadLayer(ref.layer);
    return nullptr;
}

// Only in simple XY mode, for an existing point with an xy parameter: the point's gy is set from
// the stored y component through mapAxis and clamped, then flushed, and selection and hover are
// cleared.
CError *CControlSurfaceBase::resetEndPoint(const PointRef &ref) {
    LayerInfo *info = layerAt(ref.layer);
    if (!simpleXYMode || info == nullptr || ref.point < 0 || ref.point >= info->pointCount || info->xyParam == nullptr)
        return nullptr;
    info->pointAt(ref.point).gy =
        clamp01(mapAxis(1, ref.layer, info->xyParam->getNormalizedComponent(ref.point, 1), false));
    markPointDirty(ref);
    TARN_PASS_ON(flushChanges());
    clearSelection(true);
    highlightedPoints.clear();
    hoverPoint = PointRef{};
    geometryDirty = true;
    invalidate();
    queueRectUpdate();
    return nullptr;
}

// Refreshes the sorted order, then re-reads every present parameter over its whole range (first 0,
// count 0). Errors are logged rather than returned, so one failing parameter does not stop the
// rest.
void CControlSurfaceBase::reloadLayer(int32_t layer) {
    LayerInfo *info = layerAt(layer);
    if (info == nullptr)
        return;
    rebuildSortedOrder(layer);
    for (CUIParam *param : {info->countParam, info->xyParam, info->xParam, info->yParam, info->bwParam, info->dynParam,
                            info->filterModeParam, info->prevFilterModeParam})
        if (param != nullptr)
            logAndRelease(onPointParamChanged(layer, param, 0, 0));
    queueRectUpdate();
}

// --- point parameter changes ---

CError *CControlSurfaceBase::onPointParamChanged(int32_t layer, CUIParam *param, int32_t first, int32_t count) {
    LayerInfo *info = layerAt(layer);
    if (info == nullptr || param == nullptr)
        return nullptr;
    // Changes of the dyn parameter are not read into point states.
    if (param == info->dynParam)
        return nullptr;
    // The freeform and hide-points flags are read from element 0 as a value above 0.5. Hiding
    // points also clears the selection.
    if (param == info->freeformDrawingParam) {
        info->isFreeformDrawing = param->getValue(0).value[0] > 0.5;
        queueRectUpdate();
        return nullptr;
    }
    if (param == info->hidePointsParam) {
        info->isPointsHidden = param->getValue(0).value[0] > 0.5;
        if (info->isPointsHidden)
            clearSelection(true);
        queueRectUpdate();
        return nullptr;
    }
    // For the current editable layer, the selection key is built as "Group=<group>,Bridge=<bridge
    // full name>" from the xy parameter (simple XY) or the x parameter.
    if (info->isEditable && layer == m_model.currentLayer()) {
        CUIParam *keyParam = simpleXYMode ? info->xyParam : info->xParam;
        if (keyParam != nullptr && keyParam->getBridge() != nullptr) {
            CString key = "Group=";
            key.append(CString::fromInt(keyParam->getGroup()));
            key.append(",Bridge=");
            key.append(keyParam->getBridge()->getFullName());
            m_model.setSelectionKey(key);
        }
    }
    // A count change only resizes the layer; setLayerPointCount reads any new elements itself.
    if (param == info->countParam)
        return withLocation(setLayerPointCount(layer, nearest(param->getValue(0).value[0])), kUnit, __LINE__,
                            getFullName());
    // In simple XY mode the element count defines the point count, so the layer is resized before
    // any values are read.
    if (simpleXYMode) {
        int32_t n = 0;
        int32_t max = 0;
        TARN_PASS_ON(getPointCount(layer, n, max, -1));
        TARN_PASS_ON(setLayerPointCount(layer, n));
    }
    // The selection parameter is 1-based. Value k with a known layer becomes pending current point
    // k − 1. Value 0 gives n = −1, which goes to setCurrentPoint and clears the current point.
    if (param == info->selParam) {
        const int32_t n = nearest(param->getValue(0).value[0]) - 1;
        if (layer != -1 && n != -1) {
            m_model.setPendingCurrentPoint(PointRef{layer, n});
            return nullptr;
        }
        return withLocation(setCurrentPoint(PointRef{layer, n}), kUnit, __LINE__, getFullName());
    }

    int32_t last;
    // count below 1 means the whole range, up to the larger of the point count and the parameter's
    // element count. A range that does not fit the layer falls back to all points. For example,
    // with 8 points, first 6 and count 4 read 0..7.
    if (count < 1) {
        const int32_t elements = param->getElementCount();
        last = (info->pointCount > elements ? info->pointCount : elements) - 1;
        first = 0;
    } else {
        last = info->pointCount - 1;
        if (first < 0 || first + count > info->pointCount)
            first = 0;
        else
            last = first + count - 1;
    }

    // Every index in the range gets its own "band-mode-changed" notification, after the current
    // graph point is refreshed.
    if (param == info->filterModeParam) {
        TARN_PASS_ON(updateCurrentGraphPoint(false));
        for (int32_t i = first; i <= last; ++i) {
            CAttrMap params;
            params.findOrInsert("index")->value.setInt(i);
            TARN_PASS_ON(notifyWithParams("band-mode-changed", params));
        }
    }

    // last comes out as −1 with first 0 only when the layer has no points yet; the bridge's curve
    // is then adopted directly instead of read element by element.
    if (simpleXYMode && first == 0 && last == -1 && info->xyParam != nullptr && info->xyParam->getBridge() != nullptr) {
        adoptCurve(layer);
        return nullptr;
    }
    // After the values are read, the readout, changed points, sorted order, repaint and scroll
    // request are refreshed in turn.
    readPointValues(layer, param, first, last);

    TARN_PASS_ON(updateCursorReadout());
    invalidateChangedPoints();
    rebuildSortedOrder(layer);
    queueRectUpdate();
    syncScrollRequest();
    return nullptr;
}

// The first group with at least one element sets the point count and the positions, taken from the
// bridge's plain values, normalised and clamped; later groups are ignored. The points-adopted flag
// is set here and cleared again by readPointValues.
void CControlSurfaceBase::adoptCurve(int32_t layer) {
    LayerInfo *info = layerAt(layer);
    m_model.setPointsAdopted(true);
    CParamBridge *bridge = info->xyParam->getBridge();
    const int32_t groups = bridge->paramValues.getGroupCount();
    for (int32_t g = 0; g < groups; ++g) {
        const int32_t pairs = bridge->getElementCount(g);
        if (pairs < 1)
            continue;
        info->pointCount = pairs;
        for (int32_t i = 0; i < pairs; ++i) {
            CUIParamValue plain;
            bridge->getValues(g, i, plain);
            PointState &ps = info->pointAt(i);
            ps.gx = clamp01(bridge->toNormalizedValue(plain.value[0], 0));
            ps.gy = clamp01(bridge->toNormalizedValue(plain.value[1], 1));
        }
        rebuildSortedOrder(layer);
        queueRectUpdate();
        return;
    }
}

// The parameter decides what is read. xy sets both coordinates through mapAxis, x and y set one
// each, and bw is stored as the raw normalised value without mapping. Any other parameter leaves
// the states unchanged.
void CControlSurfaceBase::readPointValues(int32_t layer, CUIParam *param, int32_t first, int32_t last) {
    LayerInfo *info = layerAt(layer);
    for (int32_t i = first; i <= last; ++i) {
        m_model.setPointsAdopted(false);
        PointState &ps = info->pointAt(i);
        if (param == info->xyParam) {
            const CUIParamValue v = param->getNormalizedValue(i);
            ps.gx = mapAxis(0, layer, v.value[0], false);
            ps.gy = mapAxis(1, layer, v.value[1], false);
        } else if (param == info->xParam) {
            ps.gx = mapAxis(0, layer, param->getNormalizedValue(i).value[0], false);
        } else if (param == info->yParam) {
            ps.gy = mapAxis(1, layer, param->getNormalizedValue(i).value[0], false);
        } else if (param == info->bwParam) {
            ps.bw = param->getNormalizedValue(i).value[0];
        }
    }
}

// --- selection, hit tests and repaint ---

void CControlSurfaceBase::invalidateChangedPoints() {
    // Outside slider mode any change repaints the whole surface.
    if (!isSliderMode) {
        queueRectUpdate();
        return;
    }
    // While the snapshots match the marks one for one, only points that moved by more than
    // kEpsilon, or changed highlight or selection, are repainted, each through the strip of its
    // slider. When the counts differ, the snapshots are rebuilt from the marks and everything is
    // repainted.
    if (pointSnapshots.count() == m_painter.marks().count()) {
        for (PointSnapshot *snapshot : pointSnapshots) {
            if (!isExistingPoint(snapshot->ref))
                continue;
            const PointState &state = m_model.layers()[snapshot->ref.layer]->pointAt(snapshot->ref.point);
            const bool moved =
                std::fabs(state.gx - snapshot->gx) > kEpsilon || std::fabs(state.gy - snapshot->gy) > kEpsilon;
            const bool h = contains(highlightedPoints, snapshot->ref);
            const bool s = contains(m_model.selection(), snapshot->ref);
            if (!moved && h == snapshot->isHighlighted && s == snapshot->isSelected)
                continue;
            snapshot->isHighlighted = h;
            snapshot->isSelected = s;
            snapshot->gx = state.gx;
            snapshot->gy = state.gy;
            // The strip to redraw is the slider that stands for this point, wherever it sits in the table.
            for (int32_t n = 0; n < m_painter.sliderCount(); ++n) {
                if (m_painter.slider(n).trackRef != snapshot->ref)
                    continue;
                marksDirty = true;
                CRect strip = m_painter.slider(n).trackRect;
                const CViewArea *area = viewArea();
                // A vertical layer's strip keeps the slider's x and spans the full height; a
                // horizontal layer's strip keeps its y and spans the full width.
                if (m_model.layers()[snapshot->ref.layer]->isVertical) {
                    strip.y = 0.0;
                    strip.height = area != nullptr ? area->totalRect().height : 0.0;
                } else {
                    strip.x = 0.0;
                    strip.width = area != nullptr ? area->totalRect().width : 0.0;
                }
                invalidateRect(strip);
                break;
            }
        }
        return;
    }
    pointSnapshots.clear();
    for (const PointMark *mark : m_painter.marks()) {
        auto *snapshot = new PointSnapshot();
        snapshot->ref = mark->ref;
        snapshot->isHighlighted = contains(highlightedPoints, mark->ref);
        snapshot->isSelected = contains(m_model.selection(), mark->ref);
        if (isExistingPoint(mark->ref)) {
            const PointState &state = m_model.layers()[mark->ref.layer]->pointAt(mark->ref.point);
            snapshot->gx = state.gx;
            snapshot->gy = state.gy;
        }
        pointSnapshots.append(snapshot);
    }
    queueRectUpdate();
}

// Unsorted layers get the identity order. Sorted ones are ordered by gy when vertical and by gx
// otherwise. For example, gx values 0.5, 0.2, 0.5 give the order 1, 0, 2.
void CControlSurfaceBase::rebuildSortedOrder(int32_t layer) {
    LayerInfo *info = layerAt(layer);
    if (info == nullptr)
        return;
    info->sortedOrder.clear();
    if (!info->isSorted) {
        for (int32_t p = 0; p < info->pointCount; ++p)
            info->sortedOrder.append(p);
        return;
    }
    struct Key {
        double value;
        int32_t index;
    };
    CArray<Key, 0> keys;
    for (int32_t p = 0; p < info->pointCount; ++p) {
        // Reads without growing the records: while a layer rebuilds its points the count is raised before the
        // new records arrive, and records made here would pass for old positions that the new ones keep.
        const PointState &ps = p < info->points.count() ? info->points[p] : info->defaultPoint;
        keys.append(Key{info->isVertical ? ps.gy : ps.gx, p});
    }
    // Insertion sort keeps equal keys in index order.
    for (int32_t i = 1; i < keys.count(); ++i) {
        const Key key = keys[i];
        int32_t j = i - 1;
        while (j >= 0 && keys[j].value > key.value) {
            keys[j + 1] = keys[j];
            --j;
        }
        keys[j + 1] = key;
    }
    for (const Key &key : keys)
        info->sortedOrder.append(key.index);
}

// Sets the point directly and exports its index as curpos-band-sel, or −1 when the point does not
// exist. A repaint is queued only when the current point actually changed.
CError *CControlSurfaceBase::setCurrentPoint(const PointRef &point) {
    const PointRef old = m_model.currentPoint();
    if (isExistingPoint(point)) {
        m_model.setCurrentPoint(point);
        TARN_PASS_ON(setAttrInt("curpos-band-sel", point.point, true));
        addToSelection(point, false);
    } else {
        TARN_PASS_ON(setAttrInt("curpos-band-sel", -1, true));
        m_model.setCurrentPoint(PointRef{});
    }
    if (m_model.currentPoint() != old)
        queueRectUpdate();
    return nullptr;
}

// Does not set the point itself. It writes point + 1 to the target layer's selection parameter,
// and the change comes back through onPointParamChanged. For example, point 3 writes 4.
void CControlSurfaceBase::requestCurrentPoint(const PointRef &point) {
    LayerInfo *currentInfo = layerAt(m_model.currentPoint().layer);
    LayerInfo *targetInfo = layerAt(point.layer);
    CUIParam *s1 = currentInfo != nullptr ? currentInfo->selParam : nullptr;
    CUIParam *s2 = targetInfo != nullptr ? targetInfo->selParam : nullptr;
    // The old layer's selection parameter is zeroed only when it is bridged and the target uses
    // another bridge, or none. Layers sharing a bridge get a single write.
    if (s1 != nullptr && s1->getBridge() != nullptr && (s2 == nullptr || s1->getBridge() != s2->getBridge())) {
        CUIParamValue zero;
        s1->setValue(0, &zero);
    }
    // An invalid target such as PointRef{} has no layer and so no selection parameter, so the call
    // only clears the old one.
    if (s2 != nullptr) {
        CUIParamValue value;
        value.value[0] = point.point + 1.0;
        s2->setValue(0, &value);
    }
}

CError *CControlSurfaceBase::stepCurrentPoint(int32_t step) {
    if ((m_model.layerCount() == 0))
        return nullptr;
    PointRef target = m_model.currentPoint();
    // Without a current point, stepping starts at point 0 of the current layer.
    if (m_model.currentPoint().layer == -1 || m_model.currentPoint().point == -1) {
        target = PointRef{m_model.currentLayer(), 0};
    } else {
        CTreeMap<int64_t, PointRef> ordered;
        for (const PointMark *mark : m_painter.marks()) {
            // Marks are ordered by imageX·1000, and a taken key is bumped by 1, so marks in the
            // same column keep their mark order.
            int64_t key = static_cast<int64_t>(mark->imageX) * 1000;
            while (ordered.find(key) != nullptr)
                ++key;
            ordered.findOrInsert(key)->value = mark->ref;
        }
        CArray<PointRef> list;
        for (const auto &entry : ordered)
            list.append(entry.value);
        int32_t pos = -1;
        for (int32_t i = 0; i < list.count(); ++i)
            if (list[i] == m_model.currentPoint())
                pos = i;
        const int32_t n = list.count();
        if (n > 0) {
            // Stepping wraps at both ends. From position 3 of 4, +1 goes to 0. A current point not
            // in the list leaves pos at −1, so +1 goes to 0 and −1 wraps to n − 1.
            pos += step;
            if (pos < 0)
                pos = n - 1;
            else if (pos >= n)
                pos = 0;
            target = list[pos];
        }
        if (!isExistingPoint(target)) {
            // A stale current layer falls back to the first layer rather than reading past the records.
            const LayerInfo *fallback = layerAt(m_model.currentLayer());
            if (fallback == nullptr)
                fallback = m_model.layers()[0];
            target.point = step > 0 ? 0 : fallback->pointCount - 1;
        }
    }
    clearSelection(false);
    addToSelection(target, false);
    requestCurrentPoint(target);
    return nullptr;
}

// Only growth re-reads values, and only the new elements (first = old, count = count − old).
// Shrinking just lowers the count and leaves the records in place.
CError *CControlSurfaceBase::setLayerPointCount(int32_t layer, int32_t count) {
    LayerInfo *info = layerAt(layer);
    if (info == nullptr || count == info->pointCount)
        return nullptr;
    const int32_t old = info->pointCount;
    info->pointCount = count;
    if (count > old)
        for (CUIParam *param : {info->xyParam, info->xParam, info->yParam, info->bwParam, info->dynParam})
            if (param != nullptr)
                TARN_PASS_ON(onPointParamChanged(layer, param, old, count - old));
    rebuildSortedOrder(layer);
    queueRectUpdate();
    return nullptr;
}

// Marks are scanned from last to first with a strict comparison, so when distances tie the later
// mark wins. In xOnly mode only the horizontal distance counts and hit boxes are ignored;
// otherwise the point must be inside a mark's hit box, and the distance to its centre decides.
// Returns the mark's index, or −1.
int32_t CControlSurfaceBase::findMarkAt(double x, double y, bool editableOnly, bool xOnly) const {
    double best = 1e10;
    int32_t found = -1;
    for (int32_t i = m_painter.marks().count() - 1; i >= 0; --i) {
        const PointMark *mark = m_painter.marks()[i];
        if (editableOnly) {
            const LayerInfo *info = layerAt(mark->ref.layer);
            if (info == nullptr || !info->isEditable || info->isInvalid || info->isPointsHidden)
                continue;
        }
        double distance;
        if (xOnly) {
            distance = std::fabs(mark->x - x);
        } else {
            if (!inRect(x, y, mark->hitX, mark->hitY, mark->hitW, mark->hitH))
                continue;
            distance = std::hypot(mark->x - x, mark->y - y);
        }
        if (distance < best) {
            best = distance;
            found = i;
        }
    }
    return found;
}

int32_t CControlSurfaceBase::findSegmentAt(double x, double y, bool editableOnly) const {
    const CViewArea *area = viewArea();
    // Segment lines are stored in the area's total coordinates, so the view-local point is shifted
    // by the area's origin.
    const double px = x + (area != nullptr ? area->totalRect().x : 0.0);
    const double py = y + (area != nullptr ? area->totalRect().y : 0.0);
    double best = 6.0;
    int32_t found = -1;
    for (int32_t i = 0; i < m_painter.segments().count(); ++i) {
        const Segment *segment = m_painter.segments()[i];
        if (editableOnly) {
            const LayerInfo *info = layerAt(segment->from.layer);
            if (info == nullptr || !info->isEditable || info->isInvalid || info->isPointsHidden)
                continue;
        }
        const CPoint &a = segment->line[0];
        const CPoint &b = segment->line[1];
        const double pa = std::hypot(px - a.x, py - a.y);
        const double pb = std::hypot(px - b.x, py - b.y);
        // Within 12 pixels of either end the segment is skipped, leaving that ground to the point
        // marks.
        if (pa < 12.0 || pb < 12.0)
            continue;
        const double bx = b.x - a.x;
        const double by = b.y - a.y;
        const double l2 = bx * bx + by * by;
        const double t = (px - a.x) * bx + (py - a.y) * by;
        double d;
        // The distance is to the end point when the projection falls outside the segment, and
        // perpendicular otherwise. For example, segment (0,0)–(100,0) and point (50,4) give t =
        // 5000, l2 = 10000 and d = 4, under the 6-pixel limit, so it is a hit.
        if (t <= 0.0)
            d = pa;
        else if (t >= l2)
            d = pb;
        else if (l2 <= kEpsilon)
            continue;
        else
            d = std::fabs((px - a.x) * by - (py - a.y) * bx) / std::sqrt(l2);
        if (d < best) {
            best = d;
            found = i;
        }
    }
    return found;
}

// Returns how far along the segment the point lies, as a fraction of its length, and writes the
// projection into point. If the projection falls outside the segment, point keeps the caller's
// value and the fraction is measured from that. For example, a (0,0), b (100,0) and x 25 give
// point (25,0) and 0.25.
double CControlSurfaceBase::projectOnSegment(double x, double y, int32_t segment, CPoint &point) const {
    if (segment < 0 || segment >= m_painter.segments().count())
        return 0.0;
    const CViewArea *area = viewArea();
    const double ox = area != nullptr ? area->totalRect().x : 0.0;
    const double oy = area != nullptr ? area->totalRect().y : 0.0;
    const CPoint a{m_painter.segments()[segment]->line[0].x - ox, m_painter.segments()[segment]->line[0].y - oy};
    const CPoint b{m_painter.segments()[segment]->line[1].x - ox, m_painter.segments()[segment]->line[1].y - oy};
    const double bx = b.x - a.x;
    const double by = b.y - a.y;
    const double l2 = bx * bx + by * by;
    const double t = (x - a.x) * bx + (y - a.y) * by;
    if (t > 0.0 && t < l2 && l2 > kEpsilon)
        point = CPoint{a.x + bx * t / l2, a.y + by * t / l2};
    const double length = std::sqrt(l2);
    if (length < 0.001)
        return 0.0;
    return std::hypot(point.x - a.x, point.y - a.y) / length;
}

// True when the point lies in the hit box of any mark whose point is selected; unselected marks do
// not count.
bool CControlSurfaceBase::isSelectedMarkAt(double x, double y) const {
    for (const PointMark *mark : m_painter.marks())
        if (inRect(x, y, mark->hitX, mark->hitY, mark->hitW, mark->hitH) && contains(m_model.selection(), mark->ref))
            return true;
    return false;
}

bool CControlSurfaceBase::isInSelectionArea(double x, double y) const {
    return CControlSurfacePainter::isInArea(selectionRect(), x, y);
}

// The hovered mark replaces all highlights. A segment is looked for only when no mark is hit. The
// slider under the cursor is the first whose track rectangle contains the point.
void CControlSurfaceBase::updateHover(double x, double y) {
    hoverSegment = -1;
    const int32_t mark = findMarkAt(x, y, true, false);
    highlightedPoints.clear();
    hoverPoint = PointRef{};
    if (mark >= 0) {
        highlightedPoints.append(m_painter.marks()[mark]->ref);
        hoverPoint = m_painter.marks()[mark]->ref;
    }
    geometryDirty = true;
    invalidate();
    if (highlightedPoints.isEmpty())
        hoverSegment = findSegmentAt(x, y, true);
    sliderPointUnderCursor = PointRef{};
    for (int32_t n = 0; n < m_painter.sliderCount(); ++n) {
        const CRect &r = m_painter.slider(n).trackRect;
        if (inRect(x, y, r.x, r.y, r.width, r.height)) {
            sliderPointUnderCursor = m_painter.slider(n).trackRef;
            break;
        }
    }
}

// Only in slider mode: each value parameter of the hit point's layer is reset at that index. With
// withLinked, the same happens in the layer named as linked, if it has that many points. Hover is
// cleared in every case.
void CControlSurfaceBase::resetPointAt(double x, double y, bool withLinked) {
    if (!isSliderMode)
        return;
    const int32_t mark = findMarkAt(x, y, true, false);
    if (mark >= 0 && isExistingPoint(m_painter.marks()[mark]->ref)) {
        const PointRef ref = m_painter.marks()[mark]->ref;
        const auto resetIn = [ref](const LayerInfo *info) {
            CUIParam *params[7];
            info->valueParams(params);
            for (CUIParam *param : params)
                if (param != nullptr)
                    param->reset(ref.point, true, false, -1, -1);
        };
        resetIn(m_model.layers()[ref.layer]);
        if (withLinked) {
            const LayerInfo *linked = layerAt(findLayer(m_model.layers()[ref.layer]->linkedLayerName));
            if (linked != nullptr && ref.point < linked->pointCount)
                resetIn(linked);
        }
    }
    clearHover();
}

// The label is one character whose code is the point's numberBase plus its index; for example,
// base b and point 2 give the code b + 2. It is empty for points the sweep holds, missing points,
// layers without an x, y or xy parameter, groups outside 0..maxPointNumberShownGroups − 1, and
// indexes from maxPointNumberShown on.
CString CControlSurfaceBase::getPointLabel(const PointRef &ref) const {
    if (sweep.holds(ref.layer, ref.point) || !isExistingPoint(ref))
        return CString();
    const LayerInfo *info = m_model.layers()[ref.layer];
    CUIParam *param = info->xParam != nullptr ? info->xParam : (info->yParam != nullptr ? info->yParam : info->xyParam);
    if (param == nullptr)
        return CString();
    const int32_t group = param->getGroup();
    if (group < 0 || group >= maxPointNumberShownGroups || ref.point >= maxPointNumberShown)
        return CString();
    CString label;
    const int32_t base =
        ref.point < info->points.count() ? info->points[ref.point].numberBase : info->defaultPoint.numberBase;
    label.appendChar(static_cast<uint32_t>(base + ref.point));
    return label;
}

// Visits the value parameters of the editable layers until a visit fails.
template <class Visit>
CError *CControlSurfaceBase::forEditableValueParams(Visit visit) {
    for (const LayerInfo *info : m_model.layers()) {
        if (!info->isEditable)
            continue;
        CUIParam *params[7];
        info->valueParams(params);
        for (CUIParam *param : params)
            if (param != nullptr)
                if (CError *error = visit(param))
                    return error;
    }
    return nullptr;
}

// Defers each editable value parameter that is not deferred yet; endHold flushes them. The visit
// always returns null, so all of them are visited.
void CControlSurfaceBase::holdParamUpdates() {
    forEditableValueParams([](CUIParam *param) -> CError * {
        if (!param->isDeferred())
            param->deferChanges();
        return nullptr;
    });
}

// The hold timer is released and unbound before the flush, so no further unhold tick arrives. The
// flush stops at the first parameter that fails.
CError *CControlSurfaceBase::endHold() {
    if (CObject *timer = holdTimerLink.find())
        timer->releaseBridged();
    holdTimerLink.unbind();
    return withLocation(forEditableValueParams([](CUIParam *param) { return param->flushChanges(); }), kUnit, __LINE__,
                        getFullName());
}

// --- selection operations, filter types, hold timer ---

CError *CControlSurfaceBase::openPointPopup(double x, double y) {
    // The popup opens only outside slider and simple XY modes, on an editable mark whose layer
    // names a filter-mode list.
    if (isSliderMode || simpleXYMode || m_painter.marks().isEmpty())
        return nullptr;
    const int32_t mark = findMarkAt(x, y, true, false);
    if (mark < 0)
        return nullptr;
    const LayerInfo *hit = layerAt(m_painter.marks()[mark]->ref.layer);
    if (hit == nullptr || hit->filterModeListName.isEmpty())
        return nullptr;
    const CString textSource = hit->filterModeListName;
    // The selection is cleared and the current point released before selectAt selects only the hit
    // point.
    m_model.clearSelection();
    requestCurrentPoint(PointRef{});
    geometryDirty = true;
    invalidate();
    TARN_PASS_ON(selectAt(x, y, false, true));
    skipGraphPointUpdate = true;

    // The popup shift is given in unscaled units: the area-relative position is divided by
    // uiScale, or by 1 when uiScale is unset.
    const double scale = uiScale > 0.0 ? uiScale : 1.0;
    const CViewArea *area = viewArea();
    CAttrMap params;
    params.findOrInsert("popup-tag")->value.setFromText(getAttrString("popup-list-tag"));
    params.findOrInsert("is-manual-coords")->value.setInt(1);
    params.findOrInsert("is-popup-toggle-always-create")->value.setInt(1);
    params.findOrInsert("shift-x")->value.setReal((x + (area != nullptr ? area->totalRect().x : 0.0)) / scale);
    params.findOrInsert("shift-y")->value.setReal((y + (area != nullptr ? area->totalRect().y : 0.0)) / scale);
    params.findOrInsert("popup-inner-border")->value.setFromText("LR6");
    params.findOrInsert("popup-text-source")->value.setFromText(textSource);
    // With one existing point selected, the selected item is its rounded filter mode plus the
    // list's prefixCount.
    if (m_model.selection().count() == 1 && isExistingPoint(m_model.selection()[0])) {
        const LayerInfo *info = m_model.layers()[m_model.selection()[0].layer];
        auto *list = dynamic_cast<CValueList *>(findObject(info->filterModeListName));
        if (info->filterModeParam != nullptr && list != nullptr)
            params.findOrInsert("selected-item")
                ->value.setInt(nearest(info->filterModeParam->getValue(m_model.selection()[0].point).value[0]) +
                               list->prefixCount);
    }
    return withLocation(runEvent("popup-toggle", params), kUnit, __LINE__, getFullName());
}

// A mark hit either toggles the point off (when toggle is set and it is selected; if it was
// current, the current point is released too) or requests it as current and adds it. A miss tries
// a segment: both its ends are selected and remembered in segmentPoints, and the drag is locked to
// x. selectedSegment becomes −1 when nothing is hit.
CError *CControlSurfaceBase::selectAt(double x, double y, bool toggle, bool editableOnly) {
    geometryDirty = true;
    invalidate();
    if (m_painter.marks().isEmpty())
        return nullptr;
    const int32_t mark = findMarkAt(x, y, editableOnly, false);
    if (mark >= 0) {
        const PointRef p = m_painter.marks()[mark]->ref;
        if (toggle && contains(m_model.selection(), p)) {
            if (p == m_model.currentPoint())
                requestCurrentPoint(PointRef{});
            m_model.deselect(p);
            invalidateChangedPoints();
            return nullptr;
        }
        requestCurrentPoint(p);
        addToSelection(p, true);
        invalidateChangedPoints();
        return nullptr;
    }
    selectedSegment = findSegmentAt(x, y, editableOnly);
    if (selectedSegment >= 0) {
        const Segment *segment = m_painter.segments()[selectedSegment];
        lockDragX();
        addToSelection(segment->from, false);
        addToSelection(segment->to, false);
        segmentPoints.clear();
        segmentPoints.append(segment->from);
        segmentPoints.append(segment->to);
    }
    invalidateChangedPoints();
    return nullptr;
}

void CControlSurfaceBase::addToSelection(const PointRef &ref, bool mark) { m_model.select(ref, mark); }

// The filter mode and previous-mode parameters work as a pair. Turning a band off saves the mode
// into the previous-mode parameter and writes 0, unless keepOn is set. Turning it on restores a
// non-zero previous mode, or else takes the auto band type for the point's x display number.
// commit lets callers batch several toggles into one undo step.
void CControlSurfaceBase::toggleFilterType(const PointRef &ref, bool keepOn, bool commit) {
    LayerInfo *info = layerAt(ref.layer);
    if (info == nullptr || ref.point < 0)
        return;
    CUIParam *p = info->filterModeParam;
    CUIParam *q = info->prevFilterModeParam;
    if (p == nullptr || q == nullptr)
        return;
    const double e = p->getValue(ref.point).value[0];
    const double g = q->getValue(ref.point).value[0];
    m_model.undoGroup().addParam(p);
    if (nearest(e) != 0) {
        if (keepOn)
            return;
        m_model.undoGroup().addParam(q);
        CUIParamValue previous;
        previous.value[0] = e;
        q->setValue(ref.point, &previous);
        CUIParamValue off;
        p->setValue(ref.point, &off);
    } else {
        CUIParamValue on;
        if (nearest(g) != 0) {
            on.value[0] = g;
        } else {
            const double v = mapAxis(0, ref.layer, info->pointAt(ref.point).gx, true);
            CUIParam *source = simpleXYMode ? info->xyParam : info->xParam;
            // For example, with the rule 0..100 → 2, an x display number of 80 turns the band on
            // as type 2; a number that no rule covers gives 0.
            on.value[0] = autoBandType(source != nullptr ? nearest(source->getDisplayNumber(v, 0)) : 0);
        }
        p->setValue(ref.point, &on);
        logAndRelease(updateCurrentGraphPoint(true));
    }
    if (commit)
        m_model.undoGroup().commitTitled("Filter type change");
}

CError *CControlSurfaceBase::updateCurrentGraphPoint(bool force) {
    // A hovered point takes priority over the current point. Its index is exported only when its
    // filter mode is above 0 or force is set; otherwise −1.
    const PointRef r = hoverPoint.layer != -1 && hoverPoint.point != -1 ? hoverPoint : m_model.currentPoint();
    int32_t value = -1;
    if (isExistingPoint(r) && m_model.layers()[r.layer]->filterModeParam != nullptr) {
        const double e = m_model.layers()[r.layer]->filterModeParam->getValue(r.point).value[0];
        if (e > 0.0 || force)
            value = r.point;
    }
    return withLocation(setAttrInt("current-graph-point", value, true), kUnit, __LINE__, getFullName());
}

CError *CControlSurfaceBase::startHoldTimer() {
    // A running hold ends first, which flushes deferred parameters, before a new timer with a 0.2
    // interval starts.
    if (holdTimerLink.find() != nullptr)
        TARN_PASS_ON(endHold());
    CAttrMap attrs;
    attrs.findOrInsert("interval")->value.setReal(0.2);
    return withLocation(createTimer(holdTimerLink, "unhold-timer", attrs, "unhold-timer"), kUnit, __LINE__,
                        getFullName());
}

// Creates a child from the timer-tag attribute, binds the link to it by full name and routes its
// "tick" events to tickHandler. If no child is created, nothing is bound and no error is returned.
CError *CControlSurfaceBase::createTimer(CTarget<CObject *> &link, const char *name, CAttrMap &attrs,
                                         const char *tickHandler) {
    CObject *timer = nullptr;
    TARN_PASS_ON(createChild(&timer, getAttrString("timer-tag"), name, true, &attrs, nullptr));
    if (timer == nullptr)
        return nullptr;
    link.bind(this, timer->getFullName(), emptyString, this, emptyString);
    link.setReportMissing(true);
    if (tickHandler != nullptr)
        link.listenEvent("tick", tickHandler);
    return nullptr;
}

// Without an area, the axis keeps its default values. The size always comes from the area, while
// offset and ratio are read only when the area scrolls.
CControlSurfaceBase::ScrollAxis CControlSurfaceBase::scrollAxisOf(CView *view, bool vertical) {
    ScrollAxis axis;
    const CViewArea *area = view != nullptr ? view->viewArea() : nullptr;
    if (area == nullptr)
        return axis;
    axis.size = vertical ? area->totalRect().height : area->totalRect().width;
    if (area->isScrollable()) {
        axis.scrollable = true;
        axis.offset = area->cell(vertical ? CViewArea::kOffsetY : CViewArea::kOffsetX);
        axis.ratio = area->cell(vertical ? CViewArea::kRatioY : CViewArea::kRatioX);
    }
    return axis;
}

// --- axis mapping, colour swatches ---

double CControlSurfaceBase::mapAxis(int32_t axis, int32_t layer, double v, bool toValue) {
    if (simpleXYMode && isSimpleXYIgnoreMinMax)
        return v;
    LayerInfo *info = layerAt(layer);
    if (info == nullptr)
        return v;
    CUIParam *param = info->xyParam;
    // An xy parameter uses the axis as its component; separate x and y parameters each use
    // component 0.
    int32_t component = axis;
    if (param == nullptr) {
        param = axis == 1 ? info->yParam : info->xParam;
        component = 0;
    }
    CMinMax *range = axis == 1 ? info->minMaxYLink.find() : info->minMaxXLink.find();
    if (range == nullptr || param == nullptr)
        return v;
    const double c = param->getDisplayNumber(0.0, component);
    const double d = param->getDisplayNumber(1.0, component);
    const bool isLog = range->isLogarithmic();
    const double min = range->getMinValue();
    const double max = range->getMaxValue();
    double exponent = range->getExponent();
    // An exponent within kEpsilon of 1 counts as exactly 1, so both directions skip pow.
    if (std::fabs(exponent - 1.0) <= kEpsilon)
        exponent = 1.0;
    const auto isZero = [](double z) { return std::fabs(z) <= kEpsilon; };
    if (toValue) {
        const double x1 = exponent == 1.0 ? v : std::pow(v, 1.0 / exponent);
        if (!isLog)
            return (min + (max - min) * x1 - c) / (d - c);
        if (isZero(c))
            return 0.0;
        // On a log scale, w = min·(max/min)^x1 is the display number, and the result is its log
        // position between c and d. For example, c = min = 20 and d = max = 20000 give graph 0.5 →
        // about 632.5 → 0.5. A zero c gives 0.
        const double w = std::exp(std::log(max / min) * x1 + std::log(min));
        return (std::log(w) - std::log(c)) / std::log(d / c);
    }
    const double w = !isLog ? c + (d - c) * v : std::exp(std::log(d / c) * v + std::log(c));
    double r;
    if (!isLog)
        r = (w - min) / (max - min);
    else
        r = isZero(min) ? 0.0 : (std::log(w) - std::log(min)) / std::log(max / min);
    if (exponent == 1.0)
        return r;
    // Negative results of the reverse mapping become 0 before the exponent is applied.
    return r >= 0.0 ? std::pow(r, exponent) : 0.0;
}

void CControlSurfaceBase::setLayerColorSwatch(int32_t layer, CColorSwatch *swatch) {
    LayerInfo *info = layerAt(layer);
    if (info == nullptr || swatch == nullptr)
        return;
    // The layer's swatch link is bound by the swatch's full name.
    info->colorSwatchLink.bind(this, swatch->getFullName(), emptyString, this, emptyString);
    queueRectUpdate();
}

// The first rule whose inclusive range holds the value gives the type; 0 when none does.
int32_t CControlSurfaceBase::autoBandType(int32_t value) const {
    for (const AutoBandType *rule : autoBandTypes)
        if (rule->from <= value && value <= rule->to)
            return rule->filterType;
    return 0;
}

CError *CControlSurfaceBase::addPoint(int32_t layer, double x, double y, bool bySweep, int32_t group) {
    // lastAddedPoint is cleared first, so it stays empty whenever the point is not added.
    lastAddedPoint = PointRef{};
    LayerInfo *info = layerAt(layer);
    if (info == nullptr || (info->countParam == nullptr && !simpleXYMode))
        return nullptr;
    highlightedPoints.clear();
    hoverPoint = PointRef{};
    clearSelection(true);
    if (m_model.markLayerDirtyIfWhole(layer)) {
        TARN_PASS_ON(flushChanges());
    }
    // Pixels become graph fractions with y flipped so that up is larger. For example, a graph at x
    // 10 and width 200 maps x = 60 to gx 0.25.
    const double gx = (x - graphRect.x) / graphRect.width;
    const double gy = 1.0 - (y - graphRect.y) / graphRect.height;
    int32_t n = 0;
    if (simpleXYMode && !bySweep) {
        // A layer without points has no ends to keep the new one between.
        if (info->pointCount > 0) {
            const double first = info->pointAt(0).gx;
            const double last = info->pointAt(info->pointCount - 1).gx;
            // New simple XY points must fall between the first and last point by more than 0.001
            // of the graph; otherwise nothing is added.
            if (first + 0.001 > gx || gx > last - 0.001)
                return nullptr;
        }
        int32_t max = 0;
        TARN_PASS_ON(getPointCount(layer, n, max, group));
        const CPoint extra{clamp01(mapAxis(0, layer, gx, true)), clamp01(mapAxis(1, layer, gy, true))};
        if (info->xyParam != nullptr)
            m_model.undoGroup().addParam(info->xyParam);
        // The point goes in through sortLayerPoints as the extra entry. n stays the count before
        // insertion, which lastAddedPoint records.
        TARN_PASS_ON(sortLayerPoints(layer, true, group, &extra));
    } else {
        if (info->countParam == nullptr)
            return nullptr;
        // On this path the new point takes index n, the current count, and every parameter writes
        // that element.
        n = nearest(info->countParam->getValue(0, group).value[0]);
        for (CUIParam *param : {info->xParam, info->yParam, info->bwParam, info->dynParam, info->filterModeParam,
                                info->prevFilterModeParam, info->countParam}) {
            if (param == nullptr)
                continue;
            if (!bySweep)
                m_model.undoGroup().addParam(param);
            CUIParamValue value;
            if (param == info->countParam) {
                value.value[0] = param->getValue(0, group).value[0] + 1.0;
                param->setValue(0, &value, group);
            } else if (param == info->xParam) {
                value.value[0] = clamp01(mapAxis(0, layer, gx, true));
                param->setNormalizedValue(n, &value, group);
            } else if (param == info->yParam) {
                value.value[0] = clamp01(mapAxis(1, layer, gy, true));
                param->setNormalizedValue(n, &value, group);
            } else if (param == info->filterModeParam && info->xParam != nullptr) {
                // A sweep point takes the sweep's temporary filter mode when one is set; otherwise
                // the mode comes from the auto band type for its x display number.
                if (bySweep && sweep.tempFilterMode() != -1) {
                    value.value[0] = sweep.tempFilterMode();
                } else {
                    const double v = mapAxis(0, layer, gx, true);
                    CUIParam *source = simpleXYMode && info->xyParam != nullptr ? info->xyParam : info->xParam;
                    value.value[0] = autoBandType(nearest(source->getDisplayNumber(v, 0)));
                }
                param->setValue(n, &value, group);
            } else if (bySweep && param == info->bwParam) {
                // A sweep point starts at the band width the last sweep ended with.
                value.value[0] = sweep.lastBandwidth();
                param->setValue(n, &value, group);
            } else {
                // Other parameters write element n's own normalised component 0 back into it.
                value.value[0] = param->getNormalizedComponent(n, 0);
                param->setNormalizedValue(n, &value, group);
            }
        }
        if (!bySweep)
            m_model.undoGroup().commitTitled("Control point add");
        // Band width is reset unless the sweep set it above; dyn is always reset.
        if (info->bwParam != nullptr && !bySweep)
            info->bwParam->reset(n, false, true, -1, -1);
        if (info->dynParam != nullptr)
            info->dynParam->reset(n, false, true, -1, -1);
    }
    // The layer is reloaded and the marks rebuilt before lastAddedPoint is set. Outside simple XY
    // mode the new point is also requested as current.
    reloadLayer(layer);
    if (!simpleXYMode)
        requestCurrentPoint(PointRef{layer, n});
    TARN_PASS_ON(rebuildMarks());
    lastAddedPoint = PointRef{layer, n};
    return nullptr;
}

// Turning freeform on resamples the layer's xy curve into freeformPointCount points, evenly spaced
// in x, through a spline sampler. Turning it off thins the curve by dropping points that lie close
// to the line through their neighbours. Both directions record the xy and freeform parameters in
// one undo step.
CError *CControlSurfaceBase::setFreeformDrawing(int32_t layer, bool on) {
    LayerInfo *info = layerAt(layer);
    if (info == nullptr || info->isFreeformDrawing == on)
        return nullptr;
    info->isFreeformDrawing = on;
    queueRectUpdate();
    clearSelection(true);
    // Both parameters are needed to resample a layer; without them the mode only shows.
    if (info->xyParam == nullptr || info->freeformDrawingParam == nullptr)
        return nullptr;
    m_model.undoGroup().addParam(info->xyParam);
    m_model.undoGroup().addParam(info->freeformDrawingParam);
    CUIParamValue flag;
    flag.value[0] = on ? 1.0 : 0.0;
    info->freeformDrawingParam->setValue(0, &flag);
    int32_t count = 0;
    int32_t max = 0;
    TARN_PASS_ON(getPointCount(layer, count, max, -1));
    CArray<double> xs;
    CArray<double> ys;
    for (int32_t j = 0; j < count; ++j) {
        const CUIParamValue v = info->xyParam->getNormalizedValue(j);
        xs.append(v.value[0]);
        ys.append(v.value[1]);
    }
    CArray<CUIParamValue, 0> records;
    if (on) {
        // Fewer than two points give no spacing; two is the least that spans the graph.
        const int32_t n = info->freeformPointCount < 2 ? 2 : info->freeformPointCount;
        CSplineSampler sampler;
        sampler.setResolution(n, 0.5, false);
        CArray<double> out;
        out.resize(n);
        sampler.render(xs.data(), ys.data(), count, out.data(), n, 0.0, 1);
        for (int32_t k = 0; k < n; ++k) {
            CUIParamValue record;
            // n is at least 2, so n − 1 is never 0. For example, n = 5 gives x 0, 0.25, 0.5, 0.75
            // and 1.
            record.value[0] = static_cast<double>(k) / (n - 1);
            record.value[1] = out[k];
            records.append(record);
        }
    } else {
        int32_t j = 0;
        while (j + 2 < xs.count()) {
            const double ux = xs[j], uy = ys[j], vx = xs[j + 1], vy = ys[j + 1], wx = xs[j + 2], wy = ys[j + 2];
            const double length = std::hypot(wx - ux, wy - uy);
            // d is the perpendicular distance of the middle point from the line through its
            // neighbours. For example, (0,0), (0.5,0.01), (1,0) give d = 0.01, so a threshold of
            // 0.02 drops the middle point. After a removal j stays put, so the next candidate is
            // tested against the same first point.
            const double d = std::fabs((wx - ux) * (uy - vy) - (wy - uy) * (ux - vx)) / length;
            if (info->freeformDistanceThreshold > d) {
                xs.remove(j + 1);
                ys.remove(j + 1);
            } else {
                ++j;
            }
        }
        for (int32_t k = 0; k < xs.count(); ++k) {
            CUIParamValue record;
            record.value[0] = xs[k];
            record.value[1] = ys[k];
            records.append(record);
        }
    }
    info->xyParam->setValues(0, records.count(), records.data(), true);
    m_model.undoGroup().commitTitled("Freeform drawing mode toggle");
    return nullptr;
}

// --- cursor readout ---

bool CControlSurfaceBase::cursorInView(CPoint &point) {
    // The point starts at (−1,−1) and stays there when the root view names no window or there is
    // no area.
    point = CPoint{-1.0, -1.0};
    CView *rootView = rootCView();
    const CString windowName = rootView != nullptr ? rootView->getAttrString("window") : CString();
    CObject *window = windowName.isEmpty() ? nullptr : findObject(windowName);
    const CViewArea *area = viewArea();
    if (window == nullptr || area == nullptr)
        return false;
    const CPoint screen = getScreenCursorPos();
    // Screen position minus the window's actual position minus the area origin gives view-local
    // coordinates. The point counts as inside when it falls within the clip rectangle, with 0.01
    // of slack on each side.
    point = CPoint{screen.x - window->getAttrReal("actual-x") - area->totalRect().x,
                   screen.y - window->getAttrReal("actual-y") - area->totalRect().y};
    const CRect &clip = area->clipRect();
    const double cx = point.x + area->totalRect().x;
    const double cy = point.y + area->totalRect().y;
    return cx >= clip.x - 0.01 && cy >= clip.y - 0.01 && cx < clip.x + clip.width + 0.01 &&
           cy < clip.y + clip.height + 0.01;
}

void CControlSurfaceBase::holdAt(double x, double y) {
    // The drag target is, in order: the sweep's point while the sweep runs, the mark under the
    // pointer, or a segment together with the pointer's fraction along it.
    const int32_t mark = sweep.isRunning() ? -1 : findMarkAt(x, y, true, false);
    if (sweep.isRunning()) {
        dragPoint = PointRef{sweep.sweptPoint().layer, sweep.sweptPoint().point};
        dragSegment = -1;
    } else if (mark >= 0) {
        dragPoint = m_painter.marks()[mark]->ref;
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
}

void CControlSurfaceBase::releaseHold() {
    dragPoint = PointRef{};
    dragSegment = -1;
}

// True only when a segment pick was active; the pick and its remembered ends are then dropped.
bool CControlSurfaceBase::endSegmentPick() {
    if (selectedSegment == -1)
        return false;
    selectedSegment = -1;
    segmentPoints.clear();
    return true;
}

const CRect &CControlSurfaceBase::selectionRect() const {
    static const CRect none;
    return none;
}

// The cursor counts as away when the mouse-outside flag is set, when it lies outside the view's
// clip, or while panning.
bool CControlSurfaceBase::isCursorAway() {
    CPoint point;
    return mouseOutside || !cursorInView(point) || isPanning();
}

// Turns a positive number into a note name, octave and rounded hundredths of a step, measured from
// 440. For example, 440 gives e = 0, k = 0, letter A without a sharp and octave (0 + 9) / 12 + 4 =
// 4, so "A4" with detune "0". k = −1 gives index 11, "G#" and octave 4.
void CControlSurfaceBase::noteOf(double number, CString &note, CString &detune) {
    note = CString();
    detune = CString();
    // ln of zero or a negative number has no note; such a number shows no texts.
    if (!(number > 0.0) || !std::isfinite(number))
        return;
    static const char kLetters[] = "AABCCDDEFFGG";
    static const char kSharps[] = " #  # #  # #";
    const double e = std::log(number / 440.0) * 17.312340490667562;
    const int32_t k = nearest(e);
    // Negative k maps into the table from its top. For example, k = −1 gives index 11 and k = −12
    // gives index 0.
    const int32_t idx = k >= 0 ? k % 12 : ((k + 1) % 12) + 11;
    note.appendChar(static_cast<uint32_t>(kLetters[idx]));
    if (kSharps[idx] == '#')
        note.appendChar('#');
    const int32_t octave = (k < 0 ? (k - 2) / 12 : (k + 9) / 12) + 4;
    note.append(CString::fromInt(octave));
    detune = CString::fromInt(nearest((e - k) * 100.0));
}

CError *CControlSurfaceBase::updateCursorReadout() {
    if ((!isExportX && !isExportY && !isExportBw) || (m_model.layerCount() == 0)) {
        // With no exports or no layers, both crosshair lines are cleared and nothing else is
        // exported.
        clearDrawSlot(crosshairSlotA);
        clearDrawSlot(crosshairSlotB);
        return nullptr;
    }
    const CViewArea *area = viewArea();
    const CRect total = area != nullptr ? area->totalRect() : CRect{};
    const CRect clip = area != nullptr ? area->clipRect() : CRect{};
    CRect horizontal{0.0, -1.0, total.width, 1.0};
    CRect vertical{-1.0, 0.0, 1.0, total.height};
    // The usable size is one pixel less than the graph, but never below 0.1. For example, width
    // 300 gives 299, and the initial width 0.001 gives 0.1.
    double usableW = std::fmax(1.1, graphRect.width) - 1.0;
    double usableH = std::fmax(1.1, graphRect.height) - 1.0;

    CPoint c;
    cursorInView(c);
    const bool away = isCursorAway();
    double ax = 0.0;
    double ay = 0.0;
    // During a segment drag, the readout follows the drag anchor instead of the cursor.
    if (dragSegment >= 0 && getDragAnchor(ax, ay)) {
        c = CPoint{ax, ay};
        usableH += 1.0;
    } else if (dragSegment < 0 && hoverSegment >= 0 && hoverSegment < m_painter.segments().count()) {
        const CPoint a{m_painter.segments()[hoverSegment]->line[0].x - total.x,
                       m_painter.segments()[hoverSegment]->line[0].y - total.y};
        const CPoint b{m_painter.segments()[hoverSegment]->line[1].x - total.x,
                       m_painter.segments()[hoverSegment]->line[1].y - total.y};
        const double dx = b.x - a.x;
        const double dy = b.y - a.y;
        const double d2 = dx * dx + dy * dy;
        const double pd = (c.x - a.x) * dx + (c.y - a.y) * dy;
        c = pd > 0.0 && pd < d2 && d2 > 2.2e-16 ? CPoint{a.x + pd / d2 * dx, a.y + pd / d2 * dy} : CPoint{};
    }

    // The point read out is, in order: the sweep's point, the hovered point, or the current point
    // during drag tracking. With none of these, the current layer is used without a point.
    PointRef r;
    if (sweep.isRunning())
        r = PointRef{sweep.sweptPoint().layer, sweep.sweptPoint().point};
    else if (hoverPoint.isValid())
        r = hoverPoint;
    else if (m_model.currentPoint().isValid() && isDragTracking())
        r = m_model.currentPoint();
    ReadoutPoint point;
    point.layer = r.isValid() ? r.layer : m_model.currentLayer();
    point.info = layerAt(point.layer);
    point.state = r.isValid() ? getPointState(r) : nullptr;
    point.cursor = c;
    point.usableW = usableW;
    point.usableH = usableH;
    CArray<double> heights;

    // The three value exports are skipped while the cursor is away. Alignment, the hide switches
    // and the current point state are exported every time.
    if (isExportX && !away)
        TARN_PASS_ON(exportCursorX(point, vertical));

    if (isExportY && !away)
        TARN_PASS_ON(exportCursorY(point, horizontal, heights));

    if (isExportBw && !away)
        TARN_PASS_ON(exportCursorBw(point));

    TARN_PASS_ON(alignCursorReadout(heights, total, clip));

    for (const char *name : {"curpos-hide-labels", "curpos-hide-spectrum"})
        TARN_PASS_ON(setAttrInt(name, away ? 1 : 0, true));

    TARN_PASS_ON(exportCurrentPointState());

    setDrawSlotRect(crosshairSlotA, horizontal);
    setDrawSlotRect(crosshairSlotB, vertical);
    return nullptr;
}

CError *CControlSurfaceBase::exportCursorX(const ReadoutPoint &point, CRect &vertical) {
    const int32_t layer = point.layer;
    const LayerInfo *info = point.info;
    const PointState *state = point.state;
    const bool hasPoint = point.hasPoint();
    const CPoint &c = point.cursor;
    // With a point, its gx gives the vertical line and the value; otherwise the cursor's fraction
    // of the usable width does. Only a point's value is clamped to 0..1.
    const double f = hasPoint ? state->gx : (c.x - graphRect.x) / point.usableW;
    vertical.x = point.usableW * f + graphRect.x;
    double v = mapAxis(0, layer, f, true);
    if (hasPoint)
        clampInPlace(v, 0.0, 1.0);
    CString text;
    double number = 0.0;
    CUIParam *source = nullptr;
    // The text comes from the xy parameter when it is bridged, otherwise from the x parameter. The
    // note is taken from the same parameter's display number, which stays 0 when nothing is
    // bridged and so shows no note.
    if (info != nullptr)
        source = info->xyParam != nullptr && info->xyParam->getBridge() != nullptr ? info->xyParam : info->xParam;
    if (source != nullptr && source->getBridge() != nullptr) {
        source->getBridge()->formatNormalizedValue(text, v, 0, -1);
        number = source->getDisplayNumber(v, 0);
    }
    CString note;
    CString detune;
    noteOf(number, note, detune);
    TARN_PASS_ON(setAttr("curpos-x", text, true));
    TARN_PASS_ON(setAttr("curpos-note", note, true));
    TARN_PASS_ON(setAttr("curpos-detone", detune, true));
    return nullptr;
}

CError *CControlSurfaceBase::exportCursorY(const ReadoutPoint &point, CRect &horizontal, CArray<double> &heights) {
    const int32_t layer = point.layer;
    const LayerInfo *info = point.info;
    const PointState *state = point.state;
    const bool hasPoint = point.hasPoint();
    const CPoint &c = point.cursor;
    const double g = hasPoint ? state->gy : 1.0 - (c.y - graphRect.y) / point.usableH;
    const double scale = uiScale > 0.0 ? uiScale : 1.0;
    horizontal.y = hasPoint && state->kind == 3 ? graphRect.y + point.usableH - 15.0 * scale
                                                : (1.0 - g) * point.usableH + graphRect.y;
    heights.append(g);
    double w = mapAxis(1, layer, g, true);
    if (hasPoint)
        clampInPlace(w, 0.0, 1.0);
    CString text;
    if (info != nullptr) {
        if (info->xyParam != nullptr && info->xyParam->getBridge() != nullptr)
            info->xyParam->getBridge()->formatNormalizedValue(text, w, 1, -1);
        else if (info->yParam != nullptr && info->yParam->getBridge() != nullptr)
            info->yParam->getBridge()->formatNormalizedValue(text, w, 0, -1);
    }
    CWindowSharedData *shared = windowSharedData().isBound() ? windowSharedData().find() : nullptr;
    const bool ctrl = shared != nullptr && shared->hid.isCtrl;
    // The y text is shown only when gain display is on or Ctrl is held, and its opacity is 1 only
    // when it is shown and not empty.
    const bool show = isGainShown || ctrl;
    TARN_PASS_ON(setAttr("curpos-y", show ? text : CString(), true));
    TARN_PASS_ON(setAttrReal("curpos-y-opacity", show && !text.isEmpty() ? 1.0 : 0.0, true));
    TARN_PASS_ON(setAttr("curpos-y-alt", CString(), true));
    return nullptr;
}

CError *CControlSurfaceBase::exportCursorBw(const ReadoutPoint &point) {
    const LayerInfo *info = point.info;
    const PointState *state = point.state;
    const bool hasPoint = point.hasPoint();
    CString text;
    // Band-width text appears only for a real point on a layer with a bridged band-width
    // parameter; otherwise the empty text hides it through zero opacity.
    if (hasPoint && info != nullptr && info->bwParam != nullptr && info->bwParam->getBridge() != nullptr)
        info->bwParam->getBridge()->formatNormalizedValue(text, state->bw, 0, -1);
    TARN_PASS_ON(setAttr("curpos-bw", text, true));
    TARN_PASS_ON(setAttrReal("curpos-bw-opacity", text.isEmpty() ? 0.0 : 1.0, true));
    return nullptr;
}

// Each readout height is checked in turn, and the alignment flips when a height comes within 30
// pixels of the edge it currently sits at. For example, with a clip at y 0 and height 200, bottom
// alignment and y 180 (above 170) switch to top. The attribute is written only when the result
// differs from the start.
CError *CControlSurfaceBase::alignCursorReadout(const CArray<double> &heights, const CRect &total, const CRect &clip) {
    bool bottom = getAttrString("curpos-alignment") == "bottom";
    const bool wasBottom = bottom;
    for (double g : heights) {
        const double y = (1.0 - g) * total.height + total.y;
        if (bottom && y > clip.y + clip.height - 30.0)
            bottom = false;
        else if (!bottom && y < clip.y + 30.0)
            bottom = true;
    }
    if (bottom != wasBottom)
        TARN_PASS_ON(setAttr("curpos-alignment", bottom ? "bottom" : "top", true));
    return nullptr;
}

// A current point whose index is inside its layer's count shows the values: the normal readout
// when it is on the current layer, the td readout when it is on another. Either way the active
// colour takes its mark's colour name.
CError *CControlSurfaceBase::exportCurrentPointState() {
    bool counts = false;
    if (m_model.currentPoint().isValid()) {
        int32_t count = 0;
        int32_t max = 0;
        TARN_PASS_ON(getPointCount(m_model.currentPoint().layer, count, max, -1));
        counts = m_model.currentPoint().point < count;
    }
    const bool on = counts && m_model.currentPoint().layer == m_model.currentLayer();
    const bool other = counts && m_model.currentPoint().layer != m_model.currentLayer();
    TARN_PASS_ON(setAttrInt("curpos-hide-values", on ? 0 : 1, true));
    TARN_PASS_ON(setAttrInt("curpos-hide-td-values", other ? 0 : 1, true));
    if (on || other)
        for (const PointMark *mark : m_painter.marks())
            if (mark->ref == m_model.currentPoint()) {
                TARN_PASS_ON(setAttr("curpos-active-color", mark->colorName, true));
                break;
            }
    return nullptr;
}

// Gives the drag anchor in pixels and returns whether one was found. A point drag uses the point's
// position. A segment drag with both ends known interpolates at dragSegmentPosition, flipped when
// both of the painter's ends differ from the remembered ones. With no anchor, gx and gy stay 0, so
// x is graphRect.x and y is the graph's bottom edge.
bool CControlSurfaceBase::getDragAnchor(double &x, double &y) {
    double gx = 0.0;
    double gy = 0.0;
    bool found = false;
    if (dragSegment < 0 || segmentPoints.count() != 2) {
        if (isExistingPoint(dragPoint)) {
            const PointState &ps = m_model.layers()[dragPoint.layer]->pointAt(dragPoint.point);
            gx = ps.gx;
            gy = ps.gy;
            found = true;
        }
    } else if (isExistingPoint(segmentPoints[0]) && isExistingPoint(segmentPoints[1])) {
        double t = dragSegmentPosition;
        if (dragSegment < m_painter.segments().count() && m_painter.segments()[dragSegment]->from != segmentPoints[0] &&
            m_painter.segments()[dragSegment]->to != segmentPoints[1])
            t = 1.0 - t;
        const PointState &a = m_model.layers()[segmentPoints[0].layer]->pointAt(segmentPoints[0].point);
        const PointState &b = m_model.layers()[segmentPoints[1].layer]->pointAt(segmentPoints[1].point);
        gx = a.gx + (b.gx - a.gx) * t;
        gy = a.gy + (b.gy - a.gy) * t;
        found = true;
    }
    x = clamp01(gx) * graphRect.width + graphRect.x;
    y = (1.0 - clamp01(gy)) * graphRect.height + graphRect.y;
    return found;
}

// --- layer settings ---

void CControlSurfaceBase::setLayerFreeformDistanceThreshold(int32_t layer, double value) {
    if (LayerInfo *info = layerAt(layer))
        info->freeformDistanceThreshold = value;
}

void CControlSurfaceBase::setLayerFreeformPointCount(int32_t layer, int32_t value) {
    if (LayerInfo *info = layerAt(layer))
        info->freeformPointCount = value;
}

// Sets one switch of a layer; true when the layer exists and the switch changed.
bool CControlSurfaceBase::changeLayerFlag(int32_t layer, bool LayerInfo::*flag, bool value) {
    LayerInfo *info = layerAt(layer);
    if (info == nullptr || info->*flag == value)
        return false;
    info->*flag = value;
    return true;
}

// These switch setters repaint only when the value actually changed.
void CControlSurfaceBase::setLayerDragSegments(int32_t layer, bool value) {
    if (changeLayerFlag(layer, &LayerInfo::isDragSegments, value))
        queueRectUpdate();
}

void CControlSurfaceBase::setLayerEditable(int32_t layer, bool value) {
    if (changeLayerFlag(layer, &LayerInfo::isEditable, value))
        queueRectUpdate();
}

void CControlSurfaceBase::setLayerVisible(int32_t layer, bool value) {
    if (changeLayerFlag(layer, &LayerInfo::isVisible, value))
        queueRectUpdate();
}

// Only turning sorting on rebuilds the order here; turning it off leaves the old order in place
// until the next rebuild.
void CControlSurfaceBase::setLayerSorted(int32_t layer, bool value) {
    if (changeLayerFlag(layer, &LayerInfo::isSorted, value) && value)
        rebuildSortedOrder(layer);
}

// A vertical switch changes which coordinate is the sort key, so sorted layers rebuild their
// order.
void CControlSurfaceBase::setLayerVertical(int32_t layer, bool value) {
    if (changeLayerFlag(layer, &LayerInfo::isVertical, value) && m_model.layers()[layer]->isSorted)
        rebuildSortedOrder(layer);
}

} // namespace tarn
