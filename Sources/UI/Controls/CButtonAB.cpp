#include "UI/Controls/CButtonAB.h"

#include "Core/Nearest.h"
#include "Core/PassOn.h"
#include "UI/CUIParam.h"

namespace tarn {

namespace {

const char *const kUnit = "Sources/UI/Controls/CButtonAB";
const char *const kPluginControlPath = "ui.plugin-control";

} // namespace

CButtonAB::CButtonAB() = default;
CButtonAB::~CButtonAB() = default;

CObject *CButtonAB::create(CObjectClass *record) {
    auto *button = new CButtonAB();
    if (button != nullptr)
        button->setClassRecord(record);
    return button;
}

void CButtonAB::buildAttrTable(CObjectClass *record) {
    CButton::buildAttrTable(record);
    record->addEvent("copy-button-ready", TARN_EVENT_WRAPPER(CButtonAB, onCopyButtonReady, kUnit));
    // Read by name at initialisation or by the operations that use them.
    record->declareAttr("copy-button-path", CAttrType::text);
}

CError *CButtonAB::init() {
    TARN_PASS_ON(CButton::init());
    // The button has no activity parameter of its own: its unlinked id must neither disable nor silence it.
    m_unlinkedCountsAsActive = true;
    m_abStateParamId = registerUIParam(".ui-param-ab-state", true);
    m_copyButton.bind(this, emptyString, emptyString, this, "copy-button-path");
    // The copy button usually follows as a later sibling: the states are applied again once it is ready.
    if (m_copyButton.find() == nullptr) {
        const CString copyName = resolveFullName(getAttrString("copy-button-path"));
        if (!copyName.isEmpty())
            listenObject(copyName, "view-ready", "copy-button-ready");
    }
    // The plug-in control is known by its service: the event that starts the exchange.
    CObject *control = nullptr;
    TARN_PASS_ON(findObjectChecked(&control, kPluginControlPath));
    if (control->getClassRecord() == nullptr || control->getClassRecord()->findEvent("on-ab") == nullptr)
        return addError(nullptr, kUnit, __LINE__, getFullName(),
                        "@tarnstr_CButtonAB_init_PluginControl Incompatible type of object '%1' ('%2')",
                        kPluginControlPath, control->getFullName());
    m_pluginControl = control;
    return nullptr;
}

CError *CButtonAB::initChilds() {
    TARN_PASS_ON(CButton::initChilds());
    TARN_PASS_ON(findObjectChecked(&m_labels, ".labels"));
    TARN_PASS_ON(findObjectChecked(&m_labelA, ".labels.a"));
    TARN_PASS_ON(findObjectChecked(&m_labelB, ".labels.b"));
    return withLocation(switchState(m_isAActive, false), kUnit, __LINE__, getFullName());
}

CError *CButtonAB::switchState(bool isA, bool notify) {
    if (isA != m_isAActive) {
        m_isAActive = isA;
        if (notify) {
            if (CUIParam *param = getRegisteredUIParam(m_abStateParamId)) {
                CUIParamValue value;
                value.value[0] = isA ? 0.0 : 1.0;
                param->setValue(0, &value);
            }
            if (m_pluginControl != nullptr)
                TARN_PASS_ON(m_pluginControl->runEvent("on-ab"));
        }
    }
    const CString state("b-state");
    CButton *copy = m_copyButton.find();
    if (m_isAActive) {
        TARN_PASS_ON(unsetState(state, false));
        if (copy != nullptr)
            TARN_PASS_ON(copy->unsetState(state, false));
    } else {
        TARN_PASS_ON(setState(state, false));
        if (copy != nullptr)
            TARN_PASS_ON(copy->setState(state, false));
    }
    if (m_labelA == nullptr || m_labelB == nullptr)
        return nullptr;
    TARN_PASS_ON(m_labelA->setAttr("title", CString(m_isAActive ? "[B]A[/B]" : "A"), true));
    return withLocation(m_labelB->setAttr("title", CString(m_isAActive ? "B" : "[B]B[/B]"), true), kUnit, __LINE__,
                        getFullName());
}

CError *CButtonAB::onMouseRelease(CAttrMap &params) {
    // The state changes before any command bound to the release runs.
    TARN_PASS_ON(switchState(!m_isAActive, true));
    return withLocation(CButton::onMouseRelease(params), kUnit, __LINE__, getFullName());
}

CError *CButtonAB::onCopyButtonReady() {
    return withLocation(switchState(m_isAActive, false), kUnit, __LINE__, getFullName());
}

CError *CButtonAB::onPushedLook(bool pushed) {
    if (m_labels == nullptr)
        return nullptr;
    return withLocation(m_labels->setAttr("inner-border", CString(pushed ? "LT1" : "BR1"), true), kUnit, __LINE__,
                        getFullName());
}

CError *CButtonAB::handleRegisteredUIParamChange(CUIParamChangeInfo *info) {
    TARN_PASS_ON(CButton::handleRegisteredUIParamChange(info));
    if (info == nullptr || info->id != m_abStateParamId || info->param == nullptr)
        return nullptr;
    // Rounded half away from zero: -0.5 is -1, which is not A.
    const bool isA = nearest(info->param->getValue(0).value[0]) == 0;
    return withLocation(switchState(isA, false), kUnit, __LINE__, getFullName());
}

} // namespace tarn
