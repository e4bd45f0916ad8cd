/*
 * Connects a parent implementing CUIParamUpdateHandler to a value source: a shared attribute, a
 * plain value text in m_valueText, or an element range of a CParamBridge in a group that can
 * follow a group selector. init picks the source, registers with the owner and reports activity;
 * initChilds subscribes to the bridge's param-change events and sends a first whole update.
 * Changes reach the owner through handleUIParam, either at once or, between deferChanges and
 * flushChanges, as element indices collected in m_changedElements, where -1 stands for everything.
 * Bridge writes happen inside edit gestures: beginEdit marks a change as pending, the first write
 * opens it through flushPending, and the outermost endEdit submits undo.
 */
#include "UI/CUIParam.h"

#include "Core/CSharedAttribute.h"
#include "Core/PassOn.h"
#include "UI/CParamBridge.h"
#include "UI/CParamGroupSelector.h"
#include "UI/CUIParamUpdateHandler.h"

namespace tarn {

namespace {

const char kUnit[] = "Sources/UI/CUIParam";

// A missing entry reads as 0, so a param-change without "group" counts as group 0.
int32_t intParam(CAttrMap &params, const char *name) {
    const CAttrMap::Node *node = params.find(name);
    return node != nullptr ? node->value.getInt() : 0;
}

} // namespace

CUIParam::CUIParam() = default;

CUIParam::~CUIParam() = default;

// Factory for the class record: the new object is tied to that record before it is returned.
CObject *CUIParam::create(CObjectClass *record) {
    auto *object = new CUIParam();
    if (object != nullptr)
        object->setClassRecord(record);
    return object;
}

void CUIParam::buildAttrTable(CObjectClass *record) {
    CObject::buildAttrTable(record);
    record->addAttr("bridge", TARN_ATTR_WRAPPER(CUIParam, attrBridge, kUnit));
    record->addAttr("element", TARN_ATTR_WRAPPER(CUIParam, attrElement, kUnit));
    record->addAttr("shared-attribute-value", TARN_ATTR_WRAPPER(CUIParam, attrSharedAttributeValue, kUnit));
    // These events are the local names that the listenObject subscriptions in init, initChilds and
    // attrBridge route to.
    record->addEvent("group-change", TARN_PARAM_EVENT_WRAPPER(CUIParam, onGroupChange, kUnit));
    record->addEvent("param-change", TARN_PARAM_EVENT_WRAPPER(CUIParam, onParamChange, kUnit));
    // Read by name at initialisation or by the operations that use them.
    record->declareAttr("bridge", CAttrType::text);
    record->declareAttr("element", CAttrType::integer);
    record->declareAttr("is-simple-attr", CAttrType::boolean);
    record->declareAttr("is-update-on-any-group", CAttrType::boolean);
    record->declareAttr("shared-attribute", CAttrType::path);
    record->declareAttr("simple-def-value", CAttrType::text);
    record->declareAttr("simple-max-value", CAttrType::real);
    record->declareAttr("simple-min-value", CAttrType::real);
    // Read by name through links, parameter maps or by the objects that use them.
    record->declareAttr("group-selector", CAttrType::path);
    // Read through the value-list link of the parameter.
    record->declareAttr("value-list", CAttrType::path);
}

// --- lifecycle ---

CError *CUIParam::init() {
    TARN_PASS_ON(CObject::init());
    m_updateOnAnyGroup = getAttrBool("is-update-on-any-group");
    m_isSimple = getAttrBool("is-simple-attr");
    m_owner = dynamic_cast<CUIParamUpdateHandler *>(getParent());
    if (m_owner == nullptr)
        return addError(nullptr, kUnit, __LINE__, getFullName(),
                        "@tarnstr_CUIParam_init_InvalidParent Parent object does not support ui-param.");
    // A shared-attribute path takes priority: bridge, element and group selector are then not
    // read, and the parameter counts as active at once.
    const CString &sharedPath = getAttrString("shared-attribute");
    if (!sharedPath.isEmpty()) {
        m_sharedAttribute = dynamic_cast<CSharedAttribute *>(findObject(sharedPath));
        if (m_sharedAttribute == nullptr)
            return addError(nullptr, kUnit, __LINE__, getFullName(),
                            "@tarnstr_CUIParam_init_NoSharedAttribute Invalid parameter shared attribute '%1'.",
                            sharedPath);
        m_active = true;
    } else {
        // Without a shared attribute, m_active follows whether a bridge was found; with no bridge,
        // reads fall back to m_valueText.
        TARN_PASS_ON(findObjectByAttr<CParamBridge>(&m_bridge, "bridge", false));
        m_element = getAttrInt("element");
        m_active = m_bridge != nullptr;
        TARN_PASS_ON(findObjectByAttr<CParamGroupSelector>(&m_groupSelector, "group-selector", false));
        if (m_groupSelector != nullptr) {
            // The selector's current group is the starting group, and its group-change events keep
            // m_currentGroup in step; without a selector the group is 0.
            m_currentGroup = m_groupSelector->getCurrentGroup();
            listenObject(m_groupSelector->getFullName(), "group-change", "group-change");
        } else {
            m_currentGroup = 0;
        }
    }
    // Registration comes before any activity report, so the owner already knows this parameter
    // when notifyUIParamActive or notifyUIParamInactive arrives.
    TARN_PASS_ON(m_owner->performRegisterUIParam(this));
    if (m_bridge != nullptr) {
        // This replaces the value from before with whether the bridge is defined. A single-group
        // bridge lets param-change events from any group through.
        m_active = m_bridge->isDefined();
        if (m_bridge->isSingleGroup())
            m_updateOnAnyGroup = true;
        return withLocation(notifyActivity(), kUnit, __LINE__, getFullName());
    }
    if (m_sharedAttribute != nullptr)
        return withLocation(m_owner->notifyUIParamActive(this), kUnit, __LINE__, getFullName());
    return nullptr;
}

// The bridge subscription waits until children are initialised. The subscribed name is kept so
// that attrBridge can unsubscribe that same name later. Across this file, first 0 with count 0 is
// the form of a whole update.
CError *CUIParam::initChilds() {
    TARN_PASS_ON(CObject::initChilds());
    if (m_bridge != nullptr) {
        m_subscribedBridge = m_bridge->getFullName();
        listenObject(m_subscribedBridge, "param-change", "param-change");
    }
    TARN_PASS_ON(deliverNow(0, 0));
    return withLocation(notify("ui-param-ready"), kUnit, __LINE__, getFullName());
}

void CUIParam::deinit() {
    // The owner must not keep a link to a UI parameter that is going away.
    if (m_owner != nullptr)
        m_owner->unlinkUIParam(this);
    CObject::deinit();
}

// Reports the current m_active to the owner; nothing happens without an owner.
CError *CUIParam::notifyActivity() {
    if (m_owner == nullptr)
        return nullptr;
    return m_active ? m_owner->notifyUIParamActive(this) : m_owner->notifyUIParamInactive(this);
}

// --- handlers ---

CError *CUIParam::attrBridge(CAttrValue &) {
    // Before children are initialised the change is left alone, because init and initChilds read
    // the attribute themselves.
    if (getState() < kChildrenInitialised)
        return nullptr;
    if (!m_subscribedBridge.isEmpty()) {
        unlistenObject(m_subscribedBridge, "param-change");
        m_subscribedBridge = emptyString;
    }
    // found starts as the current bridge. On a lookup error, whatever found holds is stored and
    // the error is returned, with no subscription made.
    CParamBridge *found = m_bridge;
    // An empty attribute detaches the bridge, which makes the parameter inactive.
    if (getAttrString("bridge").isEmpty()) {
        found = nullptr;
    } else if (CError *error = findObjectByAttr<CParamBridge>(&found, "bridge", false)) {
        m_bridge = found;
        return withLocation(error, kUnit, __LINE__, getFullName());
    }
    m_bridge = found;
    // With the new bridge, activity is recomputed and reported, a whole update is sent, and only
    // then is the new bridge subscribed.
    m_active = m_bridge != nullptr && m_bridge->isDefined();
    TARN_PASS_ON(notifyActivity());
    TARN_PASS_ON(deliverNow(0, 0));
    if (m_bridge != nullptr) {
        m_subscribedBridge = m_bridge->getFullName();
        listenObject(m_subscribedBridge, "param-change", "param-change");
    }
    return nullptr;
}

CError *CUIParam::attrElement(CAttrValue &value) {
    const int32_t element = value.getInt();
    // Every read and write offset is relative to m_element, so a new element triggers a whole
    // update and an equal one does nothing.
    if (element == m_element)
        return nullptr;
    m_element = element;
    return withLocation(deliverNow(0, 0), kUnit, __LINE__, getFullName());
}

CError *CUIParam::attrSharedAttributeValue(CAttrValue &value) {
    // The new text becomes the value of non-bridge reads. The whole update is collected if
    // deferral is on.
    m_valueText = value.getText();
    return withLocation(deliver(-1, 0, false), kUnit, __LINE__, getFullName());
}

CError *CUIParam::onGroupChange(CAttrMap &params) {
    CString text;
    if (const CAttrMap::Node *node = params.find("index"))
        text = node->value.getText();
    CAttrValue parsed;
    parsed.setFromText(text);
    // The index arrives as text; a text that does not parse as an integer gives group -1, which
    // resolveGroup then uses as the current group.
    const int32_t index = parsed.type() == CAttrValue::typeInt ? parsed.getInt() : -1;
    if (index == m_currentGroup)
        return nullptr;
    m_currentGroup = index;
    evaluateActivity();
    return withLocation(deliver(-1, 0, false), kUnit, __LINE__, getFullName());
}

CError *CUIParam::onParamChange(CAttrMap &params) {
    const int32_t group = intParam(params, "group");
    // A change for another group is ignored unless m_updateOnAnyGroup is set or the group is 9999.
    if (group != m_currentGroup && !m_updateOnAnyGroup && group != 9999)
        return nullptr;
    evaluateActivity();
    const CAttrMap::Node *replacing = params.find("is-replacing");
    const bool isReplacing = replacing != nullptr && replacing->value.getBool();
    const int32_t first = intParam(params, "element-offset");
    // A replacement forces count 0. Example: offset 5 and count 3 are delivered as (5, 3) at once,
    // or marked as elements 5, 6 and 7 while deferred.
    const int32_t count = isReplacing ? 0 : intParam(params, "element-count");
    if (m_deferred && count <= 0) {
        // A change without a run (a replacement) may have touched every element: it flushes as the whole.
        m_changedElements.findOrInsert(-1)->value = true;
        return nullptr;
    }
    return withLocation(deliver(first, count, false), kUnit, __LINE__, getFullName());
}

// --- delivery ---

CError *CUIParam::deliverNow(int32_t first, int32_t count) {
    if (m_owner == nullptr)
        return nullptr;
    // A negative first turns into a whole update: (-1, 4) goes out as (0, 0), while (2, 3) goes
    // out unchanged.
    return m_owner->handleUIParam(this, first < 0 ? 0 : first, first < 0 ? 0 : count);
}

CError *CUIParam::deliver(int32_t first, int32_t count, bool now) {
    // Deferred changes are recorded instead of sent. Example: first 4 with count 2 marks elements
    // 4 and 5, and first 4 with count 0 marks nothing.
    if (now || !m_deferred)
        return deliverNow(first, count);
    if (first < 0) {
        m_changedElements.findOrInsert(-1)->value = true;
        return nullptr;
    }
    for (int32_t i = 0; i < count; ++i)
        m_changedElements.findOrInsert(first + i)->value = true;
    return nullptr;
}

void CUIParam::deferChanges() {
    // Collected entries are cleared only on entering deferral, so a second call while deferred
    // keeps what was collected.
    if (m_deferred)
        return;
    m_deferred = true;
    m_changedElements.clear();
}

CError *CUIParam::flushChanges() {
    if (!m_deferred)
        return nullptr;
    m_deferred = false;
    // A whole marker replaces every other entry with a single (0, 0) update.
    if (m_changedElements.find(-1) != nullptr) {
        TARN_PASS_ON(deliverNow(0, 0));
    } else {
        auto *node = m_changedElements.first();
        while (node != nullptr) {
            const int32_t start = node->key;
            int32_t length = 1;
            node = m_changedElements.next(node);
            // Consecutive keys are merged into one run: keys met as 2, 3, 4, 7 give deliveries (2,
            // 3) and (7, 1).
            while (node != nullptr && node->key == start + length) {
                ++length;
                node = m_changedElements.next(node);
            }
            TARN_PASS_ON(deliverNow(start, length));
        }
    }
    m_changedElements.clear();
    return nullptr;
}

// --- activity ---

bool CUIParam::evaluateActivity() {
    // Outside bridge mode the parameter is always active. In bridge mode it needs a bridge, a
    // non-negative element and a defined bridge. A change is reported to the owner, and any error
    // is logged, not returned.
    const bool active = !isBridgeMode() || (m_bridge != nullptr && m_element >= 0 && m_bridge->isDefined());
    if (active != m_active) {
        m_active = active;
        logAndRelease(withLocation(notifyActivity(), kUnit, __LINE__, getFullName()));
    }
    return m_active;
}

// Reading activity can notify the owner as a side effect.
bool CUIParam::isActive() { return evaluateActivity(); }

int32_t CUIParam::resolveGroup(int32_t group) const { return group < 0 ? m_currentGroup : group; }

// When both the group asked for and the current group are negative, a single-group bridge writes
// group 0 and any other bridge gets -1.
int32_t CUIParam::writeGroup(int32_t group) const {
    const int32_t resolved = resolveGroup(group);
    if (resolved < 0)
        return m_bridge != nullptr && m_bridge->isSingleGroup() ? 0 : -1;
    return resolved;
}

// --- reads ---

int32_t CUIParam::getElementCount(int32_t group) {
    // Outside bridge mode the value counts as one element; with no bridge or while inactive there
    // are none.
    if (!isBridgeMode())
        return 1;
    if (m_bridge == nullptr || !evaluateActivity())
        return 0;
    return m_bridge->getElementCount(resolveGroup(group));
}

int32_t CUIParam::getElementSize() {
    if (!isBridgeMode())
        return 1;
    if (m_bridge == nullptr || !evaluateActivity())
        return 0;
    return m_bridge->getElementSize();
}

CUIParamValue CUIParam::getValue(int32_t offset, int32_t group) {
    CUIParamValue out;
    // An inactive parameter returns a default-constructed value. Without a bridge, only value[0]
    // is filled, from the value text.
    if (!evaluateActivity())
        return out;
    if (m_bridge != nullptr)
        m_bridge->getValues(resolveGroup(group), m_element + offset, out);
    else
        out.value[0] = readNumberText(m_valueText);
    return out;
}

CUIParamValue CUIParam::getNormalizedValue(int32_t offset, int32_t group) {
    CUIParamValue out;
    if (!evaluateActivity())
        return out;
    if (m_bridge != nullptr)
        m_bridge->getNormalizedValues(resolveGroup(group), m_element + offset, out);
    else
        out.value[0] = readNumberText(m_valueText);
    return out;
}

void CUIParam::getValueText(int32_t offset, CString &out, int32_t digits, int32_t group) {
    if (!evaluateActivity()) {
        out = emptyString;
        return;
    }
    if (m_bridge != nullptr)
        m_bridge->formatValue(resolveGroup(group), m_element + offset, 0, out, digits < 0 ? 0 : digits);
    else
        out = m_valueText;
}

double CUIParam::getMinValue(int32_t component) {
    // A simple parameter without a shared attribute takes its range from its own attributes. Any
    // other case without a bridge, or a component outside the bridge's array, gives 0.0.
    if (m_isSimple && m_sharedAttribute == nullptr)
        return getAttrReal("simple-min-value");
    if (m_bridge == nullptr || !evaluateActivity())
        return 0.0;
    const CArray<double> &values = m_bridge->paramInfo.minValues;
    return component >= 0 && component < values.count() ? values[component] : 0.0;
}

double CUIParam::getMaxValue(int32_t component) {
    if (m_isSimple && m_sharedAttribute == nullptr)
        return getAttrReal("simple-max-value");
    if (m_bridge == nullptr || !evaluateActivity())
        return 0.0;
    const CArray<double> &values = m_bridge->paramInfo.maxValues;
    return component >= 0 && component < values.count() ? values[component] : 0.0;
}

// These component reads skip the activity check and give 0.0 without a bridge.
double CUIParam::getNormalizedComponent(int32_t offset, int32_t component) const {
    return m_bridge != nullptr ? m_bridge->getNormalizedComponent(m_element + offset, component) : 0.0;
}

double CUIParam::getComponent(int32_t offset, int32_t component) const {
    return m_bridge != nullptr ? m_bridge->getComponent(m_element + offset, component) : 0.0;
}

double CUIParam::getDisplayNumber(double normalized, int32_t component) const {
    if (m_bridge == nullptr)
        return 0.0;
    CString text;
    // Formats the value the way the bridge displays it and reads the number back. A trailing k or
    // K multiplies by 1000, so "2.5k" gives 2500; a lone "k" is read whole, which yields 0.
    m_bridge->formatNormalizedValue(text, normalized, component, -1);
    const int32_t length = text.length();
    if (length > 1 && (text.charAt(length - 1) == 'k' || text.charAt(length - 1) == 'K'))
        return readNumberText(text.substring(0, length - 1)) * 1000.0;
    return readNumberText(text);
}

double CUIParam::readNumberText(const CString &text) {
    // A text that is no number leaves the value at 0.
    double value = 0.0;
    parseDecimal(text, value, false);
    return value;
}

// --- writes ---

void CUIParam::flushPending() {
    // The change is opened at most once per gesture, and only for a gesture marked pending by
    // beginEdit. m_changeOpened tells endEdit to submit undo. The pending state is cleared in
    // every case, so later writes in the gesture do not open it again.
    if (m_pending && m_bridge != nullptr && evaluateActivity()) {
        m_bridge->beginChange(m_currentGroup, m_mergeFlag, m_mergeKey, &m_multichangeGroups);
        m_changeOpened = true;
    }
    m_pending = false;
    m_mergeFlag = false;
    m_mergeKey = -1;
    m_multichangeGroups.clear();
}

CError *CUIParam::storeSharedValue(const CString &text, bool runNow) {
    // A shared attribute takes the text. A simple parameter stores it in its own attribute,
    // mirrors it in m_valueText and notifies value-changed. A parameter that is neither ignores
    // the text.
    if (m_sharedAttribute != nullptr)
        return withLocation(m_sharedAttribute->storeValue(text), kUnit, __LINE__, getFullName());
    if (!m_isSimple)
        return nullptr;
    // Stored as it stands: a value text is user input and must not be read as a reference.
    TARN_PASS_ON(setAttrText("shared-attribute-value", text, runNow));
    m_valueText = text;
    return withLocation(notify("value-changed"), kUnit, __LINE__, getFullName());
}

void CUIParam::setValue(int32_t offset, const CUIParamValue *value, int32_t group) {
    // The pending change is handled before the activity check, so a pending gesture is settled
    // even when the write is then skipped. When the bridge takes no write, the first component is
    // stored as text.
    flushPending();
    if (value == nullptr || !evaluateActivity())
        return;
    if (writeToBridge(group, [&](int32_t target) { m_bridge->setValues(target, m_element + offset, *value); }))
        return;
    logAndRelease(storeSharedValue(CString::fromReal(value->value[0], 4), false));
}

void CUIParam::setNormalizedValue(int32_t offset, const CUIParamValue *value, int32_t group) {
    flushPending();
    if (value == nullptr || !evaluateActivity())
        return;
    if (writeToBridge(group,
                      [&](int32_t target) { m_bridge->setNormalizedValues(target, m_element + offset, *value); }))
        return;
    logAndRelease(storeSharedValue(CString::fromReal(value->value[0], 4), false));
}

void CUIParam::setValues(int32_t offset, int32_t count, const CUIParamValue *values, bool isReplacing, int32_t group) {
    flushPending();
    if (!evaluateActivity())
        return;
    if (writeToBridge(group, [&](int32_t target) {
            m_bridge->setNormalizedRecords(target, m_element + offset, count, values, isReplacing);
        }))
        return;
    // The fallback stores the first record only, and needs at least one.
    if (count <= 0 || values == nullptr)
        return;
    logAndRelease(storeSharedValue(CString::fromReal(values[0].value[0], 4), false));
}

void CUIParam::setValueText(int32_t offset, const CString &text) {
    flushPending();
    if (!evaluateActivity())
        return;
    if (writeToBridge(-1, [&](int32_t target) { m_bridge->setValueText(target, m_element + offset, 0, text); }))
        return;
    logAndRelease(storeSharedValue(text, false));
}

void CUIParam::reset(int32_t offset, bool doCreateUndo, bool useFirstElement, int32_t group, int32_t undoId) {
    // A negative group would reset every group at the engine; only a resolved one goes out.
    if (m_bridge != nullptr && evaluateActivity() && writeToBridge(group, [&](int32_t target) {
            m_bridge->reset(target, m_element + offset, undoId, doCreateUndo, useFirstElement);
        }))
        return;
    // The fallback default text comes from the shared attribute's "def-value" or from this
    // object's "simple-def-value", and is stored with runNow set.
    const CString &defaultText = m_sharedAttribute != nullptr ? m_sharedAttribute->getAttrString("def-value")
                                                              : getAttrString("simple-def-value");
    logAndRelease(storeSharedValue(CString(defaultText), true));
}

void CUIParam::copyToGroup(int32_t targetGroup) {
    // Nothing happens for the current group itself, a negative group, no bridge or an inactive
    // parameter.
    if (targetGroup == m_currentGroup || m_bridge == nullptr || !evaluateActivity())
        return;
    if (targetGroup < 0 || m_currentGroup < 0)
        return;
    // Every element of the current group is read as normalized records and written over the target
    // group, inside a change of its own without merging and with its own undo entry.
    m_bridge->beginChange(targetGroup, false, -1, nullptr);
    const int32_t n = m_bridge->getElementCount(m_currentGroup);
    CArray<CUIParamValue, 0> records;
    records.resize(n);
    for (int32_t e = 0; e < n; ++e)
        m_bridge->getNormalizedValues(m_currentGroup, e, records[e]);
    m_bridge->setNormalizedRecords(targetGroup, 0, n, records.data(), true);
    m_bridge->submitUndo();
}

// --- edit gestures ---

void CUIParam::beginEdit(bool mergeFlag, int32_t mergeKey, const CArray<int32_t> *groups) {
    // Only the outermost call records the merge settings and group list; nested calls only count.
    if (m_editNesting == 0) {
        m_pending = true;
        m_mergeFlag = mergeFlag;
        m_mergeKey = mergeKey;
        if (groups != nullptr)
            m_multichangeGroups = *groups;
        else
            m_multichangeGroups.clear();
    }
    ++m_editNesting;
}

void CUIParam::endEdit() {
    // An unbalanced end must not leave the nesting below 0, or the next gesture would record nothing.
    if (m_editNesting <= 0)
        return;
    // Inner ends only decrement. The outermost end submits undo only if a write in this gesture
    // opened a change.
    if (--m_editNesting != 0)
        return;
    if (m_bridge == nullptr)
        return;
    if (!evaluateActivity() || !m_changeOpened)
        return;
    m_bridge->submitUndo();
    m_changeOpened = false;
    m_pending = false;
    m_mergeFlag = false;
    m_mergeKey = -1;
}

void CUIParam::finishEdit() {
    // Closes any nesting at once; only the last endEdit call reaches the submit step.
    while (m_editNesting > 0)
        endEdit();
}

} // namespace tarn
