// CAudioProcessTerminalBase: the frame of the terminal processes and the module code every module class shares.
#include "Audio/CAudioProcessTerminalBase.h"

#include "Audio/CAudioModule.h"
#include "Audio/CAudioParamAllocDef.h"
#include "Audio/CAudioParamCollector.h"
#include "Audio/CAudioParamDef.h"
#include "Audio/CAudioProcessDefBase.h"
#include "Audio/CORVELContext.h"
#include "Audio/Filters/ORVELArithmeticKernels.h"
#include "Core/CString.h"
#include "Core/DebugLog.h"

namespace tarn {

namespace {

// Runs the module instances of a terminal process: one module per channel key of the main input,
// or one module over the whole port, each holding the process's parameter bindings. updateParams
// turns changed parameter slots into per-instance changed flags, then applies them in place or
// swaps in a fresh module whose outputs are cross-faded against the previous one. The
// instancesChanged, sourcesChanged and outputsChanged flags postpone the rebuilds of the flat
// module table, the output-source list and the output layout to the end of updateParams or reset.
// After a layout change the inputs can be faded in by multiplying each input block by an envelope
// while its channel-table entry points at the faded copy. Replaced and dropped modules go to a
// spare list for reuse.
constexpr uint32_t kFaultOutputs = 1u << 24;
constexpr int32_t kSampleBytes = static_cast<int32_t>(sizeof(double));
// The state record of a cross-fade ({s, s_prev, k}, see ORVEL_xfadei).
constexpr int32_t kCrossfadeStateBytes = 3 * kSampleBytes;

// A handle that many samples into a block (none stays none).
int32_t at(int32_t handle, int32_t sample) {
    // The byte offset is sample × 8, computed in 64 bits. For example, sample 3 gives an offset of
    // 24 bytes.
    return handle == -1 ? -1 : orvelOffsetHandle(handle, static_cast<int64_t>(sample) * kSampleBytes);
}

// Raises the module's changed byte of a parameter index, and the module's own changed flag.
void markChanged(CAudioModule &module, int32_t index) {
    // Indexes outside the table are ignored entirely. An in-range index still raises
    // module.changed even when the module has no changed byte for it.
    if (index < 0 || index >= CAudioModule::kMaxParams)
        return;
    if (module.changeFlags[index] != nullptr)
        *module.changeFlags[index] = 1;
    module.changed = 1;
}

// Only the per-parameter byte is cleared. module.changed is reset by applyNow.
void clearChanged(CAudioModule &module, int32_t index) {
    if (index >= 0 && index < CAudioModule::kMaxParams && module.changeFlags[index] != nullptr)
        *module.changeFlags[index] = 0;
}

} // namespace

CAudioProcessTerminalBase::CAudioProcessTerminalBase() = default;

CAudioProcessTerminalBase::~CAudioProcessTerminalBase() {
    // The input fade state buffer is released while the context can still be reached. The lists
    // are then emptied from the back.
    endInputFadeIn();
    paramTable.clear();
    fadingInstances.clear();
    while (!spareModules.isEmpty())
        spareModules.remove(spareModules.count() - 1);
    instanceTable.clear();
    while (!instances.isEmpty())
        instances.remove(instances.count() - 1);
}

CError *CAudioProcessTerminalBase::init() {
    // Without a definition, init reports no error and leaves the parameter table empty.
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
        // bindParams receives pointers into the slot itself. This is why the table must not be
        // resized after this loop.
        bindParams(node.value, &slot.binding, &slot.changedMask);
    }
    instanceTable.clear();
    instanceTableCount = 0;
    instancesChanged = 0;
    const double length = m_definition->getAttrReal("xfade-length");
    // The length is clamped to at least kMinCrossfadeLength. updateParams multiplies it by the
    // sample rate, so 0.01 at 48000 gives 480 samples.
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
        // A filter of -1 listens to every group or element. Outside a stack, with all groups in
        // use, or as group 0, the group filter is always -1.
        const int32_t groupFilter = !m_inStack || m_useAllParamGroups || group0 ? -1 : m_groupIndex;
        const int32_t elementFilter = m_useAllParamElements || element0 ? -1 : m_elementIndex;
        // A second allocation of the same parameter shares the first one's binding.
        *binding = listenToParam(*param, changedMask, groupFilter, elementFilter, group0, element0);
        return;
    }
    // A private record starts from the definition's defaults for this process's group and element.
    // If no record can be added, the binding stays null.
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
    // This is a linear search by allocation index. A missing index yields a null binding and a
    // debug line naming the index and the process.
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
    // Every result is cleared first, so a missing port leaves all of them null.
    for (int32_t k = 0; k < count; ++k)
        results[k] = nullptr;
    if (port == nullptr)
        return nullptr;
    for (int32_t k = 0; k < count; ++k) {
        int32_t lastOfGroup = -1;
        for (int32_t c = 0; c < port->channelCount; ++c) {
            // Each wanted pair is {key, group}. Only channels of the wanted group are considered.
            if (port->channels[c].group != wanted[k][1])
                continue;
            lastOfGroup = c;
            if (port->channels[c].key == wanted[k][0]) {
                results[k] = &port->channelTable[c];
                break;
            }
        }
        // Only when a single channel is asked for does the last channel of the wanted group stand
        // in for a missing key.
        if (results[k] == nullptr && count == 1 && lastOfGroup >= 0)
            results[k] = &port->channelTable[lastOfGroup];
    }
    return port;
}

