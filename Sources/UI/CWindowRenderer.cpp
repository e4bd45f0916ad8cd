/*
 * Binds one root view to one platform window. The renderer creates and places that window, renders
 * the root's sector map into it, and turns named events from the message translation, the timers
 * and the host into events on views. Each event name registered in buildAttrTable runs a member
 * handler through the macros below, and any error it returns carries this unit's location. State
 * shared between the instance's windows lives in the object bound as "ui.window-shared-data":
 * input state, the captured button, the pressed, intercept, hover, hint and key-focus views, the
 * popup with its opener, and the main window. The order is: init finds the root view and registers
 * the window, initChilds finds the timers, "content-ready" creates the window, timer ticks or host
 * idle calls render frames, closing events stop the window, and detachFromParent writes any
 * pending position and unregisters.
 */
#include "UI/CWindowRenderer.h"

#include "Core/Application.h"
#include "Core/CGlobalData.h"
#include "Core/CLocalData.h"
#include "Core/CObjectClass.h"
#include "Core/CTimer.h"
#include "Core/DebugLog.h"
#include "Core/Nearest.h"
#include "Core/PassOn.h"
#include "Platform/Clock.h"
#include "Platform/FatalErrorWindow.h"
#include "Platform/Input.h"
#include "Platform/ThreadId.h"
#include "Platform/Window.h"
#include "Platform/WindowPaint.h"
#include "UI/CHIDState.h"
#include "UI/CLinearBitmapDC.h"
#include "UI/CSectorMap.h"
#include "UI/CTextView.h"
#include "UI/CView.h"
#include "UI/CViewArea.h"
#include "UI/CWindowClass.h"
#include "UI/CWindowSharedData.h"
#include "UI/KeyCodeTable.h"
#include "UI/RenderClock.h"
#include "UI/WindowPlacement.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace tarn {

namespace {

// Passed as the unit with every error location raised in this file, so a logged error points back
// here.
const char *const kUnit = "Sources/UI/CWindowRenderer";
using R = CWindowRenderer;

// Button codes are compared with the "button" parameter of mouse events; the right button is
// compared as 'R' where it is used.
constexpr int32_t kButtonLeft = 'L';
// Held by the shared data as the captured button whenever no button owns the mouse capture;
// mouse-move events pass it on as "button".
constexpr int32_t kNoButton = '?';
// SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOCOPYBITS | SWP_NOOWNERZORDER | SWP_NOSENDCHANGING.
constexpr uint32_t kMoveFlags = platform::windowPosNoZOrder | platform::windowPosNoActivate |
                                platform::windowPosNoCopyBits | platform::windowPosNoOwnerZOrder |
                                platform::windowPosNoSendChanging;

// Builds a lambda without captures so it converts to the plain CEventHandler type. It casts the
// object back to the renderer, which holds only because these handlers are registered on this
// class's record. It then attaches the unit and the given location to the returned error.
#define TARN_RENDERER_EVENT(Operation, Line)                                                                           \
    static_cast<CEventHandler>(                                                                                        \
        [](CObject *object) { return withLocation(static_cast<R *>(object)->Operation(), kUnit, Line); })
// Same as the macro above, for handlers that read the event's attribute map.
#define TARN_RENDERER_PARAM_EVENT(Operation, Line)                                                                     \
    static_cast<CEventParamHandler>([](CObject *object, CAttrMap &params) {                                            \
        return withLocation(static_cast<R *>(object)->Operation(params), kUnit, Line);                                 \
    })

template <class T>
T *resolveAs(const CObject *from, const CString &name) {
    // An empty name gives null without a lookup. Otherwise the name is resolved from `from`, and
    // an object of another type also gives null.
    return name.isEmpty() ? nullptr : dynamic_cast<T *>(from->findObject(name));
}

// The text views keep the right button from moving key focus.
bool isTextView(const CView *view) { return dynamic_cast<const CTextView *>(view) != nullptr; }

// Without shared data the default point is used, so callers still get coordinates to work with.
CPoint cursorOf(CWindowSharedData *shared) { return shared != nullptr ? shared->cursorPosition() : CPoint{}; }

bool isIn(const CView *view, const CObject *object) {
    // Compares by full name, so a view matches the object itself or anything below it; null on
    // either side is never inside.
    return view != nullptr && object != nullptr && view->isSameOrInside(object->getFullName());
}

void setBoolParam(CAttrMap &params, const char *name, bool value) { params.findOrInsert(name)->value.setBool(value); }

// Copies one flag by name from the incoming message parameters to the event built for a view; the
// value passes through getBool and setBool, so the target always holds a bool.
void copyParam(CAttrMap &to, CAttrMap &from, const char *name) {
    to.findOrInsert(name)->value.setBool(from.findOrInsert(name)->value.getBool());
}

// The readers take a non-const map because every lookup goes through findOrInsert.
bool paramBool(CAttrMap &params, const char *name) { return params.findOrInsert(name)->value.getBool(); }
int32_t paramInt(CAttrMap &params, const char *name) { return params.findOrInsert(name)->value.getInt(); }
double paramReal(CAttrMap &params, const char *name) { return params.findOrInsert(name)->value.getReal(); }

// Climbs from a click-through view to its first ancestor that takes clicks; null when the chain
// runs out, so a press then has no target.
CView *withoutClickThrough(CView *view) {
    while (view != nullptr && view->isClickThrough())
        view = view->parentCView();
    return view;
}

// The render clock counts from the first frame of the process, on the 64-bit tick count so that it never
// jumps back when the 32-bit count would wrap.
void advanceRenderClock() {
    // These statics are shared by every renderer in the process, so all windows read one clock
    // from one starting point.
    static bool started = false;
    static uint64_t first = 0;
    const uint64_t now = platform::tickCount();
    // The first call fixes the origin, so the clock reads 0 on the first frame.
    if (!started) {
        started = true;
        first = now;
    }
    // The difference is divided by 1000: 2500 ticks after the first frame give 2.5 on the render
    // clock.
    setRenderClock(static_cast<double>(now - first) / 1000.0);
}

} // namespace

CWindowRenderer::~CWindowRenderer() = default;

// Factory for the class record: makes a renderer and ties it to the record it was created from.
CObject *CWindowRenderer::create(CObjectClass *record) {
    auto *object = new CWindowRenderer();
    if (object != nullptr)
        object->setClassRecord(record);
    return object;
}

namespace {

// Fixed locations of the handler entries below: stored error texts carry them (see TARN_ATTR_WRAPPER_AT).
constexpr int32_t kPositionLine = 476;
constexpr int32_t kActivateWindowLine = 484;
constexpr int32_t kAutoClickTimerLine = 492;
constexpr int32_t kChangeKeyFocusLine = 502;
constexpr int32_t kCloseAppLine = 512;
constexpr int32_t kCloseWindowLine = 525;
constexpr int32_t kConstrainWindowLine = 534;
constexpr int32_t kContentReadyLine = 543;
constexpr int32_t kDeactivateTimerLine = 551;
constexpr int32_t kDeactivateWindowLine = 559;
constexpr int32_t kFocusLostLine = 567;
constexpr int32_t kKeyPressLine = 579;
constexpr int32_t kKeyReleaseLine = 591;
constexpr int32_t kMouseButtonLine = 612;
constexpr int32_t kMouseButtonResetLine = 621;
constexpr int32_t kMouseExitLine = 629;
constexpr int32_t kMouseMoveLine = 644;
constexpr int32_t kMouseWheelLine = 654;
constexpr int32_t kMouseXButtonLine = 668;
constexpr int32_t kPaintLine = 680;
constexpr int32_t kPerformCloseWindowLine = 690;
constexpr int32_t kPopupChangedLine = 700;
constexpr int32_t kPopupCloseLine = 708;
constexpr int32_t kPopupPositionTimerLine = 718;
constexpr int32_t kRenderTimerLine = 726;
constexpr int32_t kResetAutoClickLine = 734;
constexpr int32_t kUpdateWindowBoundsLine = 743;
constexpr int32_t kUpdateWindowOriginLine = 752;
constexpr int32_t kWinposStoreTimerLine = 761;

} // namespace

