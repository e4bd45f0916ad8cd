#pragma once
// "audio:modBypass": the bypass cross-fade as a terminal process, one CModBypassModule per channel; with
// "is-smooth-update" (as the effect uses it) every switch fades between the old and the new choice.
#include "Audio/CAudioProcessTerminal.h"
#include "Audio/Processes/CAudioModuleDef.h"
#include "Audio/Processes/CModBypassModule.h"

namespace tarn {

class CModBypass : public CAudioProcessTerminal<CModBypassModule> {};

using CModBypassDef = CAudioModuleDef<CModBypass>;

} // namespace tarn
