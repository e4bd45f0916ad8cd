/*
 * Manages the list of block sets behind one link. The constructor seeds one empty set, producers
 * open new sets with startBlockSet and append into the write set, and the consumer drops the front
 * set with moveToNextSet or trims with reset. Every change to the list ends in refresh, which
 * points m_writeSet at the last set, or at null when the list is empty.
 */
#include "Audio/CAudioLinkQueue.h"

namespace tarn {

namespace {

constexpr double kDefaultRate = 44100.0;

} // namespace

CAudioLinkQueue::CAudioLinkQueue(CORVELContext *context) : m_context(context) {
    CAudioLinkBuffer *set = new CAudioLinkBuffer(context, kDefaultRate);
    if (set == nullptr) {
        reportGraphFaultOnce(kGraphFaultAllocation, "Audio graph: memory for a block set could not be allocated.");
        return;
    }
    m_sets.append(set);
    refresh();
}

CAudioLinkBuffer *CAudioLinkQueue::startBlockSet(double sampleRate) {
    // Trailing sets that have no channels or no queued samples are removed before appending, so an
    // unused layout never sits between two real ones; this can remove the current set too.
    while (!m_sets.isEmpty()) {
        CAudioLinkBuffer *last = m_sets.last();
        if (last->channelCount() > 0 && !last->isEmpty())
            break;
        m_sets.remove(m_sets.count() - 1);
    }
    CAudioLinkBuffer *set = new CAudioLinkBuffer(m_context, sampleRate);
    if (set == nullptr) {
        reportGraphFaultOnce(kGraphFaultAllocation, "Audio graph: memory for a block set could not be allocated.");
        refresh();
        return nullptr;
    }
    m_sets.append(set);
    // When the new set is the only one, it is also the current set, so it is marked as not yet
    // read.
    if (m_sets.count() == 1)
        m_newSet = true;
    refresh();
    return set;
}

bool CAudioLinkQueue::moveToNextSet() {
    // The front set is never removed without a successor, so current() keeps returning a set once
    // the queue holds one.
    if (m_sets.count() < 2)
        return false;
    m_sets.remove(0);
    m_newSet = true;
    refresh();
    return true;
}

void CAudioLinkQueue::reset() {
    while (m_sets.count() > 1)
        m_sets.remove(0);
    if (!m_sets.isEmpty())
        m_sets[0]->releaseBlocks();
    m_newSet = true;
    refresh();
}

int64_t CAudioLinkQueue::queuedSamples(int32_t key) const {
    int64_t samples = 0;
    // Sets that have no channel of that key add nothing to the total.
    for (const CAudioLinkBuffer *set : m_sets)
        if (const CAudioLinkChannel *ring = set->channelOfKey(key))
            samples += ring->queuedSamples();
    return samples;
}

void CAudioLinkQueue::refresh() { m_writeSet = m_sets.isEmpty() ? nullptr : m_sets.last(); }

} // namespace tarn