// The parent's attributes and events come first, then this class's own.
void CWindowRenderer::buildAttrTable(CObjectClass *record) {
    CObject::buildAttrTable(record);
    // Both coordinates share one handler that rereads both attributes, so writing "x" alone still
    // places the window with the current "y".
    record->addAttr("x", TARN_ATTR_WRAPPER_AT(R, attrPosition, kUnit, kPositionLine));
    record->addAttr("y", TARN_ATTR_WRAPPER_AT(R, attrPosition, kUnit, kPositionLine));
    // The handlers are looked up by these names. The four tick names (auto-click-timer,
    // deactivate-timer, render-timer, winpos-store-timer) are the ones listenObject routes timer
    // ticks to, so renaming one here silences its timer.
    record->addEvent("activate-window", TARN_RENDERER_EVENT(onActivateWindow, kActivateWindowLine));
    record->addEvent("auto-click-timer", TARN_RENDERER_EVENT(onAutoClickTimer, kAutoClickTimerLine));
    // Parameter events receive the attribute map built by the message translation or by the caller
    // of runEvent.
    record->addEvent("change-key-focus", TARN_RENDERER_PARAM_EVENT(onChangeKeyFocus, kChangeKeyFocusLine));
    record->addEvent("close-app", TARN_RENDERER_EVENT(onCloseApp, kCloseAppLine));
    record->addEvent("close-window", TARN_RENDERER_EVENT(onCloseWindow, kCloseWindowLine));
    record->addEvent("constrain-window", TARN_RENDERER_EVENT(onConstrainWindow, kConstrainWindowLine));
    record->addEvent("content-ready", TARN_RENDERER_EVENT(onContentReady, kContentReadyLine));
    record->addEvent("deactivate-timer", TARN_RENDERER_EVENT(onDeactivateTimer, kDeactivateTimerLine));
    record->addEvent("deactivate-window", TARN_RENDERER_EVENT(onDeactivateWindow, kDeactivateWindowLine));
    record->addEvent("focus-lost", TARN_RENDERER_EVENT(onFocusLost, kFocusLostLine));
    record->addEvent("key-press", TARN_RENDERER_PARAM_EVENT(onKeyPress, kKeyPressLine));
    record->addEvent("key-release", TARN_RENDERER_PARAM_EVENT(onKeyRelease, kKeyReleaseLine));
    record->addEvent("mouse-button", TARN_RENDERER_PARAM_EVENT(onMouseButton, kMouseButtonLine));
    record->addEvent("mouse-button-reset", TARN_RENDERER_EVENT(onMouseButtonReset, kMouseButtonResetLine));
    record->addEvent("mouse-exit", TARN_RENDERER_EVENT(onMouseExit, kMouseExitLine));
    record->addEvent("mouse-move", TARN_RENDERER_PARAM_EVENT(onMouseMove, kMouseMoveLine));
    record->addEvent("mouse-wheel", TARN_RENDERER_PARAM_EVENT(onMouseWheel, kMouseWheelLine));
    record->addEvent("mouse-xbutton", TARN_RENDERER_PARAM_EVENT(onMouseXButton, kMouseXButtonLine));
    record->addEvent("paint", TARN_RENDERER_PARAM_EVENT(onPaint, kPaintLine));
    record->addEvent("perform-close-window", TARN_RENDERER_EVENT(onPerformCloseWindow, kPerformCloseWindowLine));
    record->addEvent("popup-changed", TARN_RENDERER_PARAM_EVENT(onPopupChanged, kPopupChangedLine));
    record->addEvent("popup-close", TARN_RENDERER_EVENT(onPopupClose, kPopupCloseLine));
    record->addEvent("popup-position-timer", TARN_RENDERER_EVENT(onPopupPositionTimer, kPopupPositionTimerLine));
    record->addEvent("render-timer", TARN_RENDERER_EVENT(onRenderTimer, kRenderTimerLine));
    record->addEvent("reset-auto-click", TARN_RENDERER_EVENT(onResetAutoClick, kResetAutoClickLine));
    record->addEvent("update-window-bounds", TARN_RENDERER_PARAM_EVENT(onUpdateWindowBounds, kUpdateWindowBoundsLine));
    record->addEvent("update-window-origin", TARN_RENDERER_EVENT(onUpdateWindowOrigin, kUpdateWindowOriginLine));
    record->addEvent("winpos-store-timer", TARN_RENDERER_EVENT(onWinposStoreTimer, kWinposStoreTimerLine));
    // Read by name at initialisation or by the operations that use them.
    record->declareAttr("is-blocked", CAttrType::boolean);
    record->declareAttr("is-main-window", CAttrType::boolean);
    record->declareAttr("is-plugin-vst", CAttrType::boolean);
    record->declareAttr("is-taskbar", CAttrType::boolean);
    record->declareAttr("popup-deactivated", CAttrType::boolean);
    record->declareAttr("title", CAttrType::text);
    record->declareAttr("x", CAttrType::integer);
    record->declareAttr("y", CAttrType::integer);
    // Written with "x" and "y" whenever the window's origin is read from the system; read by the views that
    // place the cursor, drag windows or open popups.
    record->declareAttr("actual-x", CAttrType::real);
    record->declareAttr("actual-y", CAttrType::real);
    // Read and written by the text views: the virtual keyboard last opened from the window.
    record->declareAttr("last-virtual-keyboard", CAttrType::text);
    // Kept: the description format gives them on every window renderer, but nothing reads them (each of the
    // window's timers takes its rate from its own "fps").
    record->declareAttr("auto-click-fps", CAttrType::real);
    record->declareAttr("cursor-fps", CAttrType::real);
    record->declareAttr("deactivate-fps", CAttrType::real);
    record->declareAttr("fps", CAttrType::real);
    record->declareAttr("is-export-draw-load", CAttrType::boolean);
    record->declareAttr("is-mac-window-fix", CAttrType::boolean);
    record->declareAttr("timer-tag", CAttrType::text);
    record->declareAttr("winpos-store-fps", CAttrType::real);
}

// The binding is searched again on each call and may give null, so every caller checks the result.
CWindowSharedData *CWindowRenderer::sharedData() { return m_sharedData.find(); }

// --- lifecycle ---

CError *CWindowRenderer::init() {
    // The parent's init runs first, and its error ends this one before any state is set.
    TARN_PASS_ON(CObject::init());
    m_frameCount = 0;
    // The shared data is looked up later by this name; setting report-missing makes a missing
    // object known rather than silently null.
    m_sharedData.bind(this, "ui.window-shared-data", emptyString, nullptr, emptyString);
    m_sharedData.setReportMissing(true);
    m_isPointerInside = false;
    m_isPluginVst = getAttrBool("is-plugin-vst");
    m_isBoundsPending = false;
    m_isMainWindow = getAttrBool("is-main-window");
    // The renderer must sit directly under a view. That view is the root of the tree this window
    // shows, and nothing else works without it.
    m_rootView = dynamic_cast<CView *>(getParent());
    if (m_rootView == nullptr)
        return addError(nullptr, kUnit, __LINE__, getFullName(),
                        "@tarnstr_CWindow_init_NoRootView Unable to find root view.");
    // The root's "window" attribute holds the renderer's full name; windowOf reads it back to map
    // any view to its renderer.
    TARN_PASS_ON(m_rootView->setAttr("window", getFullName(), true));
    m_constrainY = m_rootView->getAttrReal("constrain-y");
    // Every frame, paint and resize uses the sector map without checking it again, so a missing
    // map stops init here.
    m_sectorMap = m_rootView->sectorMap();
    if (m_sectorMap == nullptr)
        return addError(nullptr, kUnit, __LINE__, getFullName(),
                        "@tarnstr_CWindow_init_NoSectorMap Unable to find sector map.");
    m_uniqueName = m_rootView->getAttrString("unique-name");
    // Registering puts this window into the shared list that hit tests, pointer tracking and
    // findWindowByTopLevel walk.
    if (CWindowSharedData *shared = m_sharedData.find())
        TARN_PASS_ON(shared->addWindow(this));
    uint32_t threadId = 0;
    // Init fails unless a bridge owner is found and it runs on the calling thread; any other
    // thread id gives the same error as having none.
    if (findBridgeOwner(this, &threadId, nullptr) == nullptr || threadId != platform::currentThreadId())
        return addError(nullptr, kUnit, __LINE__, getFullName(),
                        "@tarnstr_CWindow_init_NoEventBridge Unable to locate a suitable event bridge.");
    // The root's window-x and window-y give the starting position, copied into this renderer's "x"
    // and "y" attributes.
    m_windowX = m_rootView->getAttrInt("window-x");
    m_windowY = m_rootView->getAttrInt("window-y");
    TARN_PASS_ON(setAttrReal("x", m_windowX, false));
    TARN_PASS_ON(setAttrReal("y", m_windowY, false));
    // Stored as 1 or 0. A helper window takes no key focus from clicks and does not remove the
    // keyboard hook when it stops.
    isHelperWindow = m_rootView->getAttrBool("is-helper-window") ? 1 : 0;
    m_isPopupWindow = m_rootView->getAttrBool("is-popup-window");
    // A popup registers itself with its opener at once. An empty or unknown opener name registers
    // it with a null opener.
    if (m_isPopupWindow)
        if (CWindowSharedData *shared = m_sharedData.find()) {
            const CString &openerName = m_rootView->getAttrString("opener");
            shared->setPopup(openerName.isEmpty() ? nullptr : findObject(openerName), this);
        }
    m_isPositionStored = m_rootView->getAttrBool("is-window-position-stored");
    m_isPositionStoredGlobally = m_rootView->getAttrBool("is-window-position-stored-globally");
    return nullptr;
}

