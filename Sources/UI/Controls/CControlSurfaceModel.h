#pragma once
// The point model of the control surface: the layer records with their points, the current layer and point,
// the selection with its per-group memory, and the edits waiting for the next flush together with the undo
// group that files them. The surface levels, the layers, the sweep and the tests reach this state only through
// the operations below; what the state means on screen (hover, display lists, gestures) stays with the view.
//
// Editor thread only; no lock.
#include "Core/CArray.h"
#include "Core/CString.h"
#include "Core/CTreeMap.h"
#include "UI/CUIParam.h"
#include "UI/CUIParamUndoGroup.h"
#include "UI/Controls/CControlSurfaceStructs.h"

#include <cstdint>

namespace tarn {

class CControlSurfaceModel : public CControlSurfaceStructs {
public:
    using Layers = CArray<LayerInfo *, 32, true>;
    using PointMoves = CArray<PointMove, sizeof(PointMove)>;

    // --- layers and points ---
    // Appends a layer record with the name and answers its index.
    int32_t addLayer(const CString &name);
    const Layers &layers() const { return m_layers; }
    int32_t layerCount() const { return m_layers.count(); }
    LayerInfo *layerAt(int32_t layer) const {
        return layer >= 0 && layer < m_layers.count() ? m_layers[layer] : nullptr;
    }
    // The first layer of that name; -1 when none has it.
    int32_t findLayer(const CString &name) const;
    // A reference to an existing point of an existing layer.
    bool isExistingPoint(const PointRef &ref) const;
    // The state of an existing point; null for any other reference.
    PointState *pointState(const PointRef &ref);
    // The parameter group of a layer's position parameters; -1 when it has none.
    int32_t layerGroup(int32_t layer) const;

    // --- current layer and point ---
    int32_t currentLayer() const { return m_currentLayer; }
    void setCurrentLayer(int32_t layer) { m_currentLayer = layer; }
    const PointRef &currentPoint() const { return m_currentPoint; }
    void setCurrentPoint(const PointRef &ref) { m_currentPoint = ref; }
    // A current point that the parameters asked for and the next frame applies.
    const PointRef &pendingCurrentPoint() const { return m_pendingCurrentPoint; }
    void setPendingCurrentPoint(const PointRef &ref) { m_pendingCurrentPoint = ref; }

    // --- selection ---
    const PointRefs &selection() const { return m_selection; }
    // The selected points the user picked one by one (they keep their ring).
    const PointRefs &selectionMarks() const { return m_selectionMarks; }
    bool isSelected(const PointRef &ref) const { return m_selection.indexOf(ref) >= 0; }
    // Adds an existing point of a usable layer whose points show; with mark it keeps its ring, else loses it.
    void select(const PointRef &ref, bool mark);
    void deselect(const PointRef &ref);
    void clearSelection();
    // Puts back a selection saved earlier; the marks stay as they are.
    void restoreSelection(const PointRefs &saved) { m_selection = saved; }
    // Whether the parameter's element counts as selected: always without a selection, else when it is the
    // x-y or y parameter of a layer whose point of that index is selected.
    bool isPointParamSelected(const CUIParam *param, int32_t point) const;

    // --- selection memory per parameter group ---
    // Names the parameter group the edited layer shows now.
    void setSelectionKey(const CString &key) { m_selectionKey = key; }
    const CString &selectionKey() const { return m_selectionKey; }
    // When the group changed since the last call: files the selection under the old group and takes the one
    // filed under the new group, without the points that no longer exist.
    void switchGroupSelection();

    // --- edits waiting for the flush ---
    // Whole-layer flushes: set while the points of a simple x-y layer came from its parameter as a whole.
    void setWholeLayerEdits(bool simpleXY) { m_simpleXY = simpleXY; }
    void setPointsAdopted(bool adopted) { m_pointsAdopted = adopted; }
    bool pointsAdopted() const { return m_pointsAdopted; }
    // Files a changed point; while whole-layer flushes hold, its whole layer.
    void markPointDirty(const PointRef &ref);
    // Files a whole layer as changed when whole-layer flushes hold; false when they do not.
    bool markLayerDirtyIfWhole(int32_t layer);
    // The relative move filed for a point, created empty on first use.
    PointMove &moveFor(int32_t layer, int32_t point);
    const PointMoves &pendingMoves() const { return m_pendingMoves; }
    const CTreeMap<int32_t, bool> &dirtyLayers() const { return m_dirtyLayers; }
    const CTreeMap<int32_t, CTreeMap<int32_t, bool>> &dirtyPoints() const { return m_dirtyPoints; }
    void clearPendingMoves() { m_pendingMoves.clear(); }
    void clearDirtyLayers() { m_dirtyLayers.clear(); }
    void clearDirtyPoints() { m_dirtyPoints.clear(); }
    // New normalised values per parameter and element, as a flush collects them.
    using ParamValues = CTreeMap<CUIParam *, CTreeMap<int32_t, CUIParamValue>>;
    // A point's graph coordinate (axis 0 x, 1 y) as the normalised value of its parameter: the view's mapping
    // through the layer's range.
    class AxisMap {
    public:
        virtual ~AxisMap() = default;
        virtual double toValue(int32_t axis, int32_t layer, double g) = 0;
    };
    // The point a group sweep drags and, per other parameter group, the point it stands for there.
    struct SweptPoints {
        PointRef point;
        CTreeMap<int32_t, int32_t> groups;
    };
    // Collects what a flush writes and forgets it: the filed relative moves (from the parameters' own values),
    // then every point of the changed layers and the changed points (their positions mapped through map, their
    // band widths as they are). The swept point's values go straight to the other groups' points. xChanged
    // files each layer whose x values changed.
    void collectValues(AxisMap &map, const SweptPoints &swept, ParamValues &values, CTreeMap<int32_t, bool> &xChanged);
    // Writes the values through their parameters, one write per run of consecutive elements, each parameter
    // filed in the undo group first.
    void writeValues(const ParamValues &values);
    // The undo group that files one gesture's parameter edits as one entry.
    CUIParamUndoGroup &undoGroup() { return m_undoGroup; }

private:
    // The values of one point: its x-y, x, y and band-width parameters.
    void collectPoint(AxisMap &map, const SweptPoints &swept, int32_t layer, int32_t point, ParamValues &values,
                      CTreeMap<int32_t, bool> &xChanged);

    Layers m_layers;
    int32_t m_currentLayer = 0;
    PointRef m_currentPoint;
    PointRef m_pendingCurrentPoint;
    PointRefs m_selection;
    PointRefs m_selectionMarks;
    CTreeMap<CString, PointRefs> m_groupSelections;
    CTreeMap<CString, PointRefs> m_groupSelectionMarks;
    CString m_selectionKey;
    CString m_storedSelectionKey;
    bool m_simpleXY = false;
    bool m_pointsAdopted = false;
    PointMoves m_pendingMoves;
    CTreeMap<int32_t, bool> m_dirtyLayers;
    CTreeMap<int32_t, CTreeMap<int32_t, bool>> m_dirtyPoints;
    CUIParamUndoGroup m_undoGroup;
};

} // namespace tarn