void CAudioProcessTerminalBase::rebuildOutputs() {
    // The output rate follows the first instance's module. With no instances, it falls back to the
    // process sample rate.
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
                // The break ends only this module's loop. Every later module hits the limit again
                // at once, and the fault bit limits the report to one.
                reportGraphFaultOnce(kFaultOutputs, "Audio graph: a terminal's modules had more than 32 outputs; "
                                                    "the rest were left out.");
                break;
            }
            channels[count] = module->outputs[o];
            // The sources point at the modules' own output records, so handOutputs sees the blocks
            // the modules write in each step.
            outputSources[count] = &module->outputs[o];
            ++count;
        }
    }
    outputSourceCount = count;
    setOutputChannels(channels, count);
    restartOutputs();
}

void CAudioProcessTerminalBase::rebuildOutputSources() {
    // This is the same walk as rebuildOutputs, but it neither changes the output layout nor
    // restarts the outputs. It serves when only the module pointers changed, as after
    // replaceModule.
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
        // A fading instance's previous module comes directly after its current one. The two are
        // therefore table neighbours for processStepPair.
        if (instance->fading && instance->previousModule != nullptr)
            instanceTable.append(instance->previousModule);
    }
    instanceTableCount = instanceTable.count();
    // The trailing null is appended after the count is taken, so instanceTableCount excludes it.
    if (instanceTableCount > 0)
        instanceTable.append(nullptr);
}

void CAudioProcessTerminalBase::handOutputs() {
    for (int32_t i = 0; i < outputSourceCount; ++i) {
        CAudioChannelRecord *source = outputSources[i];
        // A record without a block is skipped. Resetting the handle to -1 ensures each block is
        // handed on only once.
        if (source->handle == -1)
            continue;
        handOutput(source->key, source->handle, step());
        source->handle = -1;
    }
    // samplesHanded advances by the whole step even when no block was handed.
    samplesHanded += step();
}

void CAudioProcessTerminalBase::reset() {
    CAudioProcessBase::reset();
    dropTimedFlags();
    endAllFades();
    endInputFadeIn();
    samplesHanded = 0;
    // Ending the fades sends previous modules to the spares, so the table is rebuilt to drop them.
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
    // Parameters are bound only after the module knows its process, definition and group and
    // element indexes.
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
    // The previous module goes back to the spares. instancesChanged makes the table drop it at the
    // next rebuild.
    addSpareModule(instance.previousModule);
    instance.previousModule = nullptr;
    instancesChanged = 1;
}

void CAudioProcessTerminalBase::endAllFades() {
    for (CAudioModuleInstance *instance : fadingInstances)
        finishFade(*instance);
    // finishFade does not touch the list, so it is emptied here after the loop.
    fadingInstances.clear();
}

