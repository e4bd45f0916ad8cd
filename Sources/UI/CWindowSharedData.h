#pragma once
// Registry type "ui:window-shared-data": the window manager of one editor instance, at
// "ui.window-shared-data". It keeps the ordered list of the editor's windows, blocks every window that a
// modal window does not contain, finds the view under a screen point across all windows, and holds what the
// windows share: the input state (CHIDState), the pressed, intercepting, hovered, hinted and focused
// views, the button holding the capture, the main and popup windows, the scratch layer bitmaps and the
// links to the window closer and opener.
//
// Windows and views are kept by full name, never by pointer, and resolved at every use: a released window
// or view simply stops being found.
#include "Core/CArray.h"
#include "Core/CObject.h"
#include "Core/CStringList.h"
#include "Core/CTarget.h"
#include "UI/CHIDState.h"
#include "UI/CLinearBitmap.h"
#include "UI/CPoint.h"

#include <cstdint>

namespace tarn {

class CHIDInfoUpdateHandler;
class CPopupQueue;
class CSharedWindow;
class CView;
class CWindowCloseQueue;

class CWindowSharedData : public CObject {
public:
    static constexpr int32_t kLayerCount = 3;
    // The captured button when no button holds the capture: '?'.
    static constexpr int32_t kNoButton = 63;

    ~CWindowSharedData() override;

    static CObject *create(CObjectClass *record);
    static void buildAttrTable(CObjectClass *record);

    // Binds the closer and opener links once the children exist.
    CError *initChilds() override;

    // Attribute "is-show-hints": a value that is not a bool turns the hints off. Turning them off empties the
    // status line that shows a hint and forgets the hint view and its window.
    virtual CError *attrIsShowHints(CAttrValue &value);

    CLinearBitmap *layer(int32_t index) { return index >= 0 && index < kLayerCount ? &m_layers[index] : nullptr; }

    // --- window list and blocking ---

    // Registers a window renderer (its full name, at the end of the list) and recomputes the blocking.
    CError *addWindow(CObject *renderer);
    // Unregisters a window renderer and recomputes the blocking; the stand-alone main window going ends the
    // thread's message loop.
    CError *removeWindow(CObject *renderer);
    // Sets "is-blocked" on every window's root view: while a modal window is registered, every window that
    // is neither the last modal window nor nested in it in the object tree is blocked. A registered name
    // that no longer resolves to a window is passed over.
    CError *updateBlockedWindows();
    int32_t windowCount() const { return m_windowList.count(); }
    const CString &windowName(int32_t index) const { return *m_windowList[index]; }
    // The root view of a window renderer (the renderer is a child of its root view); null when it has none.
    static CView *windowRootView(CObject *renderer);
    // The window a window was opened from: the one in whose view tree its root view was created (named by
    // the "window" of the root view above it); null for a window at the top of the tree.
    static CObject *findOwnerWindow(CObject *renderer);

    // --- hit testing ---

    // The topmost view under a screen point across the editor's unblocked windows, or null. The window's
    // border band (its root view's inner border plus one pixel) hits nothing. hintMode asks for the nearest
    // view with a hint.
    CView *findViewAtPoint(double x, double y, int32_t hintMode);
    // Makes a view the hover view (null: none): the views that leave the parent chain get "mouse-exit", those
    // that join it "mouse-enter" (unless disabled), and every ancestor of the hovered view "mouse-top-exit".
    // Asked from inside one of those events, the last request is replayed once the running change ends.
    CError *setHoverView(CView *view);
    // The views hovered now, the hovered one first, then its ancestors.
    const CStringList &hoverChain() const { return m_hoverChain; }
    // Shows the hint of a view (or of its nearest ancestor with one) as the "title" of the status object of
    // a window (renderer; null: the view's own window, or the last one used). Nothing while hints are off.
    // One status line at a time shows a hint: the one that showed it before is emptied when the hint moves
    // to another window or to none. None (a window's leave) with a renderer that is not the one showing the
    // hint changes nothing.
    CError *setHintView(CView *view, CObject *renderer);