// The main window announces itself only after the attributes are initialised, so its flags are in
// place by then.
CError *CWindowRenderer::initAttrs() {
    if (CError *error = CObject::initAttrs())
        return error;
    if (m_isMainWindow)
        if (CWindowSharedData *shared = m_sharedData.find())
            shared->setMainWindow(this);
    return nullptr;
}

CError *CWindowRenderer::initChilds() {
    if (CError *error = CObject::initChilds())
        return error;
    // Each timer is fetched only when it will be used: auto-click only with a positive timeout,
    // deactivate only for popups. The render timer is required, and a failed checked lookup ends
    // initChilds with its error.
    if (m_rootView->getAttrReal("auto-click-timeout") > 0.0)
        TARN_PASS_ON(findObjectChecked(&m_autoClickTimer, ".auto-click-timer"));
    if (m_isPopupWindow)
        TARN_PASS_ON(findObjectChecked(&m_deactivateTimer, ".deactivate-timer"));
    TARN_PASS_ON(findObjectChecked(&m_renderTimer, ".render-timer"));
    // The store timer is optional. Without it a move is written only when the window detaches, and
    // its absence is merely logged.
    if (m_isPositionStored) {
        if (CObject *timer = findObject(".winpos-store-timer"))
            listenObject(timer->getFullName(), "tick", "winpos-store-timer");
        else
            debugLog(getFullName(), "No winpos-store-timer.");
    }
    return nullptr;
}

void CWindowRenderer::detachFromParent() {
    // A move the store timer has not written yet is written as the window closes, while its owner (the window
    // of the view that opened it) is still there to measure from.
    if (m_isPositionChanged && m_isPositionStored && m_isWindowCreated && m_rootView != nullptr &&
        (CWindowSharedData::findOwnerWindow(this) != nullptr ||
         dynamic_cast<CView *>(m_rootView->getParent()) == nullptr)) {
        // The flag is cleared before the store, so it never stays set after a store attempt,
        // whatever that attempt returns.
        m_isPositionChanged = false;
        logAndRelease(storeWindowPosition());
    }
    // Unregisters before stopping, so no shared lookup reaches a window that is being torn down.
    if (CWindowSharedData *shared = m_sharedData.find())
        logAndRelease(shared->removeWindow(this));
    // false keeps the timer pointers and their subscriptions; only the platform window and its
    // hook go away.
    stopWindow(false);
    CObject::detachFromParent();
}

CError *CWindowRenderer::attrPosition(CAttrValue &) {
    // Both coordinates are read again, whichever one was written.
    m_requestedX = getAttrInt("x");
    m_requestedY = getAttrInt("y");
    // Only a move of a window that stands somewhere already is worth storing: placing it is not.
    const bool moved = m_isWindowCreated &&
                       (nearest(m_requestedX) != nearest(m_originX) || nearest(m_requestedY) != nearest(m_originY));
    // Moves the window at once instead of waiting for the next frame. An error returns before the
    // window is marked as moved.
    if (CError *error = applyBounds(true))
        return error;
    if (moved)
        m_isPositionChanged = true;
    return nullptr;
}

// --- creation and placement ---

CError *CWindowRenderer::onContentReady() {
    // The steps run in order: the window is created or updated, one frame is rendered so the first
    // paint has bitmaps, the window is pulled onto its monitor, and a move is sent at the current
    // cursor so hover and hint are right before any real mouse move arrives.
    TARN_PASS_ON(setUpWindow());
    TARN_PASS_ON(renderFrame());
    TARN_PASS_ON(keepOnMonitor());
    const CPoint cursor = cursorOf(m_sharedData.find());
    CAttrMap params;
    params.findOrInsert("x")->value.setReal(cursor.x);
    params.findOrInsert("y")->value.setReal(cursor.y);
    return withLocation(onMouseMove(params), kUnit, __LINE__, getFullName());
}

CError *CWindowRenderer::setUpWindow() {
    double width = 0.0;
    double height = 0.0;
    getSize(width, height);
    // Nothing happens before the children are initialised or while either size is below one pixel;
    // a later content-ready tries again.
    if (getState() < kChildrenInitialised || width < 1.0 || height < 1.0)
        return nullptr;
    // A window that already exists only takes its new bounds, deferred to the next frame.
    if (m_isWindowCreated)
        return withLocation(applyBounds(false), kUnit, __LINE__, getFullName());
    // A stored position wins over the alignment.
    TARN_PASS_ON(alignWindow());
    TARN_PASS_ON(restoreWindowPosition());
    // The sector map is sized before the window exists, so the first frame covers the whole
    // window.
    TARN_PASS_ON(m_sectorMap->resize(m_rootView, width, height));
    TARN_PASS_ON(createWindow(width, height));
    // The ticks are subscribed only once the window exists, so no timer renders into a missing
    // window.
    if (m_autoClickTimer != nullptr)
        listenObject(m_autoClickTimer->getFullName(), "tick", "auto-click-timer");
    if (m_deactivateTimer != nullptr)
        listenObject(m_deactivateTimer->getFullName(), "tick", "deactivate-timer");
    if (m_renderTimer != nullptr)
        listenObject(m_renderTimer->getFullName(), "tick", "render-timer");
    // m_hasBeenCreated is never cleared, unlike m_isWindowCreated, which stopWindow resets;
    // postQuit relies on it.
    m_isWindowCreated = true;
    m_hasBeenCreated = true;
    return nullptr;
}

CError *CWindowRenderer::alignWindow() {
    CWindowAlignInput input;
    // Collects everything the placement rules need into one input, then applies only what the
    // result marks as set.
    input.alignment = m_rootView->getAttrString("window-alignment");
    input.window = CPoint{m_windowX, m_windowY};
    getSize(input.width, input.height);
    // The root's total rect gives the size and position the window content takes within its own
    // view tree.
    const CRect &total = m_rootView->viewArea()->totalRect();
    input.rootWidth = total.width;
    input.rootHeight = total.height;
    const CString &openerName = m_rootView->getAttrString("opener");
    auto *opener = openerName.isEmpty() ? nullptr : dynamic_cast<CView *>(findObject(openerName));
    CView *openerRoot = opener != nullptr ? opener->rootCView() : nullptr;
    // The opener's rect is used only when the opener and its root both have view areas; otherwise
    // hasOpener stays false.
    if (opener != nullptr && opener->viewArea() != nullptr && openerRoot != nullptr &&
        openerRoot->viewArea() != nullptr) {
        input.hasOpener = true;
        input.opener = opener->viewArea()->totalRect();
        input.openerRootWidth = openerRoot->viewArea()->totalRect().width;
        input.openerRootHeight = openerRoot->viewArea()->totalRect().height;
    }
    input.cursor = cursorOf(m_sharedData.find());
    input.isPopup = m_isPopupWindow;
    input.constrainY = m_constrainY;
    // The host places a main window that opens in its window.
    input.isStandaloneMain = m_isMainWindow && !m_isEmbedded && parentWindow() == nullptr;
    platform::WindowRect desktop;
    // The desktop's right and bottom edges are passed on only when the system reports them.
    if (platform::desktopRect(desktop)) {
        input.desktopRight = desktop.right;
        input.desktopBottom = desktop.bottom;
    }
    CWindowAlignResult result;
    TARN_PASS_ON(tarn::alignWindow(input, result));
    // An unaligned result leaves the requested position and the attributes unchanged.
    if (!result.isAligned)
        return nullptr;
    // The requested position takes both result coordinates whenever the window is aligned; only
    // the attribute writes depend on isXSet and isYSet.
    m_requestedX = result.x;
    m_requestedY = result.y;
    if (result.isXSet)
        TARN_PASS_ON(setAttrReal("x", result.x, false));
    if (result.isYSet)
        TARN_PASS_ON(setAttrReal("y", result.y, false));
    return nullptr;
}

CApplicationData *CWindowRenderer::positionStore() const {
    // Picks the global or the local application store, per window, from the root's stored-globally
    // flag.
    return m_isPositionStoredGlobally ? static_cast<CApplicationData *>(CGlobalData::get())
                                      : static_cast<CApplicationData *>(CLocalData::get());
}

