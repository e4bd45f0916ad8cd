/*
 * Keeps each filter network's parameters in one group. join gathers the distinct groups its
 * parameters already belong to and keeps the first of them, or a new one. It moves the other
 * groups' members into it, deletes those groups, then adds the ungrouped parameters. leave clears
 * a parameter's group and deletes the group once it is empty.
 */
#include "Audio/CAudioParamFilterGroup.h"

#include "Audio/CAudioParam.h"

namespace tarn {

void CAudioParamFilterGroup::join(CAudioParam *const *params, int32_t count) {
    CArray<CAudioParamFilterGroup *> groups;
    for (int32_t i = 0; i < count; ++i) {
        CAudioParamFilterGroup *group = params[i]->filterGroup.load(std::memory_order_acquire);
        if (group != nullptr && groups.indexOf(group) < 0)
            groups.append(group);
    }
    // Example: A is in G1, B has no group and C is in G2. G2's members move into G1 and G2 is
    // deleted, then B, the only parameter still without a group, joins G1.
    CAudioParamFilterGroup *target = groups.isEmpty() ? new CAudioParamFilterGroup() : groups[0];
    for (int32_t g = 1; g < groups.count(); ++g) {
        CAudioParamFilterGroup *merged = groups[g];
        for (CAudioParam *member : merged->m_members) {
            member->filterGroup.store(target, std::memory_order_release);
            target->m_members.append(member);
        }
        delete merged;
    }
    for (int32_t i = 0; i < count; ++i) {
        if (params[i]->filterGroup.load(std::memory_order_acquire) != nullptr)
            continue;
        params[i]->filterGroup.store(target, std::memory_order_release);
        target->m_members.append(params[i]);
    }
}

void CAudioParamFilterGroup::leave(CAudioParam &param) {
    CAudioParamFilterGroup *group = param.filterGroup.exchange(nullptr, std::memory_order_acq_rel);
    if (group == nullptr)
        return;
    int32_t index = group->m_members.indexOf(&param);
    if (index >= 0)
        group->m_members.remove(index);
    if (group->m_members.isEmpty())
        delete group;
}

} // namespace tarn
