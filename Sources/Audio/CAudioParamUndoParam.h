#pragma once

#include "Audio/CAudioParamUndoEntry.h"
#include "Core/CArray.h"
#include "Core/CTreeMap.h"

#include <cstddef>
#include <cstdint>

namespace tarn {

// What one undo step holds of one parameter: an entry per group written in the step, in the order of first
// write, and the elements the editor side has marked as edited (element index x 256 | group).
class CAudioParamUndoParam {
public:
    // The entry of a group, or null.
    CAudioParamUndoEntry *findEntry(int32_t group) const;

    static void *operator new(std::size_t size) noexcept;
    static void operator delete(void *block) noexcept;

    COwningArray<CAudioParamUndoEntry> entries;
    CTreeMap<int32_t> elementKeys;
};

} // namespace tarn
