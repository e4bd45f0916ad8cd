/*
 * Reads a filter definition's source and destination parameter names from its "src" and "dst"
 * attributes and declares those attributes as text. A definition that lacks either list fails to
 * initialise.
 */
#include "Audio/CAudioParamFilterDef.h"

#include "Core/CError.h"
#include "Core/PassOn.h"

namespace tarn {

namespace {
const char kUnit[] = "Sources/Audio/CAudioParamFilterDef";
}

CError *CAudioParamFilterDef::init() {
    TARN_PASS_ON(CObject::init());
    getAttrString("src").split(sourceNames, ',', true);
    // A value made only of commas also ends up here with an empty list, because empty pieces are
    // dropped.
    if (sourceNames.isEmpty())
        return addError(nullptr, kUnit, __LINE__, getFullName(),
                        "@tarnstr_CAudioParamFilterDef_init_NoSrcParams No source parameters defined.");
    getAttrString("dst").split(destinationNames, ',', true);
    if (destinationNames.isEmpty())
        return addError(nullptr, kUnit, __LINE__, getFullName(),
                        "@tarnstr_CAudioParamFilterDef_init_NoDstParams No destination parameters defined.");
    return nullptr;
}

void CAudioParamFilterDef::buildAttrTable(CObjectClass *record) {
    CObject::buildAttrTable(record);
    // Read by name at initialisation or by the operations that use them.
    record->declareAttr("dst", CAttrType::text);
    record->declareAttr("src", CAttrType::text);
}

} // namespace tarn
