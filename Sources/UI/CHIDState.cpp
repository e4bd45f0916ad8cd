/*
 * Fills an editor's shared input state from one of two sources: the system, by polling the cursor
 * and the asynchronous key states, or the attributes of a mouse or key event. It also manages the
 * single keyboard hook of the process. The hook record sits behind one lock; install, remove and
 * query each take that lock. The hook procedure holds the lock while it forwards a key to the
 * registered window by a synchronous send, so the window handles the key inside the lock.
 */
#include "UI/CHIDState.h"

#include "Core/EventParams.h"
#include "Platform/CCriticalSection.h"
#include "Platform/Input.h"
#include "Platform/ThreadId.h"
#include "Platform/WindowMessage.h"

namespace tarn {

namespace {

// The one hook record of the process. The lock is re-entrant: a delivered key may move key focus, and so
// install or remove the hook, on the same thread while the lock is held.
struct KeyboardHookRecord {
    CCriticalSection lock{CCriticalSection::kDefaultSpinCount};
    platform::WindowHandle target = nullptr;
    platform::HookHandle hook = nullptr;
};

KeyboardHookRecord &hookRecord() {
    // A function-local static, built on first use, so the record exists before the first hook call
    // whatever the static initialisation order.
    static KeyboardHookRecord record;
    return record;
}

// The asynchronous key state sets its top bit while the key is down, which makes the signed 16-bit
// value negative.
bool isDown(int16_t state) { return state < 0; }

// Caller holds the lock.
void clearHook(KeyboardHookRecord &record) {
    // The target is cleared even when no hook is held, as after a failed installation.
    record.target = nullptr;
    if (record.hook != nullptr) {
        platform::removeHook(record.hook);
        record.hook = nullptr;
    }
}

} // namespace

void CHIDState::poll(bool updatePosition, bool updateTracking) {
    if (updatePosition) {
        int32_t cursorX = 0;
        int32_t cursorY = 0;
        // When the position cannot be read, x and y keep their previous values.
        if (platform::cursorPosition(cursorX, cursorY)) {
            x = cursorX;
            y = cursorY;
        }
    }
    isAlt = isDown(platform::asyncKeyState(platform::virtualKeyMenu));
    isCtrl = isDown(platform::asyncKeyState(platform::virtualKeyControl));
    isButtonL = isDown(platform::asyncKeyState(platform::virtualKeyLeftButton));
    isButtonR = isDown(platform::asyncKeyState(platform::virtualKeyRightButton));
    isShift = isDown(platform::asyncKeyState(platform::virtualKeyShift));
    // The anchor follows only when the position was refreshed; updateTracking alone leaves it in
    // place.
    if (updatePosition && updateTracking) {
        trackX = x;
        trackY = y;
    }
}

void CHIDState::setFromMouseEvent(const CAttrMap &attrs) {
    x = readParamReal(attrs, "x");
    y = readParamReal(attrs, "y");
    isButtonL = readParamBool(attrs, "is-button-l");
    isButtonR = readParamBool(attrs, "is-button-r");
    isAlt = readParamBool(attrs, "is-alt");
    isCtrl = readParamBool(attrs, "is-ctrl");
    isShift = readParamBool(attrs, "is-shift");
    // Each mouse event resets the drag anchor to the event's position.
    trackX = x;
    trackY = y;
}

void CHIDState::setFromKeyEvent(const CAttrMap &attrs) {
    isAlt = readParamBool(attrs, "is-alt");
    isCtrl = readParamBool(attrs, "is-ctrl");
    isShift = readParamBool(attrs, "is-shift");
}

void installKeyboardHook(platform::WindowHandle window) {
    KeyboardHookRecord &record = hookRecord();
    CCriticalSectionLock hold(record.lock);
    // Any earlier registration is dropped first, even one for the same window, so a second install
    // never leaves two hooks chained.
    if (record.target != nullptr) {
        CCriticalSectionLock again(record.lock);
        clearHook(record);
    }
    record.target = window;
    record.hook = platform::setKeyboardHook(&keyboardHookProc, nullptr, platform::currentThreadId(), nullptr);
}

void removeKeyboardHook(platform::WindowHandle window) {
    KeyboardHookRecord &record = hookRecord();
    CCriticalSectionLock hold(record.lock);
    if (window != nullptr && record.target == window)
        clearHook(record);
}

bool isKeyboardHookInstalled() {
    KeyboardHookRecord &record = hookRecord();
    CCriticalSectionLock hold(record.lock);
    return record.hook != nullptr;
}

intptr_t keyboardHookProc(int32_t code, uintptr_t wordParameter, intptr_t longParameter) {
    KeyboardHookRecord &record = hookRecord();
    CCriticalSectionLock hold(record.lock);
    if (code == platform::hookCodeAction && record.target != nullptr) {
        // The transition bit of the long parameter chooses between the up and down private
        // messages.
        const bool up = (static_cast<uint64_t>(longParameter) & platform::keyTransitionUp) != 0;
        platform::sendWindowMessage(record.target, up ? kKeyUpMessage : kKeyDownMessage, wordParameter, longParameter);
        return 1;
    }
    return platform::callNextHook(record.hook, code, wordParameter, longParameter);
}

} // namespace tarn
