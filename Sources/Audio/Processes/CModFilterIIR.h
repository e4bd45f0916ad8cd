#pragma once
// "audio:modFilterIIR": the equaliser bands, the de-emphasis bands and the DC high-pass as a terminal
// process, one CModFilterIIRModule per channel. Its reset starts every running section again from cleared
// history.
#include "Audio/CAudioProcessTerminal.h"
#include "Audio/Processes/CAudioModuleDef.h"
#include "Audio/Processes/CModFilterIIRModule.h"

namespace tarn {

class CModFilterIIR : public CAudioProcessTerminal<CModFilterIIRModule> {
public:
    // Reset: the sections restart, then the terminal reset (every cross-fade ends at once).
    void reset() override {
        for (CAudioModuleInstance *instance : instances)
            moduleOf(*instance)->restartSections();
        CAudioProcessTerminalBase::reset();
    }
};

using CModFilterIIRDef = CAudioModuleDef<CModFilterIIR>;

} // namespace tarn
