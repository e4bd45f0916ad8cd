#include "Audio/CAudioProcessBase.h"

#include "Audio/CAudioParam.h"
#include "Audio/CAudioParamCollector.h"
#include "Audio/CAudioParamEvent.h"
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

#include <algorithm>
#include <cmath>

namespace tarn {

namespace {

constexpr int32_t kSampleBytes = static_cast<int32_t>(sizeof(double));
constexpr int32_t kTimedFlagsPerBlock = 32;
constexpr int32_t kPrivateKeysPerBlock = 32;
const char *const kSourcePath = "Sources/Audio/CAudioProcessBase";

bool sameClock(double a, double b) { return std::fabs(a - b) < CAudioProcessBase::kClockTolerance; }

} // namespace

CAudioProcessBase::CAudioProcessBase() = default;

CAudioProcessBase::~CAudioProcessBase() {
    while (m_registrations != nullptr) {
        CAudioParamProcessListener *registration = m_registrations;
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
    for (CAudioTimedFlag *block : m_timedBlocks)
        poolFree(block);
    for (unsigned char *block : m_privateKeyBlocks)
        poolFree(block);
}

void *CAudioProcessBase::operator new(std::size_t size) noexcept { return poolAlloc(size); }

void CAudioProcessBase::operator delete(void *block) noexcept { poolFree(block); }

CError *CAudioProcessBase::init() { return nullptr; }

void CAudioProcessBase::updateParams() {}

void CAudioProcessBase::process() {}

void CAudioProcessBase::prepare() {}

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
        return addError(nullptr, kSourcePath, __LINE__, processName, "Out of memory.");
    CStringList sources;
    CStringList destinations;
    for (const CString *name : definition.sourceNames)
        sources.add(CAudioProcessDefBase::resolveName(name != nullptr ? *name : emptyString, processName));
    for (const CString *name : definition.destinationNames)
        destinations.add(CAudioProcessDefBase::resolveName(name != nullptr ? *name : emptyString, processName));
    CError *error = filter->init(&definition, m_owner.collector, sources, destinations);
    if (error == nullptr)
        error = filter->update(m_time);
    if (error != nullptr) {
        delete filter;
        return addError(error, kSourcePath, __LINE__, processName, emptyString);
    }
    m_paramFilters.append(filter);
    return nullptr;
}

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
    if (number == 0 && m_mainInput == nullptr)
        m_mainInput = port;
    m_fastPathValid = false;
    return port;
}

// --- wiring ---

CAudioLinkQueue *CAudioProcessBase::addInputPort(int32_t port, int32_t sourcePort, double sourceClock) {
    if (!sameClock(sourceClock, m_time))
        ++m_timeBaseChanges;
    CAudioProcessInput *input = findOrCreateInput(static_cast<uint32_t>(port));
    if (input == nullptr)
        return nullptr;
    input->pinned = true;
    CAudioLinkInput *link =
        new CAudioLinkInput(m_context, static_cast<uint32_t>(sourcePort), sourceClock - m_time, &input->changeCount);
    if (link == nullptr)
        return nullptr;
    input->links.append(link);
    m_fastPathValid = false;
    return &link->queue;
}

CError *CAudioProcessBase::addInputForward(int32_t port, CAudioProcessBase *child, int32_t childPort) {
    CAudioProcessInput *input = findOrCreateInput(static_cast<uint32_t>(port));
    if (input == nullptr || input->forwardCount >= CAudioProcessInput::kMaxForwards) {
        return addError(nullptr, kSourcePath, 0, m_name != nullptr ? *m_name : emptyString,
                        "@tarnstr_CAudioProcessBase_addInputForward_Overflow An input port holds at most %1 forwards.",
                        CString::fromInt(CAudioProcessInput::kMaxForwards));
    }
    CAudioProcessInput *childInput = child->findOrCreateInput(static_cast<uint32_t>(childPort));
    if (childInput == nullptr)
        return addError(nullptr, kSourcePath, 0, emptyString, "Out of memory.");
    CAudioLinkInput *link = new CAudioLinkInput(child->m_context, 0, m_time - child->m_time, &childInput->changeCount);
    if (link == nullptr)
        return addError(nullptr, kSourcePath, 0, emptyString, "Out of memory.");
    input->pinned = true;
    CAudioInputForward &forward = input->forwards[input->forwardCount++];
    forward.child = child;
    forward.childPort = static_cast<uint32_t>(childPort);
    forward.queue = &link->queue;
    forward.set = nullptr;
    if (!sameClock(m_time, child->m_time))
        ++child->m_timeBaseChanges;
    childInput->pinned = true;
    childInput->links.append(link);
    child->m_fastPathValid = false;
    if (m_layoutChanges == 0)
        restartForward(forward, *input);
    else
        ++input->changeCount;  // the pending layout update starts the forward's block set
    if (m_fastPathValid)
        rebuildForwardFeeds();
    return nullptr;
}

