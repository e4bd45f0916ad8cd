#include "UI/Controls/CControlSurfaceModel.h"

namespace tarn {

namespace {

void removeRef(CControlSurfaceStructs::PointRefs &list, const CControlSurfaceStructs::PointRef &ref) {
    const int32_t at = list.indexOf(ref);
    if (at >= 0)
        list.remove(at);
}

} // namespace

// --- layers and points ---

int32_t CControlSurfaceModel::addLayer(const CString &name) {
    auto *info = new LayerInfo();
    info->name = name;
    m_layers.append(info);
    return m_layers.count() - 1;
}

int32_t CControlSurfaceModel::findLayer(const CString &name) const {
    for (int32_t i = 0; i < m_layers.count(); ++i)
        if (m_layers[i]->name == name)
            return i;
    return -1;
}

bool CControlSurfaceModel::isExistingPoint(const PointRef &ref) const {
    const LayerInfo *info = layerAt(ref.layer);
    return info != nullptr && ref.point >= 0 && ref.point < info->pointCount;
}

CControlSurfaceStructs::PointState *CControlSurfaceModel::pointState(const PointRef &ref) {
    if (!isExistingPoint(ref))
        return nullptr;
    return &m_layers[ref.layer]->pointAt(ref.point);
}

int32_t CControlSurfaceModel::layerGroup(int32_t layer) const {
    const LayerInfo *info = layerAt(layer);
    if (info == nullptr)
        return -1;
    for (CUIParam *param : {info->xParam, info->yParam, info->xyParam})
        if (param != nullptr)
            return param->getGroup();
    return -1;
}

// --- selection ---

void CControlSurfaceModel::select(const PointRef &ref, bool mark) {
    if (!isExistingPoint(ref))
        return;
    const LayerInfo *info = m_layers[ref.layer];
    if (info->isInvalid || info->isPointsHidden)
        return;
    if (!isSelected(ref))
        m_selection.append(ref);
    if (mark) {
        if (m_selectionMarks.indexOf(ref) < 0)
            m_selectionMarks.append(ref);
    } else {
        removeRef(m_selectionMarks, ref);
    }
}

void CControlSurfaceModel::deselect(const PointRef &ref) {
    removeRef(m_selection, ref);
    removeRef(m_selectionMarks, ref);
}

void CControlSurfaceModel::clearSelection() {
    m_selection.clear();
    m_selectionMarks.clear();
}

bool CControlSurfaceModel::isPointParamSelected(const CUIParam *param, int32_t point) const {
    if (m_selection.isEmpty())
        return true;
    for (int32_t i = 0; i < m_layers.count(); ++i)
        if ((m_layers[i]->xyParam == param || m_layers[i]->yParam == param) && isSelected(PointRef{i, point}))
            return true;
    return false;
}

void CControlSurfaceModel::switchGroupSelection() {
    if (m_selectionKey == m_storedSelectionKey)
        return;
    m_groupSelections.findOrInsert(m_storedSelectionKey)->value = m_selection;
    m_groupSelectionMarks.findOrInsert(m_storedSelectionKey)->value = m_selectionMarks;
    m_storedSelectionKey = m_selectionKey;
    m_selection = m_groupSelections.findOrInsert(m_selectionKey)->value;
    m_selectionMarks = m_groupSelectionMarks.findOrInsert(m_selectionKey)->value;
    for (PointRefs *list : {&m_selection, &m_selectionMarks})
        for (int32_t i = list->count() - 1; i >= 0; --i)
            if (!isExistingPoint((*list)[i]))
                list->remove(i);
}

// --- edits waiting for the flush ---

void CControlSurfaceModel::markPointDirty(const PointRef &ref) {
    if (markLayerDirtyIfWhole(ref.layer))
        return;
    if (m_dirtyLayers.find(ref.layer) != nullptr)
        return;
    m_dirtyPoints.findOrInsert(ref.layer)->value.findOrInsert(ref.point);
}

bool CControlSurfaceModel::markLayerDirtyIfWhole(int32_t layer) {
    if (!m_simpleXY || !m_pointsAdopted)
        return false;
    m_dirtyLayers.findOrInsert(layer);
    m_dirtyPoints.remove(layer);
    return true;
}

CControlSurfaceStructs::PointMove &CControlSurfaceModel::moveFor(int32_t layer, int32_t point) {
    PointMove *move = nullptr;
    for (PointMove &m : m_pendingMoves)
        if (m.layer == layer && m.point == point)
            move = &m;
    if (move != nullptr)
        return *move;
    PointMove fresh;
    fresh.layer = layer;
    fresh.point = point;
    return *m_pendingMoves.append(fresh);
}

void CControlSurfaceModel::writeValues(const ParamValues &values) {
    for (const auto &entry : values) {
        CUIParam *param = entry.key;
        CArray<CUIParamValue, 0> run;
        int32_t first = -1;
        int32_t next = -1;
        const auto writeRun = [&]() {
            if (run.isEmpty())
                return;
            m_undoGroup.addParam(param);
            param->setValues(first, run.count(), run.data(), false);
            run.clear();
        };
        for (const auto &point : entry.value) {
            if (point.key != next)
                writeRun();
            if (run.isEmpty())
                first = point.key;
            run.append(point.value);
            next = point.key + 1;
        }
        writeRun();
    }
}

} // namespace tarn
