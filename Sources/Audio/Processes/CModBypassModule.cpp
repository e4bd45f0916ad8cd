/*
 * Implements the bypass switch of one channel. bindModuleParams links the two parameter slots to
 * their change flags. applyParams turns parameter state into the bypass and mute flags and the
 * dry-channel slot. processStep turns those flags into the output block of each step. processStep
 * only reads what applyParams last left.
 */
#include "Audio/Processes/CModBypassModule.h"

#include "Audio/CAudioProcessTerminalBase.h"
#include "Audio/CORVELContext.h"
#include "Audio/Filters/CORVELDenormalKernels.h"

namespace tarn {

CModBypassModule::CModBypassModule() = default;

CModBypassModule::~CModBypassModule() = default;

void CModBypassModule::bindModuleParams() {
    changeFlags[0] = &m_enableChanged;
    process->regModuleParam(0, &m_enable);
    changeFlags[1] = &m_groupSoloChanged;
    process->regModuleParam(1, &m_groupSolo);
}

void CModBypassModule::applyParams() {
    if (fullUpdate && inputCount > 0) {
        // The dry channel is the input matching this output's key and group, and it is looked up
        // only on a full update. m_dry keeps the slot, so later steps see whichever record that
        // slot then holds.
        const int32_t wanted[1][2] = {{outputs[0].key, outputs[0].group}};
        CAudioChannelRecord *const *found[1] = {nullptr};
        process->getInputChannels(found, wanted, 1, 1);
        m_dry = found[0];
    }
    if (m_enableChanged) {
        double value = 0.0;
        if (m_enable != nullptr && m_enable->hasValues())
            value = m_enable->value(0, m_enable->element0 ? 0 : elementIndex);
        // A missing parameter, or one with no values, counts as 0, so the processed signal passes.
        // Enable is on at 0.5 or above, read from element 0 or from this module's element.
        m_bypassed = value >= 0.5 ? 1 : 0;
    }
    // The mute follows solo: a group counts as soloed when its first value is 0.5 or above, and
    // this module is muted if some group is soloed but its own is not. For example, with groups 0
    // and 2 soloed, group 1 is muted.
    if (m_bypassed && m_dry == nullptr) {
        m_muted = 1;
    } else {
        bool soloed = false;
        bool own = false;
        if (m_groupSolo != nullptr && m_groupSolo->hasValues()) {
            const CAudioParamStorage &values = m_groupSolo->snapshot;
            const int32_t size = values.getElementSize();
            for (int32_t g = 0; g < values.getGroupCount(); ++g) {
                if (values.getElementCount(g) < 1 || size < 1)
                    continue;
                if (values.getValues(g)[0] >= 0.5) {
                    soloed = true;
                    if (g == groupIndex)
                        own = true;
                }
            }
        }
        m_muted = soloed && !own ? 1 : 0;
    }
    // The noise state is seeded when muting starts and kept over muted steps. It is released once
    // unmuted.
    if (m_muted && !m_noise.isHeld() && context != nullptr)
        m_noise.seed(context);
    else if (!m_muted)
        m_noise.release();
}

void CModBypassModule::processStep() {
    if (inputCount < 1 || outputCount < 1)
        return;
    if (m_muted) {
        // Muted: a fresh block of step doubles is filled by the noise kernel from the module's
        // noise state, instead of being passed on.
        const int32_t out = context->acquireBuffer(step * 8);
        outputs[0].handle = out;
        context->queueKernel(ORVEL_denormn, step, 0.0, out, m_noise.handle());
        return;
    }
    const CAudioChannelRecord *dry = m_dry != nullptr ? *m_dry : nullptr;
    // A bypass whose dry slot currently holds no record falls back to the processed input. Either
    // way the block is handed on by handle, not copied.
    const int32_t handle = m_bypassed && dry != nullptr ? dry->handle : (*inputs[0])->handle;
    passThrough(handle);
}

} // namespace tarn
