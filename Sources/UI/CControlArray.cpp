/*
 * Implements a view that repeats a template child once per object and keeps each child's value
 * index, value title and "error" state in step with a UI parameter or an attribute. init caches
 * the mode flags and requires the object tag. initChilds binds the title list and sets the first
 * object count. changeObjectCount then creates or hides children, giving each one its index,
 * title, value index and value title as attributes. UI parameters are picked up by name in
 * handleUIParamRegistered, and their changes rerun changeObjectCount or refresh. Popup picks, a
 * text chosen through "set-object-value-by-string" and the default toggle write back into
 * "ui-param-values" or the "object-value" attribute.
 */
#include "UI/CControlArray.h"

#include "Audio/CAudioInterfaceClient.h"
#include "Core/CObjectClass.h"
#include "Core/Nearest.h"
#include "Core/PassOn.h"
#include "UI/CDynListObject.h"
#include "UI/CUIParam.h"
#include "UI/CValueList.h"
#include "UI/CViewArea.h"
#include "UI/CViewAreaSolver.h"
#include "UI/UnavailableMarker.h"

#include <cmath>

namespace tarn {

namespace {

const char *const kUnit = "Sources/UI/CControlArray";
// Two doubles that differ by no more than this count as the same value in the unique-values check
// and the default toggle.
constexpr double kEpsilon = 2.220446049250313e-16;

// Children are named by their position, so object 2 becomes "object2".
CString objectName(int32_t index) { return CString("object") + CString::fromInt(index); }

// Only component 0 is set; the other components keep what a default-constructed CUIParamValue
// holds.
CUIParamValue valueRecord(double first) {
    CUIParamValue record;
    record.value[0] = first;
    return record;
}

} // namespace

CObject *CControlArray::create(CObjectClass *record) {
    auto *view = new CControlArray();
    if (view != nullptr)
        view->setClassRecord(record);
    return view;
}

// Attributes and events registered with a handler react at once. The declared ones have no
// handler, so the code reads them only by name where it uses them.
void CControlArray::buildAttrTable(CObjectClass *record) {
    CView::buildAttrTable(record);
    record->addAttr("element", TARN_ATTR_WRAPPER(CControlArray, attrElement, kUnit));
    record->addAttr("selected-object", TARN_ATTR_WRAPPER(CControlArray, attrSelectedObject, kUnit));
    record->addEvent("object-title-list-update", TARN_EVENT_WRAPPER(CControlArray, onObjectTitleListUpdate, kUnit));
    record->addEvent("object-value-list-update", TARN_EVENT_WRAPPER(CControlArray, onObjectValueListUpdate, kUnit));
    record->addEvent("set-object-value-by-string",
                     TARN_PARAM_EVENT_WRAPPER(CControlArray, onSetObjectValueByString, kUnit));
    record->addEvent("toggle-default-value", TARN_PARAM_EVENT_WRAPPER(CControlArray, onToggleDefaultValue, kUnit));
    // Read by name at initialisation or by the operations that use them.
    record->declareAttr("is-attr-mode", CAttrType::boolean);
    record->declareAttr("is-disable-values-update", CAttrType::boolean);
    record->declareAttr("is-disabled", CAttrType::boolean);
    record->declareAttr("is-ignore-inactive-values", CAttrType::boolean);
    record->declareAttr("is-unique-values-only", CAttrType::boolean);
    record->declareAttr("object-count", CAttrType::integer);
    record->declareAttr("object-tag", CAttrType::text);
    record->declareAttr("object-value", CAttrType::integer);
    record->declareAttr("object-value-list", CAttrType::text);
    record->declareAttr("value-separator-char", CAttrType::text);
    // Read by name through links, parameter maps or by the objects that use them.
    record->declareAttr("interface-client", CAttrType::path);
    record->declareAttr("object-title-list", CAttrType::text);
}

CControlArray::CControlArray() = default;

CControlArray::~CControlArray() = default;

// --- lifecycle ---

CError *CControlArray::init() {
    TARN_PASS_ON(CView::init());
    // The undo group is set up only if an audio interface client resolves at this point. Without
    // one, onPopupResult wraps its writes in beginEdit and endEdit instead.
    m_interfaceClientLink.bind(this, emptyString, emptyString, this, "interface-client");
    if (CAudioInterfaceClient *client = m_interfaceClientLink.find())
        m_undoGroup.init(client);
    // These flags are cached once. No handler is registered for their attributes, so later changes
    // to them are not seen by these fields.
    m_isAttrMode = getAttrBool("is-attr-mode");
    m_isDisableValuesUpdate = getAttrBool("is-disable-values-update");
    m_isIgnoreInactiveValues = getAttrBool("is-ignore-inactive-values");
    m_isUniqueValuesOnly = getAttrBool("is-unique-values-only");
    m_valueSeparator = getAttrString("value-separator-char");
    m_objectTag = getAttrString("object-tag");
    // Every child is created from this tag, so init fails with an error when it is empty.
    if (m_objectTag.isEmpty())
        return addError(nullptr, kUnit, __LINE__, getFullName(),
                        "@tarnstr_CControlArray_init_NoTag Object tag not defined.");
    return nullptr;
}

CError *CControlArray::initChilds() {
    TARN_PASS_ON(CView::initChilds());
    // The title list's "values-changed" event is routed to onObjectTitleListUpdate, which keeps
    // the count and the titles in step.
    m_titleListLink.bind(this, emptyString, emptyString, this, "object-title-list");
    m_titleListLink.listenEvent("values-changed", "object-title-list-update");
    // The count comes first from the title list, one object per title. Without a title list and
    // without a count parameter, it comes from "object-count", where -1 leaves the array empty. A
    // count parameter sets the count later through handleUIParamChange.
    if (CValueList *titles = m_titleListLink.find()) {
        TARN_PASS_ON(changeObjectCount(titles->values.count()));
    } else if (m_uiParamCount == nullptr) {
        const int32_t count = getAttrInt("object-count");
        if (count != -1)
            TARN_PASS_ON(changeObjectCount(count));
    }
    // The ready notification goes out only after the first children exist.
    return withLocation(notify("control-array-ready"), kUnit, __LINE__, getFullName());
}

// --- objects ---

int32_t CControlArray::objectValueIndex(int32_t index) {
    // In attr mode every object shows the same index, taken from the one "object-value" attribute.
    if (m_isAttrMode)
        return getAttrInt("object-value");
    if (m_uiParamValues == nullptr)
        return -1;
    // Example: a value of 5.0 with a minimum of 2.0 gives a difference of 3. With a value list
    // bound, 3 is looked up as an item value and its position is returned; without one, 3 itself
    // is the index.
    const int64_t difference = static_cast<int64_t>(nearest(m_uiParamValues->getValue(index).value[0])) -
                               nearest(m_uiParamValues->getMinValue(0));
    const int32_t v = nearest(static_cast<double>(difference));
    if (CDynListObject *list = m_valueListLink.find())
        return list->findIndexByValue(0, v);
    return v;
}

// A path that names no view falls back to the child itself.
CView *CControlArray::stateTarget(CView *child) const {
    if (child->hasAttr("object-state-path"))
        if (auto *target = dynamic_cast<CView *>(child->findObject(child->getAttrString("object-state-path"))))
            return target;
    return child;
}

CError *CControlArray::bindValueList() {
    // Binding runs the link's change event, which refreshes and binds again: once is enough.
    if (m_isBindingValueList || m_valueListLink.find() != nullptr)
        return nullptr;
    // A bound link follows its attribute by itself; only a value list named there needs a list made for it.
    if (m_valueListLink.isBound()) {
        const CString &path = getAttrString("object-value-list");
        if (path.isEmpty() || dynamic_cast<CValueList *>(findObject(path)) == nullptr)
            return nullptr;
    }
    // The flag blocks re-entry while findListByAttr runs the change event, which comes back here
    // through refresh or handleUIParamChange.
    m_isBindingValueList = true;
    CError *error = findListByAttr(m_valueListLink, "object-value-list", "object-value-list-update", false);
    m_isBindingValueList = false;
    return withLocation(error, kUnit, __LINE__, getFullName());
}

CError *CControlArray::changeObjectCount(int32_t count) {
    // Example: a count of -2 becomes 0 and releases every object.
    if (count < 0)
        count = 0;
    const int32_t current = m_objects.count();
    if (count == current)
        return nullptr;
    if (count > current) {
        const CValueList *titles = m_titleListLink.find();
        if (m_uiParamValues != nullptr)
            m_uiParamValues->getElementCount();
        // The list is bound before the loop so that each new child gets the list's full name in
        // "object-value-list". The titles are read once for all new children.
        TARN_PASS_ON(bindValueList());
        CDynListObject *list = m_valueListLink.find();
        CStringList valueTitles;
        if (list != nullptr)
            list->refreshList(0, valueTitles);
        for (int32_t i = current; i < count; ++i) {
            const int32_t valueIndex = objectValueIndex(i);
            // A value index of -1, or one past the titles, gives the title "?" and puts the child
            // into the "error" state below.
            const bool hasTitle = valueIndex >= 0 && valueIndex < valueTitles.count();
            CAttrMap attrs;
            attrs.findOrInsert("object-index")->value.setInt(i);
            // This is the one-based index. At INT32_MAX it stays at i so the addition cannot
            // overflow.
            attrs.findOrInsert("object-index-incr")->value.setInt(i < INT32_MAX ? i + 1 : i);
            attrs.findOrInsert("object-title")
                ->value.setFromText(titles != nullptr && i < titles->values.count() ? *titles->values[i]
                                                                                    : CString("?"));
            attrs.findOrInsert("object-value")->value.setInt(valueIndex);
            attrs.findOrInsert("object-value-title")
                ->value.setFromText(hasTitle ? *valueTitles[valueIndex] : CString("?"));
            if (list != nullptr)
                attrs.findOrInsert("object-value-list")->value.setFromText(list->getFullName());
            CObject *made = nullptr;
            // A failed creation has released its child already; objects keeps only the children made.
            TARN_PASS_ON(createChild(&made, m_objectTag, objectName(i), true, &attrs, nullptr));
            // A created object that is not a view is released, and growth stops with an error.
            // Children made earlier in the loop stay in m_objects.
            auto *child = dynamic_cast<CView *>(made);
            if (child == nullptr) {
                releaseObject(made);
                return addError(nullptr, kUnit, __LINE__, getFullName(),
                                "@tarnstr_CControlArray_changeObjectCount_NotView Object is not a view.");
            }
            m_objects.append(child);
            // The error state is set at creation time; a later refresh clears it once a title is
            // found.
            if (!hasTitle)
                if (CError *stateError = stateTarget(child)->setState("error", true))
                    return withLocation(stateError, kUnit, __LINE__, getFullName());
        }
    } else {
        // Objects past the new count are hidden and released, then dropped from the array by
        // resize.
        for (int32_t i = count; i < current; ++i) {
            TARN_PASS_ON(m_objects[i]->setAttrInt("is-hidden", 1, true));
            m_objects[i]->releaseBridged();
        }
        m_objects.resize(count);
    }
    // A changed count forces the view area to report and queues a new layout.
    if (CViewArea *area = viewArea(); area != nullptr && area->solver() != nullptr) {
        area->setForceReport();
        area->solver()->queueRectUpdate(area);
    }
    return nullptr;
}

CError *CControlArray::refresh() {
    // Before the loaded state nothing is pushed, since events may arrive while children are still
    // being built.
    if (getState() < kLoaded)
        return nullptr;
    TARN_PASS_ON(bindValueList());
    // With "is-ignore-inactive-values", a missing or inactive value parameter leaves the children
    // showing their previous values.
    if (m_isIgnoreInactiveValues && (m_uiParamValues == nullptr || !m_uiParamValues->isActive()))
        return nullptr;
    CStringList valueTitles;
    CDynListObject *list = m_valueListLink.find();
    if (list != nullptr)
        list->refreshList(0, valueTitles);
    for (int32_t i = 0; i < m_objects.count(); ++i) {
        CView *child = m_objects[i];
        const int32_t valueIndex = objectValueIndex(i);
        TARN_PASS_ON(child->setAttrInt("object-value", valueIndex, true));
        CString title("?");
        if (list != nullptr && valueIndex >= 0 && valueIndex < valueTitles.count()) {
            // The raw list text goes through stripUnavailableMarker and then cutAtSeparator with
            // the cached separator before it becomes the child's title.
            title = stripUnavailableMarker(*valueTitles[valueIndex], true);
            title = cutAtSeparator(title, m_valueSeparator);
        }
        CView *target = stateTarget(child);
        // Any title still "?" sets the error state; every other title clears it on the same target
        // that stateTarget picks.
        CError *stateError = title == "?" ? target->setState("error", false) : target->unsetState("error", false);
        if (stateError != nullptr)
            return withLocation(stateError, kUnit, __LINE__, getFullName());
        TARN_PASS_ON(child->setAttr("object-value-title", title, true));
    }
    return nullptr;
}

// --- attributes and events ---

CError *CControlArray::attrElement(CAttrValue &value) {
    // The element selects which inner map of m_savedValues the default toggle uses, so each
    // element keeps its own remembered values.
    m_element = value.getInt();
    return nullptr;
}

CError *CControlArray::attrSelectedObject(CAttrValue &value) {
    // While a selected-object parameter is bound, its value wins and this attribute is ignored.
    if (m_uiParamSelectedObject == nullptr)
        m_selectedObject = value.getInt();
    return nullptr;
}

CError *CControlArray::onObjectTitleListUpdate() {
    CValueList *titles = m_titleListLink.find();
    if (titles == nullptr)
        return nullptr;
    // The count follows the titles first. Titles are then copied to as many objects as both lists
    // cover.
    TARN_PASS_ON(changeObjectCount(titles->values.count()));
    for (int32_t i = 0; i < m_objects.count() && i < titles->values.count(); ++i)
        TARN_PASS_ON(m_objects[i]->setAttr("object-title", *titles->values[i], true));
    return nullptr;
}

CError *CControlArray::onObjectValueListUpdate() {
    // In attr mode only a refresh is needed. Otherwise the change is handled as if the values
    // parameter itself had changed.
    if (m_isAttrMode)
        return withLocation(refresh(), kUnit, __LINE__, getFullName());
    if (m_uiParamValues != nullptr)
        return withLocation(handleUIParamChange(m_uiParamValues, 0, 0), kUnit, __LINE__, getFullName());
    return nullptr;
}

CError *CControlArray::onPopupResult(CAttrMap &params) {
    const bool combine = params.findOrInsert("combine-changes")->value.getBool();
    int32_t object = 0;
    // Without a source object, object 0 is edited. A source whose "object-index" is negative
    // cancels the pick.
    if (CObject *source = findObject(params.findOrInsert("source")->value.getText())) {
        object = source->getAttrInt("object-index");
        if (object < 0)
            return nullptr;
    }
    const int32_t item = params.findOrInsert("index")->value.getInt();
    CDynListObject *list = m_valueListLink.find();
    // The list's item value is used where it has one. Example: an item value of 7 writes 7; a
    // value of -1 falls back to the item index.
    int32_t value = list != nullptr ? list->getItemValue(0, item) : -1;
    if (value == -1)
        value = item;
    // In attr mode the attribute is set and refreshed, and the params gain the value and its text
    // before "popup-result" runs. The parameter write below still follows.
    if (m_isAttrMode) {
        TARN_PASS_ON(setAttrInt("object-value", value, true));
        TARN_PASS_ON(refresh());
        params.findOrInsert("object-value")->value.setInt(value);
        CStringList texts;
        if (list != nullptr)
            list->fillList(0, texts);
        params.findOrInsert("object-value-string")
            ->value.setFromText(value >= 0 && value < texts.count() ? *texts[value] : emptyString);
        TARN_PASS_ON(runCommand("popup-result", &params));
    }
    // Only an existing object is edited; an index past the row would write another parameter element.
    if (m_uiParamValues == nullptr || m_isDisableValuesUpdate || object >= m_objects.count())
        return nullptr;
    // Example: a value of 3 with a parameter minimum of 2.0 writes 5.0. objectValueIndex later
    // turns that back into 3.
    const double target = static_cast<double>(value) + nearest(m_uiParamValues->getMinValue(0));
    // Without an undo client the UI parameter's own gesture makes the one entry.
    const bool grouped = combine && m_interfaceClientLink.find() != nullptr;
    // The pending group is committed first, so this pick and its unique-value resets become one
    // undo entry with an empty title.
    if (grouped) {
        m_undoGroup.commit();
        m_undoGroup.addParam(m_uiParamValues);
    } else {
        m_uiParamValues->beginEdit(false, 0, nullptr);
    }
    const CUIParamValue picked = valueRecord(target);
    m_uiParamValues->setValue(object, &picked);
    // Example: objects hold 5, 2 and 5, and object 1 is set to 5. Objects 0 and 2 are reset to
    // 0.0, so only object 1 keeps 5.
    if (m_isUniqueValuesOnly) {
        const CUIParamValue zero = valueRecord(0.0);
        for (int32_t i = 0; i < m_objects.count(); ++i)
            if (i != object && std::fabs(m_uiParamValues->getValue(i).value[0] - target) <= kEpsilon)
                m_uiParamValues->setValue(i, &zero);
    }
    if (grouped)
        m_undoGroup.commitTitled(emptyString);
    else
        m_uiParamValues->endEdit();
    return nullptr;
}

CError *CControlArray::onSetObjectValueByString(CAttrMap &params) {
    // The first list text equal to the string sets "object-value" to its position. With no match
    // the attribute is kept, and the children are still refreshed.
    const CString wanted = params.findOrInsert("string")->value.getText();
    TARN_PASS_ON(bindValueList());
    CDynListObject *list = m_valueListLink.find();
    if (list == nullptr)
        return nullptr;
    CStringList texts;
    list->refreshList(0, texts);
    for (int32_t j = 0; j < texts.count(); ++j) {
        if (*texts[j] == wanted) {
            TARN_PASS_ON(setAttrInt("object-value", j, true));
            break;
        }
    }
    return withLocation(refresh(), kUnit, __LINE__, getFullName());
}

CError *CControlArray::onToggleDefaultValue(CAttrMap &params) {
    const int32_t object = params.findOrInsert("object-index")->value.getInt();
    // Only an existing object toggles; any other index would grow the saved values without bound.
    if (m_uiParamValues == nullptr || object < 0 || object >= m_objects.count())
        return nullptr;
    // The inner map for the current element is first filled up to this object with each element's
    // component 0. Then, if the current value equals that default, the remembered value returns;
    // otherwise the current value is remembered and the default is set. Example: with a default of
    // 0 and a current value of 3, the toggle stores 3 and sets 0; the next toggle sets 3 again.
    const double current = m_uiParamValues->getValue(object).value[0];
    auto &saved = m_savedValues.findOrInsert(m_element)->value;
    for (int32_t k = saved.count(); k <= object; ++k)
        saved.findOrInsert(k)->value = m_uiParamValues->getComponent(k, 0);
    const double defaultValue = m_uiParamValues->getComponent(object, 0);
    double &remembered = saved.findOrInsert(object)->value;
    CUIParamValue next;
    if (std::fabs(current - defaultValue) <= kEpsilon) {
        next = valueRecord(remembered);
    } else {
        remembered = current;
        next = valueRecord(defaultValue);
    }
    m_uiParamValues->setValue(object, &next);
    return nullptr;
}

// --- UI parameters ---

void CControlArray::handleUIParamRegistered(CUIParam *param) {
    // The parameter is matched by its "name" attribute; other names are ignored.
    const CString &name = param->getAttrString("name");
    if (name == "ui-param-count")
        m_uiParamCount = param;
    else if (name == "ui-param-selected-object")
        m_uiParamSelectedObject = param;
    else if (name == "ui-param-values")
        m_uiParamValues = param;
}

// Matching pointers are cleared before the base unlink, so no handler here reads a parameter that
// is going away.
void CControlArray::unlinkUIParam(CUIParam *param) {
    if (m_uiParamCount == param)
        m_uiParamCount = nullptr;
    if (m_uiParamSelectedObject == param)
        m_uiParamSelectedObject = nullptr;
    if (m_uiParamValues == param)
        m_uiParamValues = nullptr;
    CUIParamUpdateHandler::unlinkUIParam(param);
}

CError *CControlArray::updateDisabled(bool isDisabledAttr) {
    bool disabled = isDisabledAttr;
    // The view is disabled by the attribute or by any bound parameter that is inactive.
    for (CUIParam *param : {m_uiParamCount, m_uiParamSelectedObject, m_uiParamValues})
        if (!disabled && param != nullptr && !param->isActive())
            disabled = true;
    return withLocation(setDisabled(disabled), kUnit, __LINE__, getFullName());
}

CError *CControlArray::attrIsDisabled(CAttrValue &value) { return updateDisabled(value.getBool()); }

// Errors from a parameter turning active or inactive cannot be returned here, so they are logged
// and released.
void CControlArray::handleUIParamActive(CUIParam *) { logAndRelease(updateDisabled(getAttrBool("is-disabled"))); }

void CControlArray::handleUIParamInactive(CUIParam *) { logAndRelease(updateDisabled(getAttrBool("is-disabled"))); }

CError *CControlArray::handleUIParamChange(CUIParam *param, int32_t, int32_t) {
    if (param == nullptr)
        return nullptr;
    if (param == m_uiParamCount)
        return withLocation(changeObjectCount(nearest(param->getValue(0).value[0])), kUnit, __LINE__, getFullName());
    if (param == m_uiParamSelectedObject) {
        m_selectedObject = nearest(param->getValue(0).value[0]);
        return nullptr;
    }
    if (param == m_uiParamValues)
        return withLocation(refresh(), kUnit, __LINE__, getFullName());
    return nullptr;
}

} // namespace tarn
