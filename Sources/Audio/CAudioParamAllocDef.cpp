/*
 * Reads the settings of one parameter slot definition from its attributes at initialisation and
 * keeps them; create makes instances for a class record, and buildAttrTable declares the four
 * attributes init reads.
 */
#include "Audio/CAudioParamAllocDef.h"

#include "Core/CError.h"

namespace tarn {

namespace {
const char kUnit[] = "Sources/Audio/CAudioParamAllocDef";
}

CObject *CAudioParamAllocDef::create(CObjectClass *record) {
    auto *object = new CAudioParamAllocDef();
    if (object != nullptr)
        object->setClassRecord(record);
    return object;
}

CError *CAudioParamAllocDef::init() {
    if (CError *error = CObject::init())
        return withLocation(error, kUnit, __LINE__, getName());
    // An empty name fails initialisation with an error, and the fields read after it keep their
    // earlier values.
    paramName = getAttrString("param-name");
    if (paramName.isEmpty())
        return addError(nullptr, kUnit, __LINE__, getName(),
                        "@tarnstr_CAudioParamAllocDef_init_InvalidParamName Invalid parameter name specified.");
    index = getAttrInt("index");
    useAllGroups = getAttrBool("use-all-groups");
    useAllElements = getAttrBool("use-all-elements");
    // The owning definition fills these in later; init clears any earlier binding.
    boundDefinition = nullptr;
    boundScope = nullptr;
    return nullptr;
}

void CAudioParamAllocDef::buildAttrTable(CObjectClass *record) {
    CObject::buildAttrTable(record);
    // Read by name at initialisation or by the operations that use them.
    record->declareAttr("index", CAttrType::integer);
    record->declareAttr("param-name", CAttrType::text);
    record->declareAttr("use-all-elements", CAttrType::boolean);
    record->declareAttr("use-all-groups", CAttrType::boolean);
}

} // namespace tarn
