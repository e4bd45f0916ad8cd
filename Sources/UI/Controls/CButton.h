#pragma once
// Registry type "ui:button-base": the editor's one button class. Push button, on/off toggle bound to an
// engine parameter, checkbox, picture button, toggle of a persisted boolean setting and list-choice button;
// what a click does is mostly the view commands of the description, which every mouse handler runs first. The
// class adds the pushed look, hover, the active flag with its state and parameter, the shadow flag, the
// disabled state, the item list and the picture mode.
//
// A list-choice button links the dynamic list named by "item-list" (list 0; a value list is served through a
// list made from "dynlist-value-list-tag"). A list of at most two items cycles on release instead of opening
// the popup; the wheel and the extra mouse buttons (with "is-x-button-allowed") step through the items. Both
// skip unavailable items and announce the choice as "popup-result" ("index", and "combine-changes" when
// stepping). A list that is empty or holds only "---" disables the button.
//
// The active flag can mirror a "ui:ui-param" child named "ui-param-activity": a change of the parameter
// switches the button without writing back, and switching the button ("is-active") writes 1.0 or 0.0 inside
// one edit gesture.
//
// Attributes the button writes on itself: "is-shadow-hidden", "is-active", "is-value-undefined",
// "is-item-list-empty" (0 or 1), "compact-width" and "compact-height". States: "pushed", "hover", "active",
// "temp-pushed".
//
// Editor thread only; no lock.
#include "Core/CTarget.h"
#include "UI/CDynListObject.h"
#include "UI/CUIParamUpdateHandler.h"
#include "UI/Controls/CFrame.h"

#include <cstdint>

namespace tarn {

class CSharedAttribute;

class CButton : public CFrame, public CUIParamUpdateHandler {
public:
    using CObject::operator new;
    using CObject::operator delete;

    CButton();
    ~CButton() override;

    static CObject *create(CObjectClass *record);
    static void buildAttrTable(CObjectClass *record);

    CError *init() override;
    // Replaces the view's plain handling: the activity parameter and an empty item list disable too.
    CError *attrIsDisabled(CAttrValue &value) override;
    CError *onMouseCancel() override;
    CError *onMouseCancelR() override;
    CError *onMouseEnter() override;
    CError *onMouseExit() override;
    CError *onMousePress(CAttrMap &params) override;
    CError *onMousePressR(CAttrMap &params) override;
    CError *onMouseRelease(CAttrMap &params) override;
    CError *onMouseReleaseR(CAttrMap &params) override;
    CError *onMouseWheel(CAttrMap &params) override;
    CError *onMouseXButtonRelease(CAttrMap &params) override;
    CError *onPopupClosed() override;
    CError *onPopupToggle(CAttrMap &params) override;
    void draw() override;
    bool prepareDraw(int32_t frame) override;
    CError *handleViewAreaUpdate(const CRect &total, const CRect &clip) override;
    CError *updateContentSize() override;
    CError *handleRegisteredUIParamChange(CUIParamChangeInfo *info) override;

    virtual CError *attrImageSetIndex(CAttrValue &value);
    virtual CError *attrIsItemListEmpty(CAttrValue &value);
    virtual CError *attrIsActive(CAttrValue &value);
    virtual CError *attrIsTempPushed(CAttrValue &value);
    virtual CError *attrSelectedItem(CAttrValue &value);
    virtual CError *attrTitle(CAttrValue &value);
    virtual CError *attrUiStyleShadowHidden(CAttrValue &value);
    virtual CError *onItemListUpdated();
    virtual CError *onPopupToggleCheckPress(CAttrMap &params);
    virtual CError *onPopupToggleCheckRelease();
    virtual CError *onSharedAttrToggle();
    // Moves from "selected-item" to the next available item in direction step, wrapping at either end.
    virtual CError *stepSelectedItem(int32_t step, int32_t combineChanges);
    // Called whenever the button takes (true) or drops (false) the pushed look.
    virtual CError *onPushedLook(bool pushed);

    CError *setActive(bool on, bool writeParameter);
    CError *updateDisabled(bool requested);
    CError *updateShadow(bool pushedLook);
    CError *updateValueState();

    bool isActiveFlag() const { return m_active; }
    bool isPressed() const { return m_pressed; }
    bool isPictureMode() const { return m_pictureMode; }
    int32_t picturePosX() const { return m_picturePos[0]; }
    int32_t picturePosY() const { return m_picturePos[1]; }
    int32_t activityParamId() const { return m_activityParamId; }

private:
    CError *takePushedLook();
    CError *dropPushedLook();
    // Hover and pushed states on entering (pushed look when pressed) or leaving.
    CError *hoverLook(bool enter);
    // The texts of list 0 of the linked item list, with its marks renewed; null without a linked list.
    CDynListObject *fillItems(CStringList &texts);

    int32_t m_picAlignH = -1;
    int32_t m_picAlignV = -1;
    int32_t m_imageIndex = 0;
    bool m_active = false;
    bool m_inverse = false;
    bool m_checkboxMode = false;
    bool m_pictureMode = false;
    bool m_pressed = false;
    bool m_rightClickAllowed = false;
    bool m_tempPushed = false;
    bool m_xButtonAllowed = false;
    CTarget<CDynListObject *> m_itemList;
    int32_t m_picturePos[2] = {0, 0};
    CTarget<CSharedAttribute *> m_sharedAttribute;
    int32_t m_activityParamId = -1;
};

} // namespace tarn
