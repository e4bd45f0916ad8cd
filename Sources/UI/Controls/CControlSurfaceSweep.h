#pragma once
// The control surface's record of a group sweep: a temporary point made in several parameter groups at once,
// which follows the pointer and is removed at the release. Until a sweep runs every field holds "none", and
// the surface's readers (flush, removal, drawing, drags) treat it as absent.
#include "Core/CArray.h"
#include "Core/CError.h"
#include "Core/CString.h"
#include "Core/CTarget.h"
#include "Core/CTreeMap.h"

#include <cstdint>

namespace tarn {

class CControlSurfaceBase;
class CValueList;

class CControlSurfaceSweep {
public:
    struct Ref {
        int32_t layer = -1;
        int32_t point = -1;
    };

    // Reads the sweep settings of the surface ("temp-point-filter-mode", "temp-point-audio-groups",
    // "temp-point-layer-name") once, after the surface's layers exist.
    CError *init(CControlSurfaceBase *owner);
    // Adds the sweep point at (x, y), view pixels, in every group of the sweep, the current group's copy last
    // and selected, and titles the unit labels "Hz" and "dB" when a point was added.
    CError *begin(double x, double y);
    // Removes every copy silently, remembers the swept point's band width and puts the labels' titles back.
    CError *end();
    // The groups of a sweep: the identifiers of the group list's items, then the current layer's group.
    void collectGroups();

    bool isRunning() const { return !m_groupPoints.isEmpty(); }
    // Whether the point is one of the swept point's copies.
    bool holds(int32_t layer, int32_t point) const;

    // The band width the last sweep ended with; a sweep point starts with it.
    double lastBandwidth() const { return m_lastBandwidth; }
    // The filter mode of the temporary points; -1 while sweeps are off.
    int32_t tempFilterMode() const { return m_tempFilterMode; }
    // The layer of the temporary points (the first unless one is named); none while sweeps are off.
    int32_t tempLayer() const { return m_tempLayer; }
    // Parameter group -> the swept point's copy in that group.
    const CTreeMap<int32_t, Ref> &groupPoints() const { return m_groupPoints; }
    const Ref &sweptPoint() const { return m_sweptPoint; }
    const CArray<int32_t, 8 * sizeof(int32_t)> &groups() const { return m_groups; }

private:
    CError *findUnitLabels(CObject *&labelX, CObject *&labelY) const;

    double m_lastBandwidth = 0.5;
    int32_t m_tempFilterMode = -1;
    int32_t m_tempLayer = -1;
    CTreeMap<int32_t, Ref> m_groupPoints;
    Ref m_sweptPoint;
    CArray<int32_t, 8 * sizeof(int32_t)> m_groups;
    CTarget<CValueList *> m_tempGroupsLink;
    int32_t m_savedLayer = -1;
    CString m_savedTitleX;
    CString m_savedTitleY;
    CControlSurfaceBase *m_surface = nullptr;
};

} // namespace tarn
