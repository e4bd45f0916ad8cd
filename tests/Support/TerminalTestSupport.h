/*
 * Builds and registers a gain terminal type for tests and the descriptions that use it. The
 * definition class reads "fade-steps" into each new TestGainTerminal. On every parameter update
 * the terminal first matches its instances to the layout of port 0, then starts fades, then
 * rebuilds its outputs or their sources and its instance table. Each processed step queues one
 * multiply per input channel, hands the outputs on, ends any fade that is due and advances the
 * clock. The counters steps and fadeStarted are shared by all instances, so every fade in progress
 * ends on the same step.
 */
#pragma once
// A terminal over a test module for the tests of the terminal frame: "test:mod-tgain" scales each channel by
// the module parameter 0 ("gain", read at the module's group and element; 1 without a binding). Its module
// code keeps one instance per channel of port 0 (one for all with "is-terminal-whole") and replaces the
// modules of every instance by a cross-fade when a smooth parameter changes; a fade ends after fadeSteps
// steps.
#include "Audio/CAudioProcessTerminal.h"
#include "Support/ProcessTestSupport.h"

#include <string>
#include <vector>

namespace tarn::test {

class TestGainModule : public CAudioModule {
public:
    void bindModuleParams() override {
        // The change flag and the parameter pointer are handed to the process here; value() reads
        // whatever the process leaves in gain.
        changeFlags[0] = &gainChanged;
        process->regModuleParam(0, &gain);
        ++setUps;
    }
    double value() const { return gain != nullptr ? gain->value(groupIndex, elementIndex) : 1.0; }

    CAudioProcessParam *gain = reinterpret_cast<CAudioProcessParam *>(1); // what a module finds before set-up
    uint8_t gainChanged = 0;
    int32_t setUps = 0;
};

class TestGainTerminal : public CAudioProcessTerminal<TestGainModule> {
public:
    ~TestGainTerminal() override { processLog().push_back("delete " + name()); }

    // Layout comes first, so a fade never starts on an instance that syncInstances is about to
    // drop or rebuild. A full output rebuild also clears sourcesChanged, because it covers the
    // sources too.
    void updateParams() override {
        if (isLayoutChanged()) {
            syncInstances();
            outputsChanged = 1;
        }
        // Fades start only for a changed slot that is smooth, or when the whole definition updates
        // smoothly, and never on an update that also changed the layout.
        for (const CAudioModuleParamSlot &slot : paramTable)
            if (slot.changedMask != 0 && !isLayoutChanged() && (slot.smooth || m_definition->isSmoothUpdate))
                for (CAudioModuleInstance *instance : instances)
                    startFade(*instance);
        if (outputsChanged) {
            outputsChanged = 0;
            sourcesChanged = 0;
            rebuildOutputs();
        } else if (sourcesChanged) {
            sourcesChanged = 0;
            rebuildOutputSources();
        }
        if (instancesChanged) {
            instancesChanged = 0;
            rebuildInstanceTable();
        }
    }

    void process() override {
        for (;;) {
            // Returns without processing when prepareStep reports that no step is ready.
            if (!prepareStep())
                return;
            for (CAudioModuleInstance *instance : instances) {
                TestGainModule *module = moduleOf(*instance);
                // Each input channel of a module gets a fresh buffer, and that buffer becomes the
                // handle of the output with the same index.
                for (int32_t i = 0; i < module->inputCount; ++i) {
                    const int32_t out = context()->acquireBuffer(step() * 8);
                    context()->queueKernel(ORVEL_mulc, step(), module->value(), out, (*module->inputs[i])->handle);
                    module->outputs[i].handle = out;
                }
            }
            handOutputs();
            ++steps;
            // The walk goes backwards because endFade removes entry i. Example with fadeSteps 1: a
            // fade started at steps 3 ends once steps reaches 4.
            for (int32_t i = fadingInstances.count() - 1; i >= 0; --i)
                if (steps - fadeStarted >= fadeSteps)
                    endFade(i);
            advanceClock();
            // The loop keeps running steps until consumeInputs reports that the inputs are used
            // up.
            if (consumeInputs())
                return;
        }
    }

    // Gives an empty name when no name is set.
    std::string name() const { return m_name != nullptr ? str(*m_name) : std::string(); }

    int32_t fadeSteps = 1;
    int32_t steps = 0;
    int32_t fadeStarted = 0;

private:
    // With channel -1 the module takes every channel of the main input; otherwise it takes only
    // the channel whose key matches. Each output keeps its input channel's key and group and
    // carries the input latency.
    void setUpModule(TestGainModule &module, int32_t group, int32_t channel) {
        module.groupIndex = group;
        module.channelIndex = channel;
        module.inputRate = sampleRate();
        module.outputRate = sampleRate();
        module.latency = inputLatency();
        const CAudioProcessInput *port = mainInput();
        module.inputCount = 0;
        module.outputCount = 0;
        for (int32_t c = 0; c < port->channelCount; ++c) {
            if (channel != -1 && port->channels[c].key != channel)
                continue;
            module.inputs[module.inputCount++] = &port->channelTable[c];
            module.outputs[module.outputCount++] =
                CAudioChannelRecord{port->channels[c].key, port->channels[c].group, inputLatency(), -1};
        }
    }

