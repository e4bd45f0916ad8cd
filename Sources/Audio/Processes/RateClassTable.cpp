#include "Audio/Processes/RateClassTable.h"

#include "Audio/Processes/CModDecimator.h"
#include "Audio/Processes/CModInterpolator.h"
#include "Audio/Processes/CModLatencyUniformer.h"
#include "Audio/Processes/CModResampler.h"
#include "Core/CObject.h"

namespace tarn {

const CRegistryRecord rateClassTable[] = {
    {"audio:modDecimator", CModDecimatorDef::create, CObject::buildAttrTable},
    {"audio:modInterpolator", CModInterpolatorDef::create, CObject::buildAttrTable},
    {"audio:modLatencyUniformer", CModLatencyUniformerDef::create, CObject::buildAttrTable},
    {"audio:modResampler", CModResamplerDef::create, CObject::buildAttrTable},
    {"", nullptr, nullptr},
};

} // namespace tarn
