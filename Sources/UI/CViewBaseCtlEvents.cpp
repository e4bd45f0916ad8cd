/*
 * Registers the click-through attribute and the input events of every view, reads the
 * input-routing flags at initialisation, and implements the default event handlers. Thunks built
 * by the two macros cast the object back to this class, call the virtual handler and stamp any
 * error with the table unit and the entry's fixed line. Handlers that run bound commands stamp
 * errors with this unit instead. Mouse enter and exit pair their commands with the hover state,
 * and releaseFocus reaches the window through the root view's "window" attribute.
 */
#include "UI/CViewBaseCtlEvents.h"

#include "Core/CObjectClass.h"
#include "Core/PassOn.h"

namespace tarn {

namespace {
// Location stamped on errors from the bound commands, the hover steps and releaseFocus.
const char *const kUnit = "Sources/UI/CViewBaseCtlEvents";
// Location stamped by the table thunks and the attribute wrapper; kUnit marks the steps run inside
// the handlers.
const char *const kTableUnit = "Sources/UI/Controls/../CViewBaseCtlEvents";
using E = CViewBaseCtlEvents;

// One thunk per entry, each with the line of its declaration.
#define TARN_VIEW_EVENT(Operation, Line)                                                                               \
    static_cast<CEventHandler>(                                                                                        \
        [](CObject *object) { return withLocation(static_cast<E *>(object)->Operation(), kTableUnit, Line); })
// Same as the plain thunk, but for handlers that take the event's parameter map, passed through by
// reference.
#define TARN_VIEW_PARAM_EVENT(Operation, Line)                                                                         \
    static_cast<CEventParamHandler>([](CObject *object, CAttrMap &params) {                                            \
        return withLocation(static_cast<E *>(object)->Operation(params), kTableUnit, Line);                            \
    })
} // namespace

CViewBaseCtlEvents::~CViewBaseCtlEvents() = default;

namespace {

// Fixed locations of the handler entries and of the steps below: stored error texts carry them (see
// TARN_ATTR_WRAPPER_AT and TARN_PASS_ON_AT).
constexpr int32_t kIsClickThroughLine = 105;
constexpr int32_t kBlurLine = 113;
constexpr int32_t kFocusLine = 121;
constexpr int32_t kKeyPressLine = 133;
constexpr int32_t kKeyReleaseLine = 145;
constexpr int32_t kMouseCancelLine = 154;
constexpr int32_t kMouseCancelRLine = 163;
constexpr int32_t kMouseEnterLine = 171;
constexpr int32_t kMouseExitLine = 179;
constexpr int32_t kMouseTopExitLine = 187;
constexpr int32_t kMouseMoveLine = 204;
constexpr int32_t kMousePressLine = 217;
constexpr int32_t kMousePressRLine = 230;
constexpr int32_t kMouseReleaseLine = 241;
constexpr int32_t kMouseReleaseRLine = 252;
constexpr int32_t kMouseWheelLine = 262;
constexpr int32_t kMouseXButtonPressLine = 274;
constexpr int32_t kMouseXButtonReleaseLine = 286;
// Location stamped when the base initialisation fails.
constexpr int32_t kBaseInitLine = 13;
// Location stamped on an error from the window's focus-lost event.
constexpr int32_t kFocusLostLine = 33;
// The commands of the mouse events, and the hover state around them.
constexpr int32_t kMouseCancelCommandsLine = 80;
constexpr int32_t kMouseCancelRCommandsLine = 88;
constexpr int32_t kMouseEnterCommandsLine = 96;
constexpr int32_t kHoverLine = 97;
constexpr int32_t kMouseExitCommandsLine = 105;
constexpr int32_t kUnhoverLine = 106;
constexpr int32_t kMouseMoveCommandsLine = 121;
constexpr int32_t kMousePressCommandsLine = 129;
constexpr int32_t kMousePressRCommandsLine = 137;
constexpr int32_t kMouseReleaseCommandsLine = 145;
constexpr int32_t kMouseReleaseRCommandsLine = 153;

} // namespace

// The base registers first. Only is-click-through gets a setter; the other three flags are only
// declared and are read once by init, and nothing shown here updates their cached members
// afterwards.
void CViewBaseCtlEvents::buildAttrTable(CObjectClass *record) {
    CViewBaseState::buildAttrTable(record);
    record->addAttr("is-click-through", TARN_ATTR_WRAPPER_AT(E, attrIsClickThrough, kTableUnit, kIsClickThroughLine));
    record->addEvent("blur", TARN_VIEW_EVENT(onBlur, kBlurLine));
    record->addEvent("focus", TARN_VIEW_PARAM_EVENT(onFocus, kFocusLine));
    record->addEvent("key-press", TARN_VIEW_PARAM_EVENT(onKeyPress, kKeyPressLine));
    record->addEvent("key-release", TARN_VIEW_PARAM_EVENT(onKeyRelease, kKeyReleaseLine));
    record->addEvent("mouse-cancel", TARN_VIEW_EVENT(onMouseCancel, kMouseCancelLine));
    record->addEvent("mouse-cancel-r", TARN_VIEW_EVENT(onMouseCancelR, kMouseCancelRLine));
    record->addEvent("mouse-enter", TARN_VIEW_EVENT(onMouseEnter, kMouseEnterLine));
    record->addEvent("mouse-exit", TARN_VIEW_EVENT(onMouseExit, kMouseExitLine));
    record->addEvent("mouse-top-exit", TARN_VIEW_EVENT(onMouseTopExit, kMouseTopExitLine));
    record->addEvent("mouse-move", TARN_VIEW_PARAM_EVENT(onMouseMove, kMouseMoveLine));
    record->addEvent("mouse-press", TARN_VIEW_PARAM_EVENT(onMousePress, kMousePressLine));
    record->addEvent("mouse-press-r", TARN_VIEW_PARAM_EVENT(onMousePressR, kMousePressRLine));
    record->addEvent("mouse-release", TARN_VIEW_PARAM_EVENT(onMouseRelease, kMouseReleaseLine));
    record->addEvent("mouse-release-r", TARN_VIEW_PARAM_EVENT(onMouseReleaseR, kMouseReleaseRLine));
    record->addEvent("mouse-wheel", TARN_VIEW_PARAM_EVENT(onMouseWheel, kMouseWheelLine));
    record->addEvent("mouse-xbutton-press", TARN_VIEW_PARAM_EVENT(onMouseXButtonPress, kMouseXButtonPressLine));
    record->addEvent("mouse-xbutton-release", TARN_VIEW_PARAM_EVENT(onMouseXButtonRelease, kMouseXButtonReleaseLine));
    // Read by name at initialisation or by the operations that use them.
    record->declareAttr("is-click-through", CAttrType::boolean);
    record->declareAttr("is-focusable", CAttrType::boolean);
    record->declareAttr("is-intercepting", CAttrType::boolean);
    record->declareAttr("is-intercepting-allow-childs", CAttrType::boolean);
}

#undef TARN_VIEW_EVENT
#undef TARN_VIEW_PARAM_EVENT

CError *CViewBaseCtlEvents::init() {
    // A base error is passed on with this location before any flag is read.
    TARN_PASS_ON_AT(CViewBaseState::init(), kBaseInitLine);
    // Each flag is copied into a member once; the getters in the header read these copies.
    m_isClickThrough = getAttrBool("is-click-through");
    m_isFocusable = getAttrBool("is-focusable");
    m_isIntercepting = getAttrBool("is-intercepting");
    m_isInterceptingAllowChilds = getAttrBool("is-intercepting-allow-childs");
    return nullptr;
}

// Keeps the cached flag in step when is-click-through is assigned after init.
CError *CViewBaseCtlEvents::attrIsClickThrough(CAttrValue &value) {
    m_isClickThrough = value.getBool();
    return nullptr;
}

// Runs the commands bound to eventName with the optional parameters (null for events without them)
// and stamps any error with this unit, the caller's line and the view's full name.
CError *CViewBaseCtlEvents::commands(const char *eventName, CAttrMap *params, int32_t line) {
    return withLocation(runCommand(eventName, params), kUnit, line, getFullName());
}

// These handlers run no commands and always succeed; a view class overrides them to react.
CError *CViewBaseCtlEvents::onBlur() { return nullptr; }
CError *CViewBaseCtlEvents::onFocus(CAttrMap &) { return nullptr; }
CError *CViewBaseCtlEvents::onKeyPress(CAttrMap &) { return nullptr; }
CError *CViewBaseCtlEvents::onKeyRelease(CAttrMap &) { return nullptr; }
// Cancel events run their commands with no parameters.
CError *CViewBaseCtlEvents::onMouseCancel() { return commands("mouse-cancel", nullptr, kMouseCancelCommandsLine); }
CError *CViewBaseCtlEvents::onMouseCancelR() { return commands("mouse-cancel-r", nullptr, kMouseCancelRCommandsLine); }

CError *CViewBaseCtlEvents::onMouseEnter() {
    // The commands see the view as it was before the pointer came.
    if (CError *error = commands("mouse-enter", nullptr, kMouseEnterCommandsLine))
        return error;
    // Reached only when the commands succeed; an error from them leaves the hover state as it was.
    return withLocation(setState("hover", false), kUnit, kHoverLine, getFullName());
}

CError *CViewBaseCtlEvents::onMouseExit() {
    if (CError *error = commands("mouse-exit", nullptr, kMouseExitCommandsLine))
        return error;
    // As on entry, the commands run first, while the hover state is still as it was; an error from
    // them skips the unset.
    return withLocation(unsetState("hover", false), kUnit, kUnhoverLine, getFullName());
}

// Does nothing by default.
CError *CViewBaseCtlEvents::onMouseTopExit() { return nullptr; }
// Pointer events hand their parameter map through to the commands.
CError *CViewBaseCtlEvents::onMouseMove(CAttrMap &params) {
    return commands("mouse-move", &params, kMouseMoveCommandsLine);
}
CError *CViewBaseCtlEvents::onMousePress(CAttrMap &params) {
    return commands("mouse-press", &params, kMousePressCommandsLine);
}
CError *CViewBaseCtlEvents::onMousePressR(CAttrMap &params) {
    return commands("mouse-press-r", &params, kMousePressRCommandsLine);
}
CError *CViewBaseCtlEvents::onMouseRelease(CAttrMap &params) {
    return commands("mouse-release", &params, kMouseReleaseCommandsLine);
}
CError *CViewBaseCtlEvents::onMouseReleaseR(CAttrMap &params) {
    return commands("mouse-release-r", &params, kMouseReleaseRCommandsLine);
}
CError *CViewBaseCtlEvents::onMouseWheel(CAttrMap &) { return nullptr; }
CError *CViewBaseCtlEvents::onMouseXButtonPress(CAttrMap &) { return nullptr; }
CError *CViewBaseCtlEvents::onMouseXButtonRelease(CAttrMap &) { return nullptr; }

// Returns no error when there is no root view, or when the root's "window" attribute names no
// object that findObject locates. Otherwise the window runs its focus-lost event, and any error
// gets this unit's location.
CError *CViewBaseCtlEvents::releaseFocus() {
    if (rootView() == nullptr)
        return nullptr;
    CObject *window = findObject(rootView()->getAttrString("window"));
    if (window == nullptr)
        return nullptr;
    return withLocation(window->runEvent("focus-lost"), kUnit, kFocusLostLine, getFullName());
}

} // namespace tarn