// --- the module code shared by every module class ---

void CAudioProcessTerminalBase::updateParams() {
    // A layout change always applies in place, for every instance.
    bool inPlace = true;
    bool apply = true;
    if (isLayoutChanged()) {
        endAllFades();
        rebuildInstances();
        dropTimedFlags();
        outputsChanged = 1;
        // The fade length in samples is recomputed here because the sample rate may have changed
        // with the layout.
        crossfadeSamples = static_cast<int32_t>(roundHalfAway(crossfadeLength * sampleRate()));
        // Room for every input channel in the faded-input list now, with the layout, at the start as well: a
        // fade-in after a later change then lists its channels without growing the list inside a step.
        int32_t channels = 0;
        for (int32_t i = 0; i < inputCount(); ++i)
            channels += input(i)->channelCount;
        m_fadedInputs.reserve(channels);
        // The input fade-in runs on every layout change except the first one while starting,
        // unless m_inputFadeAtStart asks for it once.
        if (!isStarting() || m_inputFadeAtStart)
            startInputFadeIn();
        m_inputFadeAtStart = false;
        // Every slot is marked on every instance, together with fullUpdate, so applyParams reads
        // all parameters.
        for (const CAudioModuleParamSlot &slot : paramTable)
            for (CAudioModuleInstance *instance : instances)
                markChanged(*instance->module, slot.index);
        for (CAudioModuleInstance *instance : instances) {
            instance->module->changed = 1;
            instance->module->fullUpdate = 1;
        }
    } else {
        bool smooth = m_definition != nullptr && m_definition->isSmoothUpdate;
        bool any = false;
        for (const CAudioModuleParamSlot &slot : paramTable) {
            // Bit g of changedMask stands for group g. A slot with no bits set changed nothing.
            if (slot.changedMask == 0)
                continue;
            any = true;
            // Otherwise only instances whose group bit is set are marked. For example, mask 0b100
            // marks the instances of group 2 only.
            const bool all = (slot.binding != nullptr && slot.binding->group0) ||
                             (m_definition != nullptr && m_definition->isGroup0 && (slot.changedMask & 1) != 0) ||
                             m_useAllParamGroups;
            for (CAudioModuleInstance *instance : instances) {
                const int32_t g = instance->module->groupIndex;
                if (all || (g >= 0 && g < 32 && (static_cast<uint32_t>(slot.changedMask) >> g) & 1u))
                    markChanged(*instance->module, slot.index);
            }
            // One smooth slot makes the whole update a smooth one, fading every changed instance.
            if (slot.smooth)
                smooth = true;
        }
        // A process that starts takes its first values in place: there is nothing to fade from.
        inPlace = !smooth || isStarting();
        apply = any;
    }
    if (apply) {
        for (CAudioModuleInstance *instance : instances) {
            CAudioModule *module = instance->module;
            if (!module->changed)
                continue;
            if (!inPlace) {
                // An instance still fading defers the change to the end of its fade. Clearing
                // changed keeps the module from being applied again meanwhile.
                if (instance->fading) {
                    instance->changePending = 1;
                    module->changed = 0;
                } else if (replaceModule(*instance)) {
                    // Only an instance whose fade actually started joins the fading list.
                    fadingInstances.append(instance);
                }
                continue;
            }
            // The output latencies are compared before and after applying, because a changed
            // latency needs an output rebuild.
            int32_t latencies[kMaxOutputs];
            for (int32_t k = 0; k < module->outputCount; ++k)
                latencies[k] = module->outputs[k].latency;
            applyNow(*module);
            for (int32_t k = 0; k < module->outputCount; ++k)
                if (module->outputs[k].latency != latencies[k])
                    outputsChanged = 1;
        }
        // The per-parameter flags are cleared only after every instance has been handled. Fresh
        // modules clear their own inside replaceModule.
        for (const CAudioModuleParamSlot &slot : paramTable)
            for (CAudioModuleInstance *instance : instances)
                clearChanged(*instance->module, slot.index);
    }
    for (int32_t i = 0; i < fadingInstances.count();) {
        CAudioModuleInstance *instance = fadingInstances[i];
        // fadeEnded is raised by the timed flag that replaceModule sets.
        if (!instance->fadeEnded) {
            ++i;
            continue;
        }
        if (instance->changePending) {
            // A deferred change starts a new fade from the current module. If no fade starts, the
            // change has been applied in place and the instance leaves the list.
            if (replaceModule(*instance))
                ++i;
            else
                fadingInstances.remove(i);
            continue;
        }
        finishFade(*instance);
        fadingInstances.remove(i);
    }
    // rebuildOutputs also refills the sources, so it supersedes sourcesChanged.
    if (outputsChanged) {
        outputsChanged = 0;
        sourcesChanged = 0;
        rebuildOutputs();
    }
    if (sourcesChanged) {
        sourcesChanged = 0;
        rebuildOutputSources();
    }
    if (instancesChanged) {
        instancesChanged = 0;
        rebuildInstanceTable();
    }
}

