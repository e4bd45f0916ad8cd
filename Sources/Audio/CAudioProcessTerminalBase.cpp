#include "Audio/CAudioProcessTerminalBase.h"

#include "Audio/CAudioModule.h"
#include "Audio/CAudioParamAllocDef.h"
#include "Audio/CAudioParamCollector.h"
#include "Audio/CAudioParamDef.h"
#include "Audio/CAudioProcessDefBase.h"
#include "Core/CString.h"
#include "Core/DebugLog.h"

namespace tarn {

namespace {

constexpr uint32_t kFaultOutputs = 1u << 24;

} // namespace

CAudioProcessTerminalBase::CAudioProcessTerminalBase() = default;

CAudioProcessTerminalBase::~CAudioProcessTerminalBase() {
    paramTable.clear();
    fadingInstances.clear();
    while (!spareModules.isEmpty())
        spareModules.remove(spareModules.count() - 1);
    instanceTable.clear();
    while (!instances.isEmpty())
        instances.remove(instances.count() - 1);
}

CError *CAudioProcessTerminalBase::init() {
    if (m_definition == nullptr)
        return nullptr;
    // The table is sized once: the bindings keep pointers to the entries' changed masks.
    paramTable.resize(m_definition->allocations.count());
    int32_t next = 0;
    for (auto &node : m_definition->allocations) {
        CAudioModuleParamSlot &slot = paramTable[next++];
        slot.index = node.key;
        slot.changedMask = 0;
        slot.smooth = m_definition->smoothUpdateIndexes.indexOf(node.key) >= 0 ? 1 : 0;
        slot.binding = nullptr;
        bindParams(node.value, &slot.binding, &slot.changedMask);
    }
    instanceTable.clear();
    instanceTableCount = 0;
    instancesChanged = 0;
    const double length = m_definition->getAttrReal("xfade-length");
    crossfadeLength = length > kMinCrossfadeLength ? length : kMinCrossfadeLength;
    return nullptr;
}

void CAudioProcessTerminalBase::bindParams(const CAudioParamAllocDef *allocation, CAudioProcessParam **binding,
                                           int32_t *changedMask) {
    *binding = nullptr;
    const bool group0 = m_definition != nullptr && m_definition->isGroup0;
    const bool element0 = m_definition != nullptr && m_definition->isElement0;
    const CString name = (m_name != nullptr ? *m_name : emptyString) + CString(".") + allocation->paramName;
    CAudioParamCollector *collector = owner().collector;
    const CAudioParamDef *definition = allocation->boundDefinition;
    const bool shared = collector != nullptr &&
                        (collector->isRemapped(name) || (definition != nullptr && definition->getInfo().isGlobal));
    if (shared) {
        CAudioParam *param = collector->acquireRemappedParam(name);
        const int32_t groupFilter = !m_inStack || m_useAllParamGroups || group0 ? -1 : m_groupIndex;
        const int32_t elementFilter = m_useAllParamElements || element0 ? -1 : m_elementIndex;
        // A second allocation of the same parameter shares the first one's binding.
        *binding = listenToParam(*param, changedMask, groupFilter, elementFilter, group0, element0);
        return;
    }
    CAudioProcessParam *record = addPrivateParam(changedMask);
    if (record == nullptr)
        return;
    if (definition != nullptr)
        record->snapshot.initDefaults(definition->getInfo(), m_groupIndex, m_elementIndex);
    record->group0 = group0 ? 1 : 0;
    record->element0 = element0 ? 1 : 0;
    *binding = record;
}

void CAudioProcessTerminalBase::regModuleParam(uint32_t index, CAudioProcessParam **binding) {
    for (const CAudioModuleParamSlot &slot : paramTable)
        if (slot.index == static_cast<int32_t>(index)) {
            *binding = slot.binding;
            return;
        }
    *binding = nullptr;
    CString line("regModuleParam error ");
    line.append(CString::fromInt(static_cast<int32_t>(index)));
    line.append(" ");
    line.append(m_name != nullptr ? *m_name : emptyString);
    writeDebugLog(line);
}

CAudioProcessInput *CAudioProcessTerminalBase::getInputChannels(CAudioChannelRecord *const **results,
                                                                const int32_t (*wanted)[2], int32_t count,
                                                                uint32_t portNumber) {
    CAudioProcessInput *port = findInput(portNumber);
    for (int32_t k = 0; k < count; ++k)
        results[k] = nullptr;
    if (port == nullptr)
        return nullptr;
    for (int32_t k = 0; k < count; ++k) {
        int32_t lastOfGroup = -1;
        for (int32_t c = 0; c < port->channelCount; ++c) {
            if (port->channels[c].group != wanted[k][1])
                continue;
            lastOfGroup = c;
            if (port->channels[c].key == wanted[k][0]) {
                results[k] = &port->channelTable[c];
                break;
            }
        }
        if (results[k] == nullptr && count == 1 && lastOfGroup >= 0)
            results[k] = &port->channelTable[lastOfGroup];
    }
    return port;
}

void CAudioProcessTerminalBase::rebuildOutputs() {
    setOutputRate(instances.isEmpty() || instances[0]->module == nullptr ? sampleRate()
                                                                          : instances[0]->module->outputRate);
    CAudioChannelRecord channels[kMaxOutputs];
    int32_t count = 0;
    for (CAudioModuleInstance *instance : instances) {
        CAudioModule *module = instance->module;
        if (module == nullptr)
            continue;
        for (int32_t o = 0; o < module->outputCount; ++o) {
            if (count == kMaxOutputs) {
                reportGraphFaultOnce(kFaultOutputs, "Audio graph: a terminal's modules had more than 32 outputs; "
                                                    "the rest were left out.");
                break;
            }
            channels[count] = module->outputs[o];
            outputSources[count] = &module->outputs[o];
            ++count;
        }
    }
    outputSourceCount = count;
    setOutputChannels(channels, count);
    restartOutputs();
}

void CAudioProcessTerminalBase::rebuildOutputSources() {
    int32_t count = 0;
    for (CAudioModuleInstance *instance : instances) {
        CAudioModule *module = instance->module;
        if (module == nullptr)
            continue;
        for (int32_t o = 0; o < module->outputCount && count < kMaxOutputs; ++o)
            outputSources[count++] = &module->outputs[o];
    }
    outputSourceCount = count;
}

void CAudioProcessTerminalBase::rebuildInstanceTable() {
    instanceTable.clear();
    for (CAudioModuleInstance *instance : instances) {
        if (instance->module != nullptr)
            instanceTable.append(instance->module);
        if (instance->fading && instance->previousModule != nullptr)
            instanceTable.append(instance->previousModule);
    }
    instanceTableCount = instanceTable.count();
    if (instanceTableCount > 0)
        instanceTable.append(nullptr);
}

void CAudioProcessTerminalBase::handOutputs() {
    for (int32_t i = 0; i < outputSourceCount; ++i) {
        CAudioChannelRecord *source = outputSources[i];
        if (source->handle == -1)
            continue;
        handOutput(source->key, source->handle, step());
        source->handle = -1;
    }
}

void CAudioProcessTerminalBase::reset() {
    CAudioProcessBase::reset();
    dropTimedFlags();
    endAllFades();
    if (instancesChanged) {
        instancesChanged = 0;
        rebuildInstanceTable();
    }
}

CAudioModule *CAudioProcessTerminalBase::takeModule() {
    if (!spareModules.isEmpty())
        return spareModules.take(spareModules.count() - 1);
    CAudioModule *module = newModule();
    if (module == nullptr)
        return nullptr;
    module->process = this;
    module->processName = m_name;
    module->context = context();
    module->definition = m_definition;
    module->owner = owner();
    module->env = environment();
    module->groupIndex = m_groupIndex;
    module->elementIndex = m_elementIndex;
    module->bindModuleParams();
    return module;
}

void CAudioProcessTerminalBase::addSpareModule(CAudioModule *module) {
    if (module != nullptr)
        spareModules.append(module);
}

void CAudioProcessTerminalBase::finishFade(CAudioModuleInstance &instance) {
    instance.fading = 0;
    instance.fadeEnded = 0;
    instance.changePending = 0;
    instance.releaseCrossfadeBuffers();
    addSpareModule(instance.previousModule);
    instance.previousModule = nullptr;
    instancesChanged = 1;
}

void CAudioProcessTerminalBase::endAllFades() {
    for (CAudioModuleInstance *instance : fadingInstances)
        finishFade(*instance);
    fadingInstances.clear();
}

} // namespace tarn
