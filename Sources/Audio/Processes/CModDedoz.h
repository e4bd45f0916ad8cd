#pragma once
// "audio:modDedoz": the triode stage as a terminal process, one CModDedozModule per channel. With
// "is-smooth-update" (as the effect uses it) a change of the tube's parameters fades in a module built with
// the new ones.
#include "Audio/CAudioProcessTerminal.h"
#include "Audio/Processes/CAudioModuleDef.h"
#include "Audio/Processes/CModDedozModule.h"

namespace tarn {

class CModDedoz : public CAudioProcessTerminal<CModDedozModule> {};

using CModDedozDef = CAudioModuleDef<CModDedoz>;

} // namespace tarn
