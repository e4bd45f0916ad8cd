#include "UI/Controls/CControlSurfaceSweep.h"

#include "UI/CValueList.h"
#include "UI/Controls/CControlSurfaceBase.h"

namespace tarn {

namespace {

const char *const kUnit = "Sources/UI/Controls/CControlSurfaceSweep";

} // namespace

bool CControlSurfaceSweep::holds(int32_t layer, int32_t point) const {
    for (const auto &entry : groupPoints)
        if (entry.value.layer == layer && entry.value.point == point)
            return true;
    return false;
}

CError *CControlSurfaceSweep::init(CControlSurfaceBase *owner) {
    surface = owner;
    tempFilterMode = owner->getAttrInt("temp-point-filter-mode");
    // Without sweeps no layer holds temporary points: every simple-xy layer keeps its curve rules.
    if (tempFilterMode == -1) {
        tempLayer = -1;
        return nullptr;
    }
    tempGroupsLink.bind(owner, emptyString, emptyString, owner, "temp-point-audio-groups");
    tempLayer = 0;
    const CString &layerName = owner->getAttrString("temp-point-layer-name");
    for (int32_t layer = 0; layer < owner->model().layerCount(); ++layer)
        if (owner->model().layerAt(layer)->name == layerName) {
            tempLayer = layer;
            break;
        }
    return nullptr;
}

void CControlSurfaceSweep::collectGroups() {
    groups.clear();
    const auto addGroup = [this](int32_t group) {
        if (groups.indexOf(group) < 0)
            groups.append(group);
    };
    if (CValueList *list = tempGroupsLink.find())
        for (const CString *text : list->values) {
            const int32_t cut = text->findLast(";", 1);
            if (cut < 0)
                continue;
            // An empty or unreadable number names no group: -1.
            addGroup(text->substring(cut + 1).toInt(0) - 1);
        }
    if (const auto *info = surface->layerAt(surface->model().currentLayer()))
        if (info->countParam != nullptr)
            addGroup(info->countParam->getGroup());
}

CError *CControlSurfaceSweep::findUnitLabels(CObject *&labelX, CObject *&labelY) const {
    if (CError *error = surface->findObjectByAttr(&labelX, "label-units-x", true))
        return error;
    return surface->findObjectByAttr(&labelY, "label-units-y", true);
}

CError *CControlSurfaceSweep::begin(double x, double y) {
    if (surface->isSimpleXY()) {
        savedLayer = surface->model().currentLayer();
        surface->model().setCurrentLayer(tempLayer);
    }
    groupPoints.clear();
    sweptPoint = Ref{};
    collectGroups();
    const int32_t layer = surface->model().currentLayer();
    const int32_t current = surface->getLayerGroup(layer);
    for (int32_t group : groups) {
        if (group == current)
            continue;
        if (CError *error = surface->addPoint(layer, x, y, true, group))
            return withLocation(error, kUnit, __LINE__);
        if (surface->lastAdded().isValid())
            groupPoints.findOrInsert(group)->value = Ref{surface->lastAdded().layer, surface->lastAdded().point};
    }
    if (groups.indexOf(current) >= 0) {
        if (CError *error = surface->addPoint(layer, x, y, true, current))
            return withLocation(error, kUnit, __LINE__);
        if (surface->lastAdded().isValid()) {
            const CControlSurfaceStructs::PointRef added = surface->lastAdded();
            groupPoints.findOrInsert(current)->value = Ref{added.layer, added.point};
            sweptPoint = Ref{added.layer, added.point};
            surface->clearSelection(true);
            surface->addToSelection(added, true);
        }
    }
    if (groupPoints.isEmpty()) {
        // Nothing to sweep: no release will put titles back, so the labels and the layer stay as they were.
        if (savedLayer >= 0) {
            surface->model().setCurrentLayer(savedLayer);
            savedLayer = -1;
        }
        return nullptr;
    }
    CObject *labelX = nullptr;
    CObject *labelY = nullptr;
    if (CError *error = findUnitLabels(labelX, labelY))
        return withLocation(error, kUnit, __LINE__);
    savedTitleX = labelX->getAttrString("title");
    savedTitleY = labelY->getAttrString("title");
    if (CError *error = labelX->setAttr("title", "Hz", true))
        return withLocation(error, kUnit, __LINE__);
    return withLocation(labelY->setAttr("title", "dB", true), kUnit, __LINE__);
}

CError *CControlSurfaceSweep::end() {
    while (!groupPoints.isEmpty()) {
        auto *entry = groupPoints.first();
        const int32_t group = entry->key;
        const Ref point = entry->value;
        if (auto *info = surface->layerAt(point.layer)) {
            if (point.layer == sweptPoint.layer && point.point == sweptPoint.point && info->bwParam != nullptr)
                lastBandwidth = info->bwParam->getValue(point.point).value[0];
            if (CError *error = surface->removePoint(CControlSurfaceStructs::PointRef{point.layer, point.point}, true, group))
                return withLocation(error, kUnit, __LINE__);
        }
        groupPoints.removeNode(entry);
    }
    sweptPoint = Ref{};
    CObject *labelX = nullptr;
    CObject *labelY = nullptr;
    CError *error = findUnitLabels(labelX, labelY);
    if (error == nullptr)
        error = labelX->setAttr("title", savedTitleX, true);
    if (error == nullptr)
        error = labelY->setAttr("title", savedTitleY, true);
    if (surface->isSimpleXY() && savedLayer >= 0) {
        surface->model().setCurrentLayer(savedLayer);
        savedLayer = -1;
    }
    return withLocation(error, kUnit, __LINE__);
}

} // namespace tarn
