// CAudioProcessBase: timed flags, set when the process clock reaches their time and cutting the steps until then.
#include "Audio/CAudioProcessBase.h"

#include "Core/PoolAlloc.h"

namespace tarn {

namespace {

// Each pool allocation carves this many entries at once. Blocks are kept in m_timedBlocks, and
// their entries are only recycled through the free list, never freed one by one here.
constexpr int32_t kTimedFlagsPerBlock = 32;

} // namespace

// Pops an entry off the free list, first refilling the list with a fresh block of 32 when it is
// empty. Returns null only when the pool allocation fails.
CAudioTimedFlag *CAudioProcessBase::takeTimedFlag() {
    if (m_timedFree == nullptr) {
        auto *block = static_cast<CAudioTimedFlag *>(poolAlloc(kTimedFlagsPerBlock * sizeof(CAudioTimedFlag)));
        if (block == nullptr)
            return nullptr;
        m_timedBlocks.append(block);
        for (int32_t i = 0; i < kTimedFlagsPerBlock; ++i) {
            block[i].next = m_timedFree;
            m_timedFree = &block[i];
        }
    }
    CAudioTimedFlag *flag = m_timedFree;
    m_timedFree = flag->next;
    return flag;
}

// Entries are appended at the tail, so the list stays in the order flags were added, not in time
// order. When no entry can be had, the flag is set at once rather than dropped.
void CAudioProcessBase::addTimedFlag(double time, uint8_t *flag) {
    CAudioTimedFlag *entry = takeTimedFlag();
    if (entry == nullptr) {
        reportGraphFaultOnce(kGraphFaultAllocation, "Audio graph: memory for a timed flag could not be allocated; "
                                                    "the flag is set at once.");
        *flag = 1;
        return;
    }
    entry->time = time;
    entry->flag = flag;
    entry->next = nullptr;
    if (m_timedTail == nullptr)
        m_timedHead = entry;
    else
        m_timedTail->next = entry;
    m_timedTail = entry;
    m_eventsPending = 1;
}

// Returns every queued entry to the free list without setting its flag. m_eventsPending then stays
// raised only while m_events still holds entries.
void CAudioProcessBase::dropTimedFlags() {
    while (m_timedHead != nullptr) {
        CAudioTimedFlag *flag = m_timedHead;
        m_timedHead = flag->next;
        flag->next = m_timedFree;
        m_timedFree = flag;
    }
    m_timedTail = nullptr;
    m_eventsPending = m_events.isEmpty() ? 0 : 1;
}

// Sets and unlinks every flag whose time is strictly before end, keeping the others in order. For
// example, flags at 1.0, 2.0 and 3.0 with end 2.0 set only the first. When the tail is removed,
// the tail moves back to the last kept entry.
void CAudioProcessBase::setDueTimedFlags(double end) {
    CAudioTimedFlag *previous = nullptr;
    for (CAudioTimedFlag *flag = m_timedHead; flag != nullptr;) {
        CAudioTimedFlag *next = flag->next;
        if (flag->time < end) {
            *flag->flag = 1;
            if (previous == nullptr)
                m_timedHead = next;
            else
                previous->next = next;
            if (m_timedTail == flag)
                m_timedTail = previous;
            flag->next = m_timedFree;
            m_timedFree = flag;
        } else {
            previous = flag;
        }
        flag = next;
    }
}

// Scans the whole list because it is not sorted. The head always overwrites the caller's time, so
// the incoming value is ignored. Returns false, with time untouched, when nothing is queued.
bool CAudioProcessBase::nextTimedFlagTime(double &time) const {
    for (const CAudioTimedFlag *flag = m_timedHead; flag != nullptr; flag = flag->next)
        if (flag == m_timedHead || flag->time < time)
            time = flag->time;
    return m_timedHead != nullptr;
}

} // namespace tarn
