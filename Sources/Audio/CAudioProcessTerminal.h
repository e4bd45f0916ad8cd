#pragma once
// The terminal process over one module class: the frame of CAudioProcessTerminalBase, with module objects of
// the class Module (a CAudioModule) made for its instances. Each concrete terminal adds its module work
// (updateParams and process) on top.
#include "Audio/CAudioModule.h"
#include "Audio/CAudioProcessTerminalBase.h"

namespace tarn {

template <class Module>
class CAudioProcessTerminal : public CAudioProcessTerminalBase {
public:
    // The current module of an instance.
    Module *moduleOf(const CAudioModuleInstance &instance) const { return static_cast<Module *>(instance.module); }

protected:
    CAudioModule *newModule() override { return new Module(); }
};

} // namespace tarn
