/*
 * Turns the three parameters into a factor, a mute flag and an active flag, and queues either a
 * multiply kernel or a noise kernel each step. While muted, the module holds a noise state seeded
 * from the context, which processStep hands to the noise kernel. applyParams must run before
 * processStep sees new values.
 */
#include "Audio/Processes/CModGainModule.h"

#include "Audio/CAudioProcessTerminalBase.h"
#include "Audio/CORVELContext.h"
#include "Audio/Filters/CORVELDenormalKernels.h"
#include "Audio/Filters/ORVELArithmeticKernels.h"

#include <cmath>

namespace tarn {

CModGainModule::CModGainModule() = default;

CModGainModule::~CModGainModule() = default;

void CModGainModule::bindModuleParams() {
    changeFlags[0] = &m_gainChanged;
    process->regModuleParam(0, &m_gain);
    changeFlags[1] = &m_muteChanged;
    process->regModuleParam(1, &m_mute);
    changeFlags[2] = &m_phaseInvertChanged;
    process->regModuleParam(2, &m_phaseInvert);
}

void CModGainModule::applyParams() {
    // Switch parameters count as on from 0.5 upward, and gain defaults to a factor of 1.
    m_muted = paramValue(m_mute, 0.0) >= 0.5 ? 1 : 0;
    const double sign = paramValue(m_phaseInvert, 0.0) >= 0.5 ? -1.0 : 1.0;
    m_factor = m_muted ? 0.0 : sign * paramValue(m_gain, 1.0);
    // The module is active when muted or when the factor differs from 1 by more than one double
    // epsilon. Gain 1 with phase inversion gives -1, which is active.
    m_active = (m_muted || !(std::fabs(m_factor - 1.0) <= 2.220446049250313e-16)) ? 1 : 0;
    // The noise state is seeded once per mute and only when a context exists; unmuting gives it
    // up.
    if (m_muted && !m_noise.isHeld() && context != nullptr)
        m_noise.seed(context);
    else if (!m_muted)
        m_noise.release();
}

void CModGainModule::processStep() {
    if (inputCount < 1 || outputCount < 1)
        return;
    const int32_t in = (*inputs[0])->handle;
    if (!m_active) {
        passThrough(in);
        return;
    }
    // Each active step writes a fresh block of step doubles, and the muted path ignores the input.
    const int32_t out = context->acquireBuffer(step * 8);
    outputs[0].handle = out;
    if (m_muted)
        context->queueKernel(ORVEL_denormn, step, 0.0, out, m_noise.handle());
    else
        context->queueKernel(ORVEL_mulc, step, m_factor, out, in);
}

} // namespace tarn