void CAudioProcessTerminalBase::applyNow(CAudioModule &module) {
    applyModuleParams(module);
    module.changed = 0;
    module.fullUpdate = 0;
}

void CAudioProcessTerminalBase::addInstance(CAudioModule *module, int32_t group, int32_t channel) {
    // The module takes the group and channel given here. attachModule is left to the caller.
    CAudioModuleInstance *instance = instances.appendNew();
    instance->module = module;
    module->groupIndex = group;
    module->channelIndex = channel;
    instance->fading = 0;
    instancesChanged = 1;
}

void CAudioProcessTerminalBase::rebuildInstances() {
    const CAudioProcessInput *port = mainInput();
    const int32_t channelCount = port != nullptr ? port->channelCount : 0;
    CArray<CAudioModule *, 4 * sizeof(void *)> attached;
    // In whole mode, one instance is created only when there is none yet. It takes the port's
    // channels, up to kMaxChannels, as its inputs.
    if (m_definition != nullptr && m_definition->isTerminalWhole) {
        if (instances.isEmpty()) {
            CAudioModule *module = takeModule();
            if (module != nullptr) {
                addInstance(module, m_groupIndex, -1);
                attached.append(module);
            }
        }
        for (CAudioModuleInstance *instance : instances) {
            CAudioModule *module = instance->module;
            module->inputCount = 0;
            for (int32_t c = 0; c < channelCount && c < CAudioModule::kMaxChannels; ++c)
                module->inputs[module->inputCount++] = &port->channelTable[c];
            setUpModule(*module, port);
        }
    } else {
        int32_t group[32];
        int32_t position[32];
        for (int32_t ch = 0; ch < 32; ++ch) {
            group[ch] = -1;
            position[ch] = -1;
        }
        // Channel keys 0 to 31 map to their group and port position. A key outside that range gets
        // no instance. When a key repeats, the later channel wins.
        for (int32_t c = 0; c < channelCount; ++c) {
            const int32_t key = port->channels[c].key;
            if (key >= 0 && key < 32) {
                group[key] = port->channels[c].group;
                position[key] = c;
            }
        }
        for (int32_t i = 0; i < instances.count();) {
            CAudioModuleInstance *instance = instances[i];
            const int32_t ch = instance->module->channelIndex;
            // An instance whose channel key is gone gives its module to the spares and leaves both
            // the instance list and the fading list.
            if (ch < 0 || ch >= 32 || group[ch] == -1) {
                addSpareModule(instance->module);
                instance->module = nullptr;
                const int32_t fading = fadingInstances.indexOf(instance);
                if (fading >= 0)
                    fadingInstances.remove(fading);
                instances.remove(i);
                instancesChanged = 1;
                continue;
            }
            instance->module->groupIndex = group[ch];
            // Clearing the group marks the key as served, so the next loop only creates instances
            // for keys still unserved.
            group[ch] = -1;
            ++i;
        }
        for (int32_t ch = 0; ch < 32; ++ch) {
            if (group[ch] == -1)
                continue;
            CAudioModule *module = takeModule();
            if (module == nullptr)
                continue;
            addInstance(module, group[ch], ch);
            attached.append(module);
        }
        for (CAudioModuleInstance *instance : instances) {
            CAudioModule *module = instance->module;
            module->inputCount = 1;
            // This index is valid because every remaining instance's key was found on the port.
            module->inputs[0] = &port->channelTable[position[module->channelIndex]];
            setUpModule(*module, port);
        }
    }
    // attach runs only after setUpModule, so a fresh or reused module sees its inputs and outputs.
    for (CAudioModule *module : attached)
        attachModule(*module);
}

