#pragma once
// Registry type "ui:window-renderer": one operating-system window of the editor, a child of the window's root
// view. It creates and owns the window (a child of the host's window or an owned popup), turns its messages
// into named events, renders the root view's tree into the root view's sector map and copies the redrawn
// sectors to the window on paint, and routes mouse and key input to the views of the editor's windows.
#include "Core/CObject.h"
#include "Core/CTarget.h"
#include "UI/CHostDrivenView.h"
#include "UI/CSharedWindow.h"
#include "UI/CWindowMessageTarget.h"

#include <cstdint>

namespace tarn {

class CApplicationData;

class CSectorMap;
class CTimer;
class CView;
class CWindowSharedData;

class CWindowRenderer : public CObject, public CHostDrivenView, public CWindowMessageTarget, public CSharedWindow {
public:
    ~CWindowRenderer() override;

    static CObject *create(CObjectClass *record);
    static void buildAttrTable(CObjectClass *record);

    // Slots 1 to 3 and 8.
    CError *init() override;
    CError *initAttrs() override;
    CError *initChilds() override;
    void detachFromParent() override;

    // Handler of "x" and "y".
    virtual CError *attrPosition(CAttrValue &value);
    // Slots 12 to 39, in the order of the event names.
    virtual CError *onActivateWindow();
    virtual CError *onAutoClickTimer();
    virtual CError *onChangeKeyFocus(CAttrMap &params);
    virtual CError *onCloseApp();
    virtual CError *onCloseWindow();
    virtual CError *onConstrainWindow();
    virtual CError *onContentReady();
    virtual CError *onDeactivateTimer();
    virtual CError *onDeactivateWindow();
    virtual CError *onFocusLost();
    virtual CError *onKeyPress(CAttrMap &params);
    virtual CError *onKeyRelease(CAttrMap &params);
    virtual CError *onMouseButton(CAttrMap &params);
    virtual CError *onMouseButtonReset();
    virtual CError *onMouseExit();
    virtual CError *onMouseMove(CAttrMap &params);
    virtual CError *onMouseWheel(CAttrMap &params);
    virtual CError *onMouseXButton(CAttrMap &params);
    virtual CError *onPaint(CAttrMap &params);
    virtual CError *onPerformCloseWindow();
    virtual CError *onPopupChanged(CAttrMap &params);
    virtual CError *onPopupClose();
    virtual CError *onPopupPositionTimer();
    virtual CError *onRenderTimer();
    virtual CError *onResetAutoClick();
    virtual CError *onUpdateWindowBounds(CAttrMap &params);
    virtual CError *onUpdateWindowOrigin();
    virtual CError *onWinposStoreTimer();

    // One render frame: "render" to the listeners, the render clock, layout, the sector map's redraw, a
    // pending move of the window, and an invalidation of every redrawn sector.
    CError *renderFrame();
    // Resizes the sector map to the root area and moves the window now or with the next frame.
    CError *applyBounds(bool moveNow);
    // Creates the window on the first call with a root of at least 1 x 1; later calls apply the bounds.
    CError *setUpWindow();
    // The requested position from the root view's "window-alignment" (an invalid one is an error), then a
    // stored position over it.
    CError *alignWindow();
    CError *restoreWindowPosition();
    // Writes the window's offset from its owner window as its stored position item.
    CError *storeWindowPosition();
    // Pulls a window that is not embedded onto the work area of its monitor.
    CError *keepOnMonitor();
    // Reads the window's screen origin into originX / originY, requestedX / requestedY and the attributes
    // "actual-x", "actual-y", "x" and "y" (their handlers deferred).
    CError *updateWindowOrigin() override;
    CError *createWindow(double width, double height);
    // Destroys the window; with unsubscribe the timers' ticks stop reaching the renderer.
    void stopWindow(bool unsubscribe);
    // The root area's size.
    void getSize(double &width, double &height) const;
    // CSharedWindow
    CPoint windowOrigin() const override { return CPoint{m_originX, m_originY}; }
    bool isBelowWindow(const CSharedWindow &other) const override;
    bool isEmbeddedWindow() const override { return m_isEmbedded; }
    void installKeyboardHook() override;
    void removeKeyboardHook() override;
    void postQuit() override;

    // CHostDrivenView
    void onHostIdle() override;
    bool onHostWheel(bool negative) override;

    // CWindowMessageTarget
    CError *runWindowEvent(const CString &eventName, CAttrMap &params) override;
    void getWindowSize(double &width, double &height) const override { getSize(width, height); }
    CWindowMessageTarget *getPopupWindow() override;
    CWindowMessageTarget *getClickedWindow() override;
    CWindowMessageTarget *findWindowByTopLevel(platform::WindowHandle topLevel) override;

    CView *rootView() const { return m_rootView; }
    CSectorMap *sectorMap() const { return m_sectorMap; }
    CWindowSharedData *sharedData();
    int32_t frameCount() const { return m_frameCount; }
    bool isWindowCreated() const { return m_isWindowCreated; }
    bool isEmbedded() const { return m_isEmbedded; }
    bool isMainWindow() const { return m_isMainWindow; }
    bool isPluginVst() const { return m_isPluginVst; }
    bool isPointerInside() const { return m_isPointerInside; }
    double originX() const { return m_originX; }
    double originY() const { return m_originY; }
    double requestedX() const { return m_requestedX; }
    double requestedY() const { return m_requestedY; }
    // Until the render clock passes this time, a loss of the system focus by any window of the editor leaves the
    // key focus where it is, while the key focus is in this window.
    double focusGuardTime() const { return m_focusGuardTime; }
    void setFocusGuardTime(double time) { m_focusGuardTime = time; }

private:
    CWindowRenderer() = default;

    // Whether the host's idle call drives this window's frames instead of its render timer.
    bool isHostDriven() const;
    // The host's window the editor opens in: "ParentWindow" of the editor's root object; null without one.
    platform::WindowHandle parentWindow() const;
    void moveWindowNow();
    CError *routeKey(CAttrMap &params, bool isPress);
    // The store of the stored position: the maker-wide one or the product's.
    CApplicationData *positionStore() const;
    // The renderer named by the "window" of a view's root view.
    CWindowRenderer *windowOf(CView *view) const;
    // Makes the window the one window of the editor that the pointer is in (null: none), the only one whose leave
    // takes the hover and the hint along.
    void setPointerWindow(CWindowRenderer *window);

    double m_autoClickTime = 0.0;
    CTimer *m_autoClickTimer = nullptr;
    double m_constrainY = 0.0;
    CTimer *m_deactivateTimer = nullptr;
    double m_focusGuardTime = 0.0;
    bool m_isEmbedded = false;
    bool m_isMainWindow = false;
    bool m_isPointerInside = false;
    bool m_isPluginVst = false;
    bool m_isPopupWindow = false;
    bool m_isWindowCreated = false;
    // The window existed at some time: a stand-alone run closed by its main window still ends after the
    // window has gone.
    bool m_hasBeenCreated = false;
    bool m_isBoundsPending = false;
    bool m_isPositionStored = false;
    bool m_isPositionStoredGlobally = false;
    bool m_isPositionChanged = false;
    int32_t m_frameCount = 0;
    CTimer *m_renderTimer = nullptr;
    CView *m_rootView = nullptr;
    CSectorMap *m_sectorMap = nullptr;
    CString m_uniqueName;
    double m_originX = 0.0;
    double m_originY = 0.0;
    double m_windowX = 0.0;
    double m_windowY = 0.0;
    double m_requestedX = 0.0;
    double m_requestedY = 0.0;
    CTarget<CWindowSharedData *> m_sharedData;
};

} // namespace tarn
