/*
 * Runs a group sweep on a control surface. init reads the surface's sweep settings once and
 * resolves the temporary layer; begin may switch a simple-xy surface to that layer, adds one copy
 * of the point per collected group and retitles the unit labels; end removes the copies and
 * restores titles and layer. begin and end share the group-to-copy map, the swept copy, the saved
 * layer and the saved titles, so they are meant to be called in pairs after init.
 */
#include "UI/Controls/CControlSurfaceSweep.h"

#include "UI/CValueList.h"
#include "UI/Controls/CControlSurfaceBase.h"

namespace tarn {

namespace {

const char *const kUnit = "Sources/UI/Controls/CControlSurfaceSweep";

} // namespace

// A linear scan over every group's copy that matches both the layer and the point index.
bool CControlSurfaceSweep::holds(int32_t layer, int32_t point) const {
    for (const auto &entry : m_groupPoints)
        if (entry.value.layer == layer && entry.value.point == point)
            return true;
    return false;
}

CError *CControlSurfaceSweep::init(CControlSurfaceBase *owner) {
    m_surface = owner;
    m_tempFilterMode = owner->getAttrInt("temp-point-filter-mode");
    // Without sweeps no layer holds temporary points: every simple-xy layer keeps its curve rules.
    if (m_tempFilterMode == -1) {
        m_tempLayer = -1;
        return nullptr;
    }
    // The group list is linked only when sweeps are on, so collectGroups can read its items at
    // every sweep.
    m_tempGroupsLink.bind(owner, emptyString, emptyString, owner, "temp-point-audio-groups");
    // Layer 0 is used unless a layer's name equals "temp-point-layer-name"; the first match wins,
    // so duplicate names resolve to the lowest index.
    m_tempLayer = 0;
    const CString &layerName = owner->getAttrString("temp-point-layer-name");
    for (int32_t layer = 0; layer < owner->model().layerCount(); ++layer)
        if (owner->model().layerAt(layer)->name == layerName) {
            m_tempLayer = layer;
            break;
        }
    return nullptr;
}

void CControlSurfaceSweep::collectGroups() {
    m_groups.clear();
    // Each group is kept once, in order of first appearance, so the list and the current layer's
    // group can name the same group.
    const auto addGroup = [this](int32_t group) {
        if (m_groups.indexOf(group) < 0)
            m_groups.append(group);
    };
    if (CValueList *list = m_tempGroupsLink.find())
        for (const CString *text : list->values) {
            // The one-based group number follows the last ";" of an item, and items without one
            // are skipped. For example, "x;3" gives group 2.
            const int32_t cut = text->findLast(";", 1);
            if (cut < 0)
                continue;
            // An empty or unreadable number names no group: -1.
            addGroup(text->substring(cut + 1).toInt(0) - 1);
        }
    // The current layer's count-parameter group is added last, so it joins the sweep even when the
    // list is missing or empty.
    if (const auto *info = m_surface->layerAt(m_surface->model().currentLayer()))
        if (info->countParam != nullptr)
            addGroup(info->countParam->getGroup());
}

CError *CControlSurfaceSweep::findUnitLabels(CObject *&labelX, CObject *&labelY) const {
    if (CError *error = m_surface->findObjectByAttr(&labelX, "label-units-x", true))
        return error;
    return m_surface->findObjectByAttr(&labelY, "label-units-y", true);
}

CError *CControlSurfaceSweep::begin(double x, double y) {
    // The layer in use is saved so that end, or the empty case below, can restore it.
    if (m_surface->isSimpleXY()) {
        m_savedLayer = m_surface->model().currentLayer();
        m_surface->model().setCurrentLayer(m_tempLayer);
    }
    m_groupPoints.clear();
    m_sweptPoint = Ref{};
    collectGroups();
    const int32_t layer = m_surface->model().currentLayer();
    const int32_t current = m_surface->getLayerGroup(layer);
    // The current group is added after all the others, so its copy is the last added and becomes
    // the swept and selected point.
    for (int32_t group : m_groups) {
        if (group == current)
            continue;
        if (CError *error = m_surface->addPoint(layer, x, y, true, group))
            return withLocation(error, kUnit, __LINE__);
        // Only a valid new point is recorded, so a group whose add produced nothing gets no entry
        // and nothing to remove later.
        if (m_surface->lastAdded().isValid())
            m_groupPoints.findOrInsert(group)->value = Ref{m_surface->lastAdded().layer, m_surface->lastAdded().point};
    }
    if (m_groups.indexOf(current) >= 0) {
        if (CError *error = m_surface->addPoint(layer, x, y, true, current))
            return withLocation(error, kUnit, __LINE__);
        if (m_surface->lastAdded().isValid()) {
            const CControlSurfaceStructs::PointRef added = m_surface->lastAdded();
            m_groupPoints.findOrInsert(current)->value = Ref{added.layer, added.point};
            m_sweptPoint = Ref{added.layer, added.point};
            m_surface->clearSelection(true);
            m_surface->addToSelection(added, true);
        }
    }
    if (m_groupPoints.isEmpty()) {
        // Nothing to sweep: no release will put titles back, so the labels and the layer stay as they were.
        if (m_savedLayer >= 0) {
            m_surface->model().setCurrentLayer(m_savedLayer);
            m_savedLayer = -1;
        }
        return nullptr;
    }
    CObject *labelX = nullptr;
    CObject *labelY = nullptr;
    if (CError *error = findUnitLabels(labelX, labelY))
        return withLocation(error, kUnit, __LINE__);
    // The titles are saved before being overwritten so that end can put them back.
    m_savedTitleX = labelX->getAttrString("title");
    m_savedTitleY = labelY->getAttrString("title");
    if (CError *error = labelX->setAttr("title", "Hz", true))
        return withLocation(error, kUnit, __LINE__);
    return withLocation(labelY->setAttr("title", "dB", true), kUnit, __LINE__);
}

CError *CControlSurfaceSweep::end() {
    // The front entry is dropped only after its point is removed. If a removal fails, end returns
    // with that entry still recorded, and isRunning stays true.
    while (!m_groupPoints.isEmpty()) {
        auto *entry = m_groupPoints.first();
        const int32_t group = entry->key;
        const Ref point = entry->value;
        // An entry whose layer is gone is dropped without any removal.
        if (auto *info = m_surface->layerAt(point.layer)) {
            // The band width is taken only from the swept copy, and only before that copy is
            // removed.
            if (point.layer == m_sweptPoint.layer && point.point == m_sweptPoint.point && info->bwParam != nullptr)
                m_lastBandwidth = info->bwParam->getValue(point.point).value[0];
            if (CError *error =
                    m_surface->removePoint(CControlSurfaceStructs::PointRef{point.layer, point.point}, true, group))
                return withLocation(error, kUnit, __LINE__);
        }
        m_groupPoints.removeNode(entry);
    }
    m_sweptPoint = Ref{};
    CObject *labelX = nullptr;
    CObject *labelY = nullptr;
    // The title steps run only while no error has occurred, but the layer is restored in every
    // case.
    CError *error = findUnitLabels(labelX, labelY);
    if (error == nullptr)
        error = labelX->setAttr("title", m_savedTitleX, true);
    if (error == nullptr)
        error = labelY->setAttr("title", m_savedTitleY, true);
    if (m_surface->isSimpleXY() && m_savedLayer >= 0) {
        m_surface->model().setCurrentLayer(m_savedLayer);
        m_savedLayer = -1;
    }
    return withLocation(error, kUnit, __LINE__);
}

} // namespace tarn
