/*
 * Binds a text view to one element of a parameter through a UI parameter child made in init. The
 * parameter reaches the view through handleUIParamRegistered. initChilds then applies "element",
 * and setElement waits until m_uiParam is set. Value changes come in through handleUIParamChange
 * and become the title. Committed text goes the other way, through onTextChanged, inside one
 * begin/end edit. When a controller child exists, mouse press, move, release and wheel are
 * forwarded to it before the text view's own handling.
 */
#include "UI/Controls/CReadOut.h"

#include "Core/CObjectClass.h"
#include "Core/EventParams.h"
#include "Core/PassOn.h"
#include "UI/CUIParam.h"
#include "UI/Controls/CUIParamController.h"

namespace tarn {

namespace {

const char kUnit[] = "Sources/UI/Controls/CReadOut";

} // namespace

CReadOut::CReadOut() = default;

CReadOut::~CReadOut() = default;

CObject *CReadOut::create(CObjectClass *record) {
    auto *view = new CReadOut();
    if (view != nullptr)
        view->setClassRecord(record);
    return view;
}

void CReadOut::buildAttrTable(CObjectClass *record) {
    CTextView::buildAttrTable(record);
    record->addAttr("element", TARN_ATTR_WRAPPER(CReadOut, attrElement, kUnit));
    // Read by name at initialisation or by the operations that use them.
    record->declareAttr("bridge", CAttrType::text);
    record->declareAttr("default-value", CAttrType::text);
    record->declareAttr("element", CAttrType::integer);
    record->declareAttr("group-selector", CAttrType::path);
    record->declareAttr("needs-ui-param-controller", CAttrType::boolean);
    record->declareAttr("shared-attribute", CAttrType::path);
    record->declareAttr("shared-attribute-name", CAttrType::text);
    record->declareAttr("ui-param-controller-tag", CAttrType::text);
    record->declareAttr("ui-param-tag", CAttrType::text);
}

// --- lifecycle ---

CError *CReadOut::init() {
    TARN_PASS_ON(CTextView::init());
    // Starting at -1 means a non-negative "element" applied in initChilds counts as a change and
    // is shown.
    m_element = -1;
    const CString bridge = getAttrString("bridge");
    const CString selector = getAttrString("group-selector");
    const CString shared = getAttrString("shared-attribute");
    m_isSharedAttributeMode = !shared.isEmpty();
    // With neither a bridge nor a shared attribute, no parameter child is made, and m_uiParam
    // stays null.
    if (bridge.isEmpty() && shared.isEmpty())
        return nullptr;

    CAttrMap attrs;
    attrs.findOrInsert("bridge")->value.setFromText(bridge);
    attrs.findOrInsert("group-selector")->value.setFromText(selector);
    attrs.findOrInsert("shared-attribute")->value.setFromText(shared);
    const CString &sharedName = getAttrString("shared-attribute-name");
    if (!sharedName.isEmpty()) {
        CString reference("{*/");
        reference.append(shared);
        reference.append(" ");
        reference.append(sharedName);
        reference.append("}");
        attrs.findOrInsert("shared-attribute-value")->value.setFromText(reference);
    }
    CObject *param = nullptr;
    // A failure to make the parameter child fails init as a whole.
    TARN_PASS_ON(createChild(&param, getAttrString("ui-param-tag"), "ui-param", true, &attrs, nullptr));

    if (getAttrBool("needs-ui-param-controller") && param != nullptr) {
        CAttrMap controllerAttrs;
        controllerAttrs.findOrInsert("ui-param")->value.setFromText(param->getFullName());
        CObject *controller = nullptr;
        // Without its controller the readout still shows and takes text; only the gestures are lost.
        logAndRelease(withLocation(createChild(&controller, getAttrString("ui-param-controller-tag"),
                                               "ui-param-controller", true, &controllerAttrs, nullptr),
                                   kUnit, __LINE__, getFullName()));
        // The cast gives null when no controller was made or the child is of another type; every
        // gesture handler then skips the controller.
        m_controller = dynamic_cast<CUIParamController *>(controller);
    }
    return nullptr;
}

CError *CReadOut::initChilds() {
    TARN_PASS_ON(CTextView::initChilds());
    // This runs after the children are initialised, so the parameter child has had its chance to
    // register before the element is applied.
    return withLocation(setElement(getAttrInt("element")), kUnit, __LINE__, getFullName());
}

CError *CReadOut::attrElement(CAttrValue &value) {
    return withLocation(setElement(value.getInt()), kUnit, __LINE__, getFullName());
}

CError *CReadOut::setElement(int32_t index) {
    // Every negative index is folded to -1, so -5 after -1 counts as no change.
    if (index < 0)
        index = -1;
    // While no parameter is registered, the index is not stored and nothing is updated.
    if (m_uiParam == nullptr || index == m_element)
        return nullptr;
    m_element = index;
    TARN_PASS_ON(updateDisabled());
    // Refreshes the title from the newly chosen element.
    return withLocation(handleUIParamChange(m_uiParam, 0, 0), kUnit, __LINE__, getFullName());
}

CError *CReadOut::updateDisabled() {
    const bool active = m_uiParam != nullptr && m_uiParam->isActive();
    // The view is disabled while there is no element, no parameter, or an inactive parameter.
    return withLocation(setDisabled(m_element < 0 || !active), kUnit, __LINE__, getFullName());
}

// --- UI parameter ---

void CReadOut::handleUIParamRegistered(CUIParam *param) { m_uiParam = param; }

void CReadOut::handleUIParamActive(CUIParam *param) {
    // Notices about any other parameter are ignored.
    if (param == nullptr || param != m_uiParam)
        return;
    logAndRelease(withLocation(updateDisabled(), kUnit, __LINE__, getFullName()));
}

// The same path serves both notices, because updateDisabled reads the parameter's current state.
void CReadOut::handleUIParamInactive(CUIParam *param) { handleUIParamActive(param); }

CError *CReadOut::handleUIParamChange(CUIParam *param, int32_t, int32_t) {
    CString text;
    // The changed range is ignored: the text is always read for m_element alone.
    if (m_element >= 0 && param != nullptr)
        param->getValueText(m_element, text, -1, -1);
    if (text.isEmpty())
        text = getAttrString("default-value");
    m_valueText = text;
    return withLocation(setAttr("title", text, true), kUnit, __LINE__, getFullName());
}

// --- text ---

CError *CReadOut::onTextChanged() {
    CString typed;
    if (wrapper() != nullptr && wrapper()->paragraphCount() > 0)
        typed = wrapper()->getParagraph(0).text.trim();
    if (m_uiParam != nullptr) {
        CString current;
        if (m_element >= 0)
            m_uiParam->getValueText(m_element, current, -1, -1);
        // Both sides are trimmed, so text that differs only in spaces sends no edit.
        current = current.trim();
        if (typed.isEmpty())
            typed = getAttrString("default-value");
        // The old value stays on show until the engine's echo brings the new one.
        TARN_PASS_ON(setAttr("title", current, true));
        // The begin and end calls bracket a single value change; nothing is sent when there is no
        // element or the typed text equals the current one.
        if (m_element >= 0 && typed != current) {
            m_uiParam->beginEdit(false, -1, nullptr);
            m_uiParam->setValueText(m_element, typed);
            m_uiParam->endEdit();
        }
    } else if (!m_isSharedAttributeMode) {
        TARN_PASS_ON(setAttr("title", typed, true));
    }
    // "text-changed" is sent on every path that gets this far.
    return withLocation(notify("text-changed"), kUnit, __LINE__, getFullName());
}

// --- gestures ---

CError *CReadOut::onMousePress(CAttrMap &params) {
    if (m_controller != nullptr && m_element >= 0)
        m_controller->beginDrag(CUIParamController::kModeLinear, m_element, 1, nullptr);
    return withLocation(CTextView::onMousePress(params), kUnit, __LINE__, getFullName());
}

CError *CReadOut::onMouseMove(CAttrMap &params) {
    if (m_controller != nullptr)
        m_controller->drag(readParamBool(params, "is-shift"), false, true);
    return withLocation(CTextView::onMouseMove(params), kUnit, __LINE__, getFullName());
}

CError *CReadOut::onMouseRelease(CAttrMap &params) {
    if (m_controller != nullptr)
        m_controller->endDrag(true);
    return withLocation(CTextView::onMouseRelease(params), kUnit, __LINE__, getFullName());
}

CError *CReadOut::onMouseWheel(CAttrMap &params) {
    if (m_controller != nullptr && m_element >= 0)
        m_controller->wheel(readParamReal(params, "delta"), m_element, 1, readParamBool(params, "is-shift"));
    return withLocation(CTextView::onMouseWheel(params), kUnit, __LINE__, getFullName());
}

} // namespace tarn
