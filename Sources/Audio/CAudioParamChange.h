#pragma once

#include <cstdint>

namespace tarn {

class CAudioParamData;

// One write of a runtime parameter's values: which group, which run of elements, the new values, and the
// shape (element size, data type, the two single flags, definition version) of the description the writer
// built it against. The record owns nothing; the writer keeps values and dataSet alive until the setter
// returns, and whoever keeps a change longer copies what it needs.
struct CAudioParamChange {
    // The group index that writes every group: the values become the snapshot's default block and group 0.
    static constexpr int32_t kAllGroups = 9999;

    int32_t group = 0;
    int32_t firstElement = 0;
    int32_t elementCount = 0;
    // 1: the group ends right after the written run; 0: elements beyond it keep their values.
    uint8_t isReplacing = 0;
    // Identity of the writer; only compared, never read through.
    const void *originator = nullptr;
    int32_t elementSize = 0;
    uint32_t dataType = 0;
    uint8_t isSingleGroup = 0;
    uint8_t isSingleElement = 0;
    uint32_t definitionVersion = 0;
    // elementCount x elementSize doubles, element after element; keys into dataSet for string and raw data.
    const double *values = nullptr;
    const CAudioParamData *dataSet = nullptr;

    // True when the five shape fields of the two records agree.
    bool hasShapeOf(const CAudioParamChange &other) const {
        return elementSize == other.elementSize && dataType == other.dataType && isSingleGroup == other.isSingleGroup &&
               isSingleElement == other.isSingleElement && definitionVersion == other.definitionVersion;
    }
};

} // namespace tarn