CError *CWindowRenderer::restoreWindowPosition() {
    // Restoring needs both the root's stored flag and its storing-enabled flag. Storing checks
    // neither of these, only the name and the store.
    if (!m_isPositionStored || !m_rootView->getAttrBool("is-window-position-storing-enabled"))
        return nullptr;
    CString name;
    TARN_PASS_ON(storedPositionNameOf(this, name));
    // An empty name means this window has no stored position, and its alignment stands.
    if (name.isEmpty())
        return nullptr;
    CPoint ownerOrigin;
    // The owner's origin is read fresh from the system before use; a window without an owner reads
    // against the default point.
    if (auto *owner = dynamic_cast<CWindowRenderer *>(CWindowSharedData::findOwnerWindow(this))) {
        logAndRelease(owner->updateWindowOrigin());
        ownerOrigin = owner->windowOrigin();
    }
    CPoint place;
    // When the read fails the alignment stays in force.
    if (!readStoredPosition(positionStore(), name, ownerOrigin, uiScale, place))
        return nullptr;
    TARN_PASS_ON(setAttrReal("x", place.x, false));
    return withLocation(setAttrReal("y", place.y, true), kUnit, __LINE__, getFullName());
}

// Writes the window's actual origin, read fresh from the system, together with its owner's origin
// and the UI scale, as text under the window's stored name.
CError *CWindowRenderer::storeWindowPosition() {
    CString name;
    TARN_PASS_ON(storedPositionNameOf(this, name));
    CApplicationData *store = positionStore();
    // No name or no store means nothing is written, and no error is raised.
    if (name.isEmpty() || store == nullptr)
        return nullptr;
    CPoint ownerOrigin;
    if (auto *owner = dynamic_cast<CWindowRenderer *>(CWindowSharedData::findOwnerWindow(this))) {
        logAndRelease(owner->updateWindowOrigin());
        ownerOrigin = owner->windowOrigin();
    }
    logAndRelease(updateWindowOrigin());
    store->writeString(name, storedPositionText(windowOrigin(), ownerOrigin, uiScale), this);
    return nullptr;
}

CError *CWindowRenderer::createWindow(double width, double height) {
    // Windows are popup-style top-level windows unless a main window finds a host window, in which
    // case it becomes the host's child at 0,0.
    const CString &title = getAttrString("title");
    const bool taskbar = getAttrBool("is-taskbar");
    m_isEmbedded = false;
    platform::WindowCreation creation;
    // The class name is widened because the system call takes 16-bit text.
    CString className = windowClass.getUIWindowClassName();
    className.widen();
    creation.className = className.text16();
    creation.instance = platform::currentModule();
    creation.style = platform::windowStylePopup | platform::windowStyleClipSiblings;
    // Cleared before each creation, so a failed creation leaves no stale handle from an earlier
    // window.
    topLevelHandle = nullptr;
    if (m_isMainWindow) {
        platform::WindowHandle parent = parentWindow();
        // The host's window, taken from the root object's "ParentWindow", makes this an embedded
        // window whose top-level handle is the host's.
        if (parent != nullptr) {
            topLevelHandle = parent;
            m_isEmbedded = true;
            creation.style = platform::windowStyleChild | platform::windowStyleClipSiblings;
            creation.parent = parent;
        }
    } else {
        // The window of the view tree this window was opened in owns it.
        CView *above = dynamic_cast<CView *>(m_rootView->getParent());
        // A secondary window is owned by the top-level window of the view tree above its root;
        // without such a window creation fails.
        CWindowRenderer *owner = above != nullptr ? windowOf(above) : nullptr;
        if (owner == nullptr)
            return addError(nullptr, kUnit, __LINE__, getFullName(),
                            "@tarnstr_CWindow_createWindow_NoParentWindow Unable to locate parent window.");
        creation.parent = owner->topLevelHandle;
    }
    // A tool-window style keeps the window off the taskbar; only a non-embedded window with
    // "is-taskbar" set goes without it.
    creation.exStyle = taskbar && !m_isEmbedded ? 0 : platform::windowExStyleToolWindow;
    // An embedded window fills its host from its corner; others start at the rounded requested
    // position.
    creation.x = m_isEmbedded ? 0 : nearest(m_requestedX);
    creation.y = m_isEmbedded ? 0 : nearest(m_requestedY);
    creation.width = nearest(width);
    creation.height = nearest(height);
    platform::SystemError systemError = 0;
    platform::WindowHandle window = platform::createWindow(creation, &systemError);
    // The system's error code is reported in decimal in the message text.
    if (window == nullptr)
        return addError(nullptr, kUnit, __LINE__, getFullName(),
                        "@tarnstr_CWindow_createWindow_CreateError Unable to create window (error %1).",
                        CString::fromInt(static_cast<int32_t>(systemError), 10, 1));
    windowHandle = window;
    // The origin is read back from where the system actually put the window.
    TARN_PASS_ON(updateWindowOrigin());
    // Outside a host the window is its own top level, which owned windows and findWindowByTopLevel
    // rely on.
    if (topLevelHandle == nullptr)
        topLevelHandle = windowHandle;
    CString wideTitle = title;
    wideTitle.widen();
    platform::setWindowText(windowHandle, wideTitle.text16());
    // The handle's user data points to this renderer as a message target, so the message
    // translation can find it; stopWindow clears it before destroying the window.
    platform::setWindowUserData(windowHandle, static_cast<CWindowMessageTarget *>(this));
    // Only a stand-alone main window or a popup takes activation as it shows; other windows appear
    // without stealing it.
    const bool activate = (m_isMainWindow && !m_isEmbedded) || m_isPopupWindow;
    platform::showWindow(windowHandle, activate ? platform::showCommandShow : platform::showCommandShowNoActivate);
    return nullptr;
}

CError *CWindowRenderer::keepOnMonitor() {
    platform::WindowRect rect;
    // Embedded windows stay where the host puts them; failed system queries leave the window as it
    // is.
    if (m_isEmbedded || topLevelHandle == nullptr || !platform::windowRect(topLevelHandle, rect))
        return nullptr;
    platform::WindowRect work;
    if (!platform::monitorWorkArea(rect, work))
        return nullptr;
    const int32_t width = rect.right - rect.left;
    const int32_t height = rect.bottom - rect.top;
    // Clamps the top-left so the window fits inside the work area, with the left and top edges
    // winning. Work area 0 to 1920 with a width of 400 at left 1700 gives min(1520, 1700) = 1520,
    // then max(0, 1520) = 1520. A window 2000 wide gives at most -80, raised to 0.
    const double x = std::max(work.left, std::min(work.right - width, rect.left));
    const double y = std::max(work.top, std::min(work.bottom - height, rect.top));
    // Only a coordinate that actually changed beyond a tiny tolerance is written, as the "x" or
    // "y" attribute.
    if (std::fabs(x - rect.left) > 0x1p-52)
        TARN_PASS_ON(setAttrReal("x", x, true));
    if (std::fabs(y - rect.top) > 0x1p-52)
        TARN_PASS_ON(setAttrReal("y", y, true));
    return nullptr;
}

CError *CWindowRenderer::updateWindowOrigin() {
    platform::WindowRect rect;
    if (windowHandle == nullptr || !platform::windowRect(windowHandle, rect))
        return nullptr;
    // Both the origin and the requested position take the system's place, so a requested position
    // not yet applied is dropped here.
    m_originX = m_requestedX = rect.left;
    m_originY = m_requestedY = rect.top;
    // A read-only object keeps the members up to date but writes no attributes.
    if (isReadOnly())
        return nullptr;
    TARN_PASS_ON(setAttrReal("actual-x", m_originX, false));
    TARN_PASS_ON(setAttrReal("actual-y", m_originY, false));
    TARN_PASS_ON(setAttrReal("x", m_requestedX, false));
    return withLocation(setAttrReal("y", m_requestedY, false), kUnit, __LINE__, getFullName());
}

void CWindowRenderer::stopWindow(bool unsubscribe) {
    if (!m_isWindowCreated)
        return;
    // Unsubscribing also drops the timer pointers, so a later setUpWindow finds them null and
    // subscribes none of them.
    if (unsubscribe) {
        for (CTimer **timer : {&m_autoClickTimer, &m_deactivateTimer, &m_renderTimer})
            if (*timer != nullptr) {
                unlistenObject((*timer)->getFullName(), "tick");
                *timer = nullptr;
            }
    }
    if (windowHandle != nullptr) {
        if (!isHelperWindow)
            tarn::removeKeyboardHook(windowHandle);
        // The user data is cleared before the window is destroyed, so messages sent while it is
        // destroyed find no renderer.
        platform::setWindowUserData(windowHandle, nullptr);
        platform::destroyWindow(windowHandle);
        windowHandle = nullptr;
    }
    m_isWindowCreated = false;
}

// --- frames and painting ---

