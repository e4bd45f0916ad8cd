#include "Audio/Filters/CAudioFilterGenClasses.h"

#include "Audio/Filters/CAudioFilterBypassGen.h"
#include "Audio/Filters/CAudioFilterFIRHilbGen.h"
#include "Audio/Filters/CAudioFilterFIRLPGen.h"
#include "Audio/Filters/CAudioFilterGenArray.h"
#include "Audio/Filters/CAudioFilterLPHP1Gen.h"
#include "Audio/Filters/CAudioFilterRBJGen.h"
#include "Audio/Filters/CAudioFilterSerialGen.h"
#include "Audio/Filters/CAudioFilterZembraGen.h"

namespace tarn {

// No generator registers attribute handlers: each reads its attributes once, in init.
const CRegistryRecord filterGenClassTable[] = {
    {"audio:fltgen-bypass", CAudioFilterBypassGen::create, CAudioFilterGen::buildAttrTable},
    {"audio:fltgen-array", CAudioFilterGenArray::create, CAudioFilterGenArray::buildAttrTable},
    {"audio:fltgen-array-item", CAudioFilterGenArrayItem::create, CAudioFilterGenArrayItem::buildAttrTable},
    {"audio:fltgen-rbj", CAudioFilterRBJGen::create, CAudioFilterRBJGen::buildAttrTable},
    {"audio:fltgen-serial", CAudioFilterSerialGen::create, CAudioFilterGen::buildAttrTable},
    {"audio:fltgen-serial-item", CAudioFilterSerialGenItem::create, CAudioFilterSerialGenItem::buildAttrTable},
    {"audio:fltgen-lphp1", CAudioFilterLPHP1Gen::create, CAudioFilterLPHP1Gen::buildAttrTable},
    {"audio:fltgen-firhilb", CAudioFilterFIRHilbGen::create, CAudioFilterGen::buildAttrTable},
    {"audio:fltgen-firlp", CAudioFilterFIRLPGen::create, CAudioFilterGen::buildAttrTable},
    {"audio:fltgen-zembra", CAudioFilterZembraGen::create, CAudioFilterZembraGen::buildAttrTable},
    {"", nullptr, nullptr},
};

} // namespace tarn
