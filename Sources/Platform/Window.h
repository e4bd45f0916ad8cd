#pragma once
// Window classes, hidden message windows, window timers and the calling thread's message pump.
//
// Windows: the real calls; a window belongs to the thread that created it, and its messages, WM_TIMER
// included, are dispatched to the class's procedure when that thread runs its message loop.
// POSIX: headless windows over the message queue of the creating thread (posix/MessageQueue.h). Nothing is
// ever shown; posted messages and timers reach the class's procedure when the owning thread pumps. Timers
// run on the tick count (Clock.h), so a test that installs a tick source of its own drives them.
#include "Platform/SystemError.h"
#include "Platform/WindowMessage.h"

#include <cstddef>
#include <cstdint>

namespace tarn::platform {

// The module (library or executable) that window classes and windows belong to. Null stands for the module
// that holds this code.
using ModuleHandle = void *;

ModuleHandle currentModule();

inline constexpr std::uint32_t windowMessageTimer = 0x0113;

// Class styles, as the system numbers them.
inline constexpr std::uint32_t classStyleRedrawVertical = 0x0001;
inline constexpr std::uint32_t classStyleRedrawHorizontal = 0x0002;
inline constexpr std::uint32_t classStyleDoubleClicks = 0x0008;

// The system's numbers for "no such window", "a class of that name exists already" and "no class of that
// name"; the POSIX backend reports the same numbers for its windows and classes.
inline constexpr SystemError errorInvalidWindow = 1400;
inline constexpr SystemError errorClassAlreadyExists = 1410;
inline constexpr SystemError errorClassNotFound = 1407;

struct WindowClassRecord {
    const char16_t *name = nullptr;
    WindowProcedure procedure = nullptr;
    ModuleHandle instance = nullptr;
    std::uint32_t style = 0;
    // The system's arrow cursor over the class's windows; otherwise none.
    bool arrowCursor = false;
};

// Registers a class without icon, background brush, menu or extra bytes. errorClassAlreadyExists when a
// class of that name exists in the module already; it is left as it is. Names hold 1 to 255 characters.
SystemError registerWindowClass(const WindowClassRecord &record);
// Results are not examined: a class that has windows, or none of that name, stays as it is.
void unregisterWindowClass(const char16_t *name, ModuleHandle instance);
bool windowClassExists(const char16_t *name, ModuleHandle instance);
// Whether this backend's windows appear on a screen (the headless backend keeps them in memory only).
bool windowsAreVisible();

// A window that is never shown: a tool window of the popup style, no title, position and size 0, no parent,
// no menu. It belongs to the calling thread. Null on failure, with the system's error number in *error.
WindowHandle createHiddenWindow(const char16_t *className, ModuleHandle instance, SystemError *error);
// Must run on the owning thread; the procedure receives windowMessageDestroy before the window goes, and
// messages still queued for the window are never dispatched. Children go with their parent.
void destroyWindow(WindowHandle window);

// A pointer the window keeps for its procedure (the user-data slot); null until set.
void setWindowUserData(WindowHandle window, void *data);
void *windowUserData(WindowHandle window);

// --- visible windows ---

// Rectangles in pixels, right and bottom exclusive.
struct WindowRect {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;
};

// Window styles and extended styles, as the system numbers them.
inline constexpr std::uint32_t windowStylePopup = 0x80000000u;
inline constexpr std::uint32_t windowStyleChild = 0x40000000u;
inline constexpr std::uint32_t windowStyleVisible = 0x10000000u;
inline constexpr std::uint32_t windowStyleClipSiblings = 0x04000000u;
inline constexpr std::uint32_t windowExStyleToolWindow = 0x00000080u;

struct WindowCreation {
    const char16_t *className = nullptr;
    ModuleHandle instance = nullptr;
    std::uint32_t style = 0;
    std::uint32_t exStyle = 0;
    // Screen pixels for a popup, the parent's client pixels for a child.
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    // The parent of a child window; the owner of a popup (null: none).
    WindowHandle parent = nullptr;
};

// A window of the class, created hidden unless its style holds windowStyleVisible, without a title, menu or
// creation parameter, on top of its siblings. It belongs to the calling thread. Null on failure, with the
// system's error number in *error.
WindowHandle createWindow(const WindowCreation &creation, SystemError *error);
// The window's title; false when the window does not exist.
bool setWindowText(WindowHandle window, const char16_t *text);
// Copies up to size - 1 units of the title and a terminator; returns the number of units copied.
std::int32_t windowText(WindowHandle window, char16_t *buffer, std::int32_t size);

// ShowWindow commands.
inline constexpr std::int32_t showCommandHide = 0;
inline constexpr std::int32_t showCommandShowNoActivate = 4;
inline constexpr std::int32_t showCommandShow = 5;
// Shows or hides the window; true when it was shown before.
bool showWindow(WindowHandle window, std::int32_t command);
// Whether the window and its ancestors are shown.
bool isWindowShown(WindowHandle window);

// SetWindowPos: where the window goes in the z order (a sibling it goes below, or one of these), and flags.
inline WindowHandle windowInsertTop() { return nullptr; }
inline WindowHandle windowInsertBottom() { return reinterpret_cast<WindowHandle>(std::uintptr_t(1)); }
inline constexpr std::uint32_t windowPosNoSize = 0x0001;
inline constexpr std::uint32_t windowPosNoMove = 0x0002;
inline constexpr std::uint32_t windowPosNoZOrder = 0x0004;
inline constexpr std::uint32_t windowPosNoActivate = 0x0010;
inline constexpr std::uint32_t windowPosShowWindow = 0x0040;
inline constexpr std::uint32_t windowPosHideWindow = 0x0080;
inline constexpr std::uint32_t windowPosNoCopyBits = 0x0100;
inline constexpr std::uint32_t windowPosNoOwnerZOrder = 0x0200;
inline constexpr std::uint32_t windowPosNoSendChanging = 0x0400;
// Moves, sizes, reorders, shows or hides the window as the flags allow; x, y as for createWindow.
bool setWindowPos(WindowHandle window, WindowHandle insertAfter, std::int32_t x, std::int32_t y, std::int32_t width,
                  std::int32_t height, std::uint32_t flags);
// The window's rectangle in screen pixels; false when the window does not exist.
bool windowRect(WindowHandle window, WindowRect &rect);
// The sibling below the window in the z order (GW_HWNDNEXT); null at the bottom.
WindowHandle nextWindow(WindowHandle window);
// The window's topmost child (GW_CHILD); null when it has none.
WindowHandle firstChildWindow(WindowHandle window);
// The screen position of the window's top-left client pixel (ClientToScreen); false when the window does not
// exist. A host finds its embedded editor on the screen this way, whatever frame its own window has.
bool clientOrigin(WindowHandle window, std::int32_t &x, std::int32_t &y);
// The whole desktop's rectangle (the desktop window's).
bool desktopRect(WindowRect &rect);
// The work area (the monitor less the task bars) of the monitor nearest to the rectangle; false when the
// monitor or its information cannot be had.
bool monitorWorkArea(const WindowRect &nearRect, WindowRect &work);

// Starts or restarts timer `id` of the window: WM_TIMER with the id as word parameter reaches the window's
// procedure about every elapse milliseconds (below 10 ms the system's minimum of 10 ms applies). Returns a
// non-zero timer handle, or 0 with the system's error number in *error.
std::uintptr_t setWindowTimer(WindowHandle window, std::uintptr_t id, std::uint32_t elapseMilliseconds,
                              SystemError *error);
void killWindowTimer(WindowHandle window, std::uintptr_t id);

// Dispatches the calling thread's waiting messages, oldest first, and due timers after them, including what
// the handlers post meanwhile; each timer fires at most once per call. Returns the number dispatched.
std::size_t pumpMessages();
// Waits until the calling thread has a message or a due timer, or the timeout (milliseconds) has passed;
// true when there is something to dispatch.
bool waitForMessages(std::uint32_t timeoutMilliseconds);

} // namespace tarn::platform
