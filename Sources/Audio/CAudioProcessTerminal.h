#pragma once
// The terminal process over one module class: the frame of CAudioProcessTerminalBase with module objects of
// the class Module (a CAudioModule) made for its instances, and the frame's work on them: the instances kept
// in step with the input channels, parameter changes applied in place or by replacing a module with a freshly
// configured one whose output is blended in with a raised-cosine cross-fade, and the step loop.
//
// A module class provides (non-virtual, found by name):
//   void applyParams();    reads its changed parameters (all of them with its full-update flag) and sets up
//   void attach();         runs whenever the module object is given to an instance (new or from the spares)
//   void processStep();    writes this step's output blocks (step samples) into its output records
// CAudioModule has empty applyParams and attach.
//
// Audio thread only.
#include "Audio/CAudioModule.h"
#include "Audio/CAudioProcessDefBase.h"
#include "Audio/CAudioProcessTerminalBase.h"
#include "Audio/CORVELContext.h"
#include "Audio/Filters/ORVELArithmeticKernels.h"
#include "Core/CString.h"

namespace tarn {

template <class Module>
class CAudioProcessTerminal : public CAudioProcessTerminalBase {
public:
    // The current module of an instance.
    Module *moduleOf(const CAudioModuleInstance &instance) const { return static_cast<Module *>(instance.module); }

    // Slot 3: layout changes rebuild the instances and update every module in place with all parameters;
    // parameter changes update in place or, for smooth ones, replace the modules with a cross-fade; ended
    // fades are cleaned up (or the change that waited for them starts the next one); tables are rebuilt.
    void updateParams() override {
        bool inPlace = true;
        bool apply = true;
        if (isLayoutChanged()) {
            endAllFades();
            rebuildInstances();
            dropTimedFlags();
            outputsChanged = 1;
            crossfadeSamples = static_cast<int32_t>(roundHalfAway(crossfadeLength * sampleRate()));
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
                if (slot.changedMask == 0)
                    continue;
                any = true;
                const bool all = (slot.binding != nullptr && slot.binding->group0) ||
                                 (m_definition != nullptr && m_definition->isGroup0 && (slot.changedMask & 1) != 0) ||
                                 m_useAllParamGroups;
                for (CAudioModuleInstance *instance : instances) {
                    const int32_t g = instance->module->groupIndex;
                    if (all || (g >= 0 && g < 32 && (static_cast<uint32_t>(slot.changedMask) >> g) & 1u))
                        markChanged(*instance->module, slot.index);
                }
                if (slot.smooth)
                    smooth = true;
            }
            inPlace = !smooth;
            apply = any;
        }
        if (apply) {
            for (CAudioModuleInstance *instance : instances) {
                CAudioModule *module = instance->module;
                if (!module->changed)
                    continue;
                if (!inPlace) {
                    if (instance->fading) {
                        instance->changePending = 1;
                        module->changed = 0;
                    } else if (replaceModule(*instance)) {
                        fadingInstances.append(instance);
                    }
                    continue;
                }
                int32_t latencies[kMaxOutputs];
                for (int32_t k = 0; k < module->outputCount; ++k)
                    latencies[k] = module->outputs[k].latency;
                applyNow(*module);
                for (int32_t k = 0; k < module->outputCount; ++k)
                    if (module->outputs[k].latency != latencies[k])
                        outputsChanged = 1;
            }
            for (const CAudioModuleParamSlot &slot : paramTable)
                for (CAudioModuleInstance *instance : instances)
                    clearChanged(*instance->module, slot.index);
        }
        for (int32_t i = 0; i < fadingInstances.count();) {
            CAudioModuleInstance *instance = fadingInstances[i];
            if (!instance->fadeEnded) {
                ++i;
                continue;
            }
            if (instance->changePending) {
                if (replaceModule(*instance))
                    ++i;
                else
                    fadingInstances.remove(i);
                continue;
            }
            finishFade(*instance);
            fadingInstances.remove(i);
        }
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

    // Slot 4: per step every module of the flat table writes its outputs, the fading instances blend theirs,
    // and the blocks go to the links.
    void process() override {
        for (;;) {
            if (!prepareStep())
                return;
            if (instanceTableCount > 0) {
                for (int32_t i = 0; i < instanceTableCount; ++i) {
                    Module *module = static_cast<Module *>(instanceTable[i]);
                    module->step = step();
                    module->processStep();
                }
                for (CAudioModuleInstance *instance : fadingInstances)
                    crossfadeInstance(*instance);
                handOutputs();
            }
            advanceClock();
            if (consumeInputs())
                return;
        }
    }

protected:
    CAudioModule *newModule() override { return new Module(); }

    // The module reads its changed parameters now (all of them with its full-update flag).
    static void applyNow(CAudioModule &module) {
        static_cast<Module &>(module).applyParams();
        module.changed = 0;
        module.fullUpdate = 0;
    }

    // A new instance around the module, for the group and the input channel (-1: all channels).
    void addInstance(CAudioModule *module, int32_t group, int32_t channel) {
        CAudioModuleInstance *instance = instances.appendNew();
        instance->module = module;
        module->groupIndex = group;
        module->channelIndex = channel;
        instance->fading = 0;
        instancesChanged = 1;
    }

