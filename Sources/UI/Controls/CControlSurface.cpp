/*
 * Implements the control surface view's attribute table, its display switches, its auto-scroll and
 * its commands. The switches and the update-fps timer change only fields and redraw requests; the
 * real work runs in the surface's model, layers and gestures, reached through accessors. The
 * auto-scroll timer builds a per-axis scroll request in scrollRequestX and scrollRequestY through
 * keepInView and edgeRule, then applies it. The copy, min/max and reset commands walk every layer
 * of the model and act on each layer's UI parameters.
 */
#include "UI/Controls/CControlSurface.h"

#include "Audio/CAudioInterfaceClient.h"
#include "Core/CObjectClass.h"
#include "Core/EventParams.h"
#include "Core/PassOn.h"
#include "UI/CViewArea.h"
#include "UI/Controls/CMinMax.h"

#include <cmath>

namespace tarn {

namespace {

const char *const kUnit = "Sources/UI/Controls/CControlSurface";
// The table entries report the declarations of the input level.
const char *const kTableUnit = "Sources/UI/Controls/CControlSurfaceEvents";

// The wrappers are created with kTableUnit, so errors raised through these table entries report
// that unit rather than kUnit.
#define TARN_CS_ATTR(Operation) TARN_ATTR_WRAPPER(CControlSurface, Operation, kTableUnit)
#define TARN_CS_EVENT(Operation) TARN_EVENT_WRAPPER(CControlSurface, Operation, kTableUnit)
#define TARN_CS_PARAM_EVENT(Operation) TARN_PARAM_EVENT_WRAPPER(CControlSurface, Operation, kTableUnit)

} // namespace

CControlSurface::~CControlSurface() = default;

// Keeps a position p (pixels of a content of size s, visible from s*o over s*r) 20 pixels inside the visible
// part; false when it already is.
bool CControlSurface::edgeRule(double s, double o, double r, double p, double &value) {
    double q;
    // Visible span is s*o to s*o + s*r; q becomes the new start pixel. Example s=1000, o=0.2,
    // r=0.5 (visible 200..700): p=690 passes 680, so q=210 and v=0.21 (visible 210..710). p=210 is
    // below 220, so q=190 and v=0.19.
    if (p > s * o - 20.0 + s * r)
        q = p + 20.0 - s * r;
    else if (p < 20.0 + s * o)
        q = p - 20.0;
    else
        return false;
    // Converts the new start back to a fraction of the content; since s*o cancels, this is q/s.
    double v = o + (q - s * o) / s;
    v = std::fmax(0.0, v);
    // Caps the offset so the visible part does not run past the end of the content.
    if (r + v > 1.0)
        v = 1.0 - r;
    value = v;
    return true;
}

CObject *CControlSurface::create(CObjectClass *record) {
    auto *surface = new CControlSurface();
    if (surface != nullptr)
        surface->setClassRecord(record);
    return surface;
}

void CControlSurface::buildAttrTable(CObjectClass *record) {
    // Base attributes come first so the entries below are added on top of them.
    CView::buildAttrTable(record);
    record->addAttr("is-crosshair-shown", TARN_CS_ATTR(attrIsCrosshairShown));
    record->addAttr("is-slider-mode", TARN_CS_ATTR(attrIsSliderMode));
    record->addAttr("ui-style-shadow-hidden", TARN_CS_ATTR(attrUiStyleShadowHidden));
    record->addAttr("update-fps", TARN_CS_ATTR(attrUpdateFps));
    record->addEvent("auto-scroll-timer", TARN_CS_EVENT(onAutoScrollTimer));
    record->addEvent("copy-group", TARN_CS_PARAM_EVENT(onCopyGroup));
    record->addEvent("min-max-update", TARN_CS_PARAM_EVENT(onMinMaxUpdate));
    record->addEvent("reset", TARN_CS_PARAM_EVENT(onReset));
    record->addEvent("sel-next", TARN_CS_EVENT(onSelNext));
    record->addEvent("sel-prev", TARN_CS_EVENT(onSelPrev));
    record->addEvent("toggle-freeform-drawing", TARN_CS_PARAM_EVENT(onToggleFreeformDrawing));
    record->addEvent("unhold-timer", TARN_CS_EVENT(onUnholdTimer));
    record->addEvent("update-timer", TARN_CS_EVENT(onUpdateTimer));
    // Read by name at initialisation or by the operations that use them.
    record->declareAttr("add-band-auto-types", CAttrType::text);
    record->declareAttr("curpos-alignment", CAttrType::text);
    record->declareAttr("freehand-right-button-delta", CAttrType::real);
    record->declareAttr("hairlines-tag", CAttrType::text);
    record->declareAttr("is-dblclick-add-point", CAttrType::boolean);
    record->declareAttr("is-draw-segments", CAttrType::boolean);
    record->declareAttr("is-export-bw", CAttrType::boolean);
    record->declareAttr("is-export-x", CAttrType::boolean);
    record->declareAttr("is-export-y", CAttrType::boolean);
    record->declareAttr("is-freehand-mode-allowed", CAttrType::boolean);
    record->declareAttr("is-gain-shown", CAttrType::boolean);
    record->declareAttr("is-selection-area-enabled", CAttrType::boolean);
    record->declareAttr("is-simple-xy-ignore-minmax", CAttrType::boolean);
    record->declareAttr("is-simple-xy-param-mode", CAttrType::boolean);
    record->declareAttr("is-zooming-enabled", CAttrType::boolean);
    record->declareAttr("max-point-number-shown", CAttrType::integer);
    record->declareAttr("max-point-number-shown-groups", CAttrType::integer);
    record->declareAttr("min-max", CAttrType::text);
    record->declareAttr("point-num-tag", CAttrType::text);
    record->declareAttr("popup-list-tag", CAttrType::text);
    record->declareAttr("ruler", CAttrType::text);
    record->declareAttr("segment-underlay-color", CAttrType::text);
    record->declareAttr("timer-tag", CAttrType::text);
    // Read by name through links, parameter maps or by the objects that use them.
    record->declareAttr("color-swatch", CAttrType::path);
    record->declareAttr("interface-client", CAttrType::path);
    record->declareAttr("label-units-x", CAttrType::path);
    record->declareAttr("label-units-y", CAttrType::path);
    record->declareAttr("scroller-base-view-x", CAttrType::path);
    record->declareAttr("scroller-base-view-y", CAttrType::path);
    record->declareAttr("scroller-base-view-y-alt", CAttrType::path);
    record->declareAttr("spectrum-container", CAttrType::path);
    record->declareAttr("zoom-in-label", CAttrType::text);
    // Read by the surface's sweep once its layers exist.
    record->declareAttr("temp-point-audio-groups", CAttrType::text);
    record->declareAttr("temp-point-filter-mode", CAttrType::integer);
    record->declareAttr("temp-point-layer-name", CAttrType::text);
}

#undef TARN_CS_ATTR
#undef TARN_CS_EVENT
#undef TARN_CS_PARAM_EVENT

// --- switches ---

CError *CControlSurface::attrIsCrosshairShown(CAttrValue &value) {
    const bool shown = value.getBool();
    // Redraws only on a real change, so repeated writes of the same value cost nothing.
    if (shown != isCrosshairShown) {
        isCrosshairShown = shown;
        invalidate();
    }
    return nullptr;
}

CError *CControlSurface::attrIsSliderMode(CAttrValue &value) {
    const bool on = value.getBool();
    if (on == isSliderMode)
        return nullptr;
    isSliderMode = on;
    // Only a change of mode queues the rect update, which differs from the shadow switch below
    // that always redraws.
    queueRectUpdate();
    return nullptr;
}

CError *CControlSurface::attrUiStyleShadowHidden(CAttrValue &value) {
    isShadowHidden = value.getBool();
    invalidate();
    return nullptr;
}

CError *CControlSurface::attrUpdateFps(CAttrValue &value) {
    // A text that is no number reads as 0 and, like 0 or less, ends the timer.
    const int32_t n = value.getInt();
    // Releasing the timer and unbinding the link means a later positive value takes the creation
    // path again.
    if (n <= 0) {
        if (CObject *timer = updateTimerLink.find())
            timer->releaseBridged();
        updateTimerLink.unbind();
        return nullptr;
    }
    // An existing timer keeps running and only takes the new rate.
    if (CObject *timer = updateTimerLink.find())
        return withLocation(timer->setAttrInt("fps", n, true), kUnit, __LINE__, getFullName());
    CAttrMap attrs;
    attrs.findOrInsert("fps")->value.setInt(n);
    // The new timer fires "update-timer", which flushes pending changes through onUpdateTimer.
    return withLocation(createTimer(updateTimerLink, "update-timer", attrs), kUnit, __LINE__, getFullName());
}

// --- auto-scroll ---

CError *CControlSurface::onAutoScrollTimer() {
    // No scrolling while in slider mode or during a bandwidth or stroke drag.
    if (isSliderMode || bandwidthGesture().isActive() || strokeGesture().isActive())
        return nullptr;
    const CViewArea *own = viewArea();
    // Guards the divisions below against an empty or near-zero area.
    if (own == nullptr || own->totalRect().width < 0.1 || own->totalRect().height < 0.1)
        return nullptr;
    // During an area selection the cursor itself is kept in view, measured from the views' current
    // offsets, and the selection rectangle follows the cursor.
    if (areaGesture().isActive()) {
        CPoint cursor;
        cursorInView(cursor);
        syncScrollRequest();
        const double fx = cursor.x / own->totalRect().width;
        // The double inversion reduces to cursor.y / height.
        const double fy = 1.0 - (1.0 - cursor.y / own->totalRect().height);
        keepInView(scrollerBaseViewXLink.find(), false, true, fx, scrollRequestX);
        keepInView(scrollerBaseViewYLink.find(), true, true, fy, scrollRequestY);
        TARN_PASS_ON(applyScrollRequest());
        return withLocation(updateSelectionArea(cursor.x, cursor.y), kUnit, __LINE__, getFullName());
    }
    // Otherwise scrolling happens only when a request was flagged.
    if (!scrollRequestPending)
        return nullptr;
    bool first = true;
    // The first point starts from the view's own offset; each later one adjusts the request left
    // by the previous one. The current point comes last, so its edge rule is applied after all
    // selected points.
    const auto follow = [&](const PointRef &ref) {
        const PointState *state = getPointState(ref);
        if (state == nullptr)
            return;
        keepInView(scrollerBaseViewXLink.find(), false, first, state->gx, scrollRequestX);
        // The point's y fraction is flipped before use, unlike x.
        keepInView(scrollerBaseViewYLink.find(), true, first, 1.0 - state->gy, scrollRequestY);
        first = false;
    };
    for (const PointRef &ref : model().selection())
        follow(ref);
    follow(model().currentPoint());
    return withLocation(applyScrollRequest(), kUnit, __LINE__, getFullName());
}

// Moves one axis' scroll request so that the place p (0..1 of the content) stays in view, from the view's own
// offset or else from the request so far.
void CControlSurface::keepInView(CView *view, bool vertical, bool fromViewOffset, double p, double &request) {
    if (view == nullptr)
        return;
    const ScrollAxis a = scrollAxisOf(view, vertical);
    double v;
    // A content smaller than 0.1 pixel leaves the request untouched; otherwise the request changes
    // only when edgeRule reports the place is too near an edge.
    if (a.size >= 0.1 && edgeRule(a.size, fromViewOffset ? a.offset : request, a.ratio, p * a.size, v))
        request = v;
}

// --- commands ---

CError *CControlSurface::onCopyGroup(CAttrMap &params) {
    // The "text" value is taken as a 1-based group number; the copy call receives it 0-based.
    const int32_t target = readParamInt(params, "text");
    for (const LayerInfo *info : model().layers()) {
        // Layers that are not editable or are marked invalid are not copied.
        if (!info->isEditable || info->isInvalid)
            continue;
        for (CUIParam *param : {info->countParam, info->xyParam, info->xParam, info->yParam, info->bwParam,
                                info->dynParam, info->filterModeParam, info->prevFilterModeParam})
            if (param != nullptr) {
                // Only the first non-null parameter in this order gets the call, then the layer is
                // done.
                param->copyToGroup(target - 1);
                break;
            }
    }
    return nullptr;
}

CError *CControlSurface::onMinMaxUpdate(CAttrMap &params) {
    const auto *node = params.find("sender");
    const CString sender = node != nullptr ? node->value.getText() : CString();
    CTarget<CMinMax *> probe;
    probe.bind(this, sender, emptyString, this, emptyString);
    // An unknown sender is only logged; the event still returns without an error.
    if (probe.find() == nullptr) {
        CString line = "Unable to find min/max object: ";
        line.append(sender);
        if (!getFullName().isEmpty()) {
            line.append(" // ");
            line.append(getFullName());
        }
        writeDebugLog(line);
        return nullptr;
    }
    // Compares the links' binding settings rather than the resolved objects, so a layer matches
    // only if its link was bound exactly as the probe: same path, owner and listener, with no
    // attribute name and no change event.
    const auto matches = [&probe](const CTarget<CMinMax *> &link) {
        return link.isBound() && link.getFixedPath() == probe.getFixedPath() && link.getOwner() == probe.getOwner() &&
               link.getListener() == probe.getListener() && link.getAttrName().isEmpty() &&
               link.getChangeEvent().isEmpty();
    };
    for (int32_t layer = 0; layer < model().layerCount(); ++layer) {
        LayerInfo *info = model().layers()[layer];
        const bool x = matches(info->minMaxXLink);
        const bool y = matches(info->minMaxYLink);
        // The combined parameter is refreshed once when either axis matches; the single-axis
        // parameters only for their own axis.
        if (info->xyParam != nullptr && (x || y))
            TARN_PASS_ON(onPointParamChanged(layer, info->xyParam, 0, 0));
        if (x && info->xParam != nullptr)
            TARN_PASS_ON(onPointParamChanged(layer, info->xParam, 0, 0));
        if (y && info->yParam != nullptr)
            TARN_PASS_ON(onPointParamChanged(layer, info->yParam, 0, 0));
    }
    return nullptr;
}

CError *CControlSurface::onReset(CAttrMap &params) {
    CAudioInterfaceClient *client = interfaceClientLink.find();
    CString title = "Control surface reset";
    const auto *given = params.find("title");
    // With a title given the entry reads "title (group name) reset", the group being the "group"
    // value; without a client the parentheses stay empty.
    if (given != nullptr && !given->value.getText().isEmpty()) {
        title = given->value.getText();
        title.append(" (");
        if (client != nullptr)
            title.append(client->getGroupName(readParamInt(params, "group")));
        title.append(") reset");
    }
    // No merge key: the reset never continues an earlier entry.
    const int32_t id = client != nullptr ? client->createUndoData(title, false, static_cast<uint32_t>(-1)) : -1;
    for (const LayerInfo *info : model().layers()) {
        // Invalid layers are skipped; unlike the copy command, editability is not checked here.
        if (info->isInvalid)
            continue;
        // The freeform parameter is reset with first argument 0, the others with -1.
        if (info->freeformDrawingParam != nullptr)
            info->freeformDrawingParam->reset(0, id == -1, false, -1, id);
        for (CUIParam *param : {info->xyParam, info->xParam, info->yParam, info->bwParam, info->dynParam,
                                info->filterModeParam, info->prevFilterModeParam, info->countParam})
            if (param != nullptr)
                param->reset(-1, id == -1, false, -1, id);
    }
    // The whole reset is submitted as one undo entry after every layer has been reset.
    if (client != nullptr)
        client->submitUndoData(id, emptyString);
    return nullptr;
}

CError *CControlSurface::onSelNext() {
    // In simple XY mode point stepping is ignored.
    if (simpleXYMode)
        return nullptr;
    return withLocation(stepCurrentPoint(1), kUnit, __LINE__, getFullName());
}

CError *CControlSurface::onSelPrev() {
    if (simpleXYMode)
        return nullptr;
    return withLocation(stepCurrentPoint(-1), kUnit, __LINE__, getFullName());
}

CError *CControlSurface::onToggleFreeformDrawing(CAttrMap &) {
    const LayerInfo *info = layerAt(model().currentLayer());
    // Nothing happens when no current layer exists.
    if (info == nullptr)
        return nullptr;
    return withLocation(setFreeformDrawing(model().currentLayer(), !info->isFreeformDrawing), kUnit, __LINE__,
                        getFullName());
}

// The hold timer's expiry ends the hold state.
CError *CControlSurface::onUnholdTimer() { return withLocation(endHold(), kUnit, __LINE__, getFullName()); }

// Each tick of the timer created by update-fps flushes the changes gathered since the last one.
CError *CControlSurface::onUpdateTimer() { return withLocation(flushChanges(), kUnit, __LINE__, getFullName()); }

} // namespace tarn