bool CAudioProcessTerminalBase::replaceModule(CAudioModuleInstance &instance) {
    // A module left from an earlier fade goes to the spares before a new fade begins.
    if (instance.previousModule != nullptr) {
        addSpareModule(instance.previousModule);
        instance.previousModule = nullptr;
    }
    CAudioModule *previous = instance.module;
    CAudioModule *fresh = takeModule();
    if (fresh == nullptr) {
        // Nothing to replace it with: keep the current module and apply the change in place.
        applyNow(*previous);
        instance.fading = 0;
        instance.changePending = 0;
        return false;
    }
    instance.previousModule = previous;
    instance.module = fresh;
    sourcesChanged = 1;
    instancesChanged = 1;
    fresh->inputCount = previous->inputCount;
    fresh->channelIndex = previous->channelIndex;
    fresh->groupIndex = previous->groupIndex;
    fresh->inputRate = previous->inputRate;
    fresh->latency = previous->latency;
    for (int32_t k = 0; k < previous->inputCount; ++k)
        fresh->inputs[k] = previous->inputs[k];
    // The fresh module starts with the previous output keys and groups, the previous latency and
    // no blocks. Its full update below may change them.
    fresh->outputCount = fresh->inputCount;
    for (int32_t k = 0; k < fresh->outputCount; ++k)
        fresh->outputs[k] =
            CAudioChannelRecord{previous->outputs[k].key, previous->outputs[k].group, previous->latency, -1};
    fresh->outputRate = sampleRate();
    attachModule(*fresh);
    for (const CAudioModuleParamSlot &slot : paramTable)
        markChanged(*fresh, slot.index);
    fresh->fullUpdate = 1;
    applyNow(*fresh);
    for (const CAudioModuleParamSlot &slot : paramTable)
        clearChanged(*fresh, slot.index);
    // A changed key or group layout cannot be cross-faded. A changed latency alone only needs an
    // output rebuild.
    bool layoutDiffers = fresh->outputCount != previous->outputCount;
    for (int32_t k = 0; !layoutDiffers && k < fresh->outputCount; ++k) {
        if (fresh->outputs[k].key != previous->outputs[k].key || fresh->outputs[k].group != previous->outputs[k].group)
            layoutDiffers = true;
        else if (fresh->outputs[k].latency != previous->outputs[k].latency)
            outputsChanged = 1;
    }
    instance.releaseCrossfadeBuffers();
    if (layoutDiffers) {
        // Without a fade, the fresh module stays in place with the change applied, and the
        // previous one goes to the spares.
        addSpareModule(previous);
        instance.previousModule = nullptr;
        instance.fading = 0;
        instance.changePending = 0;
        outputsChanged = 1;
        return false;
    }
    instance.fading = 1;
    instance.fadeEnded = 0;
    instance.changePending = 0;
    int32_t largest = 0;
    CORVELContext *ctx = context();
    for (int32_t k = 0; k < fresh->outputCount; ++k) {
        if (fresh->outputs[k].latency > largest)
            largest = fresh->outputs[k].latency;
        // Each output gets its own cross-fade state, set up by ORVEL_xfadei over crossfadeSamples.
        // A failed acquisition leaves a -1 handle.
        const int32_t handle = ctx != nullptr ? ctx->acquireBuffer(kCrossfadeStateBytes) : -1;
        instance.crossfadeBuffers.append(CAudioCrossfadeBuffer{nullptr, ctx, handle});
        if (handle != -1)
            ctx->queueKernel(ORVEL_xfadei, crossfadeSamples, 0.0, handle);
    }
    // Previous outputs are passed through for the fresh module's extra latency first. For example,
    // latency 64 with input latency 0 and 480 fade samples at 48000 ends the fade 544/48000 s
    // later.
    instance.delayCountdown = largest - inputLatency();
    instance.fadeCountdown = crossfadeSamples;
    const int32_t delay = instance.delayCountdown > 0 ? instance.delayCountdown : 0;
    addTimedFlag(time() + static_cast<double>(delay + instance.fadeCountdown) / sampleRate(), &instance.fadeEnded);
    return true;
}

