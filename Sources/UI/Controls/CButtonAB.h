#pragma once
// Registry type "ui:button-ab": the button that switches the plug-in between its two compare states, A
// (parameter value 0) and B (1). A click asks the engine to exchange the current state with the stored one
// (event "on-ab" on "ui.plugin-control") and writes the new state to the UI parameter ".ui-param-ab-state";
// a value arriving from the engine only changes what is shown.
//
// The state shows as the view state "b-state" on the button and on the copy button ("copy-button-path"), and
// as the titles of the letter labels ".labels.a" and ".labels.b" (the current letter in bold). While the
// button is held the labels view moves by one pixel ("inner-border" "LT1", else "BR1").
//
// Editor thread only; no lock.
#include "UI/Controls/CButton.h"

namespace tarn {

class CView;

class CButtonAB : public CButton {
public:
    CButtonAB();
    ~CButtonAB() override;

    static CObject *create(CObjectClass *record);
    static void buildAttrTable(CObjectClass *record);

    CError *init() override;
    CError *initChilds() override;
    CError *onMouseRelease(CAttrMap &params) override;
    CError *onPushedLook(bool pushed) override;
    CError *handleRegisteredUIParamChange(CUIParamChangeInfo *info) override;
    virtual CError *onCopyButtonReady();

    // The one place where the state changes and is shown; with notify a change is written to the parameter
    // and "on-ab" runs. States and labels are applied on every call.
    CError *switchState(bool isA, bool notify);

    bool isAActive() const { return m_isAActive; }
    int32_t abStateParamId() const { return m_abStateParamId; }

private:
    CTarget<CButton *> m_copyButton;
    bool m_isAActive = true;
    CView *m_labels = nullptr;
    CView *m_labelA = nullptr;
    CView *m_labelB = nullptr;
    CObject *m_pluginControl = nullptr;
    int32_t m_abStateParamId = -1;
};

} // namespace tarn
