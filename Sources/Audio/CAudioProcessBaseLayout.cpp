// CAudioProcessBase: input layout (port channels, rate, input latency), fast-path lists and clock offsets.
#include "Audio/CAudioProcessBase.h"

#include "Audio/CORVELContext.h"
#include "Audio/Filters/ORVELArithmeticKernels.h"
#include "Core/PoolAlloc.h"

#include <algorithm>

namespace tarn {

// Rebuilds each port's channel table from the current blocks of its links. It drops dead links and
// unpinned ports, takes the sample rate from the first link, sets m_inputLatency to the highest
// own-port channel latency and decides the fast path. Returns true when the channel layout, the
// rate or the input latency changed.
bool CAudioProcessBase::updateInputLayout() {
    // Clock offsets go first, because inserting blocks changes the current blocks read below.
    if (m_timeBaseChanges > 0) {
        m_timeBaseChanges = 0;
        applyClockOffsets();
    }
    const double oldRate = m_sampleRate;
    const int32_t oldLatency = m_inputLatency;
    m_layoutChanges = 0;
    m_inputLatency = 0;
    bool changed = false;
    bool fastPathRuledOut = false;
    bool rateTaken = false;

    for (int32_t p = 0; p < m_inputs.count();) {
        CAudioProcessInput &port = *m_inputs[p];
        // Walking backwards lets remove(l) drop entries without skipping the next one.
        for (int32_t l = port.links.count() - 1; l >= 0; --l) {
            const CAudioLinkInput *link = port.links[l];
            // A link goes only when it is no longer alive and has no samples available.
            if (!link->alive && link->availability == 0)
                port.links.remove(l);
        }
        // A port with neither links nor forwards loses its pin, but port number 0 is never
        // removed.
        if (port.links.isEmpty() && port.forwardCount == 0)
            port.pinned = false;
        if (!port.pinned && port.number != 0) {
            if (m_mainInput == &port)
                m_mainInput = nullptr;
            m_inputs.remove(p);
            changed = true;
            // p is not advanced, because the removal moved the next port into index p.
            continue;
        }
        for (CAudioLinkInput *link : port.links) {
            // The rate comes from the first link met; the rates of later links are not compared
            // with it.
            if (!rateTaken) {
                m_sampleRate = link->sampleRate;
                m_samplePeriod = 1.0 / m_sampleRate;
                rateTaken = true;
            }
            for (int32_t i = 0; i < link->refreshedCount && i < link->channelCount; ++i) {
                const CAudioLinkBlock *block = link->currentBlocks[i];
                // Only channels of the link's own source port count towards the input latency.
                if (block != nullptr && static_cast<uint32_t>(block->key) / 16 == link->sourcePort)
                    m_inputLatency = std::max(m_inputLatency, block->latency);
            }
        }
        // Port channel k gathers every channel with index k, of the first group seen for it.
        port.sourceSlots.clear();
        int32_t count = 0;
        // Indices 0 to 15 match key % 16.
        for (int32_t index = 0; index < 16; ++index) {
            int32_t sources = 0;
            int32_t group = 0;
            for (CAudioLinkInput *link : port.links) {
                for (int32_t i = 0; i < link->refreshedCount && i < link->channelCount; ++i) {
                    const CAudioLinkBlock *block = link->currentBlocks[i];
                    if (block == nullptr || static_cast<uint32_t>(block->key) / 16 != link->sourcePort ||
                        block->key % 16 != index)
                        continue;
                    // The first matching block fixes the group for this index. If group 2 is seen
                    // first at index 3, blocks of group 5 at index 3 are skipped.
                    if (sources == 0)
                        group = block->group;
                    else if (block->group != group)
                        continue;
                    // Slots are appended in index order, so the sources of one channel sit
                    // together in sourceSlots.
                    port.sourceSlots.append(&link->currentBlocks[i]);
                    ++sources;
                }
            }
            if (sources == 0)
                continue;
            // Channels are packed. If only indices 0 and 3 have sources, channels[0].key is 0 and
            // channels[1].key is 3.
            CAudioInputChannel &channel = port.channels[count];
            if (channel.key != index || channel.group != group)
                changed = true;
            channel.key = index;
            channel.group = group;
            channel.handle = -1;
            channel.sourceCount = sources;
            // A channel mixed from more than one source rules out the fast path.
            if (sources > 1)
                fastPathRuledOut = true;
            port.channelTable[count] = &channel;
            ++count;
        }
        if (count == 0)
            fastPathRuledOut = true;
        // When the port now has fewer channels, the trailing entries are cleared so no stale key
        // or table pointer remains.
        if (count != port.channelCount) {
            for (int32_t c = count; c < port.channelCount; ++c) {
                port.channels[c].key = -1;
                port.channels[c].sourceCount = 0;
                port.channelTable[c] = nullptr;
            }
            changed = true;
        }
        port.channelCount = count;
        if (port.links.isEmpty())
            fastPathRuledOut = true;
        ++p;
    }
    // Every channel reaches the step aligned to the input latency.
    for (CAudioProcessInput *port : m_inputs)
        for (int32_t c = 0; c < port->channelCount; ++c)
            port->channels[c].latency = m_inputLatency;
    // With no link at all, the default rate is used.
    if (!rateTaken) {
        m_sampleRate = kDefaultRate;
        m_samplePeriod = 1.0 / kDefaultRate;
    }
    // The latency is in seconds. Example: 256 samples at 48000 Hz give about 0.00533 s, the amount
    // applyDueChanges moves changes by.
    m_latencyShift = m_useTimeShift ? m_inputLatency / m_sampleRate : 0.0;

    for (CAudioProcessInput *port : m_inputs) {
        // Forwards are restarted only on ports with a pending change count, which is then zeroed.
        if (port->changeCount == 0)
            continue;
        port->changeCount = 0;
        for (int32_t i = 0; i < port->forwardCount; ++i)
            restartForward(port->forwards[i], *port);
    }

    // The fast path needs port number 0 first, with links, and no channel or port that ruled it
    // out.
    m_fastPathValid =
        !fastPathRuledOut && !m_inputs.isEmpty() && m_inputs[0]->number == 0 && !m_inputs[0]->links.isEmpty();
    if (m_fastPathValid)
        rebuildFlatLists();

    // rateChanged resets existing delay lines in alignLatencies.
    const bool rateChanged = m_sampleRate != oldRate;
    alignLatencies(rateChanged);
    return changed || rateChanged || m_inputLatency != oldLatency;
}

// Builds the flat link list and one copy entry per channel. Pairing sourceSlots[c] with channel c
// holds because the fast path is set only when each channel has exactly one source.
void CAudioProcessBase::rebuildFlatLists() {
    m_linkList.clear();
    m_channelCopies.clear();
    for (CAudioProcessInput *port : m_inputs) {
        for (CAudioLinkInput *link : port->links)
            m_linkList.append(link);
        for (int32_t c = 0; c < port->channelCount && c < port->sourceSlots.count(); ++c)
            m_channelCopies.append(ChannelCopy{port->sourceSlots[c], &port->channelTable[c]});
    }
    rebuildForwardFeeds();
}

// Turns each link's positive clock offset into a block of d samples inserted ahead of the read
// position of every channel ring. It records the buffer in shiftTable, refreshes the link's
// current blocks and clears the offset.
void CAudioProcessBase::applyClockOffsets() {
    for (CAudioProcessInput *port : m_inputs) {
        for (CAudioLinkInput *link : port->links) {
            if (link->clockOffset == 0.0)
                continue;
            // Example: an offset of 0.001 s at 48000 Hz gives a 48-sample block.
            const double shift = roundHalfAway(link->clockOffset * link->sampleRate);
            if (shift <= 0)
                continue;
            // A larger shift is capped at kStepLimit samples.
            const int32_t d = static_cast<int32_t>(std::min<double>(shift, kStepLimit));
            CAudioLinkBuffer *set = link->queue.current();
            const int32_t channels = set != nullptr ? set->channelCount() : 0;
            for (int32_t i = 0; i < channels; ++i) {
                CAudioLinkChannel *ring = set->channel(i);
                // A full ring has no room for the block, so that channel gets no shift.
                if (ring->isFull()) {
                    reportGraphFaultOnce(kGraphFaultRingFull, "Audio graph: a link queue already held 15 blocks; "
                                                              "a further block was dropped.");
                    continue;
                }
                const int32_t key = ring->read->key;
                // An empty ring gives -1 as the handle for ORVEL_filld.
                const int32_t current = ring->isEmpty() ? -1 : ring->read->handle;
                int64_t queued = 0;
                for (const CAudioLinkInput *other : port->links)
                    if (other != link)
                        queued = std::max(queued, other->queue.queuedSamples(key));
                // Silence covers at most the samples the port's other links hold queued for the
                // key. Example: 30 queued and d = 48 give 30 zeros, and the other 18 samples come
                // from ORVEL_filld with the current handle.
                const int32_t zeros = static_cast<int32_t>(std::min<int64_t>(queued, d));
                const int32_t buffer = m_context->acquireBuffer(d * kBaseSampleBytes);
                if (zeros > 0)
                    m_context->queueKernel(ORVEL_fill0, zeros, 0.0, buffer);
                if (d > zeros)
                    m_context->queueKernel(ORVEL_filld, d - zeros, 0.0,
                                           orvelOffsetHandle(buffer, static_cast<int64_t>(zeros) * kBaseSampleBytes),
                                           current);
                if (link->shiftTable == nullptr) {
                    // The table is allocated lazily, and every key starts at -1. If the allocation
                    // fails, nothing is recorded and alignLatencies treats the channel as not
                    // waiting.
                    link->shiftTable = static_cast<int32_t *>(poolAlloc(kAudioMaxChannelKeys * sizeof(int32_t)));
                    if (link->shiftTable != nullptr)
                        std::fill(link->shiftTable, link->shiftTable + kAudioMaxChannelKeys, -1);
                }
                if (link->shiftTable != nullptr && key >= 0 && key < kAudioMaxChannelKeys)
                    link->shiftTable[key] = buffer;
                // The slot before the read position becomes the read block, so it is consumed
                // first.
                CAudioLinkBlock *inserted = ring->beforeRead();
                inserted->handle = buffer;
                inserted->length = d;
                ring->read = inserted;
            }
            link->availability = link->refreshCurrentBlocks();
            // The step is lowered to the link's availability and never raised here.
            if (link->availability > 0 && link->availability < m_step)
                m_step = link->availability;
            link->clockOffset = 0.0;
        }
    }
}

} // namespace tarn
