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
    if (record.arrowCursor)
        windowClass.hCursor = ::LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
    windowClass.lpszClassName = wide(record.name);
    if (::RegisterClassExW(&windowClass) == 0)
        return lastSystemError();
    return 0;
}

void unregisterWindowClass(const char16_t *name, ModuleHandle instance) {
    ::UnregisterClassW(wide(name), moduleOf(instance));
}

bool windowClassExists(const char16_t *name, ModuleHandle instance) {
    WNDCLASSEXW info = {};
    info.cbSize = sizeof(info);
    return ::GetClassInfoExW(moduleOf(instance), wide(name), &info) != 0;
}

bool windowsAreVisible() {
    return true;
}

WindowHandle createHiddenWindow(const char16_t *className, ModuleHandle instance, SystemError *error) {
    // A message-only window: it never needs a desktop, so it works where no display exists.
    HWND window = ::CreateWindowExW(WS_EX_TOOLWINDOW, wide(className), nullptr, WS_POPUP, 0, 0, 0, 0, HWND_MESSAGE,
                                    nullptr, moduleOf(instance), nullptr);
    if (!window && error)
        *error = lastSystemError();
    return window;
}

void destroyWindow(WindowHandle window) { ::DestroyWindow(static_cast<HWND>(window)); }

void setWindowUserData(WindowHandle window, void *data) {
    ::SetWindowLongPtrW(static_cast<HWND>(window), GWLP_USERDATA, reinterpret_cast<LONG_PTR>(data));
}

void *windowUserData(WindowHandle window) {
    return reinterpret_cast<void *>(::GetWindowLongPtrW(static_cast<HWND>(window), GWLP_USERDATA));
}

std::uintptr_t setWindowTimer(WindowHandle window, std::uintptr_t id, std::uint32_t elapseMilliseconds,
                              SystemError *error) {
    UINT_PTR handle = ::SetTimer(static_cast<HWND>(window), id, elapseMilliseconds, nullptr);
    if (handle == 0 && error)
        *error = lastSystemError();
    return handle;
}

void killWindowTimer(WindowHandle window, std::uintptr_t id) { ::KillTimer(static_cast<HWND>(window), id); }

std::size_t pumpMessages() {
    std::size_t dispatched = 0;
    std::set<std::pair<HWND, WPARAM>> timersFired;
    MSG message;
    while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            // The quit request belongs to the thread's own loop: leave it for that loop.
            ::PostQuitMessage(static_cast<int>(message.wParam));
            break;
        }
        if (message.message == WM_TIMER && !timersFired.insert({message.hwnd, message.wParam}).second)
            break;
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
        ++dispatched;
    }
    return dispatched;
}

bool waitForMessages(std::uint32_t timeoutMilliseconds) {
    DWORD result = ::MsgWaitForMultipleObjectsEx(0, nullptr, timeoutMilliseconds, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    return result == WAIT_OBJECT_0;
}

} // namespace tarn::platform
