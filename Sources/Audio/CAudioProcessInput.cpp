/*
 * Sets up a port with every channel empty, gives it pool-backed allocation, and finds a link by
 * the address of its queue or a forward by child and port.
 */
#include "Audio/CAudioProcessInput.h"

#include "Core/PoolAlloc.h"

namespace tarn {

// Key -1 marks a channel as empty, and handle -1 means no summed step exists yet.
CAudioProcessInput::CAudioProcessInput(uint32_t number) : number(number) {
    for (CAudioInputChannel &channel : channels) {
        channel.key = -1;
        channel.group = 0;
        channel.latency = 0;
        channel.handle = -1;
        channel.sourceCount = 0;
    }
}

void *CAudioProcessInput::operator new(std::size_t size) noexcept { return poolAlloc(size); }

void CAudioProcessInput::operator delete(void *block) noexcept { poolFree(block); }

CAudioLinkInput *CAudioProcessInput::linkOfQueue(const CAudioLinkQueue *queue) const {
    for (CAudioLinkInput *link : links)
        if (&link->queue == queue)
            return link;
    return nullptr;
}

// Only the first forwardCount entries are searched, and both the child and the port must match.
int32_t CAudioProcessInput::findForward(const CAudioProcessBase *child, uint32_t childPort) const {
    for (int32_t i = 0; i < forwardCount; ++i)
        if (forwards[i].child == child && forwards[i].childPort == childPort)
            return i;
    return -1;
}

} // namespace tarn
