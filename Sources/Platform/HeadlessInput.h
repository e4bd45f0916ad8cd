#pragma once
// The headless backend's side door for tests (POSIX only): the desktop, what a window is and shows, and input
// as the user would give it. Input is queued on the calling thread and reaches windows only when that thread
// pumps its messages (pumpMessages), as the system's input does.
#include "Platform/Window.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace tarn::platform {

// The one monitor: the desktop is width x height; the work area leaves out a task bar at the bottom.
// 1920 x 1080 without a task bar until a test sets it.
void setHeadlessDesktop(std::int32_t width, std::int32_t height, std::int32_t taskBarHeight);

struct HeadlessWindowInfo {
    std::u16string className;
    std::uint32_t style = 0;
    std::uint32_t exStyle = 0;
    // The parent of a child, the owner of a popup.
    WindowHandle parent = nullptr;
    // The window's own flag (its ancestors may still hide it).
    bool shown = false;
};
bool headlessWindowInfo(WindowHandle window, HeadlessWindowInfo &info);
// A client pixel as the window's paint left it: blue, green, red, unused from the low byte up. False
// outside the client area.
bool headlessWindowPixel(WindowHandle window, std::int32_t x, std::int32_t y, std::uint32_t &pixel);
// The client pixels of the block width x height at the client area's top left, in the same form, row by row
// into out with rows stride bytes apart. False, and nothing written, when the block does not lie in the
// client area's pixels.
bool headlessWindowPixels(WindowHandle window, std::int32_t width, std::int32_t height, std::uint8_t *out,
                          std::size_t stride);

// Forgets the input state: keys up, no focus, capture or leave tracking, no pending dead key, cursor at
// (0, 0), and the default desktop. Hooks stay: their owners remove them.
void resetHeadlessInput();

// Moves the cursor to a screen point: the window under it (or the capturing window) receives
// windowMessageMouseMove with the client point and the mouse-key flags; a window that asked for leave
// tracking and is no longer under the cursor receives windowMessageMouseLeave first.
void moveMouse(std::int32_t screenX, std::int32_t screenY, std::uintptr_t mouseKeys);
// A button message (windowMessageLeftButtonDown ... windowMessageExtraButtonDoubleClick) at a screen point,
// to the window the cursor is over or the capturing one; extraButton (1 or 2) goes to the word parameter's
// high word. The button's key state follows presses and releases.
void clickMouse(std::uint32_t message, std::int32_t screenX, std::int32_t screenY, std::uintptr_t mouseKeys,
                std::uint32_t extraButton);
// A wheel turn of delta (120 a notch, negative towards the user) with the cursor at a screen point: the
// focus window receives windowMessageMouseWheel, or without one the window under the cursor; the long
// parameter holds the screen point, as the system gives it.
void turnWheel(std::int32_t screenX, std::int32_t screenY, std::int32_t delta, std::uintptr_t mouseKeys);
// A key going down or up: when pumped, the thread's keyboard hooks see it first (hookCodeAction); unless one
// swallows it, the focus window receives windowMessageKeyDown or windowMessageKeyUp. Either way the key
// state follows it afterwards.
void pressKey(std::uint32_t virtualKey, bool down);
// The long parameter the system gives such a key: repeat count 1, scan code, previous state, transition.
std::intptr_t keyLongParameter(std::uint32_t virtualKey, bool down);
// Runs the calling thread's keyboard hook chain at once with any code, as the system does for a key it only
// peeks at (hookCodeNoRemove); returns the chain's answer.
std::intptr_t runKeyboardHooks(std::int32_t code, std::uintptr_t wordParameter, std::intptr_t longParameter);

} // namespace tarn::platform