platform::WindowHandle CWindowRenderer::parentWindow() const {
    // The host's window is a pointer attribute on the root object; when it is absent the window is
    // not embedded.
    const CAttrValue *value = getRoot() != nullptr ? getRoot()->findAttr("ParentWindow") : nullptr;
    return value != nullptr ? static_cast<platform::WindowHandle>(value->getPointer()) : nullptr;
}

bool CWindowRenderer::isHostDriven() const {
    // Only a VST plug-in's main window with "builtin-refresh" set is host driven. It then renders
    // from onHostIdle, and its render timer ticks are ignored.
    if (!m_isPluginVst || !m_isMainWindow)
        return false;
    const CObject *settings = findObject("ui.global-settings");
    return settings != nullptr && settings->getAttrBool("builtin-refresh");
}

CError *CWindowRenderer::renderFrame() {
    // The frame count and the render clock advance even when the map is rebuilding and nothing is
    // drawn.
    ++m_frameCount;
    TARN_PASS_ON(notify("render"));
    advanceRenderClock();
    CWindowSharedData *shared = m_sharedData.find();
    if (shared != nullptr) {
        // The tracked position takes the current input position once per frame.
        shared->hid.trackX = shared->hid.x;
        shared->hid.trackY = shared->hid.y;
    }
    // While the map rebuilds, nothing is drawn, the pending move waits and the frame is not ended.
    if (m_sectorMap->isRebuilding())
        return nullptr;
    TARN_PASS_ON(m_sectorMap->renderFrame(m_rootView, m_frameCount));
    // A pending move or resize is applied after rendering, so the window changes size together
    // with a finished frame.
    if (!m_isEmbedded && m_isBoundsPending)
        moveWindowNow();
    if (windowHandle != nullptr)
        for (const CSectorMap::Position &p : m_sectorMap->redrawnSectors()) {
            const platform::WindowRect square{p.column * CSectorMap::kSectorSize, p.row * CSectorMap::kSectorSize,
                                              (p.column + 1) * CSectorMap::kSectorSize,
                                              (p.row + 1) * CSectorMap::kSectorSize};
            platform::invalidateRect(windowHandle, &square);
        }
    // Ends the frame only after every redrawn sector has been invalidated.
    m_sectorMap->endFrame();
    return nullptr;
}

void CWindowRenderer::moveWindowNow() {
    // The pending flag is cleared even when there is no window, so the move is not retried.
    m_isBoundsPending = false;
    if (windowHandle == nullptr)
        return;
    double width = 0.0;
    double height = 0.0;
    getSize(width, height);
    // Moves and sizes in one call to the rounded position and size, with the flags set above.
    platform::setWindowPos(windowHandle, platform::windowInsertTop(), nearest(m_requestedX), nearest(m_requestedY),
                           nearest(width), nearest(height), kMoveFlags);
}

CError *CWindowRenderer::onPaint(CAttrMap &params) {
    // Nothing is drawn while the map rebuilds or when no paint target is set.
    if (m_sectorMap->isRebuilding() || paintDC == nullptr)
        return nullptr;
    const CRect rect{paramReal(params, "x"), paramReal(params, "y"), paramReal(params, "width"),
                     paramReal(params, "height")};
    // The painted rect becomes an inclusive range of sector columns and rows.
    const CSectorMap::Range range = m_sectorMap->getSectorRange(rect);
    for (int32_t column = range.firstColumn; column <= range.lastColumn; ++column)
        for (int32_t row = range.firstRow; row <= range.lastRow; ++row)
            if (CSectorMap::CSector *sector = m_sectorMap->sectorAt(column, row))
                sector->bitmap.blitTo(paintDC, column * CSectorMap::kSectorSize, row * CSectorMap::kSectorSize);
    return nullptr;
}

CError *CWindowRenderer::onRenderTimer() {
    // A host-driven window renders from onHostIdle only, so the two never render the same frame.
    if (isHostDriven())
        return nullptr;
    return withLocation(renderFrame(), kUnit, __LINE__, getFullName());
}

void CWindowRenderer::onHostIdle() {
    // The host's call has no error path, so any error goes to the log.
    if (isHostDriven())
        logAndRelease(renderFrame());
}

bool CWindowRenderer::onHostWheel(bool negative) {
    // Without shared data the input state is polled into a local copy, so the event still gets its
    // modifiers.
    CWindowSharedData *shared = m_sharedData.find();
    CHIDState unshared;
    CHIDState &hid = shared != nullptr ? shared->hid : unshared;
    hid.poll(false, false);
    const CPoint cursor = cursorOf(shared);
    CAttrMap params;
    // The host only tells the direction: the event carries a delta of -1 or 1 at the current
    // cursor.
    params.findOrInsert("delta")->value.setInt(negative ? -1 : 1);
    params.findOrInsert("x")->value.setReal(cursor.x);
    params.findOrInsert("y")->value.setReal(cursor.y);
    setBoolParam(params, "is-button-l", hid.isButtonL);
    setBoolParam(params, "is-button-r", hid.isButtonR);
    setBoolParam(params, "is-alt", hid.isAlt);
    setBoolParam(params, "is-ctrl", hid.isCtrl);
    setBoolParam(params, "is-shift", hid.isShift);
    // "mouse-wheel" goes through onMouseMove like a system wheel turn; the host is always told the
    // turn was taken.
    logAndRelease(runEvent("mouse-wheel", params));
    return true;
}

CError *CWindowRenderer::applyBounds(bool moveNow) {
    // Does nothing before the children are initialised or while either size is below one pixel.
    if (getState() < kChildrenInitialised)
        return nullptr;
    double width = 0.0;
    double height = 0.0;
    getSize(width, height);
    if (width < 1.0 || height < 1.0)
        return nullptr;
    // The sector map follows every size change, embedded or not.
    TARN_PASS_ON(m_sectorMap->resize(m_rootView, width, height));
    // The host positions an embedded window, so only its map is resized here.
    if (m_isEmbedded)
        return nullptr;
    // A popup with a constraint keeps its bottom edge on it: constrain-y 600 with a height of 150
    // gives y 450.
    if (m_isPopupWindow && m_constrainY >= 0.0)
        m_requestedY = m_constrainY - height;
    // A window that keeps its alignment is placed again for its new size.
    if (m_rootView->getAttrBool("is-window-alignment-auto"))
        TARN_PASS_ON(alignWindow());
    // moveNow moves at once; otherwise the next renderFrame moves the window.
    if (moveNow)
        moveWindowNow();
    else
        m_isBoundsPending = true;
    return nullptr;
}

CError *CWindowRenderer::onUpdateWindowBounds(CAttrMap &params) {
    // Bounds are applied deferred first. Only a window-size change goes on to render and resize
    // immediately.
    TARN_PASS_ON(applyBounds(false));
    if (!paramBool(params, "is-winsize"))
        return nullptr;
    // Forced pending so the frame below moves the window; renderFrame clears the flag when it
    // does.
    m_isBoundsPending = true;
    TARN_PASS_ON(renderFrame());
    // Still pending means the frame did not move the window: it is embedded, or the map is
    // rebuilding.
    if (m_isBoundsPending) {
        m_isBoundsPending = false;
        double width = 0.0;
        double height = 0.0;
        getSize(width, height);
        if (windowHandle != nullptr) {
            // An embedded window is only resized at its corner; the no-move flag keeps the host's
            // placement.
            if (m_isEmbedded)
                platform::setWindowPos(windowHandle, platform::windowInsertTop(), 0, 0, nearest(width), nearest(height),
                                       kMoveFlags | platform::windowPosNoMove);
            else
                platform::setWindowPos(windowHandle, platform::windowInsertTop(), nearest(m_requestedX),
                                       nearest(m_requestedY), nearest(width), nearest(height), kMoveFlags);
        }
        TARN_PASS_ON(keepOnMonitor());
    }
    return nullptr;
}

// The origin is read again from the system and copied into the position attributes.
CError *CWindowRenderer::onUpdateWindowOrigin() { return withLocation(updateWindowOrigin(), kUnit, __LINE__); }

void CWindowRenderer::getSize(double &width, double &height) const {
    // Gives 0 by 0 without a root or view area, which every caller treats as nothing to show.
    const CViewArea *area = m_rootView != nullptr ? m_rootView->viewArea() : nullptr;
    width = area != nullptr ? area->totalRect().width : 0.0;
    height = area != nullptr ? area->totalRect().height : 0.0;
}

bool CWindowRenderer::isBelowWindow(const CSharedWindow &other) const {
    const auto *window = dynamic_cast<const CWindowRenderer *>(&other);
    // With either top-level handle unknown, the other window counts as not below.
    if (topLevelHandle == nullptr || window == nullptr)
        return true;
    // Walks nextWindow from this window's top-level handle; meeting the other's handle returns
    // false, and reaching the end returns true.
    for (platform::WindowHandle h = platform::nextWindow(topLevelHandle); h != nullptr; h = platform::nextWindow(h))
        if (h == window->topLevelHandle)
            return false;
    return true;
}

