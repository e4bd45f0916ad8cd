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
// Must run on the owning thread; messages still queued for the window are never dispatched.
void destroyWindow(WindowHandle window);

// A pointer the window keeps for its procedure (the user-data slot); null until set.
void setWindowUserData(WindowHandle window, void *data);
void *windowUserData(WindowHandle window);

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
