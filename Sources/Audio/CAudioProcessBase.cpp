// CAudioProcessBase: life, set-up, ports, the output side and the steps (start, end, reset).
#include "Audio/CAudioProcessBase.h"

#include "Audio/CAudioParamCollector.h"
#include "Audio/CAudioParamFilter.h"
#include "Audio/CAudioParamFilterDef.h"
#include "Audio/CAudioParamProcessListener.h"
#include "Audio/CAudioProcessDefBase.h"
#include "Audio/CORVELContext.h"
#include "Audio/Filters/ORVELArithmeticKernels.h"
#include "Core/CError.h"
#include "Core/CString.h"
#include "Core/CStringList.h"
#include "Core/PoolAlloc.h"

namespace tarn {

namespace {

// The location line of a failed parameter filter: fixed, so that it does not move with edits of this file.
constexpr int32_t kFilterInitLine = 186;

} // namespace

// --- life and set-up ---

CAudioProcessBase::CAudioProcessBase() = default;

// Tear-down order: the listener registrations and remap names leave the collector first, then the
// filters (newest first), the flat lists and the parameter map, then the ports, and last the pool
// blocks.
CAudioProcessBase::~CAudioProcessBase() {
    while (m_registrations != nullptr) {
        CAudioParamProcessListener *registration = m_registrations;
        // The next registration is read before the current one is removed, so the walk never reads
        // a registration after it has left the chain.
        m_registrations = registration->ownerNext;
        CAudioParamCollector::removeProcessListener(registration);
    }
    if (m_owner.collector != nullptr)
        for (const CString *name : m_namesInUse)
            m_owner.collector->dropRemap(*name);
    m_namesInUse.clear();
    while (!m_paramFilters.isEmpty()) {
        CAudioParamFilter *filter = m_paramFilters.last();
        m_paramFilters.remove(m_paramFilters.count() - 1);
        delete filter;
    }
    m_params.clear();
    m_linkList.clear();
    m_channelCopies.clear();
    m_forwardFeeds.clear();
    m_activeDelays.clear();
    // The ports go with their links, block sets and delays; their buffers return to the context.
    m_inputs.clear();
    // These blocks are freed only after m_params is cleared, because private bindings use
    // addresses inside m_privateKeyBlocks as their keys.
    for (CAudioTimedFlag *block : m_timedBlocks)
        poolFree(block);
    for (unsigned char *block : m_privateKeyBlocks)
        poolFree(block);
}

// Because this operator new is noexcept, a new-expression yields null instead of throwing when
// poolAlloc returns null, and no constructor runs.
void *CAudioProcessBase::operator new(std::size_t size) noexcept { return poolAlloc(size); }

void CAudioProcessBase::operator delete(void *block) noexcept { poolFree(block); }

CError *CAudioProcessBase::init() { return nullptr; }

void CAudioProcessBase::updateParams() {}

void CAudioProcessBase::process() {}

void CAudioProcessBase::prepare() {}

// The rates are not taken from the setup: the sample rate restarts at 44100 with a period of
// 1/44100 (about 22.7 microseconds). Port 0 is created last, so it exists before the parameters
// are bound and init runs.
void CAudioProcessBase::setUp(const CAudioProcessSetup &setup) {
    m_name = setup.name;
    m_definition = setup.definition;
    m_owner = setup.owner;
    m_context = setup.owner.context;
    m_env = setup.owner.env;
    m_time = setup.time;
    m_groupIndex = setup.groupIndex;
    m_elementIndex = setup.elementIndex;
    m_isInstance = setup.isInstance;
    m_inStack = setup.inStack;
    m_useAllParamGroups = setup.useAllParamGroups;
    m_useAllParamElements = setup.useAllParamElements;
    m_useTimeShift = setup.useTimeShift;
    m_weightedInput = setup.weightedInput;
    m_group0 = setup.group0;
    m_element0 = setup.element0;
    m_sampleRate = kDefaultRate;
    m_samplePeriod = 1.0 / kDefaultRate;
    createMainInput();
}

// Without a collector nothing is entered or recorded. A recorded name is dropped from the
// collector again by the destructor.
void CAudioProcessBase::registerRemap(const CString &name, const CString &target) {
    if (m_owner.collector == nullptr)
        return;
    m_owner.collector->addRemap(name, target);
    m_namesInUse.add(name);
}

CError *CAudioProcessBase::addParamFilter(const CAudioParamFilterDef &definition) {
    const CString &processName = m_name != nullptr ? *m_name : emptyString;
    CAudioParamFilter *filter = definition.createFilter();
    if (filter == nullptr)
        return addError(nullptr, kBaseUnit, __LINE__, processName, "Out of memory.");
    CStringList sources;
    CStringList destinations;
    for (const CString *name : definition.sourceNames)
        sources.add(CAudioProcessDefBase::resolveName(name != nullptr ? *name : emptyString, processName));
    for (const CString *name : definition.destinationNames)
        destinations.add(CAudioProcessDefBase::resolveName(name != nullptr ? *name : emptyString, processName));
    CError *error = filter->init(&definition, m_owner.collector, sources, destinations);
    // The filter is brought up to the process's current time only after init succeeded. Either
    // failure takes the same path below.
    if (error == nullptr)
        error = filter->update(m_time);
    if (error != nullptr) {
        delete filter;
        return withLocation(error, kBaseUnit, kFilterInitLine, processName);
    }
    // A filter is kept only after it passed both init and update, so m_paramFilters never holds a
    // failed one.
    m_paramFilters.append(filter);
    return nullptr;
}

// --- ports ---

void CAudioProcessBase::createMainInput() {
    if (m_mainInput == nullptr)
        m_mainInput = findOrCreateInput(0);
}

CAudioProcessInput *CAudioProcessBase::findInput(uint32_t number) const {
    for (CAudioProcessInput *port : m_inputs)
        if (port->number == number)
            return port;
    return nullptr;
}

CAudioProcessInput *CAudioProcessBase::findOrCreateInput(uint32_t number) {
    if (CAudioProcessInput *port = findInput(number))
        return port;
    CAudioProcessInput *port = new CAudioProcessInput(number);
    if (port == nullptr)
        return nullptr;
    m_inputs.append(port);
    // Whichever port 0 is created first becomes the main input.
    if (number == 0 && m_mainInput == nullptr)
        m_mainInput = port;
    // A new port leaves the flat lists out of date, so the next prepareStep takes the full
    // gatherInputs route.
    m_fastPathValid = false;
    return port;
}

// --- output side ---

void CAudioProcessBase::setOutputChannels(const CAudioChannelRecord *channels, int32_t count) {
    // Channels past 32 are dropped with a one-time report. For example, a count of 40 copies 32
    // records. A negative count copies nothing and stores 0.
    if (count > kMaxOutputChannels) {
        reportGraphFaultOnce(kGraphFaultChannelTable, "Audio graph: a process had more than 32 output channels; "
                                                      "the rest were left out.");
        count = kMaxOutputChannels;
    }
    for (int32_t c = 0; c < count; ++c) {
        m_outputChannels[c] = channels[c];
        // The handle is cleared because output records only describe the channels; the sample
        // buffers go out through handOutput.
        m_outputChannels[c].handle = -1;
    }
    m_outputChannelCount = count < 0 ? 0 : count;
}

void CAudioProcessBase::restartOutputs() {
    ++m_outputSetStarts;
    // Each link gets a fresh block set at the output rate. A link whose queue has no room gets a
    // null destination, which handOutput then skips.
    for (int32_t i = 0; i < m_outputLinks.count(); ++i)
        m_destinations[i] = startBlockSet(m_outputLinks[i].queue, m_outputRate, m_outputChannels, m_outputChannelCount);
}

void CAudioProcessBase::handOutput(int32_t key, int32_t handle, int32_t length) {
    for (int32_t i = 0; i < m_outputLinks.count(); ++i)
        if (m_destinations[i] != nullptr)
            m_destinations[i]->append(key, handle, length);
    // The caller's reference is released after the appends, even when there is no destination, so
    // each call consumes exactly one reference from the caller.
    m_context->releaseBuffer(handle);
}

// --- step start ---

bool CAudioProcessBase::checkLink(CAudioLinkInput &link) {
    // The availability is stored so that consumeLink knows whether this step used the link.
    const int32_t available = link.refreshCurrentBlocks();
    link.availability = available;
    if (available > 0) {
        // A new block set brings its own channel count and rate, so a layout change is counted for
        // the process and for the link's port.
        if (link.queue.isNewSet()) {
            const CAudioLinkBuffer *set = link.queue.current();
            link.channelCount = set->channelCount();
            link.sampleRate = set->sampleRate();
            ++m_layoutChanges;
            ++*link.portChangeCounter;
        }
        // The step is the smallest availability over all links. For example, links with 256 and
        // 128 samples give a step of 128.
        if (available < m_step)
            m_step = available;
        return true;
    }
    // A live link with no samples holds the whole step back. A dead empty link instead counts a
    // layout change, so the layout update can drop it, and it does not block the step.
    if (link.alive)
        return false;
    ++m_layoutChanges;
    ++*link.portChangeCounter;
    return true;
}

void CAudioProcessBase::afterAvailability() {
    // A layout change takes effect only when updateInputLayout reports a real change. Every bound
    // parameter's changed mask is then set to all groups, so updateParams reacts as if every value
    // had changed.
    if (m_layoutChanges > 0 && updateInputLayout()) {
        m_paramsForced = true;
        for (auto &node : m_params)
            if (node.value->changedMask != nullptr)
                *node.value->changedMask = CAudioProcessParam::kAllGroups;
        m_paramsChanged = true;
        applyDueChanges();
    } else if (m_eventsPending) {
        applyDueChanges();
    }
    // The alignment delays run after the layout update, so they use the delays it added or
    // retuned.
    for (CAudioLinkDelay *delay : m_activeDelays)
        delayInput(*delay);
}

bool CAudioProcessBase::gatherInputs() {
    m_step = kStepLimit;
    for (CAudioProcessInput *port : m_inputs)
        for (CAudioLinkInput *link : port->links)
            if (!checkLink(*link))
                return false;
    // If the step is still kStepLimit, no link delivered samples (for instance, a process without
    // incoming links), so no step runs.
    if (m_step == kStepLimit)
        return false;
    afterAvailability();
    // The channel tables are filled after the due changes, because a layout update may change the
    // ports and their channels.
    fillChannelTables();
    return true;
}

bool CAudioProcessBase::prepareStep() {
    if (!m_fastPathValid)
        return gatherInputs();
    m_step = kStepLimit;
    for (CAudioLinkInput *link : m_linkList)
        if (!checkLink(*link))
            return false;
    if (m_step == kStepLimit)
        return false;
    afterAvailability();
    // The layout update may have found sources to sum; then the step takes the full form.
    if (!m_fastPathValid) {
        fillChannelTables();
        return true;
    }
    // The fast path stays valid only when no channel needs summing, so pointing each table entry
    // at its one source's current block is the whole fill.
    for (const ChannelCopy &copy : m_channelCopies)
        *copy.entry = *copy.source;
    return true;
}

void CAudioProcessBase::fillChannelTables() {
    for (CAudioProcessInput *port : m_inputs) {
        // first runs along port->sourceSlots, where each channel's sources fill sourceCount
        // consecutive slots. For example, counts 1, 2, 1 use slots 0, 1-2 and 3.
        int32_t first = 0;
        for (int32_t c = 0; c < port->channelCount; ++c) {
            CAudioInputChannel &channel = port->channels[c];
            const int32_t n = channel.sourceCount;
            // If the slots run out, this channel and every later channel of the port keep their
            // previous table entries.
            if (first + n > port->sourceSlots.count())
                break;
            if (n == 1) {
                CAudioLinkBlock *block = *port->sourceSlots[first];
                // A single source needs no copy: the entry points straight at its block, or at the
                // channel record itself when the slot holds no block.
                port->channelTable[c] = block != nullptr ? static_cast<CAudioChannelRecord *>(block) : &channel;
            } else if (n > 1) {
                port->channelTable[c] = &channel;
                sumChannel(channel, &port->sourceSlots[first], n);
            }
            first += n;
        }
    }
}

void CAudioProcessBase::sumChannel(CAudioInputChannel &channel, CAudioLinkBlock **const *sources, int32_t count) {
    const int32_t step = m_step;
    const int32_t bytes = step * kBaseSampleBytes;
    int32_t pending[3];
    int32_t pendingCount = 0;
    bool firstIsTemporary = false;
    for (int32_t i = 0; i < count; ++i) {
        const CAudioLinkBlock *block = *sources[i];
        const int32_t handle = block != nullptr ? block->handle : -1;
        // Once three handles are pending, the next source joins them in one add4 into a temporary
        // buffer, which becomes the first pending handle. With five sources a to e: a, b and c
        // pend; d gives t = a+b+c+d; e pends; and the end adds t and e.
        if (pendingCount == 3) {
            const int32_t temporary = m_context->acquireBuffer(bytes);
            m_context->queueKernel(ORVEL_add4, step, 0.0, temporary, pending[0], pending[1], pending[2], handle);
            if (firstIsTemporary)
                m_context->releaseBuffer(pending[0]);
            pending[0] = temporary;
            pendingCount = 1;
            firstIsTemporary = true;
        } else {
            pending[pendingCount++] = handle;
        }
    }
    int32_t result = -1;
    if (m_weightedInput) {
        result = m_context->acquireBuffer(bytes);
        // The weight uses the count of all sources, not the pending handles, so five sources are
        // scaled by 0.2 after the folding.
        const double weight = 1.0 / count;
        if (pendingCount == 1)
            m_context->queueKernel(ORVEL_mulc, step, weight, result, pending[0]);
        else if (pendingCount == 2)
            m_context->queueKernel(ORVEL_add2mul, step, weight, result, pending[0], pending[1]);
        else
            m_context->queueKernel(ORVEL_add3mul, step, weight, result, pending[0], pending[1], pending[2]);
        if (firstIsTemporary)
            m_context->releaseBuffer(pending[0]);
    } else if (pendingCount == 1) {
        // With one pending handle and no weighting, the result is that buffer itself. A source
        // buffer gets an extra reference, while a temporary already holds one, so the release at
        // step end balances in both cases.
        result = pending[0];
        if (!firstIsTemporary)
            m_context->addBufferReference(result);
    } else {
        result = m_context->acquireBuffer(bytes);
        if (pendingCount == 2)
            m_context->queueKernel(ORVEL_add2, step, 0.0, result, pending[0], pending[1]);
        else
            m_context->queueKernel(ORVEL_add3, step, 0.0, result, pending[0], pending[1], pending[2]);
        if (firstIsTemporary)
            m_context->releaseBuffer(pending[0]);
    }
    channel.handle = result;
}

// --- step end ---

bool CAudioProcessBase::consumeInputs() {
    bool drained = true;
    if (m_fastPathValid) {
        // Forwards are fed before the links are consumed, because consuming releases or shifts the
        // block handles that the forwards append.
        for (const ForwardFeed &feed : m_forwardFeeds)
            feedForward(*feed.forward, *feed.port);
        for (CAudioLinkInput *link : m_linkList)
            drained = consumeLink(*link) && drained;
        return drained;
    }
    for (CAudioProcessInput *port : m_inputs) {
        for (int32_t i = 0; i < port->forwardCount; ++i)
            feedForward(port->forwards[i], *port);
        for (int32_t c = 0; c < port->channelCount; ++c) {
            CAudioInputChannel &channel = port->channels[c];
            // Only summed channels own their handle; a single-source channel uses its block's
            // handle, which consumeLink releases.
            if (channel.sourceCount > 1 && channel.handle != -1) {
                m_context->releaseBuffer(channel.handle);
                channel.handle = -1;
            }
        }
        for (CAudioLinkInput *link : port->links)
            drained = consumeLink(*link) && drained;
    }
    return drained;
}

void CAudioProcessBase::feedForward(CAudioInputForward &forward, CAudioProcessInput &port) {
    // A forward without a block set gets nothing this step.
    if (forward.set == nullptr)
        return;
    // The forward's block set carries the port channels under their indexes.
    for (int32_t c = 0; c < port.channelCount; ++c)
        if (const CAudioChannelRecord *record = port.channelTable[c])
            forward.set->append(port.channels[c].key, record->handle, m_step);
}

bool CAudioProcessBase::consumeLink(CAudioLinkInput &link) {
    // A link that delivered nothing this step has nothing to consume and does not hold back
    // draining.
    if (link.availability <= 0)
        return true;
    CAudioLinkBuffer *set = link.queue.current();
    if (set == nullptr)
        return true;
    const int32_t step = m_step;
    for (int32_t i = 0; i < set->channelCount(); ++i) {
        CAudioLinkChannel *ring = set->channel(i);
        if (ring->isEmpty())
            continue;
        CAudioLinkBlock *block = ring->read;
        // A block longer than the step is trimmed in place. For example, 512 samples with a step
        // of 128 leave 384, and the handle moves on by 128 × kBaseSampleBytes (1024 bytes with
        // 8-byte doubles).
        if (block->length > step) {
            block->length -= step;
            const int32_t moved = orvelOffsetHandle(block->handle, static_cast<int64_t>(step) * kBaseSampleBytes);
            // Past the offsets a handle can carry the rest of the block is out of reach: its reference goes back
            // now, or nothing would ever release the slot.
            if (moved == kORVELNoBuffer && block->handle != kORVELNoBuffer)
                m_context->releaseBuffer(block->handle);
            block->handle = moved;
            continue;
        }
        // When the used-up block shares its buffer slot with the block inserted by a clock offset,
        // the shift-table entry is cleared.
        if (link.shiftTable != nullptr && block->key >= 0 && block->key < kAudioMaxChannelKeys) {
            int32_t &inserted = link.shiftTable[block->key];
            if (inserted != -1 && block->handle != -1 && orvelSlotOf(inserted) == orvelSlotOf(block->handle)) {
                // The inserted block is used up: the channel's alignment delay is due at the next step start.
                inserted = -1;
                ++m_layoutChanges;
            }
        }
        // A fully used block gives its reference back, and the ring's read position moves on to
        // the next block.
        m_context->releaseBuffer(block->handle);
        block->handle = -1;
        block->length = 0;
        ring->read = block->next;
    }
    // Zeroing availability makes a second consumption in the same step do nothing.
    link.availability = 0;
    // The first channel stands for the whole set: while it still has blocks, the link is not
    // drained, and the set no longer counts as new.
    if (!set->firstChannel()->isEmpty()) {
        link.queue.setNewSet(false);
        return false;
    }
    // When another set is queued, the link moves to it and refreshes its blocks. It still reports
    // not drained, so the step loop goes on.
    if (link.queue.moveToNextSet()) {
        link.refreshCurrentBlocks();
        return false;
    }
    link.queue.setNewSet(false);
    return true;
}

void CAudioProcessBase::advanceClock() {
    // For example, a step of 441 samples at 44100 advances the clock by 0.01 seconds. The first
    // advance also ends the starting state.
    m_time += m_step / m_sampleRate;
    m_starting = false;
}

// --- reset ---

void CAudioProcessBase::reset() {
    // The next step starts from silence again: what is due by then is the state it starts in.
    m_starting = true;
    for (CAudioProcessInput *port : m_inputs) {
        for (CAudioLinkInput *link : port->links) {
            // The queue keeps only its newest block set, so availability is recomputed at once.
            // Inserted alignment blocks are forgotten along with the shift table.
            link->queue.reset();
            link->availability = link->refreshCurrentBlocks();
            link->dropShiftTable();
        }
        for (int32_t c = 0; c < port->channelCount; ++c) {
            CAudioInputChannel &channel = port->channels[c];
            // Sums held from an unfinished step are released, as they are at step end.
            if (channel.sourceCount > 1 && channel.handle != -1) {
                m_context->releaseBuffer(channel.handle);
                channel.handle = -1;
            }
        }
    }
    // The delay lines are cleared, so no samples from before the reset come out of them.
    for (CAudioLinkDelay *delay : m_activeDelays)
        delay->line.reset();
}
} // namespace tarn