void CWindowRenderer::installKeyboardHook() {
    // Without a window there is nothing to hook.
    if (windowHandle != nullptr)
        tarn::installKeyboardHook(windowHandle);
}

void CWindowRenderer::removeKeyboardHook() {
    // Without a window there is no hook to remove.
    if (windowHandle != nullptr)
        tarn::removeKeyboardHook(windowHandle);
}

// Only a stand-alone run ends with its main window: a plug-in's editor closes under its host, and a window
// that never existed has no run to end.
void CWindowRenderer::postQuit() {
    if (!m_isPluginVst && m_hasBeenCreated)
        platform::postQuitMessage(0);
}

// --- the message translation's view of the renderer ---

CError *CWindowRenderer::runWindowEvent(const CString &eventName, CAttrMap &params) {
    // The message translation runs named events through here with the map it built.
    return runEvent(eventName, params);
}

CWindowMessageTarget *CWindowRenderer::getPopupWindow() {
    CWindowSharedData *shared = m_sharedData.find();
    // The shared popup counts only if it is a renderer; otherwise null.
    return shared != nullptr ? dynamic_cast<CWindowRenderer *>(shared->getPopupWindow()) : nullptr;
}

CWindowMessageTarget *CWindowRenderer::getClickedWindow() {
    CWindowSharedData *shared = m_sharedData.find();
    return shared != nullptr ? dynamic_cast<CWindowRenderer *>(shared->getClickedWindow()) : nullptr;
}

CWindowMessageTarget *CWindowRenderer::findWindowByTopLevel(platform::WindowHandle topLevel) {
    CWindowSharedData *shared = m_sharedData.find();
    if (shared == nullptr)
        return nullptr;
    // A linear search over the shared window names returns the first renderer with the given
    // top-level handle. An embedded main window matches its host's handle.
    for (int32_t i = 0; i < shared->windowCount(); ++i)
        if (auto *window = resolveAs<CWindowRenderer>(this, shared->windowName(i));
            window != nullptr && window->topLevelHandle == topLevel)
            return window;
    return nullptr;
}

CWindowRenderer *CWindowRenderer::windowOf(CView *view) const {
    CView *root = view != nullptr ? view->rootCView() : nullptr;
    // Relies on the "window" attribute that init writes on each root view; views in trees without
    // a renderer give null.
    return root != nullptr ? resolveAs<CWindowRenderer>(this, root->getAttrString("window")) : nullptr;
}

// The system may post the leave of the window the pointer came from after the next window's first move (wine
// does, when that move asks for the next window's leave): that late leave must not take the next window's hover.
void CWindowRenderer::setPointerWindow(CWindowRenderer *window) {
    // Clears the flag on every registered window, this one included, then sets it on one, so at
    // most one registered window holds the pointer.
    if (CWindowSharedData *shared = m_sharedData.find())
        for (int32_t i = 0; i < shared->windowCount(); ++i)
            if (auto *other = resolveAs<CWindowRenderer>(this, shared->windowName(i)))
                other->m_isPointerInside = false;
    m_isPointerInside = false;
    if (window != nullptr)
        window->m_isPointerInside = true;
}

// --- input ---

// The view under a screen point across the instance's windows.
static CView *hitTest(CWindowSharedData *shared, double x, double y, bool hintMode) {
    // Hint mode is passed as 1 or 0; hint and plain hits can differ for the same point.
    return shared != nullptr ? shared->findViewAtPoint(x, y, hintMode ? 1 : 0) : nullptr;
}

CError *CWindowRenderer::onMouseButton(CAttrMap &params) {
    CWindowSharedData *shared = m_sharedData.find();
    if (shared == nullptr)
        return nullptr;
    // The shared input state follows every button message, including those that are ignored below.
    shared->hid.setFromMouseEvent(params);
    const int32_t button = paramInt(params, "button");
    const bool isDown = paramBool(params, "is-button-down");
    // The message's x and y are screen coordinates; the origin is refreshed before any of them are
    // converted.
    TARN_PASS_ON(updateWindowOrigin());
    const double x = paramReal(params, "x");
    const double y = paramReal(params, "y");
    // The capture belongs to the first button pressed; another button is ignored until it is released.
    if (isDown) {
        // A second press of the button that holds the capture, such as after a lost release,
        // releases the capture and takes it again.
        if (button == shared->capturedButton()) {
            shared->setCapturedButton(kNoButton);
            platform::releaseCapture();
        }
        // While another button holds the capture this press is dropped: L down then R down
        // delivers only L.
        if (shared->capturedButton() != kNoButton)
            return nullptr;
        shared->setCapturedButton(button);
        platform::setCapture(windowHandle);
    } else {
        if (button != shared->capturedButton()) {
            // A stray release with no capture held also drops the intercepting view.
            if (shared->capturedButton() == kNoButton)
                shared->setInterceptView(nullptr);
            return nullptr;
        }
        shared->setCapturedButton(kNoButton);
        platform::releaseCapture();
    }
    CView *hit = hitTest(shared, x, y, false);
    CView *intercept = shared->getInterceptView();
    CView *target = nullptr;
    // An intercepting view takes every click. With allow-childs set, a hit inside it goes to the
    // hit, a hit outside goes to the intercepting view, and no hit gives no target.
    if (intercept != nullptr) {
        target = intercept;
        if (intercept->isInterceptingAllowChilds())
            target = hit == nullptr ? nullptr : (isIn(hit, intercept) ? hit : intercept);
        // A release ends the interception after choosing its target.
        if (!isDown)
            shared->setInterceptView(nullptr);
    } else {
        target = withoutClickThrough(hit);
    }
    CView *pressed = shared->getPressedView();
    CObject *opener = shared->getPopupOpener();
    CView *popupRoot = shared->getPopupRootView();
    if (isDown) {
        if (target == nullptr) {
            // A press on nothing closes an open popup, unless a view is intercepting.
            if (intercept == nullptr && popupRoot != nullptr)
                return withLocation(popupRoot->runEvent("close-window"), kUnit, __LINE__, getFullName());
            return nullptr;
        }
        // A press outside the popup's root closes the popup, then still goes to its target.
        if (popupRoot != nullptr && opener != nullptr && !isIn(target, popupRoot))
            TARN_PASS_ON(popupRoot->runEvent("close-window"));
    } else {
        if (pressed != nullptr) {
            // The pressed view is settled when released on itself, or when it is the opener and
            // the release lands inside the popup; otherwise an enabled pressed view hears a cancel
            // for its button.
            const bool settled =
                target == pressed || (pressed == opener && target != nullptr && isIn(target, popupRoot));
            shared->setPressedView(nullptr);
            if (!settled && !CViewBasePlacement::isEffectivelyDisabled(pressed))
                TARN_PASS_ON(pressed->runEvent(button == kButtonLeft ? "mouse-cancel" : "mouse-cancel-r"));
        }
        // A release on the opener of an open drop-down is the press that opened it: swallowed.
        if (popupRoot != nullptr && opener != nullptr && target == opener &&
            !opener->getAttrBool("is-drop-down-behavior-disabled"))
            return nullptr;
        if (target == nullptr)
            return nullptr;
        // Without a popup a release reaches only the pressed view; a release elsewhere is dropped.
        if (popupRoot == nullptr) {
            // A release over a descendant of the pressed view in the same window releases the pressed view.
            if (pressed != nullptr && target != pressed && target->isInside(pressed->getFullName()) &&
                target->rootCView()->getAttrString("window") == pressed->rootCView()->getAttrString("window"))
                target = pressed;
            if (target != pressed)
                return nullptr;
        } else if (!(target == pressed ||
                     (opener != nullptr && pressed != nullptr && isIn(pressed, opener) && isIn(target, popupRoot)))) {
            return nullptr;
        }
    }
    CWindowRenderer *window = windowOf(target);
    // A blocked window, or a target without a renderer, gets no button event.
    if (window == nullptr || window->getAttrBool("is-blocked"))
        return nullptr;
    logAndRelease(window->updateWindowOrigin());
    const CRect &total = target->viewArea()->totalRect();
    CAttrMap event;
    // Converts to the target's coordinates: screen x 500, window origin 300 and view x 40 give
    // 160.
    event.findOrInsert("x")->value.setReal(x - window->m_originX - total.x);
    event.findOrInsert("y")->value.setReal(y - window->m_originY - total.y);
    copyParam(event, params, "is-alt");
    copyParam(event, params, "is-ctrl");
    copyParam(event, params, "is-shift");
    if (isDown) {
        // Every delivered press records the pressed view, whatever the button.
        shared->setPressedView(target);
        // The left button, and the right button outside text views, take key focus (not in helper
        // windows) and mark this as the clicked window.
        if (button == kButtonLeft || (button == 'R' && !isTextView(target))) {
            if (!isHelperWindow)
                TARN_PASS_ON(shared->setKeyFocusView(this, target, false));
            shared->setClickedWindow(this);
        }
        // An intercepting view takes all following mouse input until a release ends it.
        if (target->isIntercepting())
            shared->setInterceptView(target);
        copyParam(event, params, "is-double-click");
    }
    CString name(button == kButtonLeft ? (isDown ? "mouse-press" : "mouse-release")
                                       : (isDown ? "mouse-press-r" : "mouse-release-r"));
    const int32_t xbutton = paramInt(params, "xbutton");
    // An extra button keeps the coordinates and modifiers but switches to the extra-button event
    // names.
    if (xbutton > 0) {
        event.findOrInsert("xbutton")->value.setInt(xbutton);
        copyParam(event, params, "is-xbutton1");
        copyParam(event, params, "is-xbutton2");
        name = CString(isDown ? "mouse-xbutton-press" : "mouse-xbutton-release");
    }
    // A disabled target gets no event, but the press state above was still recorded.
    if (CViewBasePlacement::isEffectivelyDisabled(target))
        return nullptr;
    TARN_PASS_ON(target->runEvent(name, event));
    // The layout is updated right after the handler, so the hit tests below see its changes.
    TARN_PASS_ON(target->viewArea()->updateLayout());
    // A handler may have moved the cursor: hover and hint follow where it is now.
    const CPoint cursor = shared->cursorPosition();
    CView *hover = hitTest(shared, cursor.x, cursor.y, false);
    if (hover != target)
        TARN_PASS_ON(shared->setHoverView(hover));
    CView *hint = hitTest(shared, cursor.x, cursor.y, true);
    if (hint != target)
        TARN_PASS_ON(shared->setHintView(hint, nullptr));
    // The window the pointer is over now hears it leave, and no other does. No move may come to tell it before
    // the pointer goes: the echo of a cursor move by the handler (a drag putting the pointer back) is dropped,
    // and under wine the move that releasing the capture brings merges into that echo.
    setPointerWindow(hover != nullptr ? windowOf(hover) : nullptr);
    return nullptr;
}

