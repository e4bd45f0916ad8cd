/*
 * A dynamic list over a linked value list. init binds the link and relays the value list's
 * "values-changed" to onValuesChanged, which drops the marks and notifies consumers. fillList then
 * reads the value list afresh, so texts and values always come from its current entries.
 */
#include "UI/CDynListValueList.h"

#include "Core/CObjectClass.h"
#include "Core/PassOn.h"
#include "UI/CValueList.h"

namespace tarn {

namespace {

const char *const kUnit = "Sources/UI/CDynListValueList";

} // namespace

CObject *CDynListValueList::create(CObjectClass *record) {
    auto *list = new CDynListValueList();
    if (list != nullptr)
        list->setClassRecord(record);
    return list;
}

void CDynListValueList::buildAttrTable(CObjectClass *record) {
    CObject::buildAttrTable(record);
    record->addEvent("values-changed", TARN_EVENT_WRAPPER(CDynListValueList, onValuesChanged, kUnit));
    // Read through the link to the value list it follows.
    record->declareAttr("value-list", CAttrType::path);
}

CDynListValueList::~CDynListValueList() = default;

CError *CDynListValueList::init() {
    TARN_PASS_ON(CObject::init());
    m_valueListLink.bind(this, emptyString, "values-changed", this, "value-list");
    m_valueListLink.setReportMissing(true);
    m_valueListLink.listenEvent("values-changed", "values-changed");
    return nullptr;
}

CError *CDynListValueList::onValuesChanged() {
    return withLocation(notifyListUpdated(), kUnit, __LINE__, getFullName());
}

void CDynListValueList::fillList(int32_t listId, CStringList &texts) {
    CValueList *list = m_valueListLink.find();
    // Without a linked value list the list is empty and no marks are set.
    if (list == nullptr)
        return;
    for (int32_t i = 0; i < list->values.count(); ++i) {
        // Item i takes the value list's identifierAt(i) as its mark and the entry cut at the
        // separator as its text. Both are keyed by the same position i.
        const CString &entry = *list->values[i];
        markItem(listId, i).value = list->identifierAt(i);
        texts.add(cutAtSeparator(entry, list->separator));
    }
}

} // namespace tarn
