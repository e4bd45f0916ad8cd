/*
 * Creates the registry's manual value list and lets an owner replace all its values at once, with
 * the titles copied from the values, before the listeners are told "values-changed".
 */
#include "UI/CManualValueList.h"

namespace tarn {

namespace {

const char *const kUnit = "Sources/UI/CManualValueList";

} // namespace

CObject *CManualValueList::create(CObjectClass *record) {
    auto *list = new CManualValueList();
    if (list != nullptr)
        list->setClassRecord(record);
    return list;
}

CError *CManualValueList::setValues(const CStringList &newValues) {
    values.assign(newValues);
    titles.assign(newValues);
    return withLocation(notify("values-changed"), kUnit, __LINE__, getFullName());
}

} // namespace tarn
