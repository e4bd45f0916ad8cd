#pragma once
// The run-time state of one bypass-state definition in a container: the container's bindings of the state's
// one or two parameters (their snapshots follow the parameters' change events at the container's step
// starts), and the condition test on them, which the container asks whenever it rebuilds its graph.
//
// Audio thread only, like the container that owns it.
#include "Audio/CAudioProcessParam.h"

#include <cstdint>

namespace tarn {

class CAudioProcessBypassStateDef;

class CAudioBypassState {
public:
    // Which snapshot a change is for.
    static constexpr int32_t kParam = 0;
    static constexpr int32_t kAndParam = 1;

    CAudioBypassState(int32_t group, const CAudioProcessBypassStateDef *definition);
    CAudioBypassState(const CAudioBypassState &) = delete;
    CAudioBypassState &operator=(const CAudioBypassState &) = delete;

    static void *operator new(std::size_t size) noexcept;
    static void operator delete(void *block) noexcept;

    // True when changes of the groups in a changed-groups mask (bit g for group g mod 32, every bit for a
    // change of all groups) concern the state: its own group, or group 0 for a definition that reads group 0.
    bool concerns(int32_t changedGroups) const;
    // 1 when the condition holds for the element (the element counts only with "is-multiband"), else 0.
    int32_t test(int32_t element) const;
    // The value the test reads from one snapshot for an element.
    double readValue(int32_t which, int32_t element) const;

    bool hasAndParam() const;

    // The container's group index when the state was made.
    int32_t group;
    const CAudioProcessBypassStateDef *definition;
    // The bindings of "param" and "and-param" (null: no binding; the value reads as 0).
    const CAudioProcessParam *param = nullptr;
    const CAudioProcessParam *andParam = nullptr;
};

} // namespace tarn
