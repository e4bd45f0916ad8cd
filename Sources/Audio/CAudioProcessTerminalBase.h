#pragma once
// The frame shared by the terminal processes, the leaves of the graph that run DSP modules: the module
// instances (one per input channel, or one over all channels with "is-terminal-whole"), the flat table of
// modules the step walks, the spare modules and the instances cross-fading, the parameter table that maps
// module parameter indexes to bindings, and the process's outputs rebuilt from the modules' outputs.
//
// The module code keeps the instances: updateParams and the instance and cross-fade work here, for every module
// class alike; the step loop in CAudioProcessTerminal, which calls the module class directly. The frame binds
// the parameters, answers the modules' questions and rebuilds the tables. Audio thread only.
#include "Audio/CAudioModuleInstance.h"
#include "Audio/CAudioProcessBase.h"
#include "Core/CArray.h"

#include <cstdint>

namespace tarn {

class CAudioModule;
class CAudioParamAllocDef;

// One module parameter of a terminal: the binding of its allocation and the groups that changed in a step.
struct CAudioModuleParamSlot {
    int32_t index;
    int32_t changedMask;
    uint8_t smooth;
    CAudioProcessParam *binding;
};

class CAudioProcessTerminalBase : public CAudioProcessBase {
public:
    // Most output channels (and output sources) of a terminal.
    static constexpr int32_t kMaxOutputs = 32;
    // Shortest cross-fade, seconds.
    static constexpr double kMinCrossfadeLength = 0.0001;

    CAudioProcessTerminalBase();
    // Deletes the spare modules and the instances (the bindings belong to the parameter map), then the base.
    ~CAudioProcessTerminalBase() override;

    // Initialisation: one parameter-table entry per allocation, in index order, each bound; the cross-fade length.
    CError *init() override;
    // Reset: the base's reset, the timed flags dropped, every cross-fade ended at once (the previous modules
    // become spares), the instance table rebuilt when it changed, the stream position back to 0.
    void reset() override;
    // Parameter update: layout changes rebuild the instances and update every module in place with all parameters;
    // parameter changes update in place or, for smooth ones once the process has started (see isStarting),
    // replace the modules with a cross-fade; ended
    // fades are cleaned up (or the change that waited for them starts the next one); tables are rebuilt. A layout
    // change once the process has started also starts the input fade-in (fadeInputsIn).
    void updateParams() override;

    // Parameter registration: stores the binding of the parameter-table entry with that index in *binding. Without one
    // the binding is null (the module uses its defaults) and the index is logged.
    virtual void regModuleParam(uint32_t index, CAudioProcessParam **binding);
    // Input channel lookup: for the input port with that number, the channel-table entries of the wanted (channel
    // index, group) pairs: with one pair, a missing channel is replaced by the last channel of its group; with
    // several, it stays null. Returns the port, or null (every result null) when it does not exist.
    virtual CAudioProcessInput *getInputChannels(CAudioChannelRecord *const **results, const int32_t (*wanted)[2],
                                                 int32_t count, uint32_t port);

    // Binds one allocation: shared with the collector's parameter when its full name is remapped or its
    // definition is global (listening for the process's group unless it is outside a stack, uses all groups
    // or reads group 0; for its element unless it uses all elements or reads element 0), else private with
    // the definition's defaults for the process's group and element. *binding is null when nothing could be
    // bound.
    void bindParams(const CAudioParamAllocDef *allocation, CAudioProcessParam **binding, int32_t *changedMask);
    // Makes the process's output channels and its output sources the outputs of the instances' current
    // modules, in instance order, and starts new block sets on the output links at the first module's output
    // rate. Outputs beyond 32 are left out (logged once).
    void rebuildOutputs();
    // Lists the output sources again without touching the links (the modules' outputs moved).
    void rebuildOutputSources();
    // Rebuilds the flat module table: per instance its module and, while it fades, its previous module.
    void rebuildInstanceTable();
    // Hands this step's block of every output source on to the output links and counts the step in
    // samplesHanded.
    void handOutputs();

    // A module object for an instance: the last spare one, else a new one set up for this process (its
    // parameter bindings fetched). Null when none can be made.
    CAudioModule *takeModule();
    // Gives a module object back to the spares.
    void addSpareModule(CAudioModule *module);
    // Ends the instance's cross-fade at once: its buffers released, the previous module back to the spares.
    void finishFade(CAudioModuleInstance &instance);
    // Ends every cross-fade at once (the previous modules become spares).
    void endAllFades();