void CAudioProcessBase::removeInputForward(int32_t port, CAudioProcessBase *child, int32_t childPort) {
    CAudioProcessInput *input = findInput(static_cast<uint32_t>(port));
    if (input == nullptr)
        return;
    const int32_t index = input->findForward(child, static_cast<uint32_t>(childPort));
    if (index < 0)
        return;
    if (CAudioProcessInput *childInput = child->findOrCreateInput(static_cast<uint32_t>(childPort)))
        if (CAudioLinkInput *link = childInput->linkOfQueue(input->forwards[index].queue))
            link->alive = false;
    for (int32_t i = index; i + 1 < input->forwardCount; ++i)
        input->forwards[i] = input->forwards[i + 1];
    input->forwards[--input->forwardCount] = CAudioInputForward{};
    if (m_fastPathValid)
        rebuildForwardFeeds();
}

CError *CAudioProcessBase::addOutputForward(CAudioProcessBase *child) {
    m_outputForwards.append(child);
    if (m_outputForwards.count() == 1)
        for (const CAudioProcessLink &link : m_outputLinks)
            removeInputForward(0, link.destination, static_cast<int32_t>(link.destinationPort));
    CError *error = nullptr;
    for (const CAudioProcessLink &link : m_outputLinks) {
        CError *failed = child->addLink(link.destination, static_cast<int32_t>(link.destinationPort),
                                        static_cast<int32_t>(link.sourcePort));
        if (failed != nullptr && error == nullptr)
            error = failed;
        else
            delete failed;
    }
    return error;
}

void CAudioProcessBase::removeOutputForward(CAudioProcessBase *child) {
    const int32_t index = m_outputForwards.indexOf(child);
    if (index < 0)
        return;
    for (const CAudioProcessLink &link : m_outputLinks)
        child->removeLink(link.destination, static_cast<int32_t>(link.destinationPort),
                          static_cast<int32_t>(link.sourcePort));
    m_outputForwards.remove(index);
    if (!m_outputForwards.isEmpty())
        return;
    for (const CAudioProcessLink &link : m_outputLinks)
        delete addInputForward(0, link.destination, static_cast<int32_t>(link.destinationPort));
}

CError *CAudioProcessBase::addLink(CAudioProcessBase *destination, int32_t destinationPort, int32_t sourcePort) {
    if (m_outputLinks.count() >= kMaxOutputLinks) {
        reportGraphFaultOnce(kGraphFaultOutputLinks, "Audio graph: a process already had 16 output links; a "
                                                     "further link was refused.");
        return addError(nullptr, kSourcePath, 0, m_name != nullptr ? *m_name : emptyString,
                        "@tarnstr_CAudioProcessBase_addLink_Overflow A process holds at most %1 output links.",
                        CString::fromInt(kMaxOutputLinks));
    }
    const int32_t index = m_outputLinks.count();
    m_outputLinks.append(CAudioProcessLink{destination, static_cast<uint32_t>(destinationPort),
                                           static_cast<uint32_t>(sourcePort), nullptr});
    m_destinations[index] = nullptr;
    if (!m_producesOutput) {
        if (m_outputForwards.isEmpty()) {
            if (CError *error = addInputForward(0, destination, destinationPort)) {
                m_outputLinks.remove(index);
                return error;
            }
            return nullptr;
        }
        CError *error = nullptr;
        for (CAudioProcessBase *child : m_outputForwards) {
            CError *failed = child->addLink(destination, destinationPort, sourcePort);
            if (failed != nullptr && error == nullptr)
                error = failed;
            else
                delete failed;
        }
        return error;
    }
    if (!sameClock(m_time, destination->m_time))
        ++destination->m_timeBaseChanges;
    CAudioProcessInput *input = destination->findOrCreateInput(static_cast<uint32_t>(destinationPort));
    CAudioLinkInput *link = input != nullptr ? new CAudioLinkInput(destination->m_context,
                                                                   static_cast<uint32_t>(sourcePort),
                                                                   m_time - destination->m_time, &input->changeCount)
                                             : nullptr;
    if (link == nullptr) {
        m_outputLinks.remove(index);
        return addError(nullptr, kSourcePath, 0, emptyString, "Out of memory.");
    }
    input->pinned = true;
    input->links.append(link);
    destination->m_fastPathValid = false;
    CAudioLinkBuffer *set = link->queue.startBlockSet(m_outputRate);
    if (set != nullptr)
        for (int32_t c = 0; c < m_outputChannelCount; ++c)
            set->addChannel(m_outputChannels[c].key, m_outputChannels[c].group, m_outputChannels[c].latency);
    m_outputLinks[index].queue = &link->queue;
    m_destinations[index] = set;
    return nullptr;
}

