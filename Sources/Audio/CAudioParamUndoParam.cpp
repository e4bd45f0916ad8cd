/*
 * Holds one parameter's share of an undo step; findEntry searches the entries linearly by group,
 * and clone copies only the entries, so the copy starts with no edit marks.
 */
#include "Audio/CAudioParamUndoParam.h"

#include "Core/PoolAlloc.h"

#include <cstdlib>

namespace tarn {

void *CAudioParamUndoParam::operator new(std::size_t size) noexcept { return poolAlloc(size); }

void CAudioParamUndoParam::operator delete(void *block) noexcept { poolFree(block); }

CAudioParamUndoEntry *CAudioParamUndoParam::findEntry(int32_t group) const {
    for (CAudioParamUndoEntry *entry : entries)
        if (entry->group == group)
            return entry;
    return nullptr;
}

CAudioParamUndoParam *CAudioParamUndoParam::clone() const {
    auto *copy = new CAudioParamUndoParam();
    if (copy == nullptr)
        std::abort();
    for (const CAudioParamUndoEntry *entry : entries)
        copy->entries.append(entry->clone());
    return copy;
}

} // namespace tarn