    // Keeps the instances in step with input port 0: one per channel (one for all channels in whole mode),
    // modules of vanished channels back to the spares, each module's inputs and outputs set afresh.
    void rebuildInstances() {
        const CAudioProcessInput *port = mainInput();
        const int32_t channelCount = port != nullptr ? port->channelCount : 0;
        CArray<Module *, 4 * sizeof(void *)> attached;
        if (m_definition != nullptr && m_definition->isTerminalWhole) {
            if (instances.isEmpty()) {
                CAudioModule *module = takeModule();
                if (module != nullptr) {
                    addInstance(module, m_groupIndex, -1);
                    attached.append(static_cast<Module *>(module));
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
                attached.append(static_cast<Module *>(module));
            }
            for (CAudioModuleInstance *instance : instances) {
                CAudioModule *module = instance->module;
                module->inputCount = 1;
                module->inputs[0] = &port->channelTable[position[module->channelIndex]];
                setUpModule(*module, port);
            }
        }
        for (Module *module : attached)
            module->attach();
    }

    // Replaces the current module of an instance by a freshly configured one; true when a cross-fade starts.
    bool replaceModule(CAudioModuleInstance &instance) {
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
        fresh->outputCount = fresh->inputCount;
        for (int32_t k = 0; k < fresh->outputCount; ++k)
            fresh->outputs[k] = CAudioChannelRecord{previous->outputs[k].key, previous->outputs[k].group,
                                                    previous->latency, -1};
        fresh->outputRate = sampleRate();
        static_cast<Module *>(fresh)->attach();
        for (const CAudioModuleParamSlot &slot : paramTable)
            markChanged(*fresh, slot.index);
        fresh->fullUpdate = 1;
        applyNow(*fresh);
        for (const CAudioModuleParamSlot &slot : paramTable)
            clearChanged(*fresh, slot.index);
        bool layoutDiffers = fresh->outputCount != previous->outputCount;
        for (int32_t k = 0; !layoutDiffers && k < fresh->outputCount; ++k) {
            if (fresh->outputs[k].key != previous->outputs[k].key ||
                fresh->outputs[k].group != previous->outputs[k].group)
                layoutDiffers = true;
            else if (fresh->outputs[k].latency != previous->outputs[k].latency)
                outputsChanged = 1;
        }
        instance.releaseCrossfadeBuffers();
        if (layoutDiffers) {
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
            const int32_t handle = ctx != nullptr ? ctx->acquireBuffer(24) : -1;
            instance.crossfadeBuffers.append(CAudioCrossfadeBuffer{nullptr, ctx, handle});
            if (handle != -1)
                ctx->queueKernel(ORVEL_xfadei, crossfadeSamples, 0.0, handle);
        }
        instance.delayCountdown = largest - inputLatency();
        instance.fadeCountdown = crossfadeSamples;
        const int32_t delay = instance.delayCountdown > 0 ? instance.delayCountdown : 0;
        addTimedFlag(time() + static_cast<double>(delay + instance.fadeCountdown) / sampleRate(),
                     &instance.fadeEnded);
        return true;
    }

    // One step of a fading instance: the previous module's output during the delay, then the raised-cosine
    // blend into the new module's output, then the new output; the blocks replace the new module's outputs.
    void crossfadeInstance(CAudioModuleInstance &instance) {
        CAudioModule *fresh = instance.module;
        CAudioModule *previous = instance.previousModule;
        CORVELContext *ctx = context();
        if (previous == nullptr || ctx == nullptr)
            return;
        const int32_t n = fresh->outputCount;
        const int32_t length = step();
        int32_t blocks[kMaxOutputs];
        for (int32_t k = 0; k < n; ++k)
            blocks[k] = ctx->acquireBuffer(length * 8);
        int32_t p = 0;
        int32_t r = length;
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
                    const int32_t state =
                        k < instance.crossfadeBuffers.count() ? instance.crossfadeBuffers[k].handle : -1;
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
            fresh->outputs[k].handle = blocks[k];
        }
        for (int32_t k = 0; k < previous->outputCount; ++k) {
            ctx->releaseBuffer(previous->outputs[k].handle);
            previous->outputs[k].handle = -1;
        }
    }

private:
    static int32_t at(int32_t handle, int32_t sample) {
        return handle == -1 ? -1 : orvelOffsetHandle(handle, static_cast<int64_t>(sample) * 8);
    }
    static void markChanged(CAudioModule &module, int32_t index) {
        if (index < 0 || index >= CAudioModule::kMaxParams)
            return;
        if (module.changeFlags[index] != nullptr)
            *module.changeFlags[index] = 1;
        module.changed = 1;
    }
    static void clearChanged(CAudioModule &module, int32_t index) {
        if (index >= 0 && index < CAudioModule::kMaxParams && module.changeFlags[index] != nullptr)
            *module.changeFlags[index] = 0;
    }
    // Rates, latency and output records of a module from its inputs.
    void setUpModule(CAudioModule &module, const CAudioProcessInput *port) {
        module.inputRate = sampleRate();
        module.outputRate = sampleRate();
        module.latency = inputLatency();
        module.outputCount = module.inputCount;
        for (int32_t k = 0; k < module.inputCount; ++k) {
            const CAudioChannelRecord *record = nullptr;
            for (int32_t c = 0; port != nullptr && c < port->channelCount; ++c)
                if (&port->channelTable[c] == module.inputs[k])
                    record = &port->channels[c];
            module.outputs[k] = CAudioChannelRecord{record != nullptr ? record->key : module.channelIndex,
                                                    record != nullptr ? record->group : module.groupIndex,
                                                    module.latency, -1};
        }
    }
};

} // namespace tarn
