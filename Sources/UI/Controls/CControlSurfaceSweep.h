#pragma once
// The control surface's record of a group sweep: a temporary point made in several parameter groups at once,
// which follows the pointer and is removed at the release. Until a sweep runs every field holds "none", and
// the surface's readers (flush, removal, drawing, drags) treat it as absent.
#include "Core/CError.h"
#include "Core/CTreeMap.h"

#include <cstdint>

namespace tarn {

class CControlSurfaceSweep {
public:
    struct Ref {
        int32_t layer = -1;
        int32_t point = -1;
    };

    // Sets the record up for its surface; nothing to do before a sweep is first asked for.
    CError *init() { return nullptr; }
    bool isRunning() const { return !groupPoints.isEmpty(); }
    // Whether the point is one of the swept point's copies.
    bool holds(int32_t layer, int32_t point) const;

    int32_t tempLayer = -1;
    int32_t tempFilterMode = -1;
    Ref sweptPoint;
    // Parameter group -> the swept point's copy in that group.
    CTreeMap<int32_t, Ref> groupPoints;
};

} // namespace tarn
