#pragma once

#include "Core/CArray.h"

#include <cstdint>

namespace tarn {

class CAudioExtParamHostBridge;
class CAudioParam;
class CCriticalSection;

// The scoped lock of a runtime parameter. The outermost lock enters the parameter's critical section;
// nested operations join it by passing it on as their outer lock and never enter the section again. Host
// notifications raised while the lock is held are collected in the outermost lock, one per host bridge and
// index with the last value, and delivered after the section has been left, on the writing thread.
class CAudioParamLock {
public:
    // Joins outer when it is a lock on the same parameter; otherwise enters the parameter's lock, after the
    // lock of the parameter's filter group when it has one.
    CAudioParamLock(CAudioParam &param, CAudioParamLock *outer);
    // Ends the lock: an outermost lock leaves the section, then delivers the deferred host notifications.
    ~CAudioParamLock();

    CAudioParamLock(const CAudioParamLock &) = delete;
    CAudioParamLock &operator=(const CAudioParamLock &) = delete;

    // Queues a host notification on the outermost lock; an entry for the same bridge and index takes the new
    // value in place.
    void deferHostNotification(CAudioExtParamHostBridge *bridge, int32_t hostIndex, double value);

    // The lock that entered the section: this one, or the outermost of its chain.
    CAudioParamLock *getOutermost() { return m_outer != nullptr ? m_outer : this; }
    bool isOutermost() const { return m_outer == nullptr; }
    CAudioParam &getParam() const { return m_param; }

private:
    struct Deferred {
        CAudioExtParamHostBridge *bridge;
        int32_t hostIndex;
        double value;
    };
    using DeferredList = CArray<Deferred, 4 * sizeof(Deferred)>;

    CAudioParamLock *m_outer;
    CCriticalSection *m_section;
    // The filter group's lock when the parameter has a group, entered before m_section.
    CCriticalSection *m_group = nullptr;
    CAudioParam &m_param;
    DeferredList *m_deferred = nullptr;
};

} // namespace tarn
