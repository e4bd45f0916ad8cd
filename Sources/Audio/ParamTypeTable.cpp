#include "Audio/ParamTypeTable.h"

#include "Audio/Converters/CAudioParamConverterBW.h"
#include "Audio/Converters/CAudioParamConverterEnum.h"
#include "Audio/Converters/CAudioParamConverterFreq.h"
#include "Audio/Converters/CAudioParamConverterGain.h"
#include "Audio/Converters/CAudioParamConverterPercent.h"
#include "Audio/Converters/CAudioParamConverterPreset.h"
#include "Audio/Converters/CAudioParamConverterReal.h"
#include "Audio/Converters/CAudioParamConverterText.h"
#include "Audio/Converters/CAudioParamConverterTime.h"
#include "Core/CObject.h"

namespace tarn {

const CRegistryRecord paramTypeClassTable[] = {
    {"audio:cvt-bw", CAudioParamConverter::create<CAudioParamConverterBW>, CObject::buildAttrTable},
    {"audio:cvt-enum", CAudioParamConverter::create<CAudioParamConverterEnum>,
     CAudioParamConverterEnum::buildAttrTable},
    {"audio:cvt-freq", CAudioParamConverter::create<CAudioParamConverterFreq>, CObject::buildAttrTable},
    {"audio:cvt-gain", CAudioParamConverter::create<CAudioParamConverterGain>, CObject::buildAttrTable},
    {"audio:cvt-percent", CAudioParamConverter::create<CAudioParamConverterPercent>, CObject::buildAttrTable},
    {"audio:cvt-preset", CAudioParamConverter::create<CAudioParamConverterPreset>, CObject::buildAttrTable},
    {"audio:cvt-real", CAudioParamConverter::create<CAudioParamConverterReal>, CObject::buildAttrTable},
    {"audio:cvt-text", CAudioParamConverter::create<CAudioParamConverterText>, CObject::buildAttrTable},
    {"audio:cvt-time", CAudioParamConverter::create<CAudioParamConverterTime>, CObject::buildAttrTable},
    {"", nullptr, nullptr},
};

} // namespace tarn