void CAudioProcessTerminalBase::crossfadeInstance(CAudioModuleInstance &instance) {
    CAudioModule *fresh = instance.module;
    CAudioModule *previous = instance.previousModule;
    CORVELContext *ctx = context();
    if (previous == nullptr || ctx == nullptr)
        return;
    // The outputs are indexed with the fresh module's count, which the fade path has already
    // checked equal to the previous one's.
    const int32_t n = fresh->outputCount;
    const int32_t length = step();
    int32_t blocks[kMaxOutputs];
    for (int32_t k = 0; k < n; ++k)
        blocks[k] = ctx->acquireBuffer(length * kSampleBytes);
    int32_t p = 0;
    int32_t r = length;
    // The step is split into a pass-through part for the delay, a blended part for the fade and a
    // copy of the fresh output for the rest. For example, step 128 with delay 64 and fade 480
    // copies 64 samples, blends 64, and leaves the fade at 416.
    while (r > 0) {
        int32_t b;
        if (instance.delayCountdown >= 1) {
            b = instance.delayCountdown < r ? instance.delayCountdown : r;
            instance.delayCountdown -= b;
            for (int32_t k = 0; k < n; ++k)
                ctx->queueKernel(ORVEL_copy, b, 0.0, at(blocks[k], p), at(previous->outputs[k].handle, p));
        } else if (instance.fadeCountdown >= 1) {
            b = instance.fadeCountdown < r ? instance.fadeCountdown : r;
            instance.fadeCountdown -= b;
            for (int32_t k = 0; k < n; ++k) {
                const int32_t state = k < instance.crossfadeBuffers.count() ? instance.crossfadeBuffers[k].handle : -1;
                ctx->queueKernel(ORVEL_xfade, b, 0.0, at(blocks[k], p), state, at(fresh->outputs[k].handle, p),
                                 at(previous->outputs[k].handle, p));
            }
        } else {
            for (int32_t k = 0; k < n; ++k)
                ctx->queueKernel(ORVEL_copy, r, 0.0, at(blocks[k], p), at(fresh->outputs[k].handle, p));
            break;
        }
        p += b;
        r -= b;
    }
    for (int32_t k = 0; k < n; ++k) {
        ctx->releaseBuffer(fresh->outputs[k].handle);
        // The blended blocks take the place of the fresh module's blocks. The output sources point
        // at those records, so handOutputs hands on the blend.
        fresh->outputs[k].handle = blocks[k];
    }
    for (int32_t k = 0; k < previous->outputCount; ++k) {
        ctx->releaseBuffer(previous->outputs[k].handle);
        previous->outputs[k].handle = -1;
    }
}

void CAudioProcessTerminalBase::startInputFadeIn() {
    CORVELContext *ctx = context();
    if (ctx == nullptr)
        return;
    // The fade lasts at least one sample. The state buffer is acquired once and reused across
    // restarts.
    const int32_t length = crossfadeSamples > 1 ? crossfadeSamples : 1;
    if (m_inputFadeState == -1)
        m_inputFadeState = ctx->acquireBuffer(kCrossfadeStateBytes);
    if (m_inputFadeState == -1)
        return;
    // Phase 0: the envelope runs from the second buffer of ORVEL_xfade (silence) to the first (a block of ones).
    ctx->queueKernel(ORVEL_xfadei, length, 0.0, m_inputFadeState);
    m_inputFadeRemaining = length;
}

