#include "Audio/Processes/ModuleClassTable.h"

#include "Audio/Processes/CModBypass.h"
#include "Audio/Processes/CModDedoz.h"
#include "Audio/Processes/CModDenorm.h"
#include "Audio/Processes/CModFilterFIR.h"
#include "Audio/Processes/CModFilterIIR.h"
#include "Audio/Processes/CModGain.h"
#include "Audio/Processes/CModNode.h"
#include "Audio/Processes/CModOutput.h"
#include "Core/CObject.h"

namespace tarn {

const CRegistryRecord moduleClassTable[] = {
    {"audio:modBypass", CModBypassDef::create, CObject::buildAttrTable},
    {"audio:modDedoz", CModDedozDef::create, CObject::buildAttrTable},
    {"audio:modDenorm", CModDenormDef::create, CObject::buildAttrTable},
    {"audio:modFilterFIR", CModFilterFIRDef::create, CObject::buildAttrTable},
    {"audio:modFilterIIR", CModFilterIIRDef::create, CObject::buildAttrTable},
    {"audio:modGain", CModGainDef::create, CObject::buildAttrTable},
    {"audio:modNode", CModNodeDef::create, CObject::buildAttrTable},
    {"audio:modOutput", CModOutputDef::create, CObject::buildAttrTable},
    {"", nullptr, nullptr},
};

} // namespace tarn
