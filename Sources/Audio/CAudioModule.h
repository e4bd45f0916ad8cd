#pragma once
// The base of the per-channel DSP objects that terminal processes run: a module serves one input channel of
// its terminal (or all of them), reads its parameters through the terminal's bindings and writes one output
// block per output channel and step. The terminal keeps one module per instance, a second one while a
// cross-fade replaces it, and spare ones for reuse.
//
// Audio thread only, like the terminal that owns it.
#include "Audio/CAudioLinkBuffer.h"
#include "Audio/CAudioProcessBase.h"
#include "Audio/CAudioProcessParam.h"
#include "Core/CCheckedObject.h"

#include <cstdint>

namespace tarn {

class CAudioEnv;
class CAudioProcessDefBase;
class CAudioProcessTerminalBase;
class CORVELContext;
class CString;

class CAudioModule : public CCheckedObject {
public:
    // Most input and output channels of one module.
    static constexpr int32_t kMaxChannels = 32;
    // Most module parameters.
    static constexpr int32_t kMaxParams = 32;

    CAudioModule();
    ~CAudioModule() override;
    CAudioModule(const CAudioModule &) = delete;
    CAudioModule &operator=(const CAudioModule &) = delete;

    // Parameter binding, run once when a new module object is set up: the module fetches the bindings of its parameters
    // (CAudioProcessTerminalBase::regModuleParam). The base binds nothing.
    virtual void bindModuleParams();

    // What the terminal frame (CAudioProcessTerminal) calls on its module class, found by name; a module class
    // declares its own. applyParams: read the changed parameters (all with fullUpdate) and set up. attach: the
    // object was given to an instance (made new or taken from the spares). processStep: write this step's
    // output blocks (step samples) into the output records. The base does nothing.
    void applyParams() {}
    void attach() {}
    void processStep() {}

    // A module parameter's value at the module's group (group 0 for a group-0 binding) and its element plus
    // the offset (element 0 for an element-0 binding); the fallback when the index is not bound or the
    // parameter holds no values.
    double paramValue(const CAudioProcessParam *param, double fallback, int32_t elementOffset = 0) const;

    // A numeric choice from a parameter value: the nearest integer, halves away from zero; invalid when that
    // is outside the int32_t range (or not a number).
    static int32_t roundedChoice(double value, int32_t invalid);

    // Hands a block on by reference as output 0 (a module with nothing to do).
    void passThrough(int32_t handle);

    // Set by the terminal when it makes the object.
    CAudioProcessTerminalBase *process = nullptr;
    const CString *processName = nullptr;
    CORVELContext *context = nullptr;
    CAudioProcessDefBase *definition = nullptr;
    CAudioOwnerContext owner;
    CAudioEnv *env = nullptr;
    // The parameter group the module reads, the input channel it serves (-1: all channels of port 0) and
    // the element it reads.
    int32_t groupIndex = 0;
    int32_t channelIndex = -1;
    int32_t elementIndex = 0;
    // Per module parameter index, the module's changed byte of that parameter.
    uint8_t *changeFlags[kMaxParams] = {};
    uint8_t fullUpdate = 0;
    uint8_t changed = 0;
    // The module's inputs: entries of the channel table of the terminal's port 0, which during a step point
    // at the record of each channel's data.
    CAudioChannelRecord *const *inputs[kMaxChannels] = {};
    int32_t inputCount = 0;
    // The module's outputs (key, group, latency, and this step's buffer handle).
    CAudioChannelRecord outputs[kMaxChannels] = {};
    int32_t outputCount = 0;
    double inputRate = CAudioProcessBase::kDefaultRate;
    int32_t latency = 0;
    double outputRate = CAudioProcessBase::kDefaultRate;
    int32_t step = 0;
};

} // namespace tarn
