/*
 * Holds the selected parameter group and validates each request against the active-groups value
 * list. It mirrors the result into the child UI parameter and broadcasts it as "group-change" with
 * "index". Requests come from the "group-index" attribute, from the child parameter when the
 * engine moves it, and from "update-group-count". That last event re-applies the remembered
 * requested index after the list or the engine's group count changes. m_busy makes every request
 * that arrives while a change is being applied return at once.
 */
#include "UI/CParamGroupSelector.h"

#include "Audio/CAudioInterfaceClient.h"
#include "Core/CObjectClass.h"
#include "Core/Nearest.h"
#include "Core/PassOn.h"
#include "UI/CUIParam.h"
#include "UI/CValueList.h"

namespace tarn {

namespace {

const char kUnit[] = "Sources/UI/CParamGroupSelector";

// The group a title of the active-groups list stands for: N - 1 for a title ending in ";N", 0 for a title
// without ";", -1 (no group) when the text behind the last ";" is no integer.
int32_t titleGroup(const CString &title) {
    // Only the last ";" counts. For example, "Lead;3" gives 2, "Lead" gives 0 and "Lead;x" gives
    // -1.
    const int32_t at = title.findLast(CString(";"));
    if (at < 0)
        return 0;
    bool ok = false;
    const int32_t number = title.substring(at + 1).toInt(0, &ok);
    return ok ? number - 1 : -1;
}

} // namespace

CParamGroupSelector::CParamGroupSelector() = default;

CParamGroupSelector::~CParamGroupSelector() = default;

CObject *CParamGroupSelector::create(CObjectClass *record) {
    auto *object = new CParamGroupSelector();
    if (object != nullptr)
        object->setClassRecord(record);
    return object;
}

void CParamGroupSelector::buildAttrTable(CObjectClass *record) {
    CObject::buildAttrTable(record);
    record->addAttr("group-index", TARN_ATTR_WRAPPER(CParamGroupSelector, attrGroupIndex, kUnit));
    record->addEvent("update-group-count", TARN_EVENT_WRAPPER(CParamGroupSelector, onUpdateGroupCount, kUnit));
    // Read by name through links, parameter maps or by the objects that use them.
    record->declareAttr("active-groups-list", CAttrType::path);
    record->declareAttr("interface-client", CAttrType::path);
}

CError *CParamGroupSelector::init() {
    TARN_PASS_ON(CObject::init());
    // The selector is no view: a missing child must not count against it.
    m_disableWhenUnlinked = false;
    m_groupParamId = registerUIParam(CString(".ui-param-group"), true);
    m_currentGroup = 0;
    m_busy = false;
    m_requestedGroup = 0;
    m_interfaceClient.bind(this, emptyString, emptyString, nullptr, CString("interface-client"));
    m_interfaceClient.setReportMissing(true);
    // The engine's new group count may bring back a group that the list did not hold before.
    m_interfaceClient.listenEvent(CString("update-group-count"), CString("update-group-count"));
    // The list's "values-changed" reruns "update-group-count", so an edit of the list revalidates
    // the remembered index.
    m_activeGroups.bind(this, emptyString, CString("update-group-count"), nullptr, CString("active-groups-list"));
    m_activeGroups.listenEvent(CString("values-changed"), CString("update-group-count"));
    return nullptr;
}

CError *CParamGroupSelector::initChilds() {
    TARN_PASS_ON(CObject::initChilds());
    m_activeGroups.find();
    return withLocation(notify("group-selector-ready"), kUnit, __LINE__, getFullName());
}

void CParamGroupSelector::deinit() {
    m_activeGroups.unbind();
    m_interfaceClient.unbind();
    CObject::deinit();
}

CError *CParamGroupSelector::attrGroupIndex(CAttrValue &value) {
    return withLocation(setGroupIndex(value.getInt()), kUnit, __LINE__, getFullName());
}

CError *CParamGroupSelector::onUpdateGroupCount() {
    // Re-applies the requested index, not the current one, so a group that fell back to another
    // returns once it is listed again.
    return withLocation(setGroupIndex(m_requestedGroup), kUnit, __LINE__, getFullName());
}

CError *CParamGroupSelector::handleRegisteredUIParamChange(CUIParamChangeInfo *) {
    CUIParam *param = getRegisteredUIParam(m_groupParamId);
    if (param == nullptr)
        return nullptr;
    // Only the first component is used. For example, an engine value of 2.6 selects group 3.
    return withLocation(setGroupIndex(nearest(param->getValue(0, -1).value[0])), kUnit, __LINE__, getFullName());
}

// A missing list or a negative index passes unchanged. Titles whose number does not parse are
// skipped. For example, titles "A;2" and "B;5" with index 3 give 1, the first listed group. A list
// with no usable title gives 0.
int32_t CParamGroupSelector::validate(int32_t index) {
    CValueList *list = m_activeGroups.find();
    if (list == nullptr || index < 0)
        return index;
    int32_t first = -1;
    for (const CString *title : list->titles) {
        const int32_t group = titleGroup(*title);
        if (group < 0)
            continue;
        if (first < 0)
            first = group;
        if (group == index)
            return index;
    }
    return first >= 0 ? first : 0;
}

CError *CParamGroupSelector::setGroupIndex(int32_t index) {
    if (m_busy)
        return nullptr;
    m_busy = true;
    // Stored before validation, so the index asked for is kept even when it falls back.
    m_requestedGroup = index;
    const int32_t group = validate(index);
    // The requested index above stays updated even though nothing is sent or notified.
    if (group == m_currentGroup) {
        m_busy = false;
        return nullptr;
    }
    m_currentGroup = group;
    if (CUIParam *param = getRegisteredUIParam(m_groupParamId)) {
        CUIParamValue value;
        value.value[0] = group;
        // A request that reaches setGroupIndex during this call, such as a synchronous echo from
        // the child parameter, is dropped by m_busy.
        param->setValue(0, &value, -1);
    }
    CAttrMap params;
    params.findOrInsert("index")->value.setInt(group);
    CError *error = notifyWithParams("group-change", params);
    // Cleared only after the notification, so listeners that select a group while handling
    // "group-change" are ignored.
    m_busy = false;
    return withLocation(error, kUnit, __LINE__, getFullName());
}

} // namespace tarn