void CAudioProcessTerminalBase::endInputFadeIn() {
    m_inputFadeRemaining = 0;
    if (m_inputFadeState != -1 && context() != nullptr)
        context()->releaseBuffer(m_inputFadeState);
    m_inputFadeState = -1;
}

bool CAudioProcessTerminalBase::fadeInputsIn() {
    CORVELContext *ctx = context();
    const int32_t n = step();
    // Returning false means nothing was swapped, so process does not call restoreFadedInputs.
    if (ctx == nullptr || m_inputFadeRemaining < 1 || m_inputFadeState == -1 || n < 1)
        return false;
    // The envelope of the step: the rest of the raised cosine from silence to 1, then 1.
    const int32_t b = m_inputFadeRemaining < n ? m_inputFadeRemaining : n;
    const int32_t envelope = ctx->acquireBuffer(n * kSampleBytes);
    // ends holds b ones followed by b zeros, giving the two sources for the envelope's blend.
    const int32_t ends = ctx->acquireBuffer(2 * b * kSampleBytes);
    const int32_t silence = at(ends, b);
    if (envelope == -1 || ends == -1 || silence == -1) {
        ctx->releaseBuffer(envelope);
        ctx->releaseBuffer(ends);
        return false;
    }
    ctx->queueKernel(ORVEL_fillc, b, 1.0, ends);
    ctx->queueKernel(ORVEL_fill0, b, 0.0, silence);
    ctx->queueKernel(ORVEL_xfade, b, 0.0, envelope, m_inputFadeState, ends, silence);
    if (b < n)
        ctx->queueKernel(ORVEL_fillc, n - b, 1.0, at(envelope, b));
    ctx->releaseBuffer(ends);
    m_inputFadeRemaining -= b;

    // The faded records are listed first and entered afterwards, once the list is complete (it was sized with
    // the layout, so it neither grows nor moves here).
    m_fadedInputs.resize(0);
    for (int32_t i = 0; i < inputCount(); ++i) {
        CAudioProcessInput *port = input(i);
        for (int32_t c = 0; c < port->channelCount; ++c) {
            CAudioChannelRecord *original = port->channelTable[c];
            // Channels without a block, or whose faded copy cannot be acquired, are left unfaded.
            if (original == nullptr || original->handle == -1)
                continue;
            CAudioChannelRecord faded = *original;
            faded.handle = ctx->acquireBuffer(n * kSampleBytes);
            if (faded.handle == -1)
                continue;
            ctx->queueKernel(ORVEL_mul2, n, 0.0, faded.handle, original->handle, envelope);
            m_fadedInputs.append(FadedInput{&port->channelTable[c], original, faded});
        }
    }
    ctx->releaseBuffer(envelope);
    for (FadedInput &input : m_fadedInputs)
        *input.entry = &input.faded;
    return true;
}

void CAudioProcessTerminalBase::restoreFadedInputs() {
    for (FadedInput &input : m_fadedInputs) {
        *input.entry = input.original;
        context()->releaseBuffer(input.faded.handle);
    }
    m_fadedInputs.resize(0);
}

void CAudioProcessTerminalBase::setUpModule(CAudioModule &module, const CAudioProcessInput *port) {
    // A module's rates follow the process sample rate, and its latency follows the input latency.
    module.inputRate = sampleRate();
    module.outputRate = sampleRate();
    module.latency = inputLatency();
    module.outputCount = module.inputCount;
    for (int32_t k = 0; k < module.inputCount; ++k) {
        const CAudioChannelRecord *record = nullptr;
        // Each output takes the key and group of the port channel its input entry belongs to. It
        // falls back to the module's channel and group indexes when no channel matches.
        for (int32_t c = 0; port != nullptr && c < port->channelCount; ++c)
            if (&port->channelTable[c] == module.inputs[k])
                record = &port->channels[c];
        module.outputs[k] =
            CAudioChannelRecord{record != nullptr ? record->key : module.channelIndex,
                                record != nullptr ? record->group : module.groupIndex, module.latency, -1};
    }
}

} // namespace tarn
