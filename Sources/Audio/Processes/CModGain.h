#pragma once
// "audio:modGain": the output gain as a terminal process, one CModGainModule per channel. Every change of its
// parameters is applied in place, or with "is-smooth-update" (as the effect uses it) by a new module faded in.
#include "Audio/CAudioProcessTerminal.h"
#include "Audio/Processes/CAudioModuleDef.h"
#include "Audio/Processes/CModGainModule.h"

namespace tarn {

class CModGain : public CAudioProcessTerminal<CModGainModule> {};

using CModGainDef = CAudioModuleDef<CModGain>;

} // namespace tarn
