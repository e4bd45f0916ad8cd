/*
 * Shows a blocking error window, centred on the work area, that holds an explanation above a
 * scrollable read-only copy of the details, and runs its own message loop until a quit message
 * arrives. The caller's procedure handles the window, so it must post the quit, for example
 * through postQuitMessage, for the function to return. Every failure before the window exists
 * unregisters the class and returns false. After the loop the window, the font and the class are
 * released in that order.
 */
#include "Platform/FatalErrorWindow.h"
#include "Platform/win32/Win32.h"

#include <initializer_list>

namespace tarn::platform {

// These sizes let the reinterpret_cast below treat a platform procedure as a native one.
static_assert(sizeof(WPARAM) == sizeof(std::uintptr_t) && sizeof(LPARAM) == sizeof(std::intptr_t) &&
                  sizeof(LRESULT) == sizeof(std::intptr_t),
              "window procedures take pointer-sized parameters");

namespace {

constexpr int windowSize = 600;

HWND createChild(const wchar_t *controlClass, DWORD style, const char16_t *text, int x, int y, int width, int height,
                 HWND parent, HINSTANCE instance) {
    // Each control is a topmost child without a control id, shown later once its font is set.
    return ::CreateWindowExW(WS_EX_TOPMOST, controlClass, wide(text), WS_CHILD | style, x, y, width, height, parent,
                             nullptr, instance, nullptr);
}

} // namespace

bool showFatalErrorWindow(const char *title, const char16_t *explanation, const char16_t *details,
                          WindowProcedure procedure) {
    HINSTANCE instance = thisModule();

    WNDCLASSA windowClass = {};
    windowClass.style = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
    // On x64 a window procedure is an ordinary function of these pointer-sized types.
    windowClass.lpfnWndProc = reinterpret_cast<WNDPROC>(procedure);
    windowClass.hInstance = instance;
    windowClass.hCursor = ::LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_MENU + 1));
    windowClass.lpszClassName = fatalErrorWindowClass;
    if (!::RegisterClassA(&windowClass))
        return false;

    RECT workArea;
    if (!::SystemParametersInfoA(SPI_GETWORKAREA, 0, &workArea, 0)) {
        ::UnregisterClassA(fatalErrorWindowClass, instance);
        return false;
    }

    // Placement uses the work area's right and bottom: a work area ending at 1920 by 1040 puts the
    // window at (660, 220).
    HWND window = ::CreateWindowExA(WS_EX_TOPMOST | WS_EX_DLGMODALFRAME, fatalErrorWindowClass, title,
                                    WS_POPUP | WS_OVERLAPPEDWINDOW, (workArea.right - windowSize) / 2,
                                    (workArea.bottom - windowSize) / 2, windowSize, windowSize, nullptr, nullptr,
                                    instance, nullptr);
    if (!window) {
        ::UnregisterClassA(fatalErrorWindowClass, instance);
        return false;
    }
    ::ShowWindow(window, SW_SHOWNORMAL);

    RECT client = {};
    ::GetClientRect(window, &client);
    // The explanation takes the top third and the details the rest, with 10-pixel margins: a
    // client area 580 high gives third 193, an explanation 173 high at y 10 and details 367 high
    // at y 203.
    int width = client.right - client.left, height = client.bottom - client.top, third = height / 3;

    HWND explanationBox = createChild(L"STATIC", 0, explanation, 10, 10, width - 20, third - 20, window, instance);
    HWND detailsBox =
        createChild(L"EDIT", WS_VSCROLL | WS_HSCROLL | ES_READONLY | ES_AUTOHSCROLL | ES_AUTOVSCROLL | ES_MULTILINE,
                    details, 10, third + 10, width - 20, height - third - 20, window, instance);

    LOGFONTA logicalFont = {};
    logicalFont.lfHeight = -12;
    lstrcpynA(logicalFont.lfFaceName, "Verdana", LF_FACESIZE);
    HFONT font = ::CreateFontIndirectA(&logicalFont);
    // A control that failed to be created is skipped while the other is still set up.
    for (HWND child : {explanationBox, detailsBox}) {
        if (!child)
            continue;
        ::SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
        ::ShowWindow(child, SW_SHOW);
    }

    MSG message;
    // GetMessageA returns 0 for the quit message and -1 on error, and both end the loop.
    while (::GetMessageA(&message, nullptr, 0, 0) > 0) {
        ::TranslateMessage(&message);
        ::DispatchMessageA(&message);
    }

    ::DestroyWindow(window);
    // The font is deleted only after the window and its controls, which use it, are destroyed.
    if (font)
        ::DeleteObject(font);
    ::UnregisterClassA(fatalErrorWindowClass, instance);
    return true;
}

void postQuitMessage(std::int32_t exitCode) { ::PostQuitMessage(exitCode); }

std::intptr_t defaultWindowProcedure(WindowHandle window, std::uint32_t message, std::uintptr_t wordParameter,
                                     std::intptr_t longParameter) {
    // A window of a class registered with wide names gets its texts (WM_SETTEXT, WM_GETTEXT...) as wide
    // characters: the narrow default procedure would keep a title's first character only.
    HWND handle = static_cast<HWND>(window);
    // A window of a wide-named class gets its texts as wide characters, so its default handling
    // must be the wide procedure.
    if (::IsWindowUnicode(handle))
        return ::DefWindowProcW(handle, message, wordParameter, longParameter);
    return ::DefWindowProcA(handle, message, wordParameter, longParameter);
}

} // namespace tarn::platform
