/*
 * Turns the platform messages of an editor window into the renderer's named events with attribute
 * maps. translateWindowMessage switches on the message and passes each kind to a helper, which
 * fills the map (screen point, button, modifier flags, key codes, update rectangle) and runs the
 * event through runEvent, which tags any error with this unit and the calling line. Mouse moves
 * and the leave message share the renderer's isMouseTracked, and paint sets the renderer's paintDC
 * only while the "paint" event runs. Messages with no case go to the platform's default procedure
 * when the caller passes a result slot.
 */
#include "UI/CWindowProc.h"

#include "Core/CString.h"
#include "Platform/Input.h"
#include "Platform/WindowMessage.h"
#include "Platform/WindowPaint.h"
#include "UI/CHIDState.h"
#include "UI/CWindowMessageTarget.h"
#include "UI/FocusOnMousePress.h"
#include "UI/KeyCodeTable.h"

namespace tarn {

namespace {

using namespace platform;

const char *const kUnit = "Sources/UI/CWindowProc";

// The button code of the "button" attribute.
constexpr int32_t kButtonLeft = 'L';
constexpr int32_t kButtonRight = 'R';
constexpr int32_t kButtonMiddle = 'M';
constexpr int32_t kButtonExtra = 'X';

// Bits 0 to 15 and 16 to 31, both unsigned. Example: 0x0003FFFB gives a low word of 65531, which
// signedHalf turns into -5, and a high word of 3.
int32_t lowWord(uintptr_t value) { return static_cast<int32_t>(value & 0xFFFF); }
int32_t highWord(uintptr_t value) { return static_cast<int32_t>((value >> 16) & 0xFFFF); }
// A 16-bit half of a point as the system packs it: above 32767 it stands for a negative value.
int32_t signedHalf(int32_t half) { return half > 32767 ? half - 65536 : half; }

void setInt(CAttrMap &params, const char *name, int32_t value) { params.findOrInsert(name)->value.setInt(value); }

int32_t flag(uintptr_t bits, uintptr_t mask) { return (bits & mask) != 0 ? 1 : 0; }
// A negative key state counts as held down.
int32_t keyDown(uint32_t virtualKey) { return keyState(virtualKey) < 0 ? 1 : 0; }

// "x" and "y" of a mouse message: the window's screen origin plus the signed client point.
void setScreenPoint(CAttrMap &params, WindowHandle window, intptr_t longParameter) {
    // If the window rectangle cannot be read, a default-constructed rect is used in its place.
    // Example: left 100 and a low word of 65531 give x = 100 + (-5) = 95.
    WindowRect rect;
    if (!windowRect(window, rect))
        rect = WindowRect();
    const auto bits = static_cast<uintptr_t>(longParameter);
    setInt(params, "x", rect.left + signedHalf(lowWord(bits)));
    setInt(params, "y", rect.top + signedHalf(highWord(bits)));
}

// Alt comes from the current keyboard state, unlike the other flags, which come from
// wordParameter.
void setMouseFlags(CAttrMap &params, uintptr_t wordParameter) {
    setInt(params, "is-button-l", flag(wordParameter, mouseKeyLeftButton));
    setInt(params, "is-button-r", flag(wordParameter, mouseKeyRightButton));
    setInt(params, "is-alt", keyDown(virtualKeyMenu));
    setInt(params, "is-ctrl", flag(wordParameter, mouseKeyControl));
    setInt(params, "is-shift", flag(wordParameter, mouseKeyShift));
}

bool isRelease(uint32_t message) {
    return message == windowMessageLeftButtonUp || message == windowMessageRightButtonUp ||
           message == windowMessageMiddleButtonUp || message == windowMessageExtraButtonUp;
}

bool isDoubleClick(uint32_t message) {
    return message == windowMessageLeftButtonDoubleClick || message == windowMessageRightButtonDoubleClick ||
           message == windowMessageMiddleButtonDoubleClick || message == windowMessageExtraButtonDoubleClick;
}

// Relies on the message constants lying in blocks ordered left, right, middle, each ending with
// its double click. Example: a right button up is above the left double click and at most the
// right double click, so it gives kButtonRight. Anything above the middle double click counts as
// extra.
int32_t buttonOf(uint32_t message) {
    if (message <= windowMessageLeftButtonDoubleClick)
        return kButtonLeft;
    if (message <= windowMessageRightButtonDoubleClick)
        return kButtonRight;
    if (message <= windowMessageMiddleButtonDoubleClick)
        return kButtonMiddle;
    return kButtonExtra;
}

// The caller passes its own __LINE__, so the error names the helper that ran the event.
CError *runEvent(CWindowMessageTarget *renderer, const char *name, CAttrMap &params, int line) {
    return withLocation(renderer->runWindowEvent(CString(name), params), kUnit, line);
}

CError *runPlainEvent(CWindowMessageTarget *renderer, const char *name, int line) {
    CAttrMap params;
    return runEvent(renderer, name, params, line);
}

CError *translateMouseButton(WindowHandle window, uint32_t message, uintptr_t wordParameter, intptr_t longParameter,
                             CWindowMessageTarget *renderer) {
    CAttrMap params;
    setScreenPoint(params, window, longParameter);
    setMouseFlags(params, wordParameter);
    // A press and a double click both count as down.
    const int32_t down = isRelease(message) ? 0 : 1;
    setInt(params, "button", buttonOf(message));
    setInt(params, "is-button-down", down);
    setInt(params, "is-double-click", isDoubleClick(message) ? 1 : 0);
    // Focus moves to the renderer's own window, only on a down and only when focusOnMousePress
    // allows it.
    if (down && focusOnMousePress())
        setFocus(renderer->windowHandle);
    return runEvent(renderer, "mouse-button", params, __LINE__);
}

// The platform numbers its extra buttons the other way round from the program, in all three attributes.
CError *translateExtraButton(WindowHandle window, uint32_t message, uintptr_t wordParameter, intptr_t longParameter,
                             CWindowMessageTarget *renderer) {
    // This map has no left or right button flags and no alt, unlike translateMouseButton.
    CAttrMap params;
    setScreenPoint(params, window, longParameter);
    setInt(params, "is-ctrl", flag(wordParameter, mouseKeyControl));
    setInt(params, "is-shift", flag(wordParameter, mouseKeyShift));
    setInt(params, "is-xbutton1", flag(wordParameter, mouseKeyExtraButton2));
    setInt(params, "is-xbutton2", flag(wordParameter, mouseKeyExtraButton1));
    // Example: a high word equal to extraButton1 sets "xbutton" to 2. A value matching neither
    // button leaves "xbutton" out of the map.
    const int32_t which = highWord(wordParameter);
    if (which == static_cast<int32_t>(extraButton1))
        setInt(params, "xbutton", 2);
    else if (which == static_cast<int32_t>(extraButton2))
        setInt(params, "xbutton", 1);
    setInt(params, "button", kButtonExtra);
    setInt(params, "is-button-down", isRelease(message) ? 0 : 1);
    setInt(params, "is-double-click", isDoubleClick(message) ? 1 : 0);
    return runEvent(renderer, "mouse-xbutton", params, __LINE__);
}

CError *translateWheel(uintptr_t wordParameter, intptr_t longParameter, CWindowMessageTarget *renderer) {
    CAttrMap params;
    // One step per message, whatever the distance; no distance counts as down.
    setInt(params, "delta", signedHalf(highWord(wordParameter)) > 0 ? 1 : -1);
    const auto bits = static_cast<uintptr_t>(longParameter);
    // Taken as they come, without the window origin that setScreenPoint adds for the other mouse
    // events.
    setInt(params, "x", signedHalf(lowWord(bits)));
    setInt(params, "y", signedHalf(highWord(bits)));
    setMouseFlags(params, wordParameter);
    return runEvent(renderer, "mouse-wheel", params, __LINE__);
}

CError *translateMouseMove(WindowHandle window, uintptr_t wordParameter, intptr_t longParameter,
                           CWindowMessageTarget *renderer) {
    // Asks for a leave notification once; the leave case clears the flag, so the first move after
    // leaving asks again.
    if (renderer->isMouseTracked == 0) {
        renderer->isMouseTracked = 1;
        trackMouseLeave(window);
    }
    CAttrMap params;
    setScreenPoint(params, window, longParameter);
    setMouseFlags(params, wordParameter);
    return runEvent(renderer, "mouse-move", params, __LINE__);
}

// Focus moving to a helper window of the same editor instance is no loss: the helper never keeps it.
CError *translateKillFocus(uintptr_t wordParameter, CWindowMessageTarget *renderer) {
    // Two checks, either of which keeps "focus-lost" from running: the instance's last clicked
    // window is a helper, or wordParameter, taken as a window handle, is the top level of a helper
    // window.
    CWindowMessageTarget *clicked = renderer->getClickedWindow();
    if (clicked != nullptr && clicked->isHelperWindow)
        return nullptr;
    CWindowMessageTarget *receiver = renderer->findWindowByTopLevel(reinterpret_cast<WindowHandle>(wordParameter));
    if (receiver != nullptr && receiver->isHelperWindow)
        return nullptr;
    return runPlainEvent(renderer, "focus-lost", __LINE__);
}

CError *translatePaint(WindowHandle window, uintptr_t wordParameter, CWindowMessageTarget *renderer) {
    WindowRect update;
    // With no update area, nothing is painted and no event runs.
    if (!updateRect(window, update))
        return nullptr;
    PaintSession session;
    SurfaceContext context = reinterpret_cast<SurfaceContext>(wordParameter);
    // A context passed in wordParameter is used as it is. Only when none is given does this code
    // open and close its own paint session.
    const bool ownPaint = context == nullptr;
    if (ownPaint)
        context = beginPaint(window, session);
    if (context == nullptr)
        return nullptr;
    // Drawing then starts at the window's corner whatever origin the context had.
    setContextOrigin(context, 0, 0);
    double width = 0.0;
    double height = 0.0;
    renderer->getWindowSize(width, height);
    // Clipped to the renderer's size, rounded half away from zero. Example: 199.5 by 100.4 clips
    // to 200 by 100.
    intersectContextClip(context, 0, 0, static_cast<int32_t>(roundHalfAway(width)),
                         static_cast<int32_t>(roundHalfAway(height)));
    renderer->paintDC = context;
    CAttrMap params;
    setInt(params, "x", update.left);
    setInt(params, "y", update.top);
    setInt(params, "width", update.right - update.left);
    setInt(params, "height", update.bottom - update.top);
    CError *error = runEvent(renderer, "paint", params, __LINE__);
    // The context is gone with the paint; nothing may draw into it afterwards.
    renderer->paintDC = nullptr;
    if (ownPaint)
        endPaint(window, session);
    return error;
}

CError *translateKey(uint32_t message, uintptr_t wordParameter, CWindowMessageTarget *renderer) {
    uint8_t state[256] = {};
    keyboardState(state);
    char16_t units[8] = {};
    const auto virtualKey = static_cast<uint32_t>(wordParameter);
    // Translates with the full current keyboard state into at most 8 units.
    int32_t count = toUnicode(virtualKey, 0, state, units, 8, 0);
    if (count < 0)
        return nullptr; // a dead key waits for the next one
    if (count == 0) {
        // Keys that give no character are looked up in the key code table; a key with no code
        // there is ignored.
        const int32_t code = findKeyCode(virtualKey);
        if (code == 0)
            return nullptr;
        units[0] = static_cast<char16_t>(code);
        count = 1;
    }
    const int32_t alt = keyDown(virtualKeyMenu);
    const int32_t ctrl = keyDown(virtualKeyControl);
    const int32_t shift = keyDown(virtualKeyShift);
    const char *name = message == kKeyDownMessage ? "key-press" : "key-release";
    // One event per unit, in order; the first failing event stops the rest and its error is
    // returned.
    for (int32_t i = 0; i < count && i < 8; ++i) {
        const int32_t c = units[i];
        int32_t code = c;
        // The control characters are checked before the ctrl rule. Example: ctrl+H giving unit 8
        // becomes kKeyCodeBackspace, while a unit of 1 with ctrl held becomes 1 + 0x40 = 65.
        if (c == 8)
            code = kKeyCodeBackspace;
        else if (c == 9)
            code = kKeyCodeTab;
        else if (c == 13)
            code = kKeyCodeEnter;
        else if (c == 27)
            code = kKeyCodeEscape;
        else if (ctrl && c >= 1 && c <= 26)
            code = c + 0x40;
        CAttrMap params;
        setInt(params, "is-alt", alt);
        setInt(params, "is-ctrl", ctrl);
        setInt(params, "is-shift", shift);
        setInt(params, "keycode", code);
        if (CError *error = runEvent(renderer, name, params, __LINE__))
            return error;
    }
    return nullptr;
}

} // namespace

CError *translateWindowMessage(WindowHandle window, uint32_t message, uintptr_t wordParameter, intptr_t longParameter,
                               CWindowMessageTarget *renderer, intptr_t *result) {
    switch (message) {
    case windowMessageActivate:
        // A non-zero low word means the window was activated.
        return runPlainEvent(renderer, lowWord(wordParameter) != 0 ? "activate-window" : "deactivate-window", __LINE__);
    case windowMessageActivateApp:
        // When the application loses activation (wordParameter 0), the instance's open popup is
        // sent its own "close-window".
        if (wordParameter == 0)
            if (CWindowMessageTarget *popup = renderer->getPopupWindow())
                return runPlainEvent(popup, "close-window", __LINE__);
        return nullptr;
    case windowMessageClose:
        // Closing the window is reported as a request to close the app, not the window.
        return runPlainEvent(renderer, "close-app", __LINE__);
    case windowMessageKillFocus:
        return translateKillFocus(wordParameter, renderer);
    case windowMessagePaint:
        return translatePaint(window, wordParameter, renderer);
    case windowMessageMouseMove:
        return translateMouseMove(window, wordParameter, longParameter, renderer);
    case windowMessageLeftButtonDown:
    case windowMessageLeftButtonUp:
    case windowMessageLeftButtonDoubleClick:
    case windowMessageRightButtonDown:
    case windowMessageRightButtonUp:
    case windowMessageRightButtonDoubleClick:
    case windowMessageMiddleButtonDown:
    case windowMessageMiddleButtonUp:
    case windowMessageMiddleButtonDoubleClick:
        return translateMouseButton(window, message, wordParameter, longParameter, renderer);
    case windowMessageExtraButtonDown:
    case windowMessageExtraButtonUp:
    case windowMessageExtraButtonDoubleClick:
        return translateExtraButton(window, message, wordParameter, longParameter, renderer);
    case windowMessageMouseWheel:
        return translateWheel(wordParameter, longParameter, renderer);
    case windowMessageMouseLeave:
        // Cleared before the event runs, so the next move asks for tracking again even if
        // "mouse-exit" fails.
        renderer->isMouseTracked = 0;
        return runPlainEvent(renderer, "mouse-exit", __LINE__);
    case kKeyDownMessage:
    case kKeyUpMessage:
        return translateKey(message, wordParameter, renderer);
    default:
        // Only unhandled messages write the result; handled ones leave it as the caller set it.
        if (result != nullptr)
            *result = defaultWindowProcedure(window, message, wordParameter, longParameter);
        return nullptr;
    }
}

} // namespace tarn
