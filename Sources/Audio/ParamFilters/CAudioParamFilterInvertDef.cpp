/*
 * Makes inverting filters on request, and makes definitions whose class record is set as they are
 * created.
 */
#include "Audio/ParamFilters/CAudioParamFilterInvertDef.h"

#include "Audio/ParamFilters/CAudioParamFilterInvert.h"

namespace tarn {

CAudioParamFilter *CAudioParamFilterInvertDef::createFilter() const { return new CAudioParamFilterInvert(); }

CObject *CAudioParamFilterInvertDef::create(CObjectClass *record) {
    auto *object = new CAudioParamFilterInvertDef();
    if (object != nullptr)
        object->setClassRecord(record);
    return object;
}

} // namespace tarn