void CAudioProcessBase::removeLink(CAudioProcessBase *destination, int32_t destinationPort, int32_t sourcePort) {
    int32_t index = -1;
    for (int32_t i = 0; i < m_outputLinks.count(); ++i) {
        const CAudioProcessLink &link = m_outputLinks[i];
        if (link.destination == destination && link.destinationPort == static_cast<uint32_t>(destinationPort) &&
            link.sourcePort == static_cast<uint32_t>(sourcePort)) {
            index = i;
            break;
        }
    }
    if (index < 0)
        return;
    if (!m_producesOutput) {
        if (m_outputForwards.isEmpty())
            removeInputForward(0, destination, destinationPort);
        else
            for (CAudioProcessBase *child : m_outputForwards)
                child->removeLink(destination, destinationPort, sourcePort);
    } else {
        markDestinationDead(m_outputLinks[index]);
    }
    m_outputLinks.remove(index);
    for (int32_t i = index; i + 1 < kMaxOutputLinks; ++i)
        m_destinations[i] = m_destinations[i + 1];
    m_destinations[kMaxOutputLinks - 1] = nullptr;
}

void CAudioProcessBase::markDestinationDead(const CAudioProcessLink &link) {
    if (link.queue == nullptr)
        return;
    if (CAudioProcessInput *input = link.destination->findInput(link.destinationPort))
        if (CAudioLinkInput *incoming = input->linkOfQueue(link.queue))
            incoming->alive = false;
}

void CAudioProcessBase::disconnect() {
    while (!m_outputLinks.isEmpty()) {
        const CAudioProcessLink link = m_outputLinks[0];
        if (m_producesOutput) {
            markDestinationDead(link);
        } else if (m_outputForwards.isEmpty()) {
            removeInputForward(0, link.destination, static_cast<int32_t>(link.destinationPort));
        } else {
            for (CAudioProcessBase *child : m_outputForwards)
                child->removeLink(link.destination, static_cast<int32_t>(link.destinationPort),
                                  static_cast<int32_t>(link.sourcePort));
        }
        m_outputLinks.remove(0);
        for (int32_t i = 0; i + 1 < kMaxOutputLinks; ++i)
            m_destinations[i] = m_destinations[i + 1];
        m_destinations[kMaxOutputLinks - 1] = nullptr;
    }
    m_outputForwards.clear();
    for (CAudioProcessInput *port : m_inputs) {
        for (int32_t i = 0; i < port->forwardCount; ++i) {
            CAudioInputForward &forward = port->forwards[i];
            if (CAudioProcessInput *childInput = forward.child->findInput(forward.childPort))
                if (CAudioLinkInput *link = childInput->linkOfQueue(forward.queue))
                    link->alive = false;
            forward = CAudioInputForward{};
        }
        port->forwardCount = 0;
    }
    m_forwardFeeds.clear();
}

void CAudioProcessBase::rebuildForwardFeeds() {
    m_forwardFeeds.clear();
    for (CAudioProcessInput *port : m_inputs)
        for (int32_t i = 0; i < port->forwardCount; ++i)
            m_forwardFeeds.append(ForwardFeed{&port->forwards[i], port});
}

void CAudioProcessBase::restartForward(CAudioInputForward &forward, const CAudioProcessInput &port) {
    CAudioLinkBuffer *set = forward.queue->startBlockSet(m_sampleRate);
    if (set != nullptr)
        for (int32_t c = 0; c < port.channelCount; ++c)
            set->addChannel(port.channels[c].key, port.channels[c].group, port.channels[c].latency);
    forward.set = set;
}

