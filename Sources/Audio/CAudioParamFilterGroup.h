#pragma once

#include "Core/CArray.h"
#include "Platform/CCriticalSection.h"

#include <cstdint>

namespace tarn {

class CAudioParam;

// The lock shared by every parameter that parameter filters connect, directly or through a chain of filters.
// A filter run holds the locks of all its parameters while it writes its destinations; if each writer took
// its own parameter's lock first, two threads writing two sources of one filter would take the same locks in
// opposite orders. So a parameter of a group is locked (CAudioParamLock) only after its group's lock: all
// writers of one network meet there first, and the parameter locks behind it are never contended in
// different orders.
//
// Groups are formed when filters attach and merged when a filter connects two of them; a parameter leaves its
// group when it is destroyed, and the last one to leave deletes it. Both happen while the instance's
// parameters are set up or torn down, when no other thread writes them.
class CAudioParamFilterGroup {
public:
    CAudioParamFilterGroup() = default;
    CAudioParamFilterGroup(const CAudioParamFilterGroup &) = delete;
    CAudioParamFilterGroup &operator=(const CAudioParamFilterGroup &) = delete;

    // Puts the parameters, and the other members of every group one of them is in, into one group.
    static void join(CAudioParam *const *params, int32_t count);
    // Takes a parameter out of its group (when it has one); an emptied group is deleted.
    static void leave(CAudioParam &param);

    int32_t getMemberCount() const { return m_members.count(); }

    CCriticalSection lock;

private:
    ~CAudioParamFilterGroup() = default;

    CArray<CAudioParam *> m_members;
};

} // namespace tarn
