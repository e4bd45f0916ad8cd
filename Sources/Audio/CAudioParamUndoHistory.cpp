/*
 * Deep-copies an undo history: each step is cloned through CAudioParamUndoData::clone and the
 * position is kept, so the copy stands at the same place with the same redo tail.
 */
#include "Audio/CAudioParamUndoHistory.h"

#include "Core/PoolAlloc.h"

#include <cstdlib>

namespace tarn {

void *CAudioParamUndoHistory::operator new(std::size_t size) noexcept { return poolAlloc(size); }

void CAudioParamUndoHistory::operator delete(void *block) noexcept { poolFree(block); }

CAudioParamUndoHistory *CAudioParamUndoHistory::clone() const {
    auto *copy = new CAudioParamUndoHistory();
    if (copy == nullptr)
        std::abort();
    for (const CAudioParamUndoData *step : steps)
        copy->steps.append(step->clone());
    copy->position = position;
    return copy;
}

} // namespace tarn
