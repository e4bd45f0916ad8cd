#pragma once
// "audio:modFilterFIR": the Hilbert filter of the tube stage and the resampling low-passes as a terminal
// process, one CModFilterFIRModule per channel. Its reset makes every running convolver prime itself again
// from the next block (from its first sample, or from silence when the process starts silent).
#include "Audio/CAudioProcessTerminal.h"
#include "Audio/Processes/CAudioModuleDef.h"
#include "Audio/Processes/CModFilterFIRModule.h"

namespace tarn {

class CModFilterFIR : public CAudioProcessTerminal<CModFilterFIRModule> {
public:
    // Reset: the terminal reset, and every current convolver re-primes from the next block.
    void reset() override {
        CAudioProcessTerminalBase::reset();
        for (CAudioModuleInstance *instance : instances)
            moduleOf(*instance)->requestInput();
    }

    // A filter that starts from nothing: the convolvers its modules make prime from silence, in their first
    // block and after every reset, instead of from the first sample (CORVELConvolver::setSilentPriming). A
    // resampler sets it on the low-passes it makes, whose input is new at that moment. Takes effect for the
    // convolvers made from then on, so it is set before the first step.
    void setSilentStart(bool silent) { m_silentStart = silent; }
    bool startsSilent() const { return m_silentStart; }

private:
    bool m_silentStart = false;
};

using CModFilterFIRDef = CAudioModuleDef<CModFilterFIR>;

} // namespace tarn
