/*
 * Simulates keyboard, mouse, focus and capture for a headless desktop. pressKey updates the
 * asynchronous key table at once and queues the key to a per-thread message target; when that
 * thread pumps, deliverKey runs the hooks, updates the message-driven key table and sends the key
 * to the focused window. Mouse calls store the cursor, tell a tracked window it was left, and post
 * to the capture window or the window under the point in client coordinates. All state sits in one
 * locked InputState, and window messages and hooks run outside that lock.
 */
#include "Platform/Cursor.h"
#include "Platform/HeadlessInput.h"
#include "Platform/Input.h"
#include "Platform/ThreadId.h"
#include "Platform/posix/MessageQueue.h"
#include "Platform/posix/WindowRecords.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

namespace tarn::platform {

namespace {

// One keyboard hook: the handle given to its owner, its procedure and the thread it was set for;
// lookups only pick hooks of the calling thread.
struct Hook {
    HookHandle handle;
    KeyboardHookProcedure procedure;
    std::uint32_t thread;
};

// The input state of the headless desktop. Procedures and hooks are never called with the lock held.
struct InputState {
    std::mutex lock;
    std::uint8_t keys[256] = {};      // as the thread's messages left them
    std::uint8_t asyncKeys[256] = {}; // as the keys are now
    // Receives key messages from deliverKey; forgetInputWindow clears it.
    WindowHandle focus = nullptr;
    // When set, mouse clicks and moves go here, whatever window lies under the point.
    WindowHandle capture = nullptr;
    // The window waiting for its leave notification; cleared as the notification is posted.
    WindowHandle tracked = nullptr;
    // Pending dead acute, 0 when none; the next toUnicode call that yields a character consumes
    // it.
    char16_t deadKey = 0;
    // Newest first, as the system calls them.
    std::vector<Hook> hooks;
    // The last hook number handed out; the first handle is 1, so no handle is null.
    std::uintptr_t lastHook = 0;
};

InputState &input() {
    // Allocated once and never deleted, so it stays usable during static destruction.
    static InputState *instance = new InputState;
    return *instance;
}

// Bit 0x80 marks a held key; the key is masked to the table's 256 entries.
bool isDown(const std::uint8_t state[256], std::uint32_t key) { return (state[key & 0xFF] & 0x80) != 0; }

// The queued key events of a thread reach the hooks through this target when the thread pumps.
constexpr std::uint32_t kKeyEvent = 0x0100;

void deliverKey(void *, WindowHandle, std::uint32_t, std::uintptr_t virtualKey, std::intptr_t longParameter);

WindowHandle keyTarget() {
    // thread_local, so each thread gets its own target, created on its first press.
    thread_local WindowHandle target = createMessageTarget(&deliverKey, nullptr);
    return target;
}

// Bit 0x01 is the toggle and flips only on a press from up, so repeats leave it alone: 0x00
// pressed becomes 0x81, released 0x01, pressed again 0x80.
void setKey(std::uint8_t state[256], std::uint32_t key, bool down) {
    std::uint8_t &entry = state[key & 0xFF];
    if (down && !(entry & 0x80))
        entry ^= 0x01; // a press toggles
    entry = static_cast<std::uint8_t>(down ? entry | 0x80 : entry & ~0x80);
}

void deliverKey(void *, WindowHandle, std::uint32_t, std::uintptr_t virtualKey, std::intptr_t longParameter) {
    // keyTransitionUp set in the long parameter marks a release.
    const bool down = (static_cast<std::uint32_t>(longParameter) & keyTransitionUp) == 0;
    // Hooks run before the key table changes, so a hook reading keyState still sees the state from
    // before this key; a nonzero result keeps the key from the focused window.
    const std::intptr_t swallowed = runKeyboardHooks(hookCodeAction, virtualKey, longParameter);
    WindowHandle focus;
    {
        InputState &s = input();
        std::lock_guard<std::mutex> hold(s.lock);
        setKey(s.keys, static_cast<std::uint32_t>(virtualKey), down);
        focus = s.focus;
    }
    // The focus is read under the lock but the message is sent after it is released.
    if (!swallowed && focus)
        sendWindowMessage(focus, down ? windowMessageKeyDown : windowMessageKeyUp, virtualKey, longParameter);
}

// The window that receives the mouse at a screen point; with its client origin.
WindowHandle mouseWindow(std::int32_t x, std::int32_t y, std::int32_t &clientX, std::int32_t &clientY) {
    WindowHandle window;
    {
        InputState &s = input();
        std::lock_guard<std::mutex> hold(s.lock);
        window = s.capture;
    }
    if (!window)
        window = windowAtScreenPoint(x, y);
    WindowRect rect;
    if (!window || !windowRect(window, rect))
        return nullptr;
    // The client origin is the window rect's top-left: for a window at left 100, top 50, the
    // screen point (130, 70) becomes (30, 20).
    clientX = x - rect.left;
    clientY = y - rect.top;
    return window;
}

// Posts the leave notification to a tracked window that the cursor is no longer over.
void checkLeave(std::int32_t x, std::int32_t y) {
    WindowHandle tracked;
    {
        InputState &s = input();
        std::lock_guard<std::mutex> hold(s.lock);
        tracked = s.tracked;
    }
    if (!tracked)
        return;
    WindowRect rect;
    // Still over the tracked window, so tracking goes on; a window whose rect can no longer be
    // read counts as left.
    if (windowRect(tracked, rect) && windowAtScreenPoint(x, y) == tracked)
        return;
    {
        InputState &s = input();
        std::lock_guard<std::mutex> hold(s.lock);
        // Cleared before posting, so each tracking ends in a single notification.
        s.tracked = nullptr;
    }
    postWindowMessage(tracked, windowMessageMouseLeave, 0, 0);
}

// The leave check at the screen point (x, y), then a mouse move with the keys to the window under it, if any.
void postMouseMove(std::int32_t x, std::int32_t y, std::uintptr_t keys) {
    checkLeave(x, y);
    std::int32_t clientX = 0, clientY = 0;
    if (WindowHandle window = mouseWindow(x, y, clientX, clientY))
        postWindowMessage(window, windowMessageMouseMove, keys, packPoint(clientX, clientY));
}

// The US layout: the character of a key under the shift states, 0 for none.
char16_t usCharacter(std::uint32_t key, bool shift, bool capsLock) {
    // A capital letter when exactly one of Shift and Caps Lock is on; with both on, 'A' gives 'a'.
    if (key >= 'A' && key <= 'Z')
        return static_cast<char16_t>(shift != capsLock ? key : key - 'A' + 'a');
    if (key >= '0' && key <= '9')
        return shift ? u")!@#$%^&*("[key - '0'] : static_cast<char16_t>(key);
    struct Row {
        std::uint32_t key;
        char16_t plain, shifted;
    };
    // Keys other than letters and digits, each with its plain and shifted character; Space,
    // Backspace, Tab, Enter and Escape give the same either way.
    static const Row rows[] = {{virtualKeySpace, u' ', u' '},
                               {0xBA, u';', u':'},
                               {0xBB, u'=', u'+'},
                               {0xBC, u',', u'<'},
                               {0xBD, u'-', u'_'},
                               {0xBE, u'.', u'>'},
                               {0xBF, u'/', u'?'},
                               {0xC0, u'`', u'~'},
                               {0xDB, u'[', u'{'},
                               {0xDC, u'\\', u'|'},
                               {0xDD, u']', u'}'},
                               {virtualKeyOemQuote, u'\'', u'"'},
                               {virtualKeyBack, 8, 8},
                               {virtualKeyTab, 9, 9},
                               {virtualKeyReturn, 13, 13},
                               {virtualKeyEscape, 27, 27}};
    for (const Row &row : rows)
        if (row.key == key)
            return shift ? row.shifted : row.plain;
    // Any key not in the table has no character.
    return 0;
}

// The vowel with the acute accent, or 0.
char16_t withAcute(char16_t c) {
    static const char16_t plain[] = u"aeiouyAEIOUY";
    static const char16_t accented[] = u"\u00E1\u00E9\u00ED\u00F3\u00FA\u00FD\u00C1\u00C9\u00CD\u00D3\u00DA\u00DD";
    // Both strings share positions, so the index of the vowel picks its accented form.
    for (int i = 0; plain[i]; ++i)
        if (plain[i] == c)
            return accented[i];
    return 0;
}

} // namespace

std::int16_t keyState(std::uint32_t virtualKey) {
    InputState &s = input();
    std::lock_guard<std::mutex> hold(s.lock);
    const std::uint8_t entry = s.keys[virtualKey & 0xFF];
    // The down bit maps to 0x8000 and the toggle to 0x0001: a held, toggled entry 0x81 reads
    // 0x8001.
    return static_cast<std::int16_t>(((entry & 0x80) ? 0x8000 : 0) | (entry & 0x01));
}

bool keyboardState(std::uint8_t state[256]) {
    InputState &s = input();
    std::lock_guard<std::mutex> hold(s.lock);
    // Copied under the lock, so the caller never sees a half-updated table.
    std::memcpy(state, s.keys, 256);
    return true;
}

std::int16_t asyncKeyState(std::uint32_t virtualKey) {
    InputState &s = input();
    std::lock_guard<std::mutex> hold(s.lock);
    // Only the down bit; the toggle in the asynchronous table is not reported.
    return static_cast<std::int16_t>(isDown(s.asyncKeys, virtualKey) ? 0x8000 : 0);
}

std::int32_t toUnicode(std::uint32_t virtualKey, std::uint32_t scanCode, const std::uint8_t state[256],
                       char16_t *buffer, std::int32_t size, std::uint32_t) {
    // A scan code with bit 0x8000 set yields nothing, and so does a missing or empty buffer.
    if ((scanCode & 0x8000) || !buffer || size <= 0)
        return 0;
    const bool shift = isDown(state, virtualKeyShift);
    const bool ctrl = isDown(state, virtualKeyControl);
    const bool alt = isDown(state, virtualKeyMenu);
    // Caps Lock counts by its toggle bit, not by whether it is held.
    const bool capsLock = (state[virtualKeyCapital] & 0x01) != 0;
    if (alt && ctrl)
        return 0; // the US layout has no third level
    InputState &s = input();
    // Locked from here on because the dead key may be read or changed.
    std::lock_guard<std::mutex> hold(s.lock);
    if (ctrl) {
        if (virtualKey >= 'A' && virtualKey <= 'Z') {
            // Ctrl with a letter gives its control code: Ctrl+'C' gives 3.
            buffer[0] = static_cast<char16_t>(virtualKey - 'A' + 1);
            return 1;
        }
        // Parallel arrays: the key at index i yields codes[i], so Ctrl+Enter gives 10 and
        // Ctrl+Backspace gives 127.
        static const std::uint32_t keys[] = {0xDB, 0xDC, 0xDD, virtualKeyReturn, virtualKeyBack, virtualKeyEscape};
        static const char16_t codes[] = {27, 28, 29, 10, 127, 27};
        for (int i = 0; i < 6; ++i)
            if (keys[i] == virtualKey) {
                buffer[0] = codes[i];
                return 1;
            }
        // Any other Ctrl key yields nothing and leaves a pending dead key in place.
        return 0;
    }
    if (virtualKey == virtualKeyOemQuote && !shift) {
        // The dead acute: waits for the next key, or gives itself twice when pressed again.
        if (s.deadKey) {
            s.deadKey = 0;
            buffer[0] = u'\'';
            // A buffer of one unit gets only the first quote.
            if (size < 2)
                return 1;
            buffer[1] = u'\'';
            return 2;
        }
        s.deadKey = u'\'';
        // -1 reports the pending dead key; nothing is written to the buffer.
        return -1;
    }
    const char16_t c = usCharacter(virtualKey, shift, capsLock);
    // A key with no character leaves a pending dead key for the next one.
    if (!c)
        return 0;
    if (s.deadKey) {
        s.deadKey = 0;
        // A dead acute then 'e' gives the accented e as one unit.
        if (char16_t accented = withAcute(c)) {
            buffer[0] = accented;
            return 1;
        }
        // A dead acute then Space gives the quote alone.
        if (c == u' ') {
            buffer[0] = u'\'';
            return 1;
        }
        // Any other character follows the quote, so a dead acute then 'k' gives "'k"; with size 1
        // only the quote fits.
        buffer[0] = u'\'';
        if (size < 2)
            return 1;
        buffer[1] = c;
        return 2;
    }
    buffer[0] = c;
    return 1;
}

bool cursorPosition(std::int32_t &x, std::int32_t &y) {
    lastCursorPos(x, y);
    return true;
}

WindowHandle setFocus(WindowHandle window) {
    // A window that no longer exists leaves the focus unchanged and returns null; null itself
    // clears the focus.
    if (window && !windowExists(window))
        return nullptr;
    WindowHandle previous;
    {
        InputState &s = input();
        std::lock_guard<std::mutex> hold(s.lock);
        previous = s.focus;
        // Same window again: no messages are sent.
        if (previous == window)
            return previous;
        s.focus = window;
    }
    // The window losing focus hears first, told the new window, and then the gaining window is
    // told the old one.
    if (previous)
        sendWindowMessage(previous, windowMessageKillFocus, reinterpret_cast<std::uintptr_t>(window), 0);
    if (window)
        sendWindowMessage(window, windowMessageSetFocus, reinterpret_cast<std::uintptr_t>(previous), 0);
    return previous;
}

WindowHandle focusWindow() {
    InputState &s = input();
    std::lock_guard<std::mutex> hold(s.lock);
    return s.focus;
}

namespace {

// Hands the capture to `window` (null releases it) and tells the window that lost it, outside the lock.
WindowHandle moveCapture(WindowHandle window) {
    WindowHandle previous;
    {
        InputState &s = input();
        std::lock_guard<std::mutex> hold(s.lock);
        previous = s.capture;
        s.capture = window;
    }
    // No message when there was no capture or it stays with the same window.
    if (previous && previous != window)
        sendWindowMessage(previous, windowMessageCaptureChanged, 0, reinterpret_cast<std::intptr_t>(window));
    return previous;
}

} // namespace

WindowHandle setCapture(WindowHandle window) {
    // Only an existing window can take the capture; otherwise nothing changes.
    if (!windowExists(window))
        return nullptr;
    return moveCapture(window);
}

bool releaseCapture() {
    moveCapture(nullptr);
    return true;
}

WindowHandle captureWindow() {
    InputState &s = input();
    std::lock_guard<std::mutex> hold(s.lock);
    return s.capture;
}

bool trackMouseLeave(WindowHandle window) {
    if (!windowExists(window))
        return false;
    {
        InputState &s = input();
        std::lock_guard<std::mutex> hold(s.lock);
        // Only one window is tracked at a time: a new call replaces the earlier one without
        // telling it.
        s.tracked = window;
    }
    // A cursor that is elsewhere already has left.
    std::int32_t x, y;
    lastCursorPos(x, y);
    checkLeave(x, y);
    return true;
}

HookHandle setKeyboardHook(KeyboardHookProcedure procedure, ModuleHandle, std::uint32_t threadId, SystemError *error) {
    // A hook needs a procedure and can only be set for the calling thread.
    if (!procedure || threadId != currentThreadId()) {
        if (error)
            *error = errorInvalidHookHandle;
        return nullptr;
    }
    InputState &s = input();
    std::lock_guard<std::mutex> hold(s.lock);
    HookHandle handle = reinterpret_cast<HookHandle>(++s.lastHook);
    s.hooks.insert(s.hooks.begin(), Hook{handle, procedure, threadId});
    return handle;
}

bool removeHook(HookHandle hook) {
    InputState &s = input();
    std::lock_guard<std::mutex> hold(s.lock);
    auto it = std::find_if(s.hooks.begin(), s.hooks.end(), [&](const Hook &h) { return h.handle == hook; });
    if (it == s.hooks.end())
        return false;
    s.hooks.erase(it);
    return true;
}

std::intptr_t callNextHook(HookHandle hook, std::int32_t code, std::uintptr_t wordParameter,
                           std::intptr_t longParameter) {
    KeyboardHookProcedure next = nullptr;
    {
        InputState &s = input();
        std::lock_guard<std::mutex> hold(s.lock);
        const std::uint32_t thread = currentThreadId();
        // The next hook of the same thread after the given one: with hooks [C, B, A] all on this
        // thread, callNextHook(C) calls B. An unknown handle, or the last hook, ends the chain
        // with 0.
        auto it = std::find_if(s.hooks.begin(), s.hooks.end(), [&](const Hook &h) { return h.handle == hook; });
        if (it != s.hooks.end())
            for (++it; it != s.hooks.end(); ++it)
                if (it->thread == thread) {
                    next = it->procedure;
                    break;
                }
    }
    // Called after the lock is released, so the procedure may set, remove or chain hooks.
    return next ? next(code, wordParameter, longParameter) : 0;
}

std::intptr_t runKeyboardHooks(std::int32_t code, std::uintptr_t wordParameter, std::intptr_t longParameter) {
    KeyboardHookProcedure first = nullptr;
    {
        InputState &s = input();
        std::lock_guard<std::mutex> hold(s.lock);
        const std::uint32_t thread = currentThreadId();
        // Only the newest hook of this thread is called; it reaches the others through
        // callNextHook.
        for (const Hook &h : s.hooks)
            if (h.thread == thread) {
                first = h.procedure;
                break;
            }
    }
    // With no hook the result is 0, which deliverKey treats as not swallowed.
    return first ? first(code, wordParameter, longParameter) : 0;
}

// Drops every reference the input state holds to the window and sends no messages.
void forgetInputWindow(WindowHandle window) {
    InputState &s = input();
    std::lock_guard<std::mutex> hold(s.lock);
    if (s.focus == window)
        s.focus = nullptr;
    if (s.capture == window)
        s.capture = nullptr;
    if (s.tracked == window)
        s.tracked = nullptr;
}

// Returns to a fresh desktop: all keys up and untoggled, no focus, capture, tracking or dead key,
// and the cursor at the origin. Installed hooks stay.
void resetHeadlessInput() {
    {
        InputState &s = input();
        std::lock_guard<std::mutex> hold(s.lock);
        std::memset(s.keys, 0, sizeof s.keys);
        std::memset(s.asyncKeys, 0, sizeof s.asyncKeys);
        s.focus = nullptr;
        s.capture = nullptr;
        s.tracked = nullptr;
        s.deadKey = 0;
    }
    // storeCursorPos rather than setCursorPos, so no mouse move is posted.
    storeCursorPos(0, 0);
    setHeadlessDesktop(1920, 1080, 0);
}

void tellCursorMove(std::int32_t x, std::int32_t y) {
    std::uintptr_t keys = 0;
    {
        InputState &s = input();
        std::lock_guard<std::mutex> hold(s.lock);
        const struct {
            std::uint32_t key;
            std::uintptr_t flag;
        } held[] = {{virtualKeyLeftButton, mouseKeyLeftButton},
                    {virtualKeyRightButton, mouseKeyRightButton},
                    {virtualKeyMiddleButton, mouseKeyMiddleButton},
                    {virtualKeyShift, mouseKeyShift},
                    {virtualKeyControl, mouseKeyControl}};
        // Mouse-key flags come from the asynchronous table: with the left button and Shift held,
        // keys is mouseKeyLeftButton | mouseKeyShift.
        for (const auto &h : held)
            if (isDown(s.asyncKeys, h.key))
                keys |= h.flag;
    }
    postMouseMove(x, y, keys);
}

void moveMouse(std::int32_t screenX, std::int32_t screenY, std::uintptr_t mouseKeys) {
    // Unlike setCursorPos, the caller gives the key flags instead of having them read from held
    // keys.
    storeCursorPos(screenX, screenY);
    postMouseMove(screenX, screenY, mouseKeys);
}

void clickMouse(std::uint32_t message, std::int32_t screenX, std::int32_t screenY, std::uintptr_t mouseKeys,
                std::uint32_t extraButton) {
    storeCursorPos(screenX, screenY);
    // The leave check runs first, so a tracked window that the cursor left is told before the
    // click is posted.
    checkLeave(screenX, screenY);
    std::uint32_t key = 0;
    bool down = true;
    // Up messages fall through to their button with down cleared; an unknown message updates no
    // key but is still posted.
    switch (message) {
    case windowMessageLeftButtonUp:
        down = false;
        [[fallthrough]];
    case windowMessageLeftButtonDown:
    case windowMessageLeftButtonDoubleClick:
        key = virtualKeyLeftButton;
        break;
    case windowMessageRightButtonUp:
        down = false;
        [[fallthrough]];
    case windowMessageRightButtonDown:
    case windowMessageRightButtonDoubleClick:
        key = virtualKeyRightButton;
        break;
    case windowMessageMiddleButtonUp:
        down = false;
        [[fallthrough]];
    case windowMessageMiddleButtonDown:
    case windowMessageMiddleButtonDoubleClick:
        key = virtualKeyMiddleButton;
        break;
    case windowMessageExtraButtonUp:
        down = false;
        [[fallthrough]];
    case windowMessageExtraButtonDown:
    case windowMessageExtraButtonDoubleClick:
        // Any extraButton other than extraButton2 counts as the first extra button.
        key = extraButton == extraButton2 ? virtualKeyExtraButton2 : virtualKeyExtraButton1;
        break;
    default:
        break;
    }
    if (key) {
        InputState &s = input();
        std::lock_guard<std::mutex> hold(s.lock);
        // A click updates both tables at once, unlike pressKey, which leaves the message-driven
        // one to deliverKey.
        setKey(s.keys, key, down);
        setKey(s.asyncKeys, key, down);
    }
    std::int32_t x = 0, y = 0;
    if (WindowHandle window = mouseWindow(screenX, screenY, x, y))
        postWindowMessage(window, message, mouseKeys | (static_cast<std::uintptr_t>(extraButton & 0xFFFF) << 16),
                          packPoint(x, y));
}

void turnWheel(std::int32_t screenX, std::int32_t screenY, std::int32_t delta, std::uintptr_t mouseKeys) {
    storeCursorPos(screenX, screenY);
    checkLeave(screenX, screenY);
    // The wheel goes to the focused window first and only then to the window under the point; its
    // point stays in screen coordinates.
    WindowHandle window = focusWindow();
    std::int32_t x = 0, y = 0;
    if (window == nullptr)
        window = mouseWindow(screenX, screenY, x, y);
    if (window != nullptr)
        postWindowMessage(window, windowMessageMouseWheel,
                          mouseKeys | (static_cast<std::uintptr_t>(static_cast<std::uint16_t>(delta)) << 16),
                          packPoint(screenX, screenY));
}

// Builds the long parameter: count 1 in the low bits, the key at bit 16, bit 30 for a key already
// down or a release, and keyTransitionUp for a release. A first press of 'A' (65) gives
// 0x00410001.
std::intptr_t keyLongParameter(std::uint32_t virtualKey, bool down) {
    bool wasDown;
    {
        InputState &s = input();
        std::lock_guard<std::mutex> hold(s.lock);
        // Read before pressKey updates the table, so it holds the state from before this event.
        wasDown = isDown(s.asyncKeys, virtualKey);
    }
    // Scan codes here are the virtual keys themselves: nothing reads them but the key's own hook.
    std::uint32_t data = 1u | ((virtualKey & 0xFFu) << 16);
    if (!down || wasDown)
        data |= 1u << 30;
    if (!down)
        data |= keyTransitionUp;
    return static_cast<std::intptr_t>(data);
}

void pressKey(std::uint32_t virtualKey, bool down) {
    // Built before the table changes so bit 30 reflects whether the key was already down.
    const std::intptr_t data = keyLongParameter(virtualKey, down);
    {
        InputState &s = input();
        std::lock_guard<std::mutex> hold(s.lock);
        // The asynchronous table changes now; the message-driven table changes only when the
        // thread pumps and deliverKey runs.
        setKey(s.asyncKeys, virtualKey, down);
    }
    postWindowMessage(keyTarget(), kKeyEvent, virtualKey, data);
}

} // namespace tarn::platform
