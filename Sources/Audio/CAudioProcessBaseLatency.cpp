// CAudioProcessBase: latency alignment, the delays that bring every incoming channel to the input latency.
#include "Audio/CAudioProcessBase.h"

#include "Audio/CORVELContext.h"
#include "Audio/Filters/ORVELArithmeticKernels.h"

namespace tarn {

// Aligns every incoming channel to m_inputLatency. For each channel of a link's own source port
// that arrives early, it keeps a delay line whose tap is the shortfall. Delays not claimed in this
// pass are deleted by deleteUnusedDelays. rateChanged resets delay lines that already exist.
void CAudioProcessBase::alignLatencies(bool rateChanged) {
    for (CAudioProcessInput *port : m_inputs) {
        for (CAudioLinkInput *link : port->links) {
            // Every delay starts out unused, and only those claimed below survive
            // deleteUnusedDelays at the end of the link.
            for (CAudioLinkDelay *delay : link->delays)
                if (delay != nullptr)
                    delay->inUse = false;
            bool shiftPending = false;
            for (int32_t i = 0; i < link->refreshedCount; ++i) {
                CAudioLinkBlock *block = link->currentBlocks[i];
                if (block == nullptr)
                    continue;
                const int32_t key = block->key;
                // A channel given a clock-offset block by applyClockOffsets has its buffer
                // recorded in shiftTable under its key.
                if (link->shiftTable != nullptr && key >= 0 && key < kAudioMaxChannelKeys) {
                    // Inside a block inserted for the clock offset the channel waits for its delay.
                    const int32_t inserted = link->shiftTable[key];
                    // While the current block still lies in the same slot as the inserted buffer,
                    // the channel is skipped. Its delay then stays unused and is deleted, and the
                    // table is kept for the next pass.
                    if (inserted != -1 && block->handle != -1 && orvelSlotOf(inserted) == orvelSlotOf(block->handle)) {
                        shiftPending = true;
                        continue;
                    }
                    // Once the inserted block has moved on, the entry is cleared and the channel
                    // is aligned as usual.
                    link->shiftTable[key] = -1;
                }
                // key / 16 is the source port and key % 16 is the channel index, which also
                // indexes link->delays.
                if (static_cast<uint32_t>(key) / 16 != link->sourcePort)
                    continue;
                // Example: input latency 256 and block latency 64 give a 192-sample tap. A
                // difference of zero or less needs no delay, so an existing one is left unused and
                // deleted.
                const int32_t difference = m_inputLatency - block->latency;
                if (difference <= 0)
                    continue;
                CAudioLinkDelay *&delay = link->delays[key % 16];
                if (delay == nullptr) {
                    delay = new CAudioLinkDelay(m_context);
                    if (delay == nullptr) {
                        reportGraphFaultOnce(kGraphFaultAllocation, "Audio graph: memory for an alignment delay "
                                                                    "could not be allocated.");
                        continue;
                    }
                    delay->line.setOutputTap(0, 0.5);
                } else if (rateChanged) {
                    // A line kept across a rate change is reset, so history recorded at the old
                    // rate is not replayed.
                    delay->line.reset();
                }
                // The slot points at the link's currentBlocks entry, so delayInput reads whichever
                // block is current when it runs.
                delay->slot = &link->currentBlocks[i];
                delay->line.setOutputTap(difference, 0.5);
                delay->inUse = true;
            }
            // The shift table is dropped only when no channel of the link still waits on an
            // inserted block.
            if (!shiftPending)
                link->dropShiftTable();
            link->deleteUnusedDelays();
        }
    }
    // Lists every delay that survived, for the per-step processing.
    rebuildActiveDelays();
}

void CAudioProcessBase::rebuildActiveDelays() {
    m_activeDelays.clear();
    for (CAudioProcessInput *port : m_inputs)
        for (CAudioLinkInput *link : port->links)
            for (CAudioLinkDelay *delay : link->delays)
                if (delay != nullptr)
                    m_activeDelays.append(delay);
}

// Runs m_step samples of the block through the delay line. When the buffer is shared, the delayed
// samples go into a new buffer so the other holders still see the original.
void CAudioProcessBase::delayInput(CAudioLinkDelay &delay) {
    CAudioLinkBlock *block = delay.slot != nullptr ? *delay.slot : nullptr;
    // With no current block, or a step below one, there is nothing to delay.
    if (block == nullptr || m_step < 1)
        return;
    CModUtilDelay &line = delay.line;
    const int32_t handle = block->handle;
    // An invalid handle, or a reference count of one, lets the line write over its own input.
    if (!m_context->isValidHandle(handle) || m_context->referenceCount(handle) == 1) {
        // Only this link holds the buffer: delayed where it lies.
        line.holdFirstSample(handle);
        line.process(handle, handle, m_step);
        return;
    }
    const int32_t offset = orvelOffsetOf(handle);
    // The new buffer keeps the original offset, so sample positions inside the handle stay the
    // same.
    const int32_t buffer = m_context->acquireBuffer(offset + block->length * kBaseSampleBytes);
    const int32_t delayed = buffer == kORVELNoBuffer ? kORVELNoBuffer : orvelMakeHandle(buffer, offset);
    line.holdFirstSample(handle);
    line.process(handle, delayed, m_step);
    if (block->length > m_step) {
        // The rest of the block is carried over as it is; later steps delay it in place.
        const int64_t skip = static_cast<int64_t>(m_step) * kBaseSampleBytes;
        // Example: length 512 and step 128 copy the remaining 384 samples, starting 128 samples
        // into both buffers.
        m_context->queueKernel(ORVEL_copy, block->length - m_step, 0.0, orvelOffsetHandle(delayed, skip),
                               orvelOffsetHandle(handle, skip));
    }
    // Only this link's reference to the shared buffer is dropped, and the block now refers to the
    // delayed copy.
    m_context->releaseBuffer(handle);
    block->handle = delayed;
}

} // namespace tarn
