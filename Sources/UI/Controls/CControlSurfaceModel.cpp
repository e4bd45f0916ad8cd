/*
 * Holds the control surface's layers and their points, the selection of points, and the edits
 * waiting for the flush. Gestures record edits as pending relative moves (moveFor) or as dirty
 * points and layers (markPointDirty). collectValues then turns everything pending into normalized
 * values per parameter and per point and clears the pending state. writeValues sends those values
 * to the parameters in runs of consecutive points and adds each parameter it writes to the undo
 * group. The selection has a separate copy stored for each selection key, and switchGroupSelection
 * swaps between them.
 */
#include "UI/Controls/CControlSurfaceModel.h"

#include <algorithm>

namespace tarn {

namespace {

// Removes only the first matching entry; a ref that is not in the list is left alone.
void removeRef(CControlSurfaceStructs::PointRefs &list, const CControlSurfaceStructs::PointRef &ref) {
    const int32_t at = list.indexOf(ref);
    if (at >= 0)
        list.remove(at);
}

} // namespace

// --- layers and points ---

int32_t CControlSurfaceModel::addLayer(const CString &name) {
    // The index returned is the layer's position in m_layers, which is what layers and point refs
    // use to address it.
    auto *info = new LayerInfo();
    info->name = name;
    m_layers.append(info);
    return m_layers.count() - 1;
}

// With duplicate names the first layer wins; -1 when no layer has the name.
int32_t CControlSurfaceModel::findLayer(const CString &name) const {
    for (int32_t i = 0; i < m_layers.count(); ++i)
        if (m_layers[i]->name == name)
            return i;
    return -1;
}

bool CControlSurfaceModel::isExistingPoint(const PointRef &ref) const {
    const LayerInfo *info = layerAt(ref.layer);
    // A point exists when its layer exists and its index lies in 0..pointCount-1.
    return info != nullptr && ref.point >= 0 && ref.point < info->pointCount;
}

CControlSurfaceStructs::PointState *CControlSurfaceModel::pointState(const PointRef &ref) {
    if (!isExistingPoint(ref))
        return nullptr;
    // Null for any ref that does not exist; the returned pointer refers to the state stored in the
    // layer.
    return &m_layers[ref.layer]->pointAt(ref.point);
}

int32_t CControlSurfaceModel::layerGroup(int32_t layer) const {
    const LayerInfo *info = layerAt(layer);
    if (info == nullptr)
        return -1;
    // The group comes from the first of the x, y and xy parameters that is present, so x wins over
    // y; -1 when the layer has none of them.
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
    // Points of an invalid layer, or of a layer whose points are hidden, cannot be selected.
    if (info->isInvalid || info->isPointsHidden)
        return;
    // Selecting twice adds no duplicate; mark only adds or removes the ref in the marks list, and
    // the point stays selected either way.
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
    // An empty selection counts every point as selected; otherwise only xy and y parameters are
    // matched, at the same point index in any layer.
    if (m_selection.isEmpty())
        return true;
    for (int32_t i = 0; i < m_layers.count(); ++i)
        if ((m_layers[i]->xyParam == param || m_layers[i]->yParam == param) && isSelected(PointRef{i, point}))
            return true;
    return false;
}

void CControlSurfaceModel::switchGroupSelection() {
    // Nothing to swap when the current key is already the one whose selection is loaded.
    if (m_selectionKey == m_storedSelectionKey)
        return;
    // Saves the live selection under the old key before loading the new key's copy, which starts
    // empty the first time a key is used.
    m_groupSelections.findOrInsert(m_storedSelectionKey)->value = m_selection;
    m_groupSelectionMarks.findOrInsert(m_storedSelectionKey)->value = m_selectionMarks;
    m_storedSelectionKey = m_selectionKey;
    m_selection = m_groupSelections.findOrInsert(m_selectionKey)->value;
    m_selectionMarks = m_groupSelectionMarks.findOrInsert(m_selectionKey)->value;
    // Drops refs to points that no longer exist, for example after a layer shrank; iterating
    // backwards keeps the remove calls from skipping entries.
    for (PointRefs *list : {&m_selection, &m_selectionMarks})
        for (int32_t i = list->count() - 1; i >= 0; --i)
            if (!isExistingPoint((*list)[i]))
                list->remove(i);
}

// --- edits waiting for the flush ---

void CControlSurfaceModel::markPointDirty(const PointRef &ref) {
    // When the whole layer gets marked, single points are not tracked.
    if (markLayerDirtyIfWhole(ref.layer))
        return;
    // A layer that is already dirty as a whole covers every point in it.
    if (m_dirtyLayers.find(ref.layer) != nullptr)
        return;
    m_dirtyPoints.findOrInsert(ref.layer)->value.findOrInsert(ref.point);
}

bool CControlSurfaceModel::markLayerDirtyIfWhole(int32_t layer) {
    // Whole-layer marking applies only when both m_simpleXY and m_pointsAdopted are set.
    if (!m_simpleXY || !m_pointsAdopted)
        return false;
    m_dirtyLayers.findOrInsert(layer);
    // The layer's per-point entries are dropped because the whole-layer entry covers them.
    m_dirtyPoints.remove(layer);
    return true;
}

CControlSurfaceStructs::PointMove &CControlSurfaceModel::moveFor(int32_t layer, int32_t point) {
    PointMove *move = nullptr;
    // Reuses the move already pending for the point, so repeated drags add up in one entry;
    // otherwise a new entry holding only layer and point is appended and returned.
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

void CControlSurfaceModel::collectValues(AxisMap &map, const SweptPoints &swept, ParamValues &values,
                                         CTreeMap<int32_t, bool> &xChanged) {
    const auto clamp01 = [](double v) { return std::clamp(v, 0.0, 1.0); };
    for (const PointMove &move : m_pendingMoves) {
        LayerInfo *info = layerAt(move.layer);
        // Skips moves whose layer is gone or whose point is out of range, and moves with neither
        // axis flagged.
        if (info == nullptr || move.point < 0 || move.point >= info->pointCount || (!move.moveX && !move.moveY))
            continue;
        if (info->xyParam != nullptr) {
            // The xy parameter gets both offsets added to its current normalized value, whatever
            // the axis flags; for example 0.9 + 0.2 clamps to 1.0.
            CUIParamValue record = info->xyParam->getNormalizedValue(move.point);
            record.value[0] = clamp01(record.value[0] + move.dx);
            record.value[1] = clamp01(record.value[1] + move.dy);
            values.findOrInsert(info->xyParam)->value.findOrInsert(move.point)->value = record;
        }
        // The x and y parameters each move only when their own axis flag is set.
        if (move.moveX && info->xParam != nullptr)
            values.findOrInsert(info->xParam)->value.findOrInsert(move.point)->value.value[0] =
                clamp01(info->xParam->getNormalizedValue(move.point).value[0] + move.dx);
        if (move.moveY && info->yParam != nullptr)
            values.findOrInsert(info->yParam)->value.findOrInsert(move.point)->value.value[0] =
                clamp01(info->yParam->getNormalizedValue(move.point).value[0] + move.dy);
    }
    // Pending moves are used once; a second collect finds none.
    m_pendingMoves.clear();

    // Dirty layers are collected after the moves, so a point that is both moved and dirty ends up
    // with the absolute value from its state, which overwrites the value from the move.
    for (const auto &entry : m_dirtyLayers) {
        const LayerInfo *info = layerAt(entry.key);
        if (info == nullptr)
            continue;
        // A dirty layer contributes every one of its current points.
        for (int32_t p = 0; p < info->pointCount; ++p)
            collectPoint(map, swept, entry.key, p, values, xChanged);
    }
    m_dirtyLayers.clear();

    for (const auto &entry : m_dirtyPoints) {
        if (layerAt(entry.key) == nullptr)
            continue;
        for (const auto &point : entry.value)
            if (point.key >= 0)
                collectPoint(map, swept, entry.key, point.key, values, xChanged);
    }
    m_dirtyPoints.clear();
}

void CControlSurfaceModel::collectPoint(AxisMap &map, const SweptPoints &swept, int32_t layer, int32_t point,
                                        ParamValues &values, CTreeMap<int32_t, bool> &xChanged) {
    // The caller has checked the layer; the point's graph position is mapped to parameter values
    // axis by axis.
    LayerInfo *info = m_layers[layer];
    const PointState ps = info->pointAt(point);
    // Axis 0 maps gx and axis 1 maps gy, each through this layer's mapping.
    const double x = map.toValue(0, layer, ps.gx);
    const double y = map.toValue(1, layer, ps.gy);
    if (info->xyParam != nullptr) {
        CUIParamValue &record = values.findOrInsert(info->xyParam)->value.findOrInsert(point)->value;
        record.value[0] = x;
        record.value[1] = y;
        // xChanged records the layers where an x component was written, through xy or x; a y-only
        // write does not add the layer.
        xChanged.findOrInsert(layer);
    }
    if (info->xParam != nullptr) {
        values.findOrInsert(info->xParam)->value.findOrInsert(point)->value.value[0] = x;
        xChanged.findOrInsert(layer);
    }
    if (info->yParam != nullptr)
        values.findOrInsert(info->yParam)->value.findOrInsert(point)->value.value[0] = y;
    // Bandwidth is written as stored, with no axis mapping.
    if (info->bwParam != nullptr)
        values.findOrInsert(info->bwParam)->value.findOrInsert(point)->value.value[0] = ps.bw;

    // Group values are written only for the one swept point; other points stop here.
    if (swept.point.layer != layer || swept.point.point != point)
        return;
    // Each group entry gives a group key and a point index; the values are written straight to the
    // parameters under that key and never pass through values or writeValues.
    for (const auto &entry : swept.groups) {
        const int32_t p = entry.value;
        CUIParamValue xy;
        xy.value[0] = x;
        xy.value[1] = y;
        CUIParamValue one;
        if (info->xyParam != nullptr) {
            info->xyParam->setNormalizedValue(p, &xy, entry.key);
            xChanged.findOrInsert(layer);
        }
        if (info->xParam != nullptr) {
            one.value[0] = x;
            info->xParam->setNormalizedValue(p, &one, entry.key);
            xChanged.findOrInsert(layer);
        }
        if (info->yParam != nullptr) {
            one.value[0] = y;
            info->yParam->setNormalizedValue(p, &one, entry.key);
        }
        if (info->bwParam != nullptr) {
            one.value[0] = ps.bw;
            info->bwParam->setNormalizedValue(p, &one, entry.key);
        }
    }
}

void CControlSurfaceModel::writeValues(const ParamValues &values) {
    for (const auto &entry : values) {
        CUIParam *param = entry.key;
        // Writes each parameter's points as runs of consecutive keys in the order the map gives
        // them; for example keys 2, 3, 4, 7 make setValues(2, 3, …) and then setValues(7, 1, …).
        CArray<CUIParamValue, 0> run;
        int32_t first = -1;
        int32_t next = -1;
        const auto writeRun = [&]() {
            if (run.isEmpty())
                return;
            // The parameter joins the undo group before each run is written, once per run.
            m_undoGroup.addParam(param);
            param->setValues(first, run.count(), run.data(), false);
            run.clear();
        };
        for (const auto &point : entry.value) {
            // A gap in the keys closes the current run, and the next point starts a new one.
            if (point.key != next)
                writeRun();
            if (run.isEmpty())
                first = point.key;
            run.append(point.value);
            next = point.key + 1;
        }
        // Flushes the last run, which no gap closed.
        writeRun();
    }
}

} // namespace tarn