// Extra buttons go through the same path; the "xbutton" parameter selects the event names.
CError *CWindowRenderer::onMouseXButton(CAttrMap &params) {
    return withLocation(onMouseButton(params), kUnit, __LINE__, getFullName());
}

CError *CWindowRenderer::onMouseMove(CAttrMap &params) {
    // The flag is cleared on the next move whatever it holds; the move is dropped only if it lands
    // exactly on the ignored point.
    if (CView::ignoreNextMouseMove) {
        CView::ignoreNextMouseMove = false;
        if (paramReal(params, "x") == CView::ignoredMovePoint.x && paramReal(params, "y") == CView::ignoredMovePoint.y)
            return nullptr;
    }
    CWindowSharedData *shared = m_sharedData.find();
    if (shared == nullptr)
        return nullptr;
    // The shared input state follows every move that is not dropped.
    shared->hid.setFromMouseEvent(params);
    TARN_PASS_ON(updateWindowOrigin());
    const double x = paramReal(params, "x");
    const double y = paramReal(params, "y");
    CView *hit = hitTest(shared, x, y, false);
    CView *hintHit = hitTest(shared, x, y, true);
    CView *intercept = shared->getInterceptView();
    CView *target = hit;
    CView *hint = hintHit;
    // An intercepting view takes moves when it allows no children, or when the hit lies outside
    // it. Its hint stays with it unless the cursor is shown.
    if (intercept != nullptr &&
        (!intercept->isInterceptingAllowChilds() || (hit != nullptr && !isIn(hit, intercept)))) {
        target = intercept;
        hint = shared->hid.isCursorShown ? hintHit : intercept;
    }
    // Nothing under the pointer is handled as the pointer leaving this window.
    if (target == nullptr)
        return withLocation(onMouseExit(), kUnit, __LINE__, getFullName());
    // Decorative views pass moves to their nearest non-decorative ancestor.
    while (target != nullptr && target->isDecorative())
        target = target->parentCView();
    if (target == nullptr)
        return nullptr;
    CWindowRenderer *window = windowOf(target);
    // A blocked window's views get no moves, and hover does not change.
    if (window != nullptr && window->getAttrBool("is-blocked"))
        return nullptr;
    auto *popup = dynamic_cast<CWindowRenderer *>(shared->getPopupWindow());
    // With a popup open in another window, hover and hint are set here already, so they follow the
    // pointer even when the target has no renderer.
    if (popup != nullptr && popup != window && !isIn(target, shared->getPopupOpener())) {
        TARN_PASS_ON(shared->setHoverView(target));
        TARN_PASS_ON(shared->setHintView(hint, nullptr));
    }
    if (window == nullptr)
        return nullptr;
    // The first move into a window takes the pointer flag from every other window.
    if (!window->m_isPointerInside)
        setPointerWindow(window);
    if (!CViewBasePlacement::isEffectivelyDisabled(target)) {
        logAndRelease(window->updateWindowOrigin());
        const CRect &total = target->viewArea()->totalRect();
        CAttrMap event;
        // "button" carries the captured button code, or kNoButton when none is held.
        event.findOrInsert("button")->value.setInt(shared->capturedButton());
        copyParam(event, params, "is-button-l");
        copyParam(event, params, "is-button-r");
        copyParam(event, params, "is-alt");
        copyParam(event, params, "is-ctrl");
        copyParam(event, params, "is-shift");
        event.findOrInsert("x")->value.setReal(x - window->m_originX - total.x);
        event.findOrInsert("y")->value.setReal(y - window->m_originY - total.y);
        // A wheel turn of any distance is one step.
        const int32_t delta = paramInt(params, "delta");
        CString name("mouse-move");
        if (delta != 0) {
            event.findOrInsert("delta")->value.setInt(delta < 0 ? -1 : 1);
            name = CString("mouse-wheel");
        }
        TARN_PASS_ON(target->runEvent(name, event));
    }
    // Hover and hint follow the target even when it is disabled and got no event.
    TARN_PASS_ON(shared->setHoverView(target));
    return withLocation(shared->setHintView(hint, nullptr), kUnit, __LINE__, getFullName());
}

CError *CWindowRenderer::onMouseWheel(CAttrMap &params) {
    return withLocation(onMouseMove(params), kUnit, __LINE__, getFullName());
}

CError *CWindowRenderer::onMouseExit() {
    CWindowSharedData *shared = m_sharedData.find();
    // Only the window holding the pointer handles its leave. A blocked window, or any intercepting
    // view (such as during a drag), keeps hover and hint.
    if (shared == nullptr || !m_isPointerInside || getAttrBool("is-blocked") || shared->getInterceptView() != nullptr)
        return nullptr;
    m_isPointerInside = false;
    TARN_PASS_ON(shared->setHoverView(nullptr));
    // This window is passed along when the hint is cleared.
    return withLocation(shared->setHintView(nullptr, this), kUnit, __LINE__, getFullName());
}

CError *CWindowRenderer::onKeyPress(CAttrMap &params) { return routeKey(params, true); }

CError *CWindowRenderer::onKeyRelease(CAttrMap &params) { return routeKey(params, false); }

CError *CWindowRenderer::routeKey(CAttrMap &params, bool isPress) {
    CWindowSharedData *shared = m_sharedData.find();
    if (shared == nullptr || getAttrBool("is-blocked"))
        return nullptr;
    const bool alt = paramBool(params, "is-alt");
    const bool ctrl = paramBool(params, "is-ctrl");
    const bool shift = paramBool(params, "is-shift");
    // Modifiers take part in mapping the code; a code of 0 means the key is not routed.
    const int32_t code = routeKeyCode(paramInt(params, "keycode"), ctrl, shift);
    if (code == 0)
        return nullptr;
    // Keys go only to the view with key focus; without one, or when it is disabled, the key is
    // dropped.
    CView *view = shared->getKeyFocusView();
    if (view == nullptr || CViewBasePlacement::isEffectivelyDisabled(view))
        return nullptr;
    CAttrMap event;
    // The modifiers go to views as 1 or 0 integers, unlike the bools that mouse events copy.
    event.findOrInsert("is-alt")->value.setInt(alt ? 1 : 0);
    event.findOrInsert("is-ctrl")->value.setInt(ctrl ? 1 : 0);
    event.findOrInsert("is-shift")->value.setInt(shift ? 1 : 0);
    event.findOrInsert("keycode")->value.setInt(code);
    return withLocation(view->runEvent(isPress ? "key-press" : "key-release", event), kUnit, __LINE__, getFullName());
}

