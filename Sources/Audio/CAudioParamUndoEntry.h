#pragma once

#include "Audio/CAudioParamData.h"
#include "Core/CArray.h"

#include <cstddef>
#include <cstdint>

namespace tarn {

class CAudioParamStorage;

// The values of one group of one parameter before an undo step and after its latest write, with the shape
// of the snapshot they were taken from. String and raw keys refer to the entry's own items.
class CAudioParamUndoEntry {
public:
    CAudioParamUndoEntry() = default;
    CAudioParamUndoEntry(const CAudioParamUndoEntry &) = delete;
    CAudioParamUndoEntry &operator=(const CAudioParamUndoEntry &) = delete;

    // Takes the shape of the snapshot.
    void setShape(const CAudioParamStorage &snapshot);
    // True when the snapshot has the entry's shape.
    bool hasShapeOf(const CAudioParamStorage &snapshot) const;
    // Records the group's current elements as the before- or after-values (none when absent, when the
    // snapshot has no shape, or when the group does not exist or is empty). After-values replace the previous
    // ones and their items.
    void recordBefore(const CAudioParamStorage &snapshot, bool absent);
    void recordAfter(const CAudioParamStorage &snapshot, bool absent);

    // True when the after-values equal the before-values as a reader sees them: element by element, an element
    // past a run reading as the parameter's common one; string and raw items compared by content, in runs of
    // one length (their keys differ).
    bool isUnchanged() const;
    // A copy: group, shape, both value runs and the items (under the same keys).
    CAudioParamUndoEntry *clone() const;
    // True when a later step's record of the same parameter continues this one: the same group, after count
    // and shape.
    bool isContinuedBy(const CAudioParamUndoEntry &later) const;
    // Takes the later record's after-values; their items are copied into this record's set, those of the
    // replaced after-values removed from it.
    void takeAfterFrom(const CAudioParamUndoEntry &later);

    static void *operator new(std::size_t size) noexcept;
    static void operator delete(void *block) noexcept;

    int32_t group = 0;
    int32_t elementSize = 0;
    uint32_t dataType = 0;
    uint8_t isSingleGroup = 0;
    uint8_t isSingleElement = 0;
    uint32_t definitionVersion = 0;
    int32_t beforeCount = 0;
    int32_t afterCount = 0;
    CArray<double, 16 * sizeof(double)> beforeValues;
    CArray<double, 16 * sizeof(double)> afterValues;
    // The common values of a numeric parameter when the step began (what an element past a group's run reads).
    CArray<double, 16 * sizeof(double)> commonValues;
    CAudioParamData dataSet;

private:
    int32_t capture(const CAudioParamStorage &snapshot, bool absent, CArray<double, 16 * sizeof(double)> &values);
};

} // namespace tarn
