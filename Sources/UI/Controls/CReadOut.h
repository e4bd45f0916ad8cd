#pragma once
// Registry type "ui:readout": a text view that shows one element ("element") of a parameter as its display
// text and turns committed text into a new value of it, as one undo entry. It binds itself through a UI
// parameter child made from "ui-param-tag" (with the readout's "bridge", "group-selector" and
// "shared-attribute"), shows "default-value" while there is no value text, disables itself while its element
// is negative or the parameter unusable, and with "needs-ui-param-controller" forwards drags and wheel turns
// to a controller child made from "ui-param-controller-tag". Without a bridge or shared attribute it is a
// plain text view whose committed text becomes its title.
//
// Editor thread only.
#include "Core/CString.h"
#include "UI/CTextView.h"
#include "UI/CUIParamUpdateHandler.h"

#include <cstdint>

namespace tarn {

class CUIParamController;

class CReadOut : public CTextView, public CUIParamUpdateHandler {
public:
    using CView::operator new;
    using CView::operator delete;

    CReadOut();
    ~CReadOut() override;

    static CObject *create(CObjectClass *record);
    static void buildAttrTable(CObjectClass *record);

    CError *init() override;
    CError *initChilds() override;
    CError *onMouseMove(CAttrMap &params) override;
    CError *onMousePress(CAttrMap &params) override;
    CError *onMouseRelease(CAttrMap &params) override;
    CError *onMouseWheel(CAttrMap &params) override;
    CError *onTextChanged() override;
    virtual CError *attrElement(CAttrValue &value);

    void handleUIParamRegistered(CUIParam *param) override;
    void handleUIParamActive(CUIParam *param) override;
    void handleUIParamInactive(CUIParam *param) override;
    CError *handleUIParamChange(CUIParam *param, int32_t first, int32_t count) override;

    // Shows another element; every negative index means none.
    CError *setElement(int32_t index);

    int32_t element() const { return m_element; }
    const CString &valueText() const { return m_valueText; }
    CUIParam *uiParam() const { return m_uiParam; }
    CUIParamController *controller() const { return m_controller; }

private:
    CError *updateDisabled();

    CString m_valueText;
    int32_t m_element = -1;
    bool m_isSharedAttributeMode = false;
    CUIParam *m_uiParam = nullptr;
    CUIParamController *m_controller = nullptr;
};

} // namespace tarn
