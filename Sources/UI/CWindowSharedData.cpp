#include "UI/CWindowSharedData.h"

#include "Core/CObjectClass.h"
#include "Core/PassOn.h"
#include "UI/CHIDInfoUpdateHandler.h"
#include "UI/CPopupQueue.h"
#include "UI/CSectorMap.h"
#include "UI/CSharedWindow.h"
#include "UI/CView.h"
#include "UI/CViewArea.h"
#include "UI/CWindowCloseQueue.h"

namespace tarn {

template class CTarget<CWindowCloseQueue *>;
template class CTarget<CPopupQueue *>;

namespace {

const char *const kUnit = "Sources/UI/CWindowSharedData";
const char *const kTableUnit = "Sources/UI/Controls/../CWindowSharedData";

} // namespace

CWindowSharedData::~CWindowSharedData() = default;

CObject *CWindowSharedData::create(CObjectClass *record) {
    CWindowSharedData *object = new CWindowSharedData();
    if (object)
        object->setClassRecord(record);
    return object;
}

namespace {

// Fixed locations of the handler entries below: stored error texts carry them (see TARN_ATTR_WRAPPER_AT).
constexpr int32_t kIsShowHintsLine = 445;

} // namespace

void CWindowSharedData::buildAttrTable(CObjectClass *record) {
    CObject::buildAttrTable(record);
    record->addAttr("is-show-hints",
                    TARN_ATTR_WRAPPER_AT(CWindowSharedData, attrIsShowHints, kTableUnit, kIsShowHintsLine));
}

CError *CWindowSharedData::initChilds() {
    if (CError *error = CObject::initChilds())
        return error;
    m_windowCloser.bind(this, ".window-closer", emptyString, nullptr, emptyString);
    m_windowOpener.bind(this, ".window-opener", emptyString, nullptr, emptyString);
    return nullptr;
}

CError *CWindowSharedData::attrIsShowHints(CAttrValue &value) {
    // A value that does not read as a bool reads as false.
    const bool wasShowing = m_isShowHints;
    m_isShowHints = value.getBool();
    if (!wasShowing || m_isShowHints)
        return nullptr;
    // Hints turned off: the line showing one is emptied now, since setHintView changes nothing while they are
    // off, and the hint view and its window are forgotten, so that once hints are on again the next move shows
    // the hint of the view under the pointer, even when it is the one shown before.
    CObject *shown = resolve(m_hintWindow);
    m_hintView = emptyString;
    m_hintWindow = emptyString;
    return withLocation(emptyStatusLine(shown), kUnit, __LINE__, getFullName());
}

CObject *CWindowSharedData::resolve(const CString &name) const { return name.isEmpty() ? nullptr : findObject(name); }

CView *CWindowSharedData::liveRootView(const CString &name) const {
    CObject *renderer = resolve(name);
    return dynamic_cast<CSharedWindow *>(renderer) != nullptr ? windowRootView(renderer) : nullptr;
}

CView *CWindowSharedData::windowRootView(CObject *renderer) {
    CView *view = renderer != nullptr ? dynamic_cast<CView *>(renderer->getParent()) : nullptr;
    if (view != nullptr && view->rootCView() != nullptr)
        return view->rootCView();
    return view;
}

CObject *CWindowSharedData::findOwnerWindow(CObject *renderer) {
    CView *root = windowRootView(renderer);
    CView *above = root != nullptr ? dynamic_cast<CView *>(root->getParent()) : nullptr;
    CView *aboveRoot = above != nullptr && above->rootCView() != nullptr ? above->rootCView() : above;
    if (aboveRoot == nullptr)
        return nullptr;
    const CString &name = aboveRoot->getAttrString("window");
    CObject *owner = name.isEmpty() ? nullptr : renderer->findObject(name);
    return dynamic_cast<CSharedWindow *>(owner) != nullptr ? owner : nullptr;
}

// --- window list and blocking ---

CError *CWindowSharedData::addWindow(CObject *renderer) {
    if (renderer == nullptr)
        return nullptr;
    m_windowList.append(new CString(renderer->getFullName()));
    return withLocation(updateBlockedWindows(), kUnit, __LINE__, getFullName());
}

CError *CWindowSharedData::removeWindow(CObject *renderer) {
    if (renderer == nullptr)
        return nullptr;
    const CString &name = renderer->getFullName();
    for (int32_t i = 0; i < m_windowList.count(); ++i)
        if (*m_windowList[i] == name) {
            m_windowList.remove(i);
            break;
        }
    TARN_PASS_ON(updateBlockedWindows());
    if (resolve(m_mainWindow) == renderer) {
        m_mainWindow = emptyString;
        auto *window = dynamic_cast<CSharedWindow *>(renderer);
        if (window != nullptr && !window->isEmbeddedWindow())
            window->postQuit();
    }
    return nullptr;
}

CError *CWindowSharedData::updateBlockedWindows() {
    // Names that no longer resolve (a window released without unregistering) are passed over: they must not
    // keep the live windows from being blocked or unblocked.
    CView *modal = nullptr;
    for (int32_t i = 0; i < m_windowList.count(); ++i) {
        CView *root = liveRootView(*m_windowList[i]);
        if (root != nullptr && root->getAttrBool("is-modal-window"))
            modal = root;
    }
    for (int32_t i = 0; i < m_windowList.count(); ++i) {
        CView *root = liveRootView(*m_windowList[i]);
        if (root == nullptr)
            continue;
        const bool isBlocked = modal != nullptr && root != modal && !root->isInside(modal->getFullName());
        TARN_PASS_ON(root->setAttrInt("is-blocked", isBlocked ? 1 : 0, true));
    }
    if (modal != nullptr) {
        TARN_PASS_ON(setHintView(nullptr, nullptr));
        TARN_PASS_ON(setHoverView(nullptr));
    }
    return nullptr;
}

// --- hit testing ---

CView *CWindowSharedData::findViewAtPoint(double x, double y, int32_t hintMode) {
    CObject *found = nullptr;
    CSharedWindow *foundWindow = nullptr;
    CPoint foundOrigin;
    for (int32_t i = 0; i < m_windowList.count(); ++i) {
        CObject *renderer = resolve(*m_windowList[i]);
        auto *window = dynamic_cast<CSharedWindow *>(renderer);
        CView *root = windowRootView(renderer);
        // A name that no longer resolves is passed over.
        if (window == nullptr || root == nullptr || root->viewArea() == nullptr || renderer->getAttrBool("is-blocked"))
            continue;
        logAndRelease(window->updateWindowOrigin());
        const CPoint origin = window->windowOrigin();
        const CRect size = root->viewArea()->totalRect();
        if (x < origin.x || y < origin.y || x >= origin.x + size.width || y >= origin.y + size.height)
            continue;
        if (foundWindow == nullptr || foundWindow->isBelowWindow(*window)) {
            found = renderer;
            foundWindow = window;
            foundOrigin = origin;
        }
    }
    if (found == nullptr)
        return nullptr;
    CView *root = windowRootView(found);
    const CViewArea *area = root->viewArea();
    const double lx = x - foundOrigin.x;
    const double ly = y - foundOrigin.y;
    const double width = area->totalRect().width;
    const double height = area->totalRect().height;
    // The border band, one pixel wider than the inner border, hits nothing.
    if (lx < area->cell(CViewArea::kInnerLeft) + 1.0 || ly < area->cell(CViewArea::kInnerTop) + 1.0 ||
        lx > width - 1.0 - area->cell(CViewArea::kInnerRight) ||
        ly > height - 1.0 - area->cell(CViewArea::kInnerBottom))
        return nullptr;
    return root->sectorMap() != nullptr ? root->sectorMap()->getViewAt(lx, ly, hintMode != 0) : nullptr;
}

namespace {

int32_t indexOf(const CStringList &list, const CString &name) {
    for (int32_t i = 0; i < list.count(); ++i)
        if (list[i] != nullptr && *list[i] == name)
            return i;
    return -1;
}

} // namespace

CError *CWindowSharedData::setHoverView(CView *view) {
    if (m_isHoverBusy) {
        // Asked from inside a hover event: the last such request is replayed once the running change ends.
        m_deferredHoverView = view != nullptr ? view->getFullName() : emptyString;
        m_isHoverPending = true;
        return nullptr;
    }
    // A released hovered view reads as none.
    if (m_hoverChain.isEmpty() ? view == nullptr : resolve(*m_hoverChain[0]) == view)
        return nullptr;
    m_isHoverBusy = true;
    CStringList chain;
    CStringList entered;
    const CStringList &old = m_hoverChain;
    CArray<bool> stays;
    for (int32_t i = 0; i < old.count(); ++i)
        stays.append(false);
    for (CView *v = view; v != nullptr; v = v->parentCView()) {
        chain.add(v->getFullName());
        const int32_t kept = indexOf(old, v->getFullName());
        if (kept >= 0 && !stays[kept])
            stays[kept] = true; // still hovered: no event
        else if (!CViewBasePlacement::isEffectivelyDisabled(v))
            entered.add(v->getFullName());
    }
    CStringList exited;
    for (int32_t i = 0; i < old.count(); ++i) {
        if (stays[i] || dynamic_cast<CView *>(resolve(*old[i])) == nullptr)
            continue;
        // A view that left and came back gets neither event.
        const int32_t both = indexOf(entered, *old[i]);
        if (both >= 0)
            *entered[both] = emptyString;
        else
            exited.add(*old[i]);
    }
    m_hoverChain = chain;

    CError *error = nullptr;
    auto send = [this, &error](const CStringList &names, const char *eventName, int32_t from) {
        for (int32_t i = from; i < names.count() && error == nullptr; ++i)
            if (CObject *target = resolve(*names[i]))
                error = target->runEvent(eventName);
    };
    send(exited, "mouse-exit", 0);
    send(entered, "mouse-enter", 0);
    send(chain, "mouse-top-exit", 1);
    m_isHoverBusy = false;
    TARN_PASS_ON(error);
    if (m_isHoverPending) {
        m_isHoverPending = false;
        return withLocation(setHoverView(dynamic_cast<CView *>(resolve(m_deferredHoverView))), kUnit, __LINE__,
                            getFullName());
    }
    return nullptr;
}

CError *CWindowSharedData::setKeyFocusView(CObject *renderer, CView *view, bool isTab) {
    if (m_isFocusBusy)
        return nullptr;
    m_isFocusBusy = true;
    CError *error = nullptr;
    auto *oldWindow = dynamic_cast<CSharedWindow *>(resolve(m_keyFocusWindow));
    CView *oldView = dynamic_cast<CView *>(resolve(m_keyFocusView));
    // A focus view that was released reads as none, yet its window may still hold the hook: clearing the focus
    // then is a change.
    const bool isReleased = oldView == nullptr && !m_keyFocusView.isEmpty();
    if (view != oldView || isReleased) {
        bool isListed = false;
        for (int32_t i = 0; i < m_windowList.count() && !isListed; ++i)
            isListed = *m_windowList[i] == m_keyFocusWindow;
        // A focus view released meanwhile gets no blur, but its window still gives the hook back: no hook is
        // left with a window that no longer holds the focus.
        if (oldWindow != nullptr && isListed) {
            if (oldView != nullptr && !CViewBasePlacement::isEffectivelyDisabled(oldView))
                error = oldView->runEvent("blur");
            if (error == nullptr)
                oldWindow->removeKeyboardHook();
        }
        if (error == nullptr) {
            m_keyFocusView = emptyString;
            if (view != nullptr && view->isFocusable() && !CViewBasePlacement::isEffectivelyDisabled(view)) {
                m_keyFocusView = view->getFullName();
                if (auto *window = dynamic_cast<CSharedWindow *>(renderer))
                    window->installKeyboardHook();
                // The window is recorded with the hook, before the focus handler runs: should the handler fail,
                // clearing the focus later still gives the hook back from the window that holds it.
                m_keyFocusWindow = renderer != nullptr ? renderer->getFullName() : emptyString;
                CAttrMap params;
                params.findOrInsert("is-tab")->value.setInt(isTab ? 1 : 0);
                error = view->runEvent("focus", params);
            }
        }
        if (error == nullptr)
            m_keyFocusWindow = renderer != nullptr ? renderer->getFullName() : emptyString;
    }
    m_isFocusBusy = false;
    return withLocation(error, kUnit, __LINE__, getFullName());
}

CView *CWindowSharedData::getKeyFocusView() const { return dynamic_cast<CView *>(resolve(m_keyFocusView)); }

CObject *CWindowSharedData::findStatusObject(CView *root) {
    if (root == nullptr)
        return nullptr;
    const CString &statusPath = root->getAttrString("window-status-path");
    if (statusPath.isEmpty())
        return root;
    CString path(".");
    path.append(statusPath);
    return root->findObject(path);
}

CError *CWindowSharedData::emptyStatusLine(CObject *renderer) {
    CObject *status = findStatusObject(windowRootView(renderer));
    return status != nullptr ? status->setAttr("title", emptyString, true) : nullptr;
}

CError *CWindowSharedData::setHintView(CView *view, CObject *renderer) {
    if (!m_isShowHints || dynamic_cast<CView *>(resolve(m_hintView)) == view)
        return nullptr;
    CObject *shown = resolve(m_hintWindow);
    // The leave of a window whose status line holds no hint: the hint is another window's now. The system may
    // tell a window that the pointer left only after the next window's first move; such a late leave takes
    // nothing from the window the pointer is in.
    if (view == nullptr && renderer != nullptr && shown != nullptr && renderer != shown)
        return nullptr;
    m_hintView = view != nullptr ? view->getFullName() : emptyString;
    CObject *window = nullptr;
    if (renderer != nullptr)
        window = renderer;
    else if (view != nullptr)
        window = view->rootCView() != nullptr ? resolve(view->rootCView()->getAttrString("window")) : nullptr;
    else
        window = shown;
    // Only one status line shows a hint: when the hint moves to another window, or to none, the line that
    // showed it is emptied, whatever order the leave of the old window and the move in the new one came in.
    if (shown != nullptr && shown != window) {
        m_hintWindow = emptyString;
        TARN_PASS_ON(emptyStatusLine(shown));
    }
    CView *root = windowRootView(window);
    if (root == nullptr)
        return nullptr;
    m_hintWindow = window->getFullName();
    CObject *status = findStatusObject(root);
    // The hint of the view, or of its nearest ancestor that has one.
    CString hint;
    for (CView *v = dynamic_cast<CView *>(resolve(m_hintView)); v != nullptr && hint.isEmpty(); v = v->parentCView())
        hint = v->getAttrString("hint");
    if (status == nullptr)
        return addError(nullptr, kUnit, __LINE__, getFullName(),
                        "@tarnstr_CWindowSharedData_setHintView_NoWinStatus Unable to find window status object.");
    return withLocation(status->setAttr("title", hint, true), kUnit, __LINE__, getFullName());
}

// --- roles ---

CObject *CWindowSharedData::getMainWindow() const { return resolve(m_mainWindow); }

void CWindowSharedData::setMainWindow(CObject *renderer) {
    m_mainWindow = renderer != nullptr ? renderer->getFullName() : emptyString;
}

CObject *CWindowSharedData::getPopupWindow() const { return resolve(m_popupWindow); }

CView *CWindowSharedData::getPopupRootView() const { return windowRootView(getPopupWindow()); }

CObject *CWindowSharedData::getPopupOpener() const { return resolve(m_popupOpener); }

void CWindowSharedData::setPopup(CObject *opener, CObject *renderer) {
    m_popupOpener = opener != nullptr ? opener->getFullName() : emptyString;
    m_popupWindow = renderer != nullptr ? renderer->getFullName() : emptyString;
}

CObject *CWindowSharedData::getClickedWindow() const { return resolve(m_clickedWindow); }

void CWindowSharedData::setClickedWindow(CObject *renderer) {
    m_clickedWindow = renderer != nullptr ? renderer->getFullName() : emptyString;
}

CView *CWindowSharedData::getPressedView() const { return dynamic_cast<CView *>(resolve(m_pressedView)); }

void CWindowSharedData::setPressedView(CView *view) {
    m_pressedView = view != nullptr ? view->getFullName() : emptyString;
}

CView *CWindowSharedData::getInterceptView() const { return dynamic_cast<CView *>(resolve(m_interceptView)); }

void CWindowSharedData::setInterceptView(CView *view) {
    m_interceptView = view != nullptr ? view->getFullName() : emptyString;
}

// --- popups and closing ---

CString CWindowSharedData::nextPopupName() {
    CString name("popup-");
    name.append(CString::fromInt(++popupCounter));
    return name;
}

CError *CWindowSharedData::openPopup(const CString &opener, const CString &templateName, const CString &popupName,
                                     const CAttrMap &params, const CString &replaced, bool showErrors) {
    CPopupQueue *queue = m_windowOpener.isBound() ? m_windowOpener.find() : nullptr;
    if (queue == nullptr)
        return addError(nullptr, kUnit, __LINE__, getFullName(),
                        "@tarnstr_CWindowSharedData_openPopup_NoOpener Unable to find window opener.");
    return withLocation(queue->queuePopup(opener, templateName, popupName, params, replaced, showErrors), kUnit,
                        __LINE__, getFullName());
}

CError *CWindowSharedData::closeWindow(CObject *renderer) {
    CView *closing = windowRootView(renderer);
    CWindowCloseQueue *closer = m_windowCloser.isBound() ? m_windowCloser.find() : nullptr;
    if (closing == nullptr)
        return nullptr;
    if (closer == nullptr)
        return addError(nullptr, kUnit, __LINE__, getFullName(),
                        "@tarnstr_CWindowSharedData_closeWindow_NoCloser Unable to find window closer.");
    const int32_t id = closer->addQueueEntry(renderer->getFullName());
    // Modal windows nested in the closing one are asked first; names that no longer resolve are passed over.
    for (bool modalPass : {true, false})
        for (int32_t i = m_windowList.count() - 1; i >= 0; --i) {
            CView *root = liveRootView(*m_windowList[i]);
            if (root != nullptr && root->isSameOrInside(closing->getFullName()) &&
                root->getAttrBool("is-modal-window") == modalPass)
                closer->appendQueueEntry(id, root->getFullName());
        }
    return withLocation(closer->queueClose(id), kUnit, __LINE__, getFullName());
}

// --- input state ---

void CWindowSharedData::warpCursor(const CPoint &point) {
    hid.x = hid.trackX = point.x;
    hid.y = hid.trackY = point.y;
    tellCursorWarp();
}

void CWindowSharedData::tellCursorWarp() {
    for (int32_t i = 0; i < hid.updateHandlers.count(); ++i)
        hid.updateHandlers[i]->onCursorWarp();
}

void CWindowSharedData::addWarpHandler(CHIDInfoUpdateHandler *handler) {
    if (handler != nullptr && !hasWarpHandler(handler))
        hid.updateHandlers.append(handler);
}

void CWindowSharedData::removeWarpHandler(CHIDInfoUpdateHandler *handler) {
    for (int32_t i = 0; i < hid.updateHandlers.count(); ++i)
        if (hid.updateHandlers[i] == handler) {
            hid.updateHandlers.remove(i);
            return;
        }
}

bool CWindowSharedData::hasWarpHandler(const CHIDInfoUpdateHandler *handler) const {
    for (int32_t i = 0; i < hid.updateHandlers.count(); ++i)
        if (hid.updateHandlers[i] == handler)
            return true;
    return false;
}

} // namespace tarn
