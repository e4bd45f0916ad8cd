#pragma once
// One numbered input port of a process: its incoming links, the port channels worked out from what the
// links carry, the channel table through which a step reads each channel's data, and the forwards by which a
// container hands the port's input on to children.
#include "Audio/CAudioLinkInput.h"
#include "Core/CArray.h"

#include <cstddef>
#include <cstdint>

namespace tarn {

class CAudioProcessBase;

// A port channel. `key` is the channel index (-1: empty); `handle` holds the summed step while the channel
// has more than one source.
struct CAudioInputChannel : CAudioChannelRecord {
    int32_t sourceCount;
};

// The port hands every step of its input on to a child's port through the child's incoming link.
struct CAudioInputForward {
    CAudioProcessBase *child;
    uint32_t childPort;
    CAudioLinkQueue *queue;
    CAudioLinkBuffer *set; // the block set being filled on the queue
};

struct CAudioProcessInput {
    // Port channels are numbered 0 to 15; the tables have room for 32 entries.
    static constexpr int32_t kMaxChannels = 32;
    static constexpr int32_t kMaxForwards = 64;

    // Not pinned, no links, every channel empty.
    explicit CAudioProcessInput(uint32_t number);
    CAudioProcessInput(const CAudioProcessInput &) = delete;
    CAudioProcessInput &operator=(const CAudioProcessInput &) = delete;

    static void *operator new(std::size_t size) noexcept;
    static void operator delete(void *block) noexcept;

    // The link whose queue this is, or null.
    CAudioLinkInput *linkOfQueue(const CAudioLinkQueue *queue) const;
    // Index of the forward to that child port, or -1.
    int32_t findForward(const CAudioProcessBase *child, uint32_t childPort) const;

    uint32_t number;
    bool pinned = false;
    COwningArray<CAudioLinkInput, 4 * sizeof(void *)> links;
    // For each port channel, the record that describes its data during a step: the single source's current
    // block, or the channel itself when its sources are summed.
    CAudioChannelRecord *channelTable[kMaxChannels] = {};
    CAudioInputChannel channels[kMaxChannels];
    int32_t channelCount = 0;
    // The current-block slots of the contributing links, grouped by channel in channel order.
    CArray<CAudioLinkBlock **, 4 * sizeof(void *)> sourceSlots;
    CAudioInputForward forwards[kMaxForwards] = {};
    int32_t forwardCount = 0;
    // Links of this port that started a new block set or died during the current gather.
    int32_t changeCount = 0;
};

} // namespace tarn