// --- output side ---

void CAudioProcessBase::setOutputChannels(const CAudioChannelRecord *channels, int32_t count) {
    if (count > kMaxOutputChannels) {
        reportGraphFaultOnce(kGraphFaultChannelTable, "Audio graph: a process had more than 32 output channels; "
                                                      "the rest were left out.");
        count = kMaxOutputChannels;
    }
    for (int32_t c = 0; c < count; ++c) {
        m_outputChannels[c] = channels[c];
        m_outputChannels[c].handle = -1;
    }
    m_outputChannelCount = count < 0 ? 0 : count;
}

void CAudioProcessBase::restartOutputs() {
    for (int32_t i = 0; i < m_outputLinks.count(); ++i) {
        CAudioLinkBuffer *set = m_outputLinks[i].queue != nullptr ? m_outputLinks[i].queue->startBlockSet(m_outputRate)
                                                                  : nullptr;
        if (set != nullptr)
            for (int32_t c = 0; c < m_outputChannelCount; ++c)
                set->addChannel(m_outputChannels[c].key, m_outputChannels[c].group, m_outputChannels[c].latency);
        m_destinations[i] = set;
    }
}

void CAudioProcessBase::handOutput(int32_t key, int32_t handle, int32_t length) {
    for (int32_t i = 0; i < m_outputLinks.count(); ++i)
        if (m_destinations[i] != nullptr)
            m_destinations[i]->append(key, handle, length);
    m_context->releaseBuffer(handle);
}

// --- step start ---

bool CAudioProcessBase::checkLink(CAudioLinkInput &link) {
    const int32_t available = link.refreshCurrentBlocks();
    link.availability = available;
    if (available > 0) {
        if (link.queue.isNewSet()) {
            const CAudioLinkBuffer *set = link.queue.current();
            link.channelCount = set->channelCount();
            link.sampleRate = set->sampleRate();
            ++m_layoutChanges;
            ++*link.portChangeCounter;
        }
        if (available < m_step)
            m_step = available;
        return true;
    }
    if (link.alive)
        return false;
    ++m_layoutChanges;
    ++*link.portChangeCounter;
    return true;
}

void CAudioProcessBase::afterAvailability() {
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
    for (CAudioLinkDelay *delay : m_activeDelays)
        delayInput(*delay);
}

bool CAudioProcessBase::gatherInputs() {
    m_step = kStepLimit;
    for (CAudioProcessInput *port : m_inputs)
        for (CAudioLinkInput *link : port->links)
            if (!checkLink(*link))
                return false;
    if (m_step == kStepLimit)
        return false;
    afterAvailability();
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
    for (const ChannelCopy &copy : m_channelCopies)
        *copy.entry = *copy.source;
    return true;
}

