#pragma once

#include "Audio/CAudioParamUndoEntry.h"
#include "Core/CArray.h"
#include "Core/CTreeMap.h"

#include <cstddef>
#include <cstdint>

namespace tarn {

class CAudioParam;

// What one undo step holds of one parameter: an entry per group written in the step, in the order of first
// write, and the elements the editor side has marked as edited (element index x 256 | group -> the
// parameter), for which it sends an end of edit when the step ends.
class CAudioParamUndoParam {
public:
    // The entry of a group, or null.
    CAudioParamUndoEntry *findEntry(int32_t group) const;
    // A copy of the entries; the edit marks are the editor side's and are not copied.
    CAudioParamUndoParam *clone() const;

    static void *operator new(std::size_t size) noexcept;
    static void operator delete(void *block) noexcept;

    COwningArray<CAudioParamUndoEntry> entries;
    CTreeMap<int32_t, CAudioParam *> editMarks;
};

} // namespace tarn
