#pragma once
// The input base of every view: the flags that steer the window's input routing and the mouse and key
// events the window sends; the view's commands bound to those events run here, and entering or leaving the
// view sets or unsets its "hover" state.
#include "UI/CViewBaseState.h"

namespace tarn {

class CViewBaseCtlEvents : public CViewBaseState {
public:
    CViewBaseCtlEvents() = default;
    ~CViewBaseCtlEvents() override;

    static void buildAttrTable(CObjectClass *record);

    CError *init() override;

    virtual CError *attrIsClickThrough(CAttrValue &value);
    virtual CError *onBlur();
    virtual CError *onFocus(CAttrMap &params);
    virtual CError *onKeyPress(CAttrMap &params);
    virtual CError *onKeyRelease(CAttrMap &params);
    virtual CError *onMouseCancel();
    virtual CError *onMouseCancelR();
    virtual CError *onMouseEnter();
    virtual CError *onMouseExit();
    virtual CError *onMouseTopExit();
    virtual CError *onMouseMove(CAttrMap &params);
    virtual CError *onMousePress(CAttrMap &params);
    virtual CError *onMousePressR(CAttrMap &params);
    virtual CError *onMouseRelease(CAttrMap &params);
    virtual CError *onMouseReleaseR(CAttrMap &params);
    virtual CError *onMouseWheel(CAttrMap &params);
    virtual CError *onMouseXButtonPress(CAttrMap &params);
    virtual CError *onMouseXButtonRelease(CAttrMap &params);

    // Tells the view's window that the key focus is gone.
    CError *releaseFocus();

    bool isClickThrough() const { return m_isClickThrough; }
    bool isFocusable() const { return m_isFocusable; }
    bool isIntercepting() const { return m_isIntercepting; }
    bool isInterceptingAllowChilds() const { return m_isInterceptingAllowChilds; }

protected:
    bool m_isClickThrough = true;
    bool m_isFocusable = false;
    bool m_isIntercepting = false;
    bool m_isInterceptingAllowChilds = false;

private:
    CError *commands(const char *eventName, CAttrMap *params, int32_t line);
};

} // namespace tarn
