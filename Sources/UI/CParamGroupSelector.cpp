#include "UI/CParamGroupSelector.h"

namespace tarn {

namespace {
const char kUnit[] = "Sources/UI/CParamGroupSelector";
}

CError *CParamGroupSelector::selectGroup(int32_t index) {
    if (index == m_currentGroup)
        return nullptr;
    m_currentGroup = index;
    CAttrMap params;
    params.findOrInsert("index")->value.setInt(index);
    return withLocation(notifyWithParams("group-change", params), kUnit, __LINE__, getFullName());
}

CObject *CParamGroupSelector::create(CObjectClass *record) {
    auto *object = new CParamGroupSelector();
    if (object != nullptr)
        object->setClassRecord(record);
    return object;
}

void CParamGroupSelector::buildAttrTable(CObjectClass *record) { CObject::buildAttrTable(record); }

} // namespace tarn
