#include "Audio/CAudioParamLock.h"

#include "Audio/CAudioExtParamHostBridge.h"
#include "Audio/CAudioParam.h"
#include "Audio/CAudioParamFilterGroup.h"
#include "Platform/CCriticalSection.h"

namespace tarn {

CAudioParamLock::CAudioParamLock(CAudioParam &param, CAudioParamLock *outer)
    : m_outer(nullptr), m_section(&param.lock), m_param(param) {
    if (outer != nullptr && &outer->m_param == &param) {
        m_outer = outer->getOutermost();
        return;
    }
    // A parameter that filters connect is locked behind its group's lock, so that every writer of the group
    // takes the parameter locks behind one gate (see CAudioParamFilterGroup).
    if (CAudioParamFilterGroup *group = param.filterGroup.load(std::memory_order_acquire)) {
        m_group = &group->lock;
        m_group->enter();
    }
    m_section->enter();
}

CAudioParamLock::~CAudioParamLock() {
    DeferredList *deferred = m_deferred;
    m_deferred = nullptr;
    if (m_outer == nullptr) {
        m_section->leave();
        if (m_group != nullptr)
            m_group->leave();
    }
    if (deferred == nullptr)
        return;
    // The section is free again, so a host that calls back into the plug-in finds the parameter unlocked.
    if (m_outer == nullptr)
        for (const Deferred &entry : *deferred)
            entry.bridge->onExtParamChanged(entry.hostIndex, entry.value);
    delete deferred;
}

void CAudioParamLock::deferHostNotification(CAudioExtParamHostBridge *bridge, int32_t hostIndex, double value) {
    CAudioParamLock *outermost = getOutermost();
    if (outermost->m_deferred == nullptr) {
        outermost->m_deferred = new DeferredList();
    }
    for (Deferred &entry : *outermost->m_deferred) {
        if (entry.bridge == bridge && entry.hostIndex == hostIndex) {
            entry.value = value;
            return;
        }
    }
    outermost->m_deferred->append(Deferred{bridge, hostIndex, value});
}

} // namespace tarn
