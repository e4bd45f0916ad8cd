/*
 * Implements block sets. Each channel is a 16-record ring preset with its descriptor, channels are
 * chained in creation order and indexed by key, append takes one buffer reference per queued
 * block, and releaseBlocks gives those references back. The first ring is embedded in the set,
 * while later rings come from the pool and are freed by the destructor. Faults are logged once per
 * kind per process through an atomic bit mask.
 */
#include "Audio/CAudioLinkBuffer.h"

#include "Audio/CORVELContext.h"
#include "Core/DebugLog.h"
#include "Core/PoolAlloc.h"

#include <atomic>
#include <new>

namespace tarn {

namespace {

// One bit per fault kind that has already been logged.
std::atomic<uint32_t> g_reportedFaults{0};

} // namespace

void reportGraphFaultOnce(uint32_t kind, const char *text) {
    // fetch_or sets the kind's bit and returns the previous mask, so only the call that first sets
    // the bit writes the log line, even when several threads report at once.
    if ((g_reportedFaults.fetch_or(kind, std::memory_order_relaxed) & kind) != 0)
        return;
    writeDebugLog(CString(text));
}

void resetGraphFaultReports() { g_reportedFaults.store(0, std::memory_order_relaxed); }

void CAudioLinkChannel::setUp(int32_t key, int32_t group, int32_t latency) {
    // Each record points to the following one, and record 15 points back to record 0, closing the
    // ring; a handle of -1 and a length of 0 mark a record as unused.
    for (int32_t i = 0; i < kRecords; ++i) {
        CAudioLinkBlock &record = records[i];
        record.key = key;
        record.group = group;
        record.latency = latency;
        record.handle = -1;
        record.length = 0;
        record.next = &records[(i + 1) % kRecords];
    }
    // read equal to write means the ring is empty. One record always stays unused so that a full
    // ring (write->next equals read) differs from an empty one, which caps the queue at 15 blocks.
    read = records;
    write = records;
    next = nullptr;
}

int64_t CAudioLinkChannel::queuedSamples() const {
    int64_t samples = 0;
    // Sums the remaining lengths from read up to, but not including, write.
    for (const CAudioLinkBlock *block = read; block != write; block = block->next)
        samples += block->length;
    return samples;
}

CAudioLinkBuffer::CAudioLinkBuffer(CORVELContext *context, double sampleRate)
    : m_sampleRate(sampleRate), m_channels{}, m_channelCount(0), m_context(context), m_keyTableSize(0), m_byKey{} {
    // The embedded ring is set up before any addChannel, so firstChannel, isEmpty and
    // releaseBlocks always have a valid ring.
    m_firstRing.setUp(0, 0, 0);
    m_channels[0] = &m_firstRing;
}

CAudioLinkBuffer::~CAudioLinkBuffer() {
    releaseBlocks();
    // Starts at 1 because channel 0 is the embedded ring, which was not allocated from the pool.
    for (int32_t i = 1; i < m_channelCount; ++i)
        poolFree(m_channels[i]);
}

void *CAudioLinkBuffer::operator new(std::size_t size) noexcept { return poolAlloc(size); }

void CAudioLinkBuffer::operator delete(void *block) noexcept { poolFree(block); }

CAudioLinkChannel *CAudioLinkBuffer::addChannel(int32_t key, int32_t group, int32_t latency) {
    // Out-of-range keys, duplicate keys and a full channel table are all rejected before any
    // allocation takes place.
    if (key < 0 || key >= kAudioMaxChannelKeys || m_byKey[key] != nullptr || m_channelCount >= kAudioMaxSetChannels) {
        reportGraphFaultOnce(kGraphFaultChannelTable, "Audio graph: a channel outside the 32 channel keys of a block "
                                                      "set was left out.");
        return nullptr;
    }
    // The first channel reuses the embedded ring; every later channel is allocated and linked
    // behind the previous last one.
    CAudioLinkChannel *ring = &m_firstRing;
    if (m_channelCount > 0) {
        ring = static_cast<CAudioLinkChannel *>(poolAlloc(sizeof(CAudioLinkChannel)));
        if (ring == nullptr) {
            reportGraphFaultOnce(kGraphFaultAllocation, "Audio graph: memory for a link channel could not be "
                                                        "allocated; the channel was left out.");
            return nullptr;
        }
        m_channels[m_channelCount - 1]->next = ring;
    }
    ring->setUp(key, group, latency);
    m_channels[m_channelCount++] = ring;
    m_byKey[key] = ring;
    // The key table size grows to the highest key plus one and bounds channelOfKey; for example,
    // keys 0 and 17 give a size of 18.
    if (key + 1 > m_keyTableSize)
        m_keyTableSize = key + 1;
    return ring;
}

bool CAudioLinkBuffer::append(int32_t key, int32_t handle, int32_t length) {
    // An empty block would stand in the queue forever: there is nothing to consume it.
    if (length <= 0)
        return true;
    CAudioLinkChannel *ring = channelOfKey(key);
    if (ring == nullptr) {
        reportGraphFaultOnce(kGraphFaultNoChannel, "Audio graph: a block for a channel that its block set does not "
                                                   "carry was dropped.");
        return false;
    }
    if (ring->isFull()) {
        reportGraphFaultOnce(kGraphFaultRingFull, "Audio graph: a link queue already held 15 blocks; a further "
                                                  "block was dropped.");
        return false;
    }
    // The reference is taken only after every check has passed, so a rejected block holds no
    // reference.
    m_context->addBufferReference(handle);
    ring->write->handle = handle;
    ring->write->length = length;
    // write moves to the next record only after the current one has been filled.
    ring->write = ring->write->next;
    return true;
}

void CAudioLinkBuffer::releaseBlocks() {
    // Even with no channel set up, the embedded first ring is still drained.
    for (int32_t i = 0; i < (m_channelCount > 0 ? m_channelCount : 1); ++i) {
        CAudioLinkChannel *ring = m_channels[i];
        while (ring->read != ring->write) {
            // Each queued block gives back its reference, and its record is reset to the unused
            // state.
            m_context->releaseBuffer(ring->read->handle);
            ring->read->handle = -1;
            ring->read->length = 0;
            ring->read = ring->read->next;
        }
    }
}

} // namespace tarn
