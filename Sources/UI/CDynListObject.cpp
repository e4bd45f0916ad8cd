/*
 * The mark cache is emptied before consumers hear of the change, so their refill produces fresh
 * marks.
 */
#include "UI/CDynListObject.h"

namespace tarn {

template class CTarget<CDynListObject *>;

namespace {

const char *const kUnit = "Sources/UI/CDynListObject";

} // namespace

CDynListObject::~CDynListObject() = default;

CError *CDynListObject::notifyListUpdated() {
    clearItemCache();
    return withLocation(notify("dynamic-list-updated"), kUnit, __LINE__, getFullName());
}

} // namespace tarn