    void syncInstances() {
        const CAudioProcessInput *port = mainInput();
        // A whole terminal keeps a single instance that spans all channels. It is created on first
        // use and set up again on every layout change.
        if (m_definition->isTerminalWhole) {
            if (instances.isEmpty()) {
                CAudioModuleInstance *instance = instances.appendNew();
                instance->module = takeModule();
                instancesChanged = 1;
            }
            setUpModule(*moduleOf(*instances[0]), m_groupIndex, -1);
            return;
        }
        // Runs backwards so that removals do not skip entries. An instance whose channel key is
        // gone from the port gives its module back to the spare pool and leaves the fading list as
        // well.
        for (int32_t i = instances.count() - 1; i >= 0; --i) {
            CAudioModule *module = instances[i]->module;
            bool present = false;
            for (int32_t c = 0; c < port->channelCount; ++c)
                present = present || port->channels[c].key == module->channelIndex;
            if (present)
                continue;
            addSpareModule(instances[i]->module);
            instances[i]->module = nullptr;
            const int32_t fading = fadingInstances.indexOf(instances[i]);
            if (fading >= 0)
                fadingInstances.remove(fading);
            instances.remove(i);
            instancesChanged = 1;
        }
        // Every remaining channel gets an instance, an existing one when its channelIndex matches
        // the key. All of them are set up again so they pick up the current inputs.
        for (int32_t c = 0; c < port->channelCount; ++c) {
            CAudioModuleInstance *found = nullptr;
            for (CAudioModuleInstance *instance : instances)
                if (instance->module->channelIndex == port->channels[c].key)
                    found = instance;
            if (found == nullptr) {
                found = instances.appendNew();
                found->module = takeModule();
                instancesChanged = 1;
            }
            setUpModule(*moduleOf(*found), port->channels[c].group, port->channels[c].key);
        }
    }

    void startFade(CAudioModuleInstance &instance) {
        // A fade that is already running keeps only its newest previous module; the older one is
        // returned to the spares.
        if (instance.fading && instance.previousModule != nullptr)
            addSpareModule(instance.previousModule);
        CAudioModule *current = instance.module;
        instance.previousModule = current;
        instance.module = takeModule();
        // The replacement module takes the same group and channel as the module it replaces.
        setUpModule(*moduleOf(instance), current->groupIndex, current->channelIndex);
        // Appending only on the first fade keeps each instance at most once in fadingInstances.
        if (!instance.fading)
            fadingInstances.append(&instance);
        instance.fading = 1;
        // Restarts the fade timing of every fading instance, not just this one.
        fadeStarted = steps;
        instancesChanged = 1;
        sourcesChanged = 1;
    }

    void endFade(int32_t index) {
        CAudioModuleInstance *instance = fadingInstances[index];
        instance->fading = 0;
        addSpareModule(instance->previousModule);
        instance->previousModule = nullptr;
        fadingInstances.remove(index);
        // Rebuilds the table straight away, since this runs inside process() and not in
        // updateParams.
        rebuildInstanceTable();
    }
};

// "test:mod-tgain": a TestGainTerminal; attribute "fade-steps".
class CTestGainTerminalDef : public CAudioProcessDefBase {
public:
    static CObject *create(CObjectClass *record) {
        auto *object = new CTestGainTerminalDef();
        object->setClassRecord(record);
        return object;
    }
    CAudioProcessBase *newProcess() override {
        auto *process = new TestGainTerminal();
        // Without the attribute, fadeSteps stays at 1.
        if (hasAttr("fade-steps"))
            process->fadeSteps = getAttrInt("fade-steps");
        return process;
    }
};

inline void registerTestTerminalTypes() {
    CClassRegistry &registry = CClassRegistry::global();
    // Returns early when the type is already registered, so every test may call this.
    if (registry.findCreator("test:mod-tgain") != nullptr)
        return;
    auto *classRecord = new CObjectClass();
    CObject::buildAttrTable(classRecord);
    EXPECT_EQ(CObject::registerCreator("test:mod-tgain", CTestGainTerminalDef::create, classRecord), nullptr);
}

// A gain terminal definition with its "gain" parameter and allocation.
inline TestElement terminal(const char *name, Attrs attrs, Attrs gainParam) {
    Attrs param{{"element-size", "1"},
                {"min-values", "-100"},
                {"max-values", "100"},
                {"def-values", "1"},
                {"converter", "shared::audio.paramcvt.real"}};
    // Keys in gainParam replace the matching defaults, and other keys are added at the end. For
    // example, {"def-values","0.5"} turns "1" into "0.5".
    for (const auto &[key, value] : gainParam) {
        bool replaced = false;
        for (auto &entry : param)
            if (entry.first == key) {
                entry.second = value;
                replaced = true;
            }
        if (!replaced)
            param.push_back({key, value});
    }
    // The allocation ties index 0 to "gain", which is the module parameter 0 that TestGainModule
    // reads.
    return element("test:mod-tgain", name, std::move(attrs),
                   {element("audio:param", "gain", std::move(param)),
                    element("audio:param-alloc", "alloc-gain", {{"index", "0"}, {"param-name", "gain"}})});
}

// The converter the parameters name.
inline TestElement realConverter() {
    return element("core:object", "paramcvt", {},
                   {element("audio:cvt-real", "real", {{"is-discrete", "false"}, {"decimals", "2"}})});
}

} // namespace tarn::test
