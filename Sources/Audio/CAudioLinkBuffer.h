#pragma once
// A block set: what one producer appends to one incoming link while its output layout stays the same. Every
// channel of the set has a ring of queued blocks; a block is a kernel-context buffer handle and a length, and
// each queued block holds one reference to its buffer.
#include <cstddef>
#include <cstdint>

namespace tarn {

class CORVELContext;

// The four fields through which a port channel describes its data for a step, shared by the records a
// channel table points at (a queued block, or a port channel whose sources are summed).
struct CAudioChannelRecord {
    int32_t key;     // channel key (source output port * 16 + channel index), or the port channel's index
    int32_t group;   // channel group; channels of different groups are never summed
    int32_t latency; // samples accumulated on the path
    int32_t handle;  // buffer handle of the data, -1 for none
};

// One queued block of one channel. The handle addresses the block's first unconsumed sample.
struct CAudioLinkBlock : CAudioChannelRecord {
    int32_t length; // samples remaining
    CAudioLinkBlock *next;
};

// The ring of one channel of a block set: 16 records, so at most 15 pending blocks (empty when read equals
// write).
struct CAudioLinkChannel {
    static constexpr int32_t kRecords = 16;

    CAudioLinkBlock *read;
    CAudioLinkBlock *write;
    CAudioLinkBlock records[kRecords];
    CAudioLinkChannel *next; // next channel of the same set, in creation order

    // An empty ring whose records all carry the descriptor.
    void setUp(int32_t key, int32_t group, int32_t latency);
    bool isEmpty() const { return read == write; }
    bool isFull() const { return write->next == read; }
    // The record in front of the read record (where a block can be put back in front of the queue).
    CAudioLinkBlock *beforeRead() { return &records[(read - records + kRecords - 1) % kRecords]; }
    // Samples queued from read to write.
    int64_t queuedSamples() const;
};

// Key and channel limits of a block set: keys 0 to 31 (source ports 0 and 1), 32 channels.
constexpr int32_t kAudioMaxChannelKeys = 32;
constexpr int32_t kAudioMaxSetChannels = 32;

class CAudioLinkBuffer {
public:
    // A set with one channel ring and no channel yet.
    CAudioLinkBuffer(CORVELContext *context, double sampleRate);
    // Releases every queued block.
    ~CAudioLinkBuffer();
    CAudioLinkBuffer(const CAudioLinkBuffer &) = delete;
    CAudioLinkBuffer &operator=(const CAudioLinkBuffer &) = delete;

    static void *operator new(std::size_t size) noexcept;
    static void operator delete(void *block) noexcept;

    // Channel descriptor set-up: a ring for the key (the first ring while the set has no channel), its
    // records preset with key, group and latency, appended in creation order and entered in the key table.
    // Null, logged once, for a key outside 0 to 31, a key already set up, more than 32 channels or a ring
    // that cannot be allocated.
    CAudioLinkChannel *addChannel(int32_t key, int32_t group, int32_t latency);
    CAudioLinkChannel *channelOfKey(int32_t key) const {
        return key >= 0 && key < m_keyTableSize ? m_byKey[key] : nullptr;
    }
    CAudioLinkChannel *channel(int32_t index) const { return m_channels[index]; }
    int32_t channelCount() const { return m_channelCount; }
    CAudioLinkChannel *firstChannel() const { return m_channels[0]; }
    double sampleRate() const { return m_sampleRate; }
    int32_t keyTableSize() const { return m_keyTableSize; }
    CORVELContext *context() const { return m_context; }

    // Queues a block on the channel of the key; the buffer gains one reference. False, logged once, when
    // the set has no channel of that key or its ring is full (the block is then not queued and keeps no
    // reference). A block of no samples is not queued.
    bool append(int32_t key, int32_t handle, int32_t length);
    // Releases every queued block of every channel from its read position on; the rings become empty.
    void releaseBlocks();
    // True when the first ring holds no block.
    bool isEmpty() const { return m_channels[0]->isEmpty(); }

private:
    double m_sampleRate;
    CAudioLinkChannel *m_channels[kAudioMaxSetChannels];
    int32_t m_channelCount;
    CORVELContext *m_context;
    int32_t m_keyTableSize;
    CAudioLinkChannel *m_byKey[kAudioMaxChannelKeys];
    // The first ring lives with the set; the others are allocated as channels are added.
    CAudioLinkChannel m_firstRing;
};

// Writes a line to the debug log the first time a kind of graph fault happens in this process, so that an
// overflowing table or ring is seen without flooding the log; on the audio thread the line waits in memory
// for the next flush (flushDeferredDebugLog), so processing never touches the log file.
void reportGraphFaultOnce(uint32_t kind, const char *text);
// Forgets which faults were reported (for tests).
void resetGraphFaultReports();

enum : uint32_t {
    kGraphFaultRingFull = 1,
    kGraphFaultNoChannel = 2,
    kGraphFaultChannelTable = 4,
    kGraphFaultOutputLinks = 8,
    kGraphFaultForwards = 16,
    kGraphFaultAllocation = 32,
};

} // namespace tarn
