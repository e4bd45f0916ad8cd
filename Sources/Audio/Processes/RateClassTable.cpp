/*
 * Lists the registry records of the four rate-changing and latency-evening processes.
 */
#include "Audio/Processes/RateClassTable.h"

#include "Audio/Processes/CModDecimator.h"
#include "Audio/Processes/CModInterpolator.h"
#include "Audio/Processes/CModLatencyUniformer.h"
#include "Audio/Processes/CModResampler.h"
#include "Core/CObject.h"

namespace tarn {

// The decimator and interpolator use the base attribute builder; the latency uniformer and
// resampler supply their own. The empty last record terminates the table.
const CRegistryRecord rateClassTable[] = {
    {"audio:modDecimator", CModDecimatorDef::create, CAudioProcessDefBase::buildAttrTable},
    {"audio:modInterpolator", CModInterpolatorDef::create, CAudioProcessDefBase::buildAttrTable},
    {"audio:modLatencyUniformer", CModLatencyUniformerDef::create, CModLatencyUniformerDef::buildAttrTable},
    {"audio:modResampler", CModResamplerDef::create, CModResamplerDef::buildAttrTable},
    {"", nullptr, nullptr},
};

} // namespace tarn
