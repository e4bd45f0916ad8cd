/*
 * Creates and tears down one incoming link of an input port, and keeps the consumer's per-channel
 * view of its queue's current block set. Each call to refreshCurrentBlocks copies the read record
 * of every channel into currentBlocks and reports how many samples channel 0 still holds. The
 * destructor deletes the delays and frees the pool-allocated shift table.
 */
#include "Audio/CAudioLinkInput.h"

#include "Core/PoolAlloc.h"

namespace tarn {

CAudioLinkInput::CAudioLinkInput(CORVELContext *context, uint32_t sourcePort, double clockOffset,
                                 int32_t *portChangeCounter)
    : clockOffset(clockOffset), sourcePort(sourcePort), queue(context), portChangeCounter(portChangeCounter) {}

CAudioLinkInput::~CAudioLinkInput() {
    for (CAudioLinkDelay *&delay : delays) {
        delete delay;
        delay = nullptr;
    }
    dropShiftTable();
}

void *CAudioLinkInput::operator new(std::size_t size) noexcept { return poolAlloc(size); }

void CAudioLinkInput::operator delete(void *block) noexcept { poolFree(block); }

int32_t CAudioLinkInput::refreshCurrentBlocks() {
    const CAudioLinkBuffer *set = queue.current();
    const int32_t count = set != nullptr ? set->channelCount() : 0;
    for (int32_t i = 0; i < count; ++i)
        currentBlocks[i] = set->channel(i)->read;
    // Slots that the previous refresh filled beyond the new count are cleared, so a smaller set
    // leaves no pointer into the old one; e.g. 4 channels and then 2 clears slots 2 and 3.
    for (int32_t i = count; i < refreshedCount; ++i)
        currentBlocks[i] = nullptr;
    refreshedCount = count;
    // Availability comes from channel 0 alone: no set, no channels or an empty first ring gives 0.
    if (count == 0 || set->firstChannel()->isEmpty())
        return 0;
    return set->firstChannel()->read->length;
}

void CAudioLinkInput::dropShiftTable() {
    poolFree(shiftTable);
    shiftTable = nullptr;
}

void CAudioLinkInput::deleteUnusedDelays() {
    for (CAudioLinkDelay *&delay : delays) {
        // Delays marked in use keep their objects; a freed slot becomes null, so a later lookup by
        // channel index finds nothing there.
        if (delay != nullptr && !delay->inUse) {
            delete delay;
            delay = nullptr;
        }
    }
}

} // namespace tarn
