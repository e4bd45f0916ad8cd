#include "Platform/Input.h"
#include "Platform/win32/Win32.h"

namespace tarn::platform {

std::int16_t keyState(std::uint32_t virtualKey) { return ::GetKeyState(static_cast<int>(virtualKey)); }

bool keyboardState(std::uint8_t state[256]) { return ::GetKeyboardState(state) != 0; }

std::int16_t asyncKeyState(std::uint32_t virtualKey) { return ::GetAsyncKeyState(static_cast<int>(virtualKey)); }

std::int32_t toUnicode(std::uint32_t virtualKey, std::uint32_t scanCode, const std::uint8_t state[256],
                       char16_t *buffer, std::int32_t size, std::uint32_t flags) {
    return ::ToUnicode(virtualKey, scanCode, state, reinterpret_cast<wchar_t *>(buffer), size, flags);
}

bool cursorPosition(std::int32_t &x, std::int32_t &y) {
    POINT point = {0, 0};
    if (!::GetCursorPos(&point))
        return false;
    x = point.x;
    y = point.y;
    return true;
}

WindowHandle setFocus(WindowHandle window) { return ::SetFocus(static_cast<HWND>(window)); }

WindowHandle focusWindow() { return ::GetFocus(); }

WindowHandle setCapture(WindowHandle window) { return ::SetCapture(static_cast<HWND>(window)); }

bool releaseCapture() {
    releaseCursorClip();
    return ::ReleaseCapture() != 0;
}

WindowHandle captureWindow() { return ::GetCapture(); }

bool trackMouseLeave(WindowHandle window) {
    const auto hwnd = static_cast<HWND>(window);
    TRACKMOUSEEVENT track = {};
    track.cbSize = sizeof(track); // the 24-byte record
    track.dwFlags = TME_LEAVE;
    track.hwndTrack = hwnd;
    track.dwHoverTime = 0;
    if (!::TrackMouseEvent(&track))
        return false;
    // A request made while the cursor is no longer over the window (it jumped out before its move came in,
    // or a drag holds the capture outside) has left already. Some systems then take no request and post
    // nothing, and the window would wait for its leave for ever: the leave is posted here instead.
    TRACKMOUSEEVENT query = {};
    query.cbSize = sizeof(query);
    query.dwFlags = TME_QUERY;
    query.hwndTrack = hwnd;
    if (::TrackMouseEvent(&query) && query.hwndTrack == hwnd && (query.dwFlags & TME_LEAVE) != 0)
        return true;
    return ::PostMessageW(hwnd, WM_MOUSELEAVE, 0, 0) != 0;
}

HookHandle setKeyboardHook(KeyboardHookProcedure procedure, ModuleHandle instance, std::uint32_t threadId,
                           SystemError *error) {
    // On x64 a hook procedure is an ordinary function of these pointer-sized types.
    HHOOK hook = ::SetWindowsHookExW(WH_KEYBOARD, reinterpret_cast<HOOKPROC>(procedure),
                                     instance ? static_cast<HINSTANCE>(instance) : thisModule(), threadId);
    if (!hook && error)
        *error = lastSystemError();
    return hook;
}

bool removeHook(HookHandle hook) { return ::UnhookWindowsHookEx(static_cast<HHOOK>(hook)) != 0; }

std::intptr_t callNextHook(HookHandle hook, std::int32_t code, std::uintptr_t wordParameter,
                           std::intptr_t longParameter) {
    return ::CallNextHookEx(static_cast<HHOOK>(hook), code, wordParameter, longParameter);
}

} // namespace tarn::platform
