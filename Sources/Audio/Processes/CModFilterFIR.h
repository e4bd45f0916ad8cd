#pragma once
// "audio:modFilterFIR": the Hilbert filter of the tube stage and the resampling low-passes as a terminal
// process, one CModFilterFIRModule per channel. Its reset makes every running convolver prime itself again
// from the next block.
#include "Audio/CAudioProcessTerminal.h"
#include "Audio/Processes/CAudioModuleDef.h"
#include "Audio/Processes/CModFilterFIRModule.h"

namespace tarn {

class CModFilterFIR : public CAudioProcessTerminal<CModFilterFIRModule> {
public:
    // Slot 2: the terminal reset, and every current convolver re-primes from the next block.
    void reset() override {
        CAudioProcessTerminalBase::reset();
        for (CAudioModuleInstance *instance : instances)
            moduleOf(*instance)->requestInput();
    }
};

using CModFilterFIRDef = CAudioModuleDef<CModFilterFIR>;

} // namespace tarn
