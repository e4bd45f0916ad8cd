// CAudioProcessBase: parameter bindings and the changes (events, timed flags) that fall due in a step.
#include "Audio/CAudioProcessBase.h"

#include "Audio/CAudioParam.h"
#include "Audio/CAudioParamCollector.h"
#include "Audio/CAudioParamEvent.h"
#include "Audio/CAudioParamProcessListener.h"
#include "Core/PoolAlloc.h"

#include <algorithm>

namespace tarn {

namespace {

// Each pool block yields 32 one-byte addresses, used only as unique keys in m_params.
constexpr int32_t kPrivateKeysPerBlock = 32;

} // namespace

// --- bindings ---

CAudioProcessParam *CAudioProcessBase::bindParam(const CString &name, int32_t *changedMask, bool allElements,
                                                 bool allGroups) {
    if (m_owner.collector == nullptr)
        return nullptr;
    CAudioParam *param = m_owner.collector->acquireRemappedParam(name);
    // A filter of -1 listens to every group or element.
    const int32_t group = allGroups || m_group0 ? -1 : m_groupIndex;
    const int32_t element = allElements || m_element0 ? -1 : m_elementIndex;
    return listenToParam(*param, changedMask, group, element, m_group0, m_element0);
}

CAudioProcessParam *CAudioProcessBase::listenToParam(CAudioParam &param, int32_t *changedMask, int32_t groupFilter,
                                                     int32_t elementFilter, bool group0, bool element0) {
    if (m_owner.collector == nullptr)
        return nullptr;
    bool inserted = false;
    // A parameter bound twice returns its first binding, and the later changedMask is ignored.
    auto *node = m_params.findOrInsert(&param, &inserted);
    if (!inserted)
        return node->value;
    CAudioProcessParam *binding = new CAudioProcessParam(&param, changedMask);
    if (binding == nullptr) {
        m_params.removeNode(node);
        return nullptr;
    }
    node->value = binding;
    binding->group0 = group0 ? 1 : 0;
    binding->element0 = element0 ? 1 : 0;
    CAudioParamProcessListener *registration = m_owner.collector->addProcessListener(
        param, &m_events, &binding->snapshot, &m_eventsPending, groupFilter, elementFilter);
    // Without a registration the binding would never receive events, so its node is removed.
    if (registration == nullptr) {
        m_params.removeNode(node);
        return nullptr;
    }
    // Registrations are chained newest first through ownerNext.
    registration->ownerNext = m_registrations;
    m_registrations = registration;
    return binding;
}

CAudioProcessParam *CAudioProcessBase::addPrivateParam(int32_t *changedMask) {
    // A new block is allocated only when every key of the existing blocks is used. Example: 32
    // keys used in one block allocate a second one, whose first byte becomes the next key.
    if (m_privateKeysUsed % kPrivateKeysPerBlock == 0 &&
        m_privateKeysUsed / kPrivateKeysPerBlock == m_privateKeyBlocks.count()) {
        auto *block = static_cast<unsigned char *>(poolAlloc(kPrivateKeysPerBlock));
        if (block == nullptr)
            return nullptr;
        m_privateKeyBlocks.append(block);
    }
    const void *key =
        m_privateKeyBlocks[m_privateKeysUsed / kPrivateKeysPerBlock] + m_privateKeysUsed % kPrivateKeysPerBlock;
    ++m_privateKeysUsed;
    bool inserted = false;
    auto *node = m_params.findOrInsert(key, &inserted);
    // The key is always new, so the node is always freshly inserted.
    node->value = new CAudioProcessParam(key, changedMask);
    return node->value;
}

CAudioProcessParam *CAudioProcessBase::findParam(const void *key) const {
    auto *node = m_params.find(key);
    return node != nullptr ? node->value : nullptr;
}

// --- due changes ---

void CAudioProcessBase::applyDueChanges() {
    // Changes due before the end of the next sample are applied.
    const double end = m_time + m_samplePeriod;
    setDueTimedFlags(end);
    // A shifted change waits for the input it belongs to; before the first step there is no earlier input to
    // play with other values, so what is due now is the state the process starts in, not a glide into it.
    m_dueLimit = m_starting ? end : end - m_latencyShift;
    if (!m_params.isEmpty())
        applyDueEvents();
    updateParams();
    // The change masks were read by updateParams and are cleared for the next round.
    if (m_paramsChanged) {
        m_paramsChanged = false;
        for (auto &node : m_params)
            if (node.value->changedMask != nullptr)
                *node.value->changedMask = 0;
    }
    m_paramsForced = false;

    // The earliest pending timed flag or event decides how far the next step may run.
    double next = 0.0;
    bool pending = nextTimedFlagTime(next);
    double event = 0.0;
    if (nextEventTime(event)) {
        // Event times are moved by the latency shift, to match the due limit used in
        // applyDueEvents.
        event += m_latencyShift;
        next = pending ? std::min(next, event) : event;
        pending = true;
    }
    m_eventsPending = pending ? 1 : 0;
    if (!pending)
        return;
    // Example: a change 0.001 s ahead at 48000 Hz cuts a longer step to 48 samples. A change one
    // sample away or less forces a step of 1.
    const double g = roundHalfAway((next - m_time) * m_sampleRate);
    if (g <= 1)
        m_step = 1;
    else if (g < m_step)
        m_step = static_cast<int32_t>(g);
}

// Unlinks every event earlier than m_dueLimit, keeps the rest in order and returns the removed
// nodes to the free list.
void CAudioProcessBase::applyDueEvents() {
    CAudioParamEventQueue::Node *previous = nullptr;
    for (CAudioParamEventQueue::Node *node = m_events.head; node != nullptr;) {
        CAudioParamEventQueue::Node *next = node->next;
        CAudioParamEvent *event = node->event;
        // The comparison is strict, so an event exactly at the limit waits for the next step.
        if (!(event->time < m_dueLimit)) {
            previous = node;
            node = next;
            continue;
        }
        if (previous == nullptr)
            m_events.head = next;
        else
            previous->next = next;
        // Removing the last node moves the tail back to the previous node, or to null when the
        // queue empties.
        if (m_events.tail == node)
            m_events.tail = previous;
        node->event = nullptr;
        node->next = m_events.freeList;
        m_events.freeList = node;
        // Events of a parameter the process does not hold are dropped. A change to the values already held
        // marks nothing: no module is set up again, and none is replaced by a fresh one that fades in.
        auto *found = m_params.find(event->param);
        if (found != nullptr && !found->value->snapshot.holdsChange(event->change)) {
            found->value->snapshot.applyChange(event->change);
            found->value->markChanged(event->change.group);
            m_paramsChanged = true;
        }
        // Each removed event is released, whether it was applied or dropped.
        event->release();
        node = next;
    }
}

// Scans the whole queue for the earliest time. On an empty queue it returns false and leaves time
// unchanged.
bool CAudioProcessBase::nextEventTime(double &time) const {
    bool found = false;
    for (const CAudioParamEventQueue::Node *node = m_events.head; node != nullptr; node = node->next) {
        if (!found || node->event->time < time)
            time = node->event->time;
        found = true;
    }
    return found;
}

} // namespace tarn
