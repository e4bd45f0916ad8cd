#pragma once
// The queue behind one incoming link: its block sets, oldest first. The first set is the current one, which
// the consumer reads; producers write into the last one. A producer that changes its output layout starts a
// new set, which becomes current once the sets before it are consumed.
#include "Audio/CAudioLinkBuffer.h"
#include "Core/CArray.h"

namespace tarn {

class CAudioLinkQueue {
public:
    // A queue with one empty block set at 44100 Hz, not yet read from.
    explicit CAudioLinkQueue(CORVELContext *context);
    CAudioLinkQueue(const CAudioLinkQueue &) = delete;
    CAudioLinkQueue &operator=(const CAudioLinkQueue &) = delete;

    // Drops the empty sets at the end (down to and including the current one), then appends a new set with
    // the rate and one unused channel ring, and returns it for the caller to give it its channels. A set
    // that becomes the only one is the current set, not yet read from. Null, logged once, when memory runs
    // out.
    CAudioLinkBuffer *startBlockSet(double sampleRate);
    // Appends a block to the write set's channel of that key (see CAudioLinkBuffer::append).
    bool append(int32_t key, int32_t handle, int32_t length) {
        return m_writeSet != nullptr && m_writeSet->append(key, handle, length);
    }

    CAudioLinkBuffer *current() const { return m_sets.isEmpty() ? nullptr : m_sets[0]; }
    CAudioLinkBuffer *writeSet() const { return m_writeSet; }
    int32_t setCount() const { return m_sets.count(); }
    CAudioLinkBuffer *set(int32_t index) const { return m_sets[index]; }
    CORVELContext *context() const { return m_context; }
    // Set while the current set has not been consumed from.
    bool isNewSet() const { return m_newSet; }
    void setNewSet(bool value) { m_newSet = value; }

    // The current set is used up and a later one is queued: the current set goes, the next one becomes
    // current, not yet read from. False when no later set is queued.
    bool moveToNextSet();
    // Keeps only the newest set, marked as not yet read from, and releases every block still queued in it.
    void reset();
    // Samples queued on the channel with that key, over every set.
    int64_t queuedSamples(int32_t key) const;

private:
    void refresh();

    CORVELContext *m_context;
    COwningArray<CAudioLinkBuffer, 4 * sizeof(void *)> m_sets;
    CAudioLinkBuffer *m_writeSet = nullptr;
    bool m_newSet = true;
};

} // namespace tarn