    // Moves key focus to a view of the window of renderer (both null: no focus). The old view gets "blur"
    // and its window gives the keyboard hook back; a focusable, enabled view gets the hook for renderer's
    // window and "focus" with "is-tab". Asked again from inside blur or focus, the request is ignored.
    CError *setKeyFocusView(CObject *renderer, CView *view, bool isTab);
    CView *getKeyFocusView() const;

    // --- roles ---

    CObject *getMainWindow() const;
    void setMainWindow(CObject *renderer);
    CObject *getPopupWindow() const;
    // The root view of the current popup window; null without one.
    CView *getPopupRootView() const;
    CObject *getPopupOpener() const;
    void setPopup(CObject *opener, CObject *renderer);
    CObject *getClickedWindow() const;
    void setClickedWindow(CObject *renderer);
    CView *getPressedView() const;
    void setPressedView(CView *view);
    CView *getInterceptView() const;
    void setInterceptView(CView *view);
    int32_t capturedButton() const { return m_capturedButton; }
    void setCapturedButton(int32_t button) { m_capturedButton = button; }
    bool isShowHints() const { return m_isShowHints; }

    // --- popups and closing ---

    // The name of the next popup window: "popup-" and the incremented popup counter.
    CString nextPopupName();
    // Hands a popup request to the window opener.
    CError *openPopup(const CString &opener, const CString &templateName, const CString &popupName,
                      const CAttrMap &params, const CString &replaced, bool showErrors);
    // Asks the window closer to close a window with the windows nested in it: the root views of the modal
    // ones are asked first, then the others, each group from the most recently registered backwards.
    CError *closeWindow(CObject *renderer);

    // --- input state ---

    CPoint cursorPosition() const { return CPoint{hid.x, hid.y}; }
    // Where drag trackers measure movement from.
    CPoint trackPosition() const { return CPoint{hid.trackX, hid.trackY}; }
    // The program moved the cursor: position and tracking position take the point, then every registered
    // handler is told.
    void warpCursor(const CPoint &point);
    // Tells every registered handler, in order, that the program moved the cursor.
    void tellCursorWarp();
    // A handler is registered once, however often it asks.
    void addWarpHandler(CHIDInfoUpdateHandler *handler);
    // Removes the first registration of the handler, keeping the order of the others.
    void removeWarpHandler(CHIDInfoUpdateHandler *handler);
    bool hasWarpHandler(const CHIDInfoUpdateHandler *handler) const;

    CHIDState hid;
    // Views increment it before they name a popup.
    int32_t popupCounter = 0;

private:
    CWindowSharedData() = default;

    // The object a stored full name names now, or null.
    CObject *resolve(const CString &name) const;
    // The root view of the window renderer a stored name names now; null when it names nothing or no window.
    CView *liveRootView(const CString &name) const;
    // The status object of a window's root view: the object at its "window-status-path" (the root view
    // itself when the path is empty); null when there is none.
    static CObject *findStatusObject(CView *root);
    // Empties the status line of a window renderer; nothing for none, or a window without a status object.
    static CError *emptyStatusLine(CObject *renderer);

    CString m_pressedView;
    CString m_keyFocusView;
    CString m_keyFocusWindow;
    CString m_hintView;
    CString m_hintWindow;
    CStringList m_hoverChain;
    CString m_interceptView;
    bool m_isHoverBusy = false;
    bool m_isHoverPending = false;
    bool m_isFocusBusy = false;
    bool m_isShowHints = true;
    int32_t m_capturedButton = kNoButton;
    CString m_mainWindow;
    CString m_popupOpener;
    CString m_popupWindow;
    CString m_deferredHoverView;
    CString m_clickedWindow;
    CLinearBitmap m_layers[kLayerCount];
    CTarget<CWindowCloseQueue *> m_windowCloser;
    CTarget<CPopupQueue *> m_windowOpener;
    // Owned full names of the registered window renderers, the most recent last.
    CArray<CString *, 32, true> m_windowList;
};

} // namespace tarn
