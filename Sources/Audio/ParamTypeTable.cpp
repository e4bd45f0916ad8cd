/*
 * Defines the registry records of the parameter-related object types. Each entry pairs a
 * description type name with a factory, which makes the object and binds it to its class record,
 * and with a function that declares the attributes that type reads by name. Every converter comes
 * from one factory template instantiated per converter class. Types that read nothing beyond their
 * base reuse the base's attribute builder.
 */
#include "Audio/ParamTypeTable.h"

#include "Audio/CAudioCCTable.h"
#include "Audio/CAudioExtParam.h"
#include "Audio/CAudioExtParamList.h"
#include "Audio/CAudioParamAllocDef.h"
#include "Audio/CAudioParamRemapDef.h"
#include "Audio/Converters/CAudioParamConverterBW.h"
#include "Audio/Converters/CAudioParamConverterEnum.h"
#include "Audio/Converters/CAudioParamConverterFreq.h"
#include "Audio/Converters/CAudioParamConverterGain.h"
#include "Audio/Converters/CAudioParamConverterPercent.h"
#include "Audio/Converters/CAudioParamConverterPreset.h"
#include "Audio/Converters/CAudioParamConverterReal.h"
#include "Audio/Converters/CAudioParamConverterText.h"
#include "Audio/Converters/CAudioParamConverterTime.h"
#include "Audio/ParamFilters/CAudioParamFilterInvertDef.h"
#include "Audio/ParamFilters/CAudioParamFilterMultDef.h"
#include "Core/CObject.h"

namespace tarn {

// The bw, freq, percent and text converters add no attributes, so they use the plain converter
// builder. The ext-param list uses the bare object builder. The invert filter uses the filter base
// builder, while the mult filter declares its own. The array is declared with no bound and carries
// no count, so the closing entry with null functions is what ends it.
const CRegistryRecord paramTypeClassTable[] = {
    {"audio:cvt-bw", CAudioParamConverter::create<CAudioParamConverterBW>, CAudioParamConverter::buildAttrTable},
    {"audio:cvt-enum", CAudioParamConverter::create<CAudioParamConverterEnum>,
     CAudioParamConverterEnum::buildAttrTable},
    {"audio:cvt-freq", CAudioParamConverter::create<CAudioParamConverterFreq>, CAudioParamConverter::buildAttrTable},
    {"audio:cvt-gain", CAudioParamConverter::create<CAudioParamConverterGain>,
     CAudioParamConverterGain::buildAttrTable},
    {"audio:cvt-percent", CAudioParamConverter::create<CAudioParamConverterPercent>,
     CAudioParamConverter::buildAttrTable},
    {"audio:cvt-preset", CAudioParamConverter::create<CAudioParamConverterPreset>,
     CAudioParamConverterPreset::buildAttrTable},
    {"audio:cvt-real", CAudioParamConverter::create<CAudioParamConverterReal>,
     CAudioParamConverterReal::buildAttrTable},
    {"audio:cvt-text", CAudioParamConverter::create<CAudioParamConverterText>, CAudioParamConverter::buildAttrTable},
    {"audio:cvt-time", CAudioParamConverter::create<CAudioParamConverterTime>,
     CAudioParamConverterTime::buildAttrTable},
    {"audio:cctable", CAudioCCTable::create, CAudioCCTable::buildAttrTable},
    {"audio:ext-param", CAudioExtParam::create, CAudioExtParam::buildAttrTable},
    {"audio:ext-param-list", CAudioExtParamList::create, CObject::buildAttrTable},
    {"audio:param-alloc", CAudioParamAllocDef::create, CAudioParamAllocDef::buildAttrTable},
    {"audio:param-filter-invert", CAudioParamFilterInvertDef::create, CAudioParamFilterDef::buildAttrTable},
    {"audio:param-filter-mult", CAudioParamFilterMultDef::create, CAudioParamFilterMultDef::buildAttrTable},
    {"audio:param-remap", CAudioParamRemapDef::create, CAudioParamRemapDef::buildAttrTable},
    {"", nullptr, nullptr},
};

} // namespace tarn
