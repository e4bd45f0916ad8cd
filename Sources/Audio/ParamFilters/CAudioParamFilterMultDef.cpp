/*
 * Makes multiplying filters and declares the attribute they read. buildAttrTable adds the boolean
 * "is-division" after the base's attributes, and create sets the class record on each new
 * definition.
 */
#include "Audio/ParamFilters/CAudioParamFilterMultDef.h"

#include "Audio/ParamFilters/CAudioParamFilterMult.h"

namespace tarn {

CAudioParamFilter *CAudioParamFilterMultDef::createFilter() const { return new CAudioParamFilterMult(); }

CObject *CAudioParamFilterMultDef::create(CObjectClass *record) {
    auto *object = new CAudioParamFilterMultDef();
    if (object != nullptr)
        object->setClassRecord(record);
    return object;
}

void CAudioParamFilterMultDef::buildAttrTable(CObjectClass *record) {
    // The base's attributes come first, so this definition keeps all of them.
    CAudioParamFilterDef::buildAttrTable(record);
    // Read by the filters made from the definition.
    record->declareAttr("is-division", CAttrType::boolean);
}

} // namespace tarn
