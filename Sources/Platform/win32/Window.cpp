/*
 * Wraps window classes, windows, timers and the message loop for the platform layer. A null
 * ModuleHandle always means the module that holds this code, so classes registered here and
 * windows created here match. Per-window state is kept in the window's user-data slot through
 * setWindowUserData and windowUserData. pumpMessages empties the thread's queue without blocking,
 * and waitForMessages blocks until something arrives or the timeout passes, so a caller alternates
 * the two.
 */
#include "Platform/Window.h"
#include "Platform/win32/Win32.h"

#include <set>
#include <utility>

namespace tarn::platform {

namespace {

HINSTANCE moduleOf(ModuleHandle instance) { return instance ? static_cast<HINSTANCE>(instance) : thisModule(); }

} // namespace

ModuleHandle currentModule() { return thisModule(); }

SystemError registerWindowClass(const WindowClassRecord &record) {
    WNDCLASSEXW windowClass = {};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.style = record.style;
    // On x64 a window procedure is an ordinary function of these pointer-sized types.
    windowClass.lpfnWndProc = reinterpret_cast<WNDPROC>(record.procedure);
    windowClass.hInstance = moduleOf(record.instance);
    // Without arrowCursor the class has no cursor, and the window procedure has to set one.
    if (record.arrowCursor)
        windowClass.hCursor = ::LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
    windowClass.lpszClassName = wide(record.name);
    // A class already registered under that name in that module fails here with the system's
    // error.
    if (::RegisterClassExW(&windowClass) == 0)
        return lastSystemError();
    return 0;
}

void unregisterWindowClass(const char16_t *name, ModuleHandle instance) {
    ::UnregisterClassW(wide(name), moduleOf(instance));
}

// Looks the class up under the same module rule that registerWindowClass uses.
bool windowClassExists(const char16_t *name, ModuleHandle instance) {
    WNDCLASSEXW info = {};
    info.cbSize = sizeof(info);
    return ::GetClassInfoExW(moduleOf(instance), wide(name), &info) != 0;
}

bool windowsAreVisible() { return true; }

WindowHandle createHiddenWindow(const char16_t *className, ModuleHandle instance, SystemError *error) {
    // A message-only window: it never needs a desktop, so it works where no display exists.
    HWND window = ::CreateWindowExW(WS_EX_TOOLWINDOW, wide(className), nullptr, WS_POPUP, 0, 0, 0, 0, HWND_MESSAGE,
                                    nullptr, moduleOf(instance), nullptr);
    if (!window && error)
        *error = lastSystemError();
    return window;
}

void destroyWindow(WindowHandle window) { ::DestroyWindow(static_cast<HWND>(window)); }

// The window does not own the pointer; nothing here frees it when the window is destroyed.
void setWindowUserData(WindowHandle window, void *data) {
    ::SetWindowLongPtrW(static_cast<HWND>(window), GWLP_USERDATA, reinterpret_cast<LONG_PTR>(data));
}

// Gives null until setWindowUserData has stored something.
void *windowUserData(WindowHandle window) {
    return reinterpret_cast<void *>(::GetWindowLongPtrW(static_cast<HWND>(window), GWLP_USERDATA));
}

WindowHandle createWindow(const WindowCreation &creation, SystemError *error) {
    // The window is created with no title and with no menu or child id.
    HWND window = ::CreateWindowExW(creation.exStyle, wide(creation.className), nullptr, creation.style, creation.x,
                                    creation.y, creation.width, creation.height, static_cast<HWND>(creation.parent),
                                    nullptr, moduleOf(creation.instance), nullptr);
    if (!window && error)
        *error = lastSystemError();
    return window;
}

bool setWindowText(WindowHandle window, const char16_t *text) {
    return ::SetWindowTextW(static_cast<HWND>(window), text ? wide(text) : L"") != 0;
}

std::int32_t windowText(WindowHandle window, char16_t *buffer, std::int32_t size) {
    if (!buffer || size <= 0)
        return 0;
    // The buffer is emptied first so it holds an empty string if nothing is read; the result
    // counts characters without the terminator.
    buffer[0] = 0;
    return ::GetWindowTextW(static_cast<HWND>(window), reinterpret_cast<wchar_t *>(buffer), size);
}

bool showWindow(WindowHandle window, std::int32_t command) {
    // Returns whether the window was visible before the call, not whether the call succeeded.
    return ::ShowWindow(static_cast<HWND>(window), command) != 0;
}

bool isWindowShown(WindowHandle window) { return ::IsWindowVisible(static_cast<HWND>(window)) != 0; }

bool setWindowPos(WindowHandle window, WindowHandle insertAfter, std::int32_t x, std::int32_t y, std::int32_t width,
                  std::int32_t height, std::uint32_t flags) {
    return ::SetWindowPos(static_cast<HWND>(window), static_cast<HWND>(insertAfter), x, y, width, height, flags) != 0;
}

bool windowRect(WindowHandle window, WindowRect &rect) {
    RECT r;
    if (!::GetWindowRect(static_cast<HWND>(window), &r))
        return false;
    rect = WindowRect{r.left, r.top, r.right, r.bottom};
    return true;
}

// Gives null at the end of the sibling chain.
WindowHandle nextWindow(WindowHandle window) { return ::GetWindow(static_cast<HWND>(window), GW_HWNDNEXT); }

WindowHandle firstChildWindow(WindowHandle window) { return ::GetWindow(static_cast<HWND>(window), GW_CHILD); }

// Gives the screen position of the client area's top-left corner.
bool clientOrigin(WindowHandle window, std::int32_t &x, std::int32_t &y) {
    POINT point = {0, 0};
    if (!::ClientToScreen(static_cast<HWND>(window), &point))
        return false;
    x = point.x;
    y = point.y;
    return true;
}

bool desktopRect(WindowRect &rect) { return windowRect(::GetDesktopWindow(), rect); }

bool monitorWorkArea(const WindowRect &nearRect, WindowRect &work) {
    RECT r{nearRect.left, nearRect.top, nearRect.right, nearRect.bottom};
    // Picks the nearest monitor even when the rectangle lies off every screen; the work area
    // excludes the taskbar.
    HMONITOR monitor = ::MonitorFromRect(&r, MONITOR_DEFAULTTONEAREST);
    if (!monitor)
        return false;
    MONITORINFO info = {};
    info.cbSize = sizeof(info); // the 40-byte record
    if (!::GetMonitorInfoA(monitor, &info))
        return false;
    work = WindowRect{info.rcWork.left, info.rcWork.top, info.rcWork.right, info.rcWork.bottom};
    return true;
}

std::uintptr_t setWindowTimer(WindowHandle window, std::uintptr_t id, std::uint32_t elapseMilliseconds,
                              SystemError *error) {
    // With a window given, the timer keeps the id passed in, and an existing timer with that id is
    // replaced.
    UINT_PTR handle = ::SetTimer(static_cast<HWND>(window), id, elapseMilliseconds, nullptr);
    if (handle == 0 && error)
        *error = lastSystemError();
    return handle;
}

void killWindowTimer(WindowHandle window, std::uintptr_t id) { ::KillTimer(static_cast<HWND>(window), id); }

std::size_t pumpMessages() {
    std::size_t dispatched = 0;
    // Each (window, timer id) pair is dispatched at most once per call, so a timer faster than
    // dispatching cannot keep the loop from returning.
    std::set<std::pair<HWND, WPARAM>> timersFired;
    MSG message;
    while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            // The quit request belongs to the thread's own loop: leave it for that loop.
            ::PostQuitMessage(static_cast<int>(message.wParam));
            break;
        }
        // A second WM_TIMER for the same window and id ends the pump. That message has already
        // been removed from the queue and is not dispatched.
        if (message.message == WM_TIMER && !timersFired.insert({message.hwnd, message.wParam}).second)
            break;
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
        ++dispatched;
    }
    return dispatched;
}

bool waitForMessages(std::uint32_t timeoutMilliseconds) {
    // MWMO_INPUTAVAILABLE makes the call return at once for input already in the queue; true means
    // messages are waiting, and false means a timeout or failure.
    DWORD result = ::MsgWaitForMultipleObjectsEx(0, nullptr, timeoutMilliseconds, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    return result == WAIT_OBJECT_0;
}

} // namespace tarn::platform
