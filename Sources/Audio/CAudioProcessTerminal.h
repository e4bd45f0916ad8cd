#pragma once
// The terminal process over one module class: the frame of CAudioProcessTerminalBase with module objects of
// the class Module (a CAudioModule). Only what depends on the module class lives here: making its objects,
// forwarding the frame's calls to its functions, and the step loop, which calls processStep directly.
//
// A module class provides (non-virtual, found by name):
//   void applyParams();    reads its changed parameters (all of them with its full-update flag) and sets up
//   void attach();         runs whenever the module object is given to an instance (new or from the spares)
//   void processStep();    writes this step's output blocks (step samples) into its output records
// and may provide
//   bool processStepPair(Module &partner);  this step of itself and of the next module of the table at once
//                          (false: nothing done, each runs processStep)
// CAudioModule has empty applyParams and attach.
//
// Audio thread only.
#include "Audio/CAudioModule.h"
#include "Audio/CAudioProcessTerminalBase.h"

namespace tarn {

template <class Module>
class CAudioProcessTerminal : public CAudioProcessTerminalBase {
public:
    // The current module of an instance.
    Module *moduleOf(const CAudioModuleInstance &instance) const { return static_cast<Module *>(instance.module); }

    // Processing: per step every module of the flat table writes its outputs (reading faded inputs while the
    // input fade-in after a restart runs), the fading instances blend theirs, and the blocks go to the links.
    void process() override {
        for (;;) {
            if (!prepareStep())
                return;
            if (instanceTableCount > 0) {
                const bool faded = inputFadeRemaining() > 0 && fadeInputsIn();
                for (int32_t i = 0; i < instanceTableCount; ++i) {
                    Module *module = static_cast<Module *>(instanceTable[i]);
                    module->step = step();
                    if constexpr (requires(Module & m) { m.processStepPair(m); }) {
                        // Neighbours of the table (the channels of a stereo pair) may run in one call.
                        if (i + 1 < instanceTableCount) {
                            Module *partner = static_cast<Module *>(instanceTable[i + 1]);
                            partner->step = module->step;
                            if (module->processStepPair(*partner)) {
                                ++i;
                                continue;
                            }
                        }
                    }
                    module->processStep();
                }
                for (CAudioModuleInstance *instance : fadingInstances)
                    crossfadeInstance(*instance);
                handOutputs();
                if (faded)
                    restoreFadedInputs();
            }
            advanceClock();
            if (consumeInputs())
                return;
        }
    }

protected:
    CAudioModule *newModule() override { return new Module(); }
    void applyModuleParams(CAudioModule &module) override { static_cast<Module &>(module).applyParams(); }
    void attachModule(CAudioModule &module) override { static_cast<Module &>(module).attach(); }
};

} // namespace tarn
