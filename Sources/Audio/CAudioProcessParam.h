#pragma once
// A parameter bound to a process: the process's own snapshot of its values, which the due changes of each
// step are applied to, and the mask in which the process learns which groups changed.
#include "Audio/CAudioParamStorage.h"

#include <cstddef>
#include <cstdint>

namespace tarn {

class CAudioProcessParam {
public:
    // All bits of a changed-groups mask: a change of every group, or a layout change.
    static constexpr int32_t kAllGroups = -1;

    CAudioProcessParam(const void *key, int32_t *changedMask) : key(key), changedMask(changedMask) {}
    CAudioProcessParam(const CAudioProcessParam &) = delete;
    CAudioProcessParam &operator=(const CAudioProcessParam &) = delete;

    static void *operator new(std::size_t size) noexcept;
    static void operator delete(void *block) noexcept;

    // False while the snapshot holds no shape (a parameter that is defined nowhere).
    bool hasValues() const { return snapshot.isInitialised(); }
    // Component c of element e in group g (group 0 for a group-0 binding): the snapshot's value when it
    // holds that group and element, else the default of element e when the defaults reach it, else the
    // first default; 0 when there is nothing at all.
    double value(int32_t group, int32_t element, int32_t component = 0) const;
    // Sets the bits of a change of group g (every bit for the all-groups index) in the changed mask.
    void markChanged(int32_t group);

    CAudioParamStorage snapshot;
    // The bound runtime parameter, or for a binding the process keeps to itself, a key of its own.
    const void *key;
    uint8_t group0 = 0;
    uint8_t element0 = 0;
    int32_t *changedMask;
};

} // namespace tarn
