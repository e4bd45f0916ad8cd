#pragma once

#include "Audio/CAudioParamUndoData.h"
#include "Core/CArray.h"

#include <cstddef>
#include <cstdint>

namespace tarn {

// The undo steps of one history, oldest first, and the position: the number of steps whose effect is
// applied. Steps at or after the position are the redo tail. The history owns its steps.
class CAudioParamUndoHistory {
public:
    CAudioParamUndoHistory() = default;
    CAudioParamUndoHistory(const CAudioParamUndoHistory &) = delete;
    CAudioParamUndoHistory &operator=(const CAudioParamUndoHistory &) = delete;

    // A deep copy: every step with its label, flags and values, and the position.
    CAudioParamUndoHistory *clone() const;

    static void *operator new(std::size_t size) noexcept;
    static void operator delete(void *block) noexcept;

    COwningArray<CAudioParamUndoData> steps;
    int32_t position = 0;
};

} // namespace tarn
