#pragma once
// "audio:modDenorm": the denormal guard at the input of the chain, one CModDenormModule per channel. The
// graph leaves it out while its bypass state is on (the "denorm-enable" switch off).
#include "Audio/CAudioProcessTerminal.h"
#include "Audio/Processes/CAudioModuleDef.h"
#include "Audio/Processes/CModDenormModule.h"

namespace tarn {

class CModDenorm : public CAudioProcessTerminal<CModDenormModule> {};

using CModDenormDef = CAudioModuleDef<CModDenorm>;

} // namespace tarn