    // The input fade-in after a restart. A layout change (a new sample rate, a new upstream latency, channels
    // coming or going) updates every module with all its parameters, and the modules start again from empty
    // state: filter histories, delay lines and the like. In a running stream their input does not start again:
    // it goes on mid-waveform, and an empty state meeting it turns the jump into a broadband transient, which a
    // boosting filter and the nonlinear stages behind it can turn into a burst far above the signal. So after a
    // layout change of a started process the modules read their inputs faded in from silence over the
    // process's cross-fade length (the raised cosine of the module cross-fades), every channel of every port
    // alike. startInputFadeIn arms it (nothing without a kernel context).
    void startInputFadeIn();
    // For one step while the fade-in runs: points every input channel's table entry at a faded copy of its
    // block for the modules to read; false (nothing changed) when the fade is over or no buffer was had.
    bool fadeInputsIn();
    // Puts the channel tables back after the step and releases the faded copies.
    void restoreFadedInputs();
    // Samples of the input fade-in still to come.
    int32_t inputFadeRemaining() const { return m_inputFadeRemaining; }
    // A terminal made while the stream it joins already runs (a stage a resampler adds) starts from empty state
    // as well: with this set before its first step, it fades its input in from that step on too.
    void setInputFadeAtStart(bool fade) { m_inputFadeAtStart = fade; }

    // --- state, read and written by the module code ---

    uint8_t outputsChanged = 0;
    uint8_t sourcesChanged = 0;
    uint8_t instancesChanged = 0;
    CAudioChannelRecord *outputSources[kMaxOutputs] = {};
    int32_t outputSourceCount = 0;
    COwningArray<CAudioModuleInstance, 4 * sizeof(void *)> instances;
    // Null-terminated while not empty.
    CArray<CAudioModule *, 4 * sizeof(void *)> instanceTable;
    int32_t instanceTableCount = 0;
    // Samples per output handed on since the last reset: the stream position of the next output sample.
    int64_t samplesHanded = 0;
    COwningArray<CAudioModule, 4 * sizeof(void *)> spareModules;
    CArray<CAudioModuleInstance *, 4 * sizeof(void *)> fadingInstances;
    int32_t crossfadeSamples = 0;
    double crossfadeLength = kMinCrossfadeLength;
    CArray<CAudioModuleParamSlot, 2 * sizeof(CAudioModuleParamSlot)> paramTable;

protected:
    // What depends on the module class, supplied by CAudioProcessTerminal: a new module object, and the
    // class's applyParams and attach run on one.
    virtual CAudioModule *newModule() = 0;
    virtual void applyModuleParams(CAudioModule &module) = 0;
    virtual void attachModule(CAudioModule &module) = 0;

    // The module reads its changed parameters now (all of them with its full-update flag).
    void applyNow(CAudioModule &module);
    // A new instance around the module, for the group and the input channel (-1: all channels).
    void addInstance(CAudioModule *module, int32_t group, int32_t channel);
    // Keeps the instances in step with input port 0: one per channel (one for all channels in whole mode),
    // modules of vanished channels back to the spares, each module's inputs and outputs set afresh.
    void rebuildInstances();
    // Replaces the current module of an instance by a freshly configured one; true when a cross-fade starts.
    bool replaceModule(CAudioModuleInstance &instance);
    // One step of a fading instance: the previous module's output during the delay, then the raised-cosine
    // blend into the new module's output, then the new output; the blocks replace the new module's outputs.
    void crossfadeInstance(CAudioModuleInstance &instance);

private:
    // Rates, latency and output records of a module from its inputs.
    void setUpModule(CAudioModule &module, const CAudioProcessInput *port);
    // Ends the input fade-in at once and gives its state back.
    void endInputFadeIn();

    // One input channel read faded during a step: the table entry, the record it held and the faded copy.
    struct FadedInput {
        CAudioChannelRecord **entry;
        CAudioChannelRecord *original;
        CAudioChannelRecord faded;
    };
    CArray<FadedInput, 4 * sizeof(FadedInput)> m_fadedInputs;
    int32_t m_inputFadeRemaining = 0;
    bool m_inputFadeAtStart = false;
    // The cross-fade record of the fade-in's envelope, -1 while none is held.
    int32_t m_inputFadeState = -1;
};

} // namespace tarn