// --- activation, timers, popups and closing ---

CError *CWindowRenderer::onActivateWindow() {
    CWindowSharedData *shared = m_sharedData.find();
    auto *popup = shared != nullptr ? dynamic_cast<CWindowRenderer *>(shared->getPopupWindow()) : nullptr;
    CView *popupRoot = shared != nullptr ? shared->getPopupRootView() : nullptr;
    if (popup == nullptr || popupRoot == nullptr || m_rootView == nullptr)
        return nullptr;
    // Activating the popup's own window, or a window whose root lies inside the popup's root,
    // clears its deactivated mark, so the deactivate timer does not close it.
    if (m_rootView->isSameOrInside(popupRoot->getFullName()))
        return withLocation(popup->setAttr("popup-deactivated", "false", true), kUnit, __LINE__, getFullName());
    return nullptr;
}

CError *CWindowRenderer::onDeactivateWindow() {
    // Only the popup marks itself; its deactivate timer closes it on a later tick unless an
    // activation clears the mark first.
    if (getPopupWindow() != this)
        return nullptr;
    return withLocation(setAttr("popup-deactivated", "true", true), kUnit, __LINE__, getFullName());
}

CError *CWindowRenderer::onDeactivateTimer() {
    // Each tick closes the popup only while the mark set on deactivation is still there.
    if (!getAttrBool("popup-deactivated"))
        return nullptr;
    return withLocation(runEvent("close-window"), kUnit, __LINE__, getFullName());
}

CError *CWindowRenderer::onAutoClickTimer() {
    const double timeout = m_rootView->getAttrReal("auto-click-timeout");
    // A time below 1 means the timer is not yet armed: the first tick only arms it.
    if (m_autoClickTime < 1.0) {
        m_autoClickTime = timeout + renderClock();
        return nullptr;
    }
    // Clicks at most once per timeout: with a timeout of 2 armed at clock 10, a tick at 11 does
    // nothing and a tick at 12.1 clicks and rearms at 14.1.
    if (m_autoClickTime > renderClock())
        return nullptr;
    m_autoClickTime = timeout + renderClock();
    CWindowSharedData *shared = m_sharedData.find();
    const CPoint cursor = cursorOf(shared);
    CView *view = withoutClickThrough(hitTest(shared, cursor.x, cursor.y, false));
    // Only an enabled text view under the cursor in this window, which is not blocked, gets the
    // auto-click.
    if (view == nullptr || !isTextView(view) || CViewBasePlacement::isEffectivelyDisabled(view))
        return nullptr;
    if (windowOf(view) != this || getAttrBool("is-blocked"))
        return nullptr;
    logAndRelease(updateWindowOrigin());
    CAttrMap params;
    // The click is given in the view's coordinates, as a mouse press would be.
    params.findOrInsert("x")->value.setReal(cursor.x - m_originX - view->viewArea()->totalRect().x);
    params.findOrInsert("y")->value.setReal(cursor.y - m_originY - view->viewArea()->totalRect().y);
    return withLocation(view->runEvent("auto-click", params), kUnit, __LINE__, getFullName());
}

CError *CWindowRenderer::onResetAutoClick() {
    // Pushes the next auto-click one full timeout past now.
    m_autoClickTime = m_rootView->getAttrReal("auto-click-timeout") + renderClock();
    return nullptr;
}

CError *CWindowRenderer::onChangeKeyFocus(CAttrMap &params) {
    CWindowSharedData *shared = m_sharedData.find();
    if (shared == nullptr)
        return nullptr;
    // An empty or unknown name passes a null view; "is-tab" tells focus that it moved by tab.
    CView *view = resolveAs<CView>(this, params.findOrInsert("key-focus-view")->value.getText());
    return withLocation(shared->setKeyFocusView(this, view, paramBool(params, "is-tab")), kUnit, __LINE__,
                        getFullName());
}

CError *CWindowRenderer::onFocusLost() {
    CWindowSharedData *shared = m_sharedData.find();
    if (shared == nullptr)
        return nullptr;
    // The grace time belongs to the window whose text view took the key focus; any window of the editor losing
    // the system focus meanwhile keeps it: a window manager bounces the focus between the editor's windows as an
    // on-screen keyboard opens.
    double guard = m_focusGuardTime;
    if (CWindowRenderer *holder = windowOf(shared->getKeyFocusView()))
        guard = std::max(guard, holder->m_focusGuardTime);
    // The key focus is dropped only once the render clock passes the later of the two grace times.
    if (renderClock() > guard)
        TARN_PASS_ON(shared->setKeyFocusView(nullptr, nullptr, false));
    // Without a popup or a keyboard hook a focus loss also runs "mouse-button-reset", whose
    // handler here returns at once.
    if (shared->getPopupRootView() == nullptr && !isKeyboardHookInstalled())
        return withLocation(runEvent("mouse-button-reset"), kUnit, __LINE__, getFullName());
    return nullptr;
}

CError *CWindowRenderer::onCloseApp() {
    CWindowSharedData *shared = m_sharedData.find();
    auto *main = shared != nullptr ? dynamic_cast<CWindowRenderer *>(shared->getMainWindow()) : nullptr;
    // The host closes an embedded main window, so only a stand-alone main window is closed from
    // here.
    if (main == nullptr || main->isEmbedded() || main->rootView() == nullptr)
        return nullptr;
    return withLocation(main->rootView()->runEvent("close-window"), kUnit, __LINE__, getFullName());
}

CError *CWindowRenderer::onCloseWindow() {
    CWindowSharedData *shared = m_sharedData.find();
    if (shared == nullptr)
        return nullptr;
    // The shared data decides how the window closes.
    return withLocation(shared->closeWindow(this), kUnit, __LINE__, getFullName());
}

CError *CWindowRenderer::onConstrainWindow() { return withLocation(keepOnMonitor(), kUnit, __LINE__, getFullName()); }

CError *CWindowRenderer::onPerformCloseWindow() {
    CWindowSharedData *shared = m_sharedData.find();
    // A popup tells its opener it closed and clears itself from the shared popup before its window
    // goes.
    if (m_isPopupWindow && shared != nullptr) {
        // The opener's trouble must not keep the popup open: its error goes to the log.
        if (CObject *opener = shared->getPopupOpener())
            logAndRelease(withLocation(opener->runEvent("popup-closed"), kUnit, __LINE__, getFullName()));
        shared->setPopup(nullptr, nullptr);
    }
    // true also drops the timer subscriptions, so no tick reaches the closed window.
    stopWindow(true);
    // The root view's bridged state is released once the window has stopped.
    if (m_rootView != nullptr)
        m_rootView->releaseBridged();
    return nullptr;
}

CError *CWindowRenderer::onPopupChanged(CAttrMap &params) {
    const CString &openerName = params.findOrInsert("opener")->value.getText();
    const CString &popupName = params.findOrInsert("popup")->value.getText();
    CObject *opener = openerName.isEmpty() ? nullptr : findObject(openerName);
    CObject *popup = popupName.isEmpty() ? nullptr : findObject(popupName);
    // The popup view's "window" attribute names its renderer; empty or unknown names clear the
    // shared popup.
    CWindowRenderer *window =
        popup != nullptr ? resolveAs<CWindowRenderer>(this, popup->getAttrString("window")) : nullptr;
    if (CWindowSharedData *shared = m_sharedData.find())
        shared->setPopup(opener, window);
    return nullptr;
}

CError *CWindowRenderer::onPopupClose() {
    CWindowSharedData *shared = m_sharedData.find();
    CObject *popup = shared != nullptr ? shared->getPopupWindow() : nullptr;
    if (popup == nullptr)
        return nullptr;
    // Closes the shared popup, whichever window runs this event.
    return withLocation(popup->runEvent("close-window"), kUnit, __LINE__, getFullName());
}

// Registered so that the event name exists; it does nothing.
CError *CWindowRenderer::onMouseButtonReset() { return nullptr; }

// Registered so that the timer's tick has a handler; it does nothing.
CError *CWindowRenderer::onPopupPositionTimer() { return nullptr; }

// At most one store per tick, and only after the window moved.
CError *CWindowRenderer::onWinposStoreTimer() {
    if (!m_isPositionChanged)
        return nullptr;
    // The flag is cleared even when storing is off, so an old move is never written later.
    m_isPositionChanged = false;
    if (!m_isPositionStored || !m_isWindowCreated)
        return nullptr;
    return withLocation(storeWindowPosition(), kUnit, __LINE__, getFullName());
}

} // namespace tarn