void CAudioProcessBase::fillChannelTables() {
    for (CAudioProcessInput *port : m_inputs) {
        int32_t first = 0;
        for (int32_t c = 0; c < port->channelCount; ++c) {
            CAudioInputChannel &channel = port->channels[c];
            const int32_t n = channel.sourceCount;
            if (first + n > port->sourceSlots.count())
                break;
            if (n == 1) {
                CAudioLinkBlock *block = *port->sourceSlots[first];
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
    const int32_t bytes = step * kSampleBytes;
    int32_t pending[3];
    int32_t pendingCount = 0;
    bool firstIsTemporary = false;
    for (int32_t i = 0; i < count; ++i) {
        const CAudioLinkBlock *block = *sources[i];
        const int32_t handle = block != nullptr ? block->handle : -1;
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

// --- layout ---

bool CAudioProcessBase::updateInputLayout() {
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
        for (int32_t l = port.links.count() - 1; l >= 0; --l) {
            const CAudioLinkInput *link = port.links[l];
            if (!link->alive && link->availability == 0)
                port.links.remove(l);
        }
        if (port.links.isEmpty() && port.forwardCount == 0)
            port.pinned = false;
        if (!port.pinned && port.number != 0) {
            if (m_mainInput == &port)
                m_mainInput = nullptr;
            m_inputs.remove(p);
            changed = true;
            continue;
        }
        for (CAudioLinkInput *link : port.links) {
            if (!rateTaken) {
                m_sampleRate = link->sampleRate;
                m_samplePeriod = 1.0 / m_sampleRate;
                rateTaken = true;
            }
            for (int32_t i = 0; i < link->refreshedCount && i < link->channelCount; ++i) {
                const CAudioLinkBlock *block = link->currentBlocks[i];
                if (block != nullptr && static_cast<uint32_t>(block->key) / 16 == link->sourcePort)
                    m_inputLatency = std::max(m_inputLatency, block->latency);
            }
        }
        // Port channel k gathers every channel with index k, of the first group seen for it.
        port.sourceSlots.clear();
        int32_t count = 0;
        for (int32_t index = 0; index < 16; ++index) {
            int32_t sources = 0;
            int32_t group = 0;
            for (CAudioLinkInput *link : port.links) {
                for (int32_t i = 0; i < link->refreshedCount && i < link->channelCount; ++i) {
                    const CAudioLinkBlock *block = link->currentBlocks[i];
                    if (block == nullptr || static_cast<uint32_t>(block->key) / 16 != link->sourcePort ||
                        block->key % 16 != index)
                        continue;
                    if (sources == 0)
                        group = block->group;
                    else if (block->group != group)
                        continue;
                    port.sourceSlots.append(&link->currentBlocks[i]);
                    ++sources;
                }
            }
            if (sources == 0)
                continue;
            CAudioInputChannel &channel = port.channels[count];
            if (channel.key != index || channel.group != group)
                changed = true;
            channel.key = index;
            channel.group = group;
            channel.handle = -1;
            channel.sourceCount = sources;
            if (sources > 1)
                fastPathRuledOut = true;
            port.channelTable[count] = &channel;
            ++count;
        }
        if (count == 0)
            fastPathRuledOut = true;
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
    if (!rateTaken) {
        m_sampleRate = kDefaultRate;
        m_samplePeriod = 1.0 / kDefaultRate;
    }
    m_latencyShift = m_useTimeShift ? m_inputLatency / m_sampleRate : 0.0;

    for (CAudioProcessInput *port : m_inputs) {
        if (port->changeCount == 0)
            continue;
        port->changeCount = 0;
        for (int32_t i = 0; i < port->forwardCount; ++i)
            restartForward(port->forwards[i], *port);
    }

    m_fastPathValid = !fastPathRuledOut && !m_inputs.isEmpty() && m_inputs[0]->number == 0 &&
                      !m_inputs[0]->links.isEmpty();
    if (m_fastPathValid)
        rebuildFlatLists();

    const bool rateChanged = m_sampleRate != oldRate;
    alignLatencies(rateChanged);
    return changed || rateChanged || m_inputLatency != oldLatency;
}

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

void CAudioProcessBase::applyClockOffsets() {
    for (CAudioProcessInput *port : m_inputs) {
        for (CAudioLinkInput *link : port->links) {
            if (link->clockOffset == 0.0)
                continue;
            const double shift = roundHalfAway(link->clockOffset * link->sampleRate);
            if (shift <= 0)
                continue;
            const int32_t d = static_cast<int32_t>(std::min<double>(shift, kStepLimit));
            CAudioLinkBuffer *set = link->queue.current();
            const int32_t channels = set != nullptr ? set->channelCount() : 0;
            for (int32_t i = 0; i < channels; ++i) {
                CAudioLinkChannel *ring = set->channel(i);
                if (ring->isFull()) {
                    reportGraphFaultOnce(kGraphFaultRingFull, "Audio graph: a link queue already held 15 blocks; "
                                                              "a further block was dropped.");
                    continue;
                }
                const int32_t key = ring->read->key;
                const int32_t current = ring->isEmpty() ? -1 : ring->read->handle;
                int64_t queued = 0;
                for (const CAudioLinkInput *other : port->links)
                    if (other != link)
                        queued = std::max(queued, other->queue.queuedSamples(key));
                const int32_t zeros = static_cast<int32_t>(std::min<int64_t>(queued, d));
                const int32_t buffer = m_context->acquireBuffer(d * kSampleBytes);
                if (zeros > 0)
                    m_context->queueKernel(ORVEL_fill0, zeros, 0.0, buffer);
                if (d > zeros)
                    m_context->queueKernel(ORVEL_filld, d - zeros, 0.0,
                                           orvelOffsetHandle(buffer, static_cast<int64_t>(zeros) * kSampleBytes),
                                           current);
                if (link->shiftTable == nullptr) {
                    link->shiftTable = static_cast<int32_t *>(poolAlloc(kAudioMaxChannelKeys * sizeof(int32_t)));
                    if (link->shiftTable != nullptr)
                        std::fill(link->shiftTable, link->shiftTable + kAudioMaxChannelKeys, -1);
                }
                if (link->shiftTable != nullptr && key >= 0 && key < kAudioMaxChannelKeys)
                    link->shiftTable[key] = buffer;
                CAudioLinkBlock *inserted = ring->beforeRead();
                inserted->handle = buffer;
                inserted->length = d;
                ring->read = inserted;
            }
            link->availability = link->refreshCurrentBlocks();
            if (link->availability > 0 && link->availability < m_step)
                m_step = link->availability;
            link->clockOffset = 0.0;
        }
    }
}

// --- latency alignment ---

void CAudioProcessBase::alignLatencies(bool rateChanged) {
    for (CAudioProcessInput *port : m_inputs) {
        for (CAudioLinkInput *link : port->links) {
            for (CAudioLinkDelay *delay : link->delays)
                if (delay != nullptr)
                    delay->inUse = false;
            bool shiftPending = false;
            for (int32_t i = 0; i < link->refreshedCount; ++i) {
                CAudioLinkBlock *block = link->currentBlocks[i];
                if (block == nullptr)
                    continue;
                const int32_t key = block->key;
                if (link->shiftTable != nullptr && key >= 0 && key < kAudioMaxChannelKeys) {
                    // Inside a block inserted for the clock offset the channel waits for its delay.
                    const int32_t inserted = link->shiftTable[key];
                    if (inserted != -1 && block->handle != -1 && orvelSlotOf(inserted) == orvelSlotOf(block->handle)) {
                        shiftPending = true;
                        continue;
                    }
                    link->shiftTable[key] = -1;
                }
                if (static_cast<uint32_t>(key) / 16 != link->sourcePort)
                    continue;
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
                    delay->line.reset();
                }
                delay->slot = &link->currentBlocks[i];
                delay->line.setOutputTap(difference, 0.5);
                delay->inUse = true;
            }
            if (!shiftPending)
                link->dropShiftTable();
            link->deleteUnusedDelays();
        }
    }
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

void CAudioProcessBase::delayInput(CAudioLinkDelay &delay) {
    CAudioLinkBlock *block = delay.slot != nullptr ? *delay.slot : nullptr;
    if (block == nullptr || m_step < 1)
        return;
    CModUtilDelay &line = delay.line;
    const int32_t handle = block->handle;
    if (!m_context->isValidHandle(handle) || m_context->referenceCount(handle) == 1) {
        // Only this link holds the buffer: delayed where it lies.
        line.holdFirstSample(handle);
        line.process(handle, handle, m_step);
        return;
    }
    const int32_t offset = orvelOffsetOf(handle);
    const int32_t buffer = m_context->acquireBuffer(offset + block->length * kSampleBytes);
    const int32_t delayed = buffer == kORVELNoBuffer ? kORVELNoBuffer : orvelMakeHandle(buffer, offset);
    line.holdFirstSample(handle);
    line.process(handle, delayed, m_step);
    if (block->length > m_step) {
        // The rest of the block is carried over as it is; later steps delay it in place.
        const int64_t skip = static_cast<int64_t>(m_step) * kSampleBytes;
        m_context->queueKernel(ORVEL_copy, block->length - m_step, 0.0, orvelOffsetHandle(delayed, skip),
                               orvelOffsetHandle(handle, skip));
    }
    m_context->releaseBuffer(handle);
    block->handle = delayed;
}

// --- due changes ---

void CAudioProcessBase::applyDueChanges() {
    const double end = m_time + m_samplePeriod;
    CAudioTimedFlag *previous = nullptr;
    for (CAudioTimedFlag *flag = m_timedHead; flag != nullptr;) {
        CAudioTimedFlag *next = flag->next;
        if (flag->time < end) {
            *flag->flag = 1;
            if (previous == nullptr)
                m_timedHead = next;
            else
                previous->next = next;
            if (m_timedTail == flag)
                m_timedTail = previous;
            flag->next = m_timedFree;
            m_timedFree = flag;
        } else {
            previous = flag;
        }
        flag = next;
    }
    m_dueLimit = end - m_latencyShift;
    if (!m_params.isEmpty())
        applyDueEvents();
    updateParams();
    if (m_paramsChanged) {
        m_paramsChanged = false;
        for (auto &node : m_params)
            if (node.value->changedMask != nullptr)
                *node.value->changedMask = 0;
    }
    m_paramsForced = false;

    bool pending = m_timedHead != nullptr;
    double next = 0.0;
    for (CAudioTimedFlag *flag = m_timedHead; flag != nullptr; flag = flag->next)
        if (flag == m_timedHead || flag->time < next)
            next = flag->time;
    double event = 0.0;
    if (nextEventTime(event)) {
        event += m_latencyShift;
        next = pending ? std::min(next, event) : event;
        pending = true;
    }
    m_eventsPending = pending ? 1 : 0;
    if (!pending)
        return;
    const double g = roundHalfAway((next - m_time) * m_sampleRate);
    if (g <= 1)
        m_step = 1;
    else if (g < m_step)
        m_step = static_cast<int32_t>(g);
}

// --- step end ---

bool CAudioProcessBase::consumeInputs() {
    bool drained = true;
    if (m_fastPathValid) {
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
    if (forward.set == nullptr)
        return;
    // The forward's block set carries the port channels under their indexes.
    for (int32_t c = 0; c < port.channelCount; ++c)
        if (const CAudioChannelRecord *record = port.channelTable[c])
            forward.set->append(port.channels[c].key, record->handle, m_step);
}

bool CAudioProcessBase::consumeLink(CAudioLinkInput &link) {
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
        if (block->length > step) {
            block->length -= step;
            block->handle = orvelOffsetHandle(block->handle, static_cast<int64_t>(step) * kSampleBytes);
            continue;
        }
        if (link.shiftTable != nullptr && block->key >= 0 && block->key < kAudioMaxChannelKeys) {
            int32_t &inserted = link.shiftTable[block->key];
            if (inserted != -1 && block->handle != -1 && orvelSlotOf(inserted) == orvelSlotOf(block->handle)) {
                // The inserted block is used up: the channel's alignment delay is due at the next step start.
                inserted = -1;
                ++m_layoutChanges;
            }
        }
        m_context->releaseBuffer(block->handle);
        block->handle = -1;
        block->length = 0;
        ring->read = block->next;
    }
    link.availability = 0;
    if (!set->firstChannel()->isEmpty()) {
        link.queue.setNewSet(false);
        return false;
    }
    if (link.queue.moveToNextSet()) {
        link.refreshCurrentBlocks();
        return false;
    }
    link.queue.setNewSet(false);
    return true;
}

void CAudioProcessBase::advanceClock() { m_time += m_step / m_sampleRate; }

// --- reset ---

void CAudioProcessBase::reset() {
    for (CAudioProcessInput *port : m_inputs) {
        for (CAudioLinkInput *link : port->links) {
            link->queue.reset();
            link->availability = link->refreshCurrentBlocks();
            link->dropShiftTable();
        }
        for (int32_t c = 0; c < port->channelCount; ++c) {
            CAudioInputChannel &channel = port->channels[c];
            if (channel.sourceCount > 1 && channel.handle != -1) {
                m_context->releaseBuffer(channel.handle);
                channel.handle = -1;
            }
        }
    }
    for (CAudioLinkDelay *delay : m_activeDelays)
        delay->line.reset();
}

// --- timed flags and private bindings ---

CAudioTimedFlag *CAudioProcessBase::takeTimedFlag() {
    if (m_timedFree == nullptr) {
        auto *block = static_cast<CAudioTimedFlag *>(poolAlloc(kTimedFlagsPerBlock * sizeof(CAudioTimedFlag)));
        if (block == nullptr)
            return nullptr;
        m_timedBlocks.append(block);
        for (int32_t i = 0; i < kTimedFlagsPerBlock; ++i) {
            block[i].next = m_timedFree;
            m_timedFree = &block[i];
        }
    }
    CAudioTimedFlag *flag = m_timedFree;
    m_timedFree = flag->next;
    return flag;
}

void CAudioProcessBase::addTimedFlag(double time, uint8_t *flag) {
    CAudioTimedFlag *entry = takeTimedFlag();
    if (entry == nullptr) {
        reportGraphFaultOnce(kGraphFaultAllocation, "Audio graph: memory for a timed flag could not be allocated; "
                                                    "the flag is set at once.");
        *flag = 1;
        return;
    }
    entry->time = time;
    entry->flag = flag;
    entry->next = nullptr;
    if (m_timedTail == nullptr)
        m_timedHead = entry;
    else
        m_timedTail->next = entry;
    m_timedTail = entry;
    m_eventsPending = 1;
}

void CAudioProcessBase::dropTimedFlags() {
    while (m_timedHead != nullptr) {
        CAudioTimedFlag *flag = m_timedHead;
        m_timedHead = flag->next;
        flag->next = m_timedFree;
        m_timedFree = flag;
    }
    m_timedTail = nullptr;
    m_eventsPending = m_events.isEmpty() ? 0 : 1;
}

CAudioProcessParam *CAudioProcessBase::addPrivateParam(int32_t *changedMask) {
    if (m_privateKeysUsed % kPrivateKeysPerBlock == 0 &&
        m_privateKeysUsed / kPrivateKeysPerBlock == m_privateKeyBlocks.count()) {
        auto *block = static_cast<unsigned char *>(poolAlloc(kPrivateKeysPerBlock));
        if (block == nullptr)
            return nullptr;
        m_privateKeyBlocks.append(block);
    }
    const void *key = m_privateKeyBlocks[m_privateKeysUsed / kPrivateKeysPerBlock] + m_privateKeysUsed % kPrivateKeysPerBlock;
    ++m_privateKeysUsed;
    bool inserted = false;
    auto *node = m_params.findOrInsert(key, &inserted);
    node->value = new CAudioProcessParam(key, changedMask);
    return node->value;
}

CAudioProcessParam *CAudioProcessBase::findParam(const void *key) const {
    auto *node = m_params.find(key);
    return node != nullptr ? node->value : nullptr;
}

// --- parameter events ---

CAudioProcessParam *CAudioProcessBase::bindParam(const CString &name, int32_t *changedMask, bool allElements,
                                                 bool allGroups) {
    if (m_owner.collector == nullptr)
        return nullptr;
    CAudioParam *param = m_owner.collector->acquireRemappedParam(name);
    const int32_t group = allGroups || m_group0 ? -1 : m_groupIndex;
    const int32_t element = allElements || m_element0 ? -1 : m_elementIndex;
    return listenToParam(*param, changedMask, group, element, m_group0, m_element0);
}

CAudioProcessParam *CAudioProcessBase::listenToParam(CAudioParam &param, int32_t *changedMask, int32_t groupFilter,
                                                     int32_t elementFilter, bool group0, bool element0) {
    if (m_owner.collector == nullptr)
        return nullptr;
    bool inserted = false;
    auto *node = m_params.findOrInsert(&param, &inserted);
    if (!inserted)
        return node->value;
    CAudioProcessParam *binding = new CAudioProcessParam(&param, changedMask);
    if (binding == nullptr) {
        m_params.removeNode(node);
        return nullptr;
    }
    node->value = binding;
    binding->group0 = group0 ? 1 : 0;
    binding->element0 = element0 ? 1 : 0;
    CAudioParamProcessListener *registration = m_owner.collector->addProcessListener(
        param, &m_events, &binding->snapshot, &m_eventsPending, groupFilter, elementFilter);
    if (registration == nullptr) {
        m_params.removeNode(node);
        return nullptr;
    }
    registration->ownerNext = m_registrations;
    m_registrations = registration;
    return binding;
}

void CAudioProcessBase::applyDueEvents() {
    CAudioParamEventQueue::Node *previous = nullptr;
    for (CAudioParamEventQueue::Node *node = m_events.head; node != nullptr;) {
        CAudioParamEventQueue::Node *next = node->next;
        CAudioParamEvent *event = node->event;
        if (!(event->time < m_dueLimit)) {
            previous = node;
            node = next;
            continue;
        }
        if (previous == nullptr)
            m_events.head = next;
        else
            previous->next = next;
        if (m_events.tail == node)
            m_events.tail = previous;
        node->event = nullptr;
        node->next = m_events.freeList;
        m_events.freeList = node;
        // Events of a parameter the process does not hold are dropped.
        if (auto *found = m_params.find(event->param)) {
            found->value->snapshot.applyChange(event->change);
            found->value->markChanged(event->change.group);
            m_paramsChanged = true;
        }
        event->release();
        node = next;
    }
}

bool CAudioProcessBase::nextEventTime(double &time) const {
    bool found = false;
    for (const CAudioParamEventQueue::Node *node = m_events.head; node != nullptr; node = node->next) {
        if (!found || node->event->time < time)
            time = node->event->time;
        found = true;
    }
    return found;
}

} // namespace tarn
