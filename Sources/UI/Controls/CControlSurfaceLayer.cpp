/*
 * Backs the "ui:control-surface-layer" registry type by wiring each attribute to a handler that
 * updates either the layer's own point template or the surface's record of the layer. init
 * registers the layer with the parent surface's model and keeps the returned index; every later
 * handler reaches the record through that index, so a handler that runs before init finds no
 * record and does nothing. initChilds then builds the points, and settings that change the
 * template rebuild them again. UI parameter callbacks file each parameter into the record by name,
 * and changes are forwarded to the surface, except the point-count parameter, which rebuilds the
 * points locally.
 */
#include "UI/Controls/CControlSurfaceLayer.h"

#include "Core/CObjectClass.h"
#include "Core/PassOn.h"
#include "UI/CColorSwatch.h"
#include "UI/CUIParam.h"
#include "UI/Controls/CControlSurface.h"
#include "UI/Controls/CMinMax.h"

namespace tarn {

namespace {

// Unit name attached to errors by withLocation, together with the line of the step that failed.
const char *const kUnit = "Sources/UI/Controls/CControlSurfaceLayer";
// Header path handed to the attribute wrapper macro below.
const char *const kHeader = "Sources/UI/Controls/CControlSurfaceLayer.h";

// Binds an attribute name to the layer member function that handles writes to it.
#define TARN_LAYER_ATTR(Operation) TARN_ATTR_WRAPPER(CControlSurfaceLayer, Operation, kHeader)

// Whether a point child gives a setting of its own: a value that is not an empty text.
bool hasSetting(const CObject *child, const char *name) {
    // A missing or none value counts as unset, and so does an empty text; any value of another
    // type counts as set, whatever it holds.
    const CAttrValue *value = child->findAttr(name);
    if (value == nullptr || value->isNone())
        return false;
    return value->type() != CAttrValue::typeText || !value->getText().isEmpty();
}

} // namespace

CControlSurfaceLayer::~CControlSurfaceLayer() = default;

// The record is attached only when allocation returned an object.
CObject *CControlSurfaceLayer::create(CObjectClass *record) {
    auto *layer = new CControlSurfaceLayer();
    if (layer != nullptr)
        layer->setClassRecord(record);
    return layer;
}

void CControlSurfaceLayer::buildAttrTable(CObjectClass *record) {
    // The base attributes are registered first; each handler below runs whenever its attribute is
    // written.
    CObject::buildAttrTable(record);
    record->addAttr("base-point-num", TARN_LAYER_ATTR(attrBasePointNum));
    record->addAttr("color", TARN_LAYER_ATTR(attrColor));
    record->addAttr("color-swatch", TARN_LAYER_ATTR(attrColorSwatch));
    record->addAttr("freeform-drawing-distance-threshold", TARN_LAYER_ATTR(attrFreeformDrawingDistanceThreshold));
    record->addAttr("freeform-drawing-point-count", TARN_LAYER_ATTR(attrFreeformDrawingPointCount));
    record->addAttr("is-balanced", TARN_LAYER_ATTR(attrIsBalanced));
    record->addAttr("is-drag-segments", TARN_LAYER_ATTR(attrIsDragSegments));
    record->addAttr("is-editable", TARN_LAYER_ATTR(attrIsEditable));
    record->addAttr("is-fixed-x", TARN_LAYER_ATTR(attrIsFixedX));
    record->addAttr("is-fixed-y", TARN_LAYER_ATTR(attrIsFixedY));
    record->addAttr("is-sorted", TARN_LAYER_ATTR(attrIsSorted));
    record->addAttr("is-vertical", TARN_LAYER_ATTR(attrIsVertical));
    record->addAttr("is-hidden", TARN_LAYER_ATTR(attrIsHidden));
    record->addAttr("linked-layer", TARN_LAYER_ATTR(attrLinkedLayer));
    record->addAttr("kind", TARN_LAYER_ATTR(attrKind));
    record->addAttr("min-distance", TARN_LAYER_ATTR(attrMinDistance));
    record->addAttr("min-max-x", TARN_LAYER_ATTR(attrMinMaxX));
    record->addAttr("min-max-y", TARN_LAYER_ATTR(attrMinMaxY));
    record->addAttr("min-max-y-alt", TARN_LAYER_ATTR(attrMinMaxYAlt));
    // Read by name at initialisation or by the operations that use them.
    record->declareAttr("color-swatch", CAttrType::path);
    // These are only declared with a type; init and rebuildPoints read them by name through
    // getAttrString and getAttrInt.
    record->declareAttr("filter-mode-value-list", CAttrType::text);
    record->declareAttr("name", CAttrType::text);
    record->declareAttr("point-count", CAttrType::integer);
}

#undef TARN_LAYER_ATTR

// Null until init has set the surface; after that the layer index returned by addLayer selects
// this layer's record.
CControlSurfaceStructs::LayerInfo *CControlSurfaceLayer::info() const {
    return surface != nullptr ? surface->layerAt(layerIndex) : nullptr;
}

// --- lifecycle ---

CError *CControlSurfaceLayer::init() {
    // Runs the base initialisation first; any error is passed on, leaving the layer unregistered.
    TARN_PASS_ON(CObject::init());
    CControlSurface *parent = nullptr;
    // "^" names the parent, and the lookup fails through TARN_PASS_ON rather than leaving surface
    // null.
    TARN_PASS_ON(findObjectChecked(&parent, "^"));
    surface = parent;
    // The model returns the new layer's position, so the first layer gets 0, the second 1, and so
    // on.
    layerIndex = surface->model().addLayer(getAttrString("name"));
    if (CControlSurfaceStructs::LayerInfo *record = info())
        record->filterModeListName = resolveFullName(getAttrString("filter-mode-value-list"));
    return nullptr;
}

CError *CControlSurfaceLayer::initChilds() {
    // The points are built only after the base has handled the children, since rebuildPoints reads
    // "ui:cs-point" children and their attributes.
    TARN_PASS_ON(CObject::initChilds());
    return withLocation(rebuildPoints(), kUnit, __LINE__, getFullName());
}

// --- points ---

CError *CControlSurfaceLayer::rebuildPoints() {
    CControlSurfaceStructs::LayerInfo *record = info();
    // Before init there is no record, so a rebuild triggered by an early attribute write does
    // nothing.
    if (record == nullptr)
        return nullptr;
    int32_t n = getAttrInt("point-count");
    // A point-count of 0 selects the children mode: the number of points is the number of
    // "ui:cs-point" children.
    const bool fromChildren = n == 0;
    if (fromChildren) {
        for (const CObject *child : getChildren())
            if (child->getTag() == "ui:cs-point")
                ++n;
    }
    // Spreads n points evenly over 0..1; for n = 3, step is 0.5 and v runs 0, 0.5, 1, while a
    // single point sits at 0.5 and none at all builds an empty list.
    const double step = n < 2 ? 0.0 : 1.0 / (n - 1);
    double v = n < 2 ? 0.5 : 0.0;
    CControlSurfaceStructs::PointStates points;
    if (!fromChildren) {
        for (int32_t i = 0; i < n; ++i) {
            CControlSurfaceStructs::PointState state;
            state.numberBase = pointTemplate.numberBase;
            state.colorIndex = pointTemplate.colorIndex;
            state.kind = pointTemplate.kind;
            state.isFixedX = pointTemplate.isFixedX;
            state.isFixedY = pointTemplate.isFixedY;
            // Only a balanced layer spreads its points, along x when vertical and along y
            // otherwise; on the other axis, and on both when not balanced, points start at 0.
            state.gx = isVertical && isBalanced ? v : 0.0;
            state.gy = isBalanced && !isVertical ? v : 0.0;
            points.append(state);
            v += step;
        }
    } else {
        for (const CObject *child : getChildren()) {
            if (child->getTag() != "ui:cs-point")
                continue;
            // Each child starts from a default state and overrides the template field by field.
            CControlSurfaceStructs::PointState state;
            const int32_t color = child->getAttrInt("color");
            // A color of -1 means the child takes the template's color.
            state.colorIndex = color == -1 ? pointTemplate.colorIndex : color;
            state.isFixedX =
                hasSetting(child, "is-fixed-x") ? child->getAttrBool("is-fixed-x") : pointTemplate.isFixedX;
            state.isFixedY =
                hasSetting(child, "is-fixed-y") ? child->getAttrBool("is-fixed-y") : pointTemplate.isFixedY;
            const CString &kind = child->getAttrString("kind");
            // "anchor" maps to kind 3 and "point" to kind 0; any other text keeps the template's
            // kind.
            state.kind = kind == "anchor" ? 3 : (kind == "point" ? 0 : pointTemplate.kind);
            // An explicit x or y wins; otherwise the spread value is used, and v still advances
            // for each child, so spacing follows the child's position among the point children.
            state.gx = hasSetting(child, "x") ? child->getAttrReal("x") : (isVertical && isBalanced ? v : 0.0);
            state.gy = hasSetting(child, "y") ? child->getAttrReal("y") : (isBalanced && !isVertical ? v : 0.0);
            points.append(state);
            v += step;
        }
    }
    // The template becomes the record's default point, taking up the latest color, kind and fixed
    // flags.
    record->defaultPoint = pointTemplate;
    // The count goes to the surface first and can fail; the point states are stored only after it
    // succeeds.
    TARN_PASS_ON(surface->setLayerPointCount(layerIndex, points.count()));
    surface->setLayerPoints(layerIndex, points);
    return nullptr;
}

template <class T>
CError *CControlSurfaceLayer::rebuildOnChange(T &field, T value, int32_t line) {
    // An unchanged value returns without rebuilding, so rewriting the same setting costs nothing.
    if (field == value)
        return nullptr;
    field = value;
    // Errors from the rebuild carry the line of the attribute handler that asked for it.
    return withLocation(rebuildPoints(), kUnit, line, getFullName());
}

// --- attributes ---

template <class T>
CError *CControlSurfaceLayer::toSurface(void (CControlSurfaceBase::*set)(int32_t, T), std::type_identity_t<T> value) {
    // Before init, surface is null and the value is dropped without being kept, so the surface
    // never receives a setting written before init.
    if (surface != nullptr)
        (surface->*set)(layerIndex, value);
    return nullptr;
}

CError *CControlSurfaceLayer::attrBasePointNum(CAttrValue &value) {
    const CString &text = value.getText();
    // Empty text leaves the base unchanged; otherwise the code of the first character becomes the
    // base, so "A" and "Apple" give the same value.
    if (text.isEmpty())
        return nullptr;
    return rebuildOnChange(pointTemplate.numberBase, static_cast<int32_t>(text.charAt(0)), __LINE__);
}

CError *CControlSurfaceLayer::attrColor(CAttrValue &value) {
    return rebuildOnChange(pointTemplate.colorIndex, value.getInt(), __LINE__);
}

CError *CControlSurfaceLayer::attrColorSwatch(CAttrValue &) {
    CColorSwatch *swatch = nullptr;
    // Looks up the object named by the "color-swatch" attribute and passes it to the surface as
    // found.
    TARN_PASS_ON(findObjectByAttr(&swatch, "color-swatch", false));
    return toSurface(&CControlSurfaceBase::setLayerColorSwatch, swatch);
}

CError *CControlSurfaceLayer::attrFreeformDrawingDistanceThreshold(CAttrValue &value) {
    return toSurface(&CControlSurfaceBase::setLayerFreeformDistanceThreshold, value.getReal());
}

CError *CControlSurfaceLayer::attrFreeformDrawingPointCount(CAttrValue &value) {
    return toSurface(&CControlSurfaceBase::setLayerFreeformPointCount, value.getInt());
}

CError *CControlSurfaceLayer::attrIsBalanced(CAttrValue &value) {
    return rebuildOnChange(isBalanced, value.getBool(), __LINE__);
}

CError *CControlSurfaceLayer::attrIsDragSegments(CAttrValue &value) {
    return toSurface(&CControlSurfaceBase::setLayerDragSegments, value.getBool());
}

CError *CControlSurfaceLayer::attrIsEditable(CAttrValue &value) {
    return toSurface(&CControlSurfaceBase::setLayerEditable, value.getBool());
}

CError *CControlSurfaceLayer::attrIsFixedX(CAttrValue &value) {
    // The flag is stored as 0 or 1 to match the uint8_t template field, so equal truth values
    // compare equal and skip the rebuild.
    return rebuildOnChange(pointTemplate.isFixedX, static_cast<uint8_t>(value.getBool() ? 1 : 0), __LINE__);
}

CError *CControlSurfaceLayer::attrIsFixedY(CAttrValue &value) {
    return rebuildOnChange(pointTemplate.isFixedY, static_cast<uint8_t>(value.getBool() ? 1 : 0), __LINE__);
}

CError *CControlSurfaceLayer::attrIsSorted(CAttrValue &value) {
    return toSurface(&CControlSurfaceBase::setLayerSorted, value.getBool());
}

CError *CControlSurfaceLayer::attrIsVertical(CAttrValue &value) {
    // Also kept locally because rebuildPoints reads it when spreading points; changing it here
    // does not rebuild them.
    isVertical = value.getBool();
    return toSurface(&CControlSurfaceBase::setLayerVertical, isVertical);
}

CError *CControlSurfaceLayer::attrIsHidden(CAttrValue &value) {
    // The surface keeps visibility, so the hidden flag is inverted.
    return toSurface(&CControlSurfaceBase::setLayerVisible, !value.getBool());
}

CError *CControlSurfaceLayer::attrLinkedLayer(CAttrValue &value) {
    // Only the name is stored; nothing is looked up here.
    if (CControlSurfaceStructs::LayerInfo *record = info())
        record->linkedLayerName = value.getText();
    return nullptr;
}

CError *CControlSurfaceLayer::attrKind(CAttrValue &value) {
    const CString &text = value.getText();
    // Unknown text keeps the current kind, which makes rebuildOnChange return without a rebuild.
    int32_t kind = pointTemplate.kind;
    if (text == "anchor")
        kind = 3;
    else if (text == "point")
        kind = 0;
    return rebuildOnChange(pointTemplate.kind, kind, __LINE__);
}

CError *CControlSurfaceLayer::attrMinDistance(CAttrValue &value) {
    if (CControlSurfaceStructs::LayerInfo *record = info())
        record->minDistance = value.getReal();
    return nullptr;
}

CError *CControlSurfaceLayer::bindMinMax(CAttrValue &, const char *attrName,
                                         CTarget<CMinMax *> CControlSurfaceStructs::LayerInfo::*link, bool listen,
                                         int32_t line) {
    // The record is fetched before the lookup, but the lookup runs first so its error is reported
    // at the caller's line even without a record.
    CControlSurfaceStructs::LayerInfo *record = info();
    CMinMax *range = nullptr;
    TARN_PASS_ON_AT(findObjectByAttr(&range, attrName, false), line);
    if (record == nullptr)
        return nullptr;
    CTarget<CMinMax *> &target = record->*link;
    // A lookup that found nothing unbinds the link.
    if (range == nullptr) {
        // An emptied attribute unbinds: the axis maps as the identity again.
        target.unbind();
        return nullptr;
    }
    // Binds by the attribute's text resolved to a full name, with the surface as owner and
    // receiver.
    target.bind(surface, resolveFullName(getAttrString(attrName)), emptyString, surface, emptyString);
    // The x and y ranges listen for "min-max-update"; the alternate y range does not listen and
    // instead reports when its target is missing.
    if (listen)
        target.listenEvent("min-max-update", "min-max-update");
    else
        target.setReportMissing(true);
    return nullptr;
}

CError *CControlSurfaceLayer::attrMinMaxX(CAttrValue &value) {
    return bindMinMax(value, "min-max-x", &CControlSurfaceStructs::LayerInfo::minMaxXLink, true, __LINE__);
}

CError *CControlSurfaceLayer::attrMinMaxY(CAttrValue &value) {
    return bindMinMax(value, "min-max-y", &CControlSurfaceStructs::LayerInfo::minMaxYLink, true, __LINE__);
}

CError *CControlSurfaceLayer::attrMinMaxYAlt(CAttrValue &value) {
    return bindMinMax(value, "min-max-y-alt", &CControlSurfaceStructs::LayerInfo::minMaxYAltLink, false, __LINE__);
}

// --- UI parameters ---

void CControlSurfaceLayer::handleUIParamRegistered(CUIParam *param) {
    CControlSurfaceStructs::LayerInfo *record = info();
    // Parameters that arrive before the layer has a record, or null ones, are ignored.
    if (record == nullptr || param == nullptr)
        return;
    const CString &name = param->getName();
    struct Slot {
        const char *name;
        CUIParam *CControlSurfaceStructs::LayerInfo::*field;
    };
    // Maps each parameter name to the record field that holds it; the first matching name wins,
    // and a name that is not in the table is ignored.
    static const Slot kSlots[] = {
        {"ui-param-count", &CControlSurfaceStructs::LayerInfo::countParam},
        {"ui-param-xy", &CControlSurfaceStructs::LayerInfo::xyParam},
        {"ui-param-x", &CControlSurfaceStructs::LayerInfo::xParam},
        {"ui-param-y", &CControlSurfaceStructs::LayerInfo::yParam},
        {"ui-param-bw", &CControlSurfaceStructs::LayerInfo::bwParam},
        {"ui-param-dyn", &CControlSurfaceStructs::LayerInfo::dynParam},
        {"ui-param-filter-mode", &CControlSurfaceStructs::LayerInfo::filterModeParam},
        {"ui-param-prev-filter-mode", &CControlSurfaceStructs::LayerInfo::prevFilterModeParam},
        {"ui-param-sel", &CControlSurfaceStructs::LayerInfo::selParam},
        {"ui-param-reset", &CControlSurfaceStructs::LayerInfo::resetParam},
        {"ui-param-freeform-drawing", &CControlSurfaceStructs::LayerInfo::freeformDrawingParam},
        {"ui-param-hide-points", &CControlSurfaceStructs::LayerInfo::hidePointsParam},
    };
    for (const Slot &slot : kSlots)
        if (name == slot.name) {
            record->*slot.field = param;
            // The count parameter is also kept on the layer so handleUIParamChange can tell its
            // changes apart from the point parameters.
            if (slot.field == &CControlSurfaceStructs::LayerInfo::countParam)
                pointCountParam = param;
            return;
        }
}

void CControlSurfaceLayer::handleUIParamActive(CUIParam *) {
    // Both activity callbacks pass the layer index to the surface, whatever the parameter.
    if (surface != nullptr)
        surface->onLayerParamActive(layerIndex);
}

void CControlSurfaceLayer::handleUIParamInactive(CUIParam *) {
    if (surface != nullptr)
        surface->onLayerParamInactive(layerIndex);
}

CError *CControlSurfaceLayer::handleUIParamChange(CUIParam *param, int32_t first, int32_t count) {
    if (surface == nullptr)
        return nullptr;
    // A point-count change takes the first component of entry 0, writes it into "point-count", and
    // rebuilds; this turns the layer to fixed-count mode unless the value is 0.
    if (param != nullptr && param == pointCountParam) {
        const double v = param->getValue(0).value[0];
        TARN_PASS_ON(setAttrReal("point-count", v, true));
        return withLocation(rebuildPoints(), kUnit, __LINE__, getFullName());
    }
    // Every other change goes to the surface with its range of changed entries, first and count.
    return withLocation(surface->onPointParamChanged(layerIndex, param, first, count), kUnit, __LINE__, getFullName());
}

} // namespace tarn
