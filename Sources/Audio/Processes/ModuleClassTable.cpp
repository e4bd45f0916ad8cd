/*
 * Lists the registry records of eight audio modules. Each record pairs a class name with that
 * module's create function and the shared base attribute-table builder.
 */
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

// Every module here uses the base builder, so none adds attributes of its own to the table. The
// final record, with an empty name and null functions, serves as the table's terminator.
const CRegistryRecord moduleClassTable[] = {
    {"audio:modBypass", CModBypassDef::create, CAudioProcessDefBase::buildAttrTable},
    {"audio:modDedoz", CModDedozDef::create, CAudioProcessDefBase::buildAttrTable},
    {"audio:modDenorm", CModDenormDef::create, CAudioProcessDefBase::buildAttrTable},
    {"audio:modFilterFIR", CModFilterFIRDef::create, CAudioProcessDefBase::buildAttrTable},
    {"audio:modFilterIIR", CModFilterIIRDef::create, CAudioProcessDefBase::buildAttrTable},
    {"audio:modGain", CModGainDef::create, CAudioProcessDefBase::buildAttrTable},
    {"audio:modNode", CModNodeDef::create, CAudioProcessDefBase::buildAttrTable},
    {"audio:modOutput", CModOutputDef::create, CAudioProcessDefBase::buildAttrTable},
    {"", nullptr, nullptr},
};

} // namespace tarn
