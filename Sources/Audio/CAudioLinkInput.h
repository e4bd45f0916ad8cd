#pragma once
// One incoming link of an input port: the queue its producer appends to, the consumer's view of the current
// block of every channel, the clock offset still to be turned into samples, and the alignment delays of its
// channels. Owned by its port; used on the audio thread only.
#include "Audio/CAudioLinkDelay.h"
#include "Audio/CAudioLinkQueue.h"

#include <cstddef>
#include <cstdint>

namespace tarn {

struct CAudioLinkInput {
    // Alive, with a queue of one empty block set on the context.
    CAudioLinkInput(CORVELContext *context, uint32_t sourcePort, double clockOffset, int32_t *portChangeCounter);
    // Deletes the delays and the shift table; the queue releases its blocks.
    ~CAudioLinkInput();
    CAudioLinkInput(const CAudioLinkInput &) = delete;
    CAudioLinkInput &operator=(const CAudioLinkInput &) = delete;

    static void *operator new(std::size_t size) noexcept;
    static void operator delete(void *block) noexcept;

    // Points the current-block slots at the read record of every channel of the current set and returns the
    // availability: the remaining length of channel 0's current block, 0 when its ring is empty.
    int32_t refreshCurrentBlocks();
    // Drops the shift table (no inserted block pending any more).
    void dropShiftTable();
    // Deletes the delays that are not in use.
    void deleteUnusedDelays();

    // Cleared by the producer side when the link goes away; a dead link is deleted once it holds no samples.
    bool alive = true;
    // Producer clock minus consumer clock (seconds) when the link was attached, until turned into samples.
    double clockOffset;
    // By channel key: the handle of the block inserted in front for the clock offset, -1 for none; null when
    // no inserted block is pending.
    int32_t *shiftTable = nullptr;
    uint32_t sourcePort;
    CAudioLinkQueue queue;
    // For each channel of the current set (creation order) its ring's read record.
    CAudioLinkBlock *currentBlocks[kAudioMaxSetChannels] = {};
    int32_t refreshedCount = 0;
    int32_t availability = 0;
    // Taken from the current set at its first read.
    int32_t channelCount = 0;
    double sampleRate = 44100.0;
    int32_t *portChangeCounter;
    // By channel index (key mod 16).
    CAudioLinkDelay *delays[16] = {};
};

} // namespace tarn
