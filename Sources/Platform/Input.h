#pragma once
// Keyboard and mouse input of the calling thread: virtual keys, the key states, the translation of a key to
// text, keyboard focus, mouse capture, mouse-leave tracking and the thread keyboard hook.
//
// Windows: the real calls.
// POSIX: the headless windows' own state, which only tests change (HeadlessInput.h). Keys are translated by a
// US layout with one dead key (virtualKeyOemQuote, the acute accent); a dead key followed by a key it does not
// combine with gives both characters, as the system does.
#include "Platform/SystemError.h"
#include "Platform/Window.h"
#include "Platform/WindowMessage.h"

#include <cstdint>

namespace tarn::platform {

// Virtual keys, as the system numbers them.
inline constexpr std::uint32_t virtualKeyLeftButton = 0x01;
inline constexpr std::uint32_t virtualKeyRightButton = 0x02;
inline constexpr std::uint32_t virtualKeyMiddleButton = 0x04;
inline constexpr std::uint32_t virtualKeyExtraButton1 = 0x05;
inline constexpr std::uint32_t virtualKeyExtraButton2 = 0x06;
inline constexpr std::uint32_t virtualKeyBack = 0x08;
inline constexpr std::uint32_t virtualKeyTab = 0x09;
inline constexpr std::uint32_t virtualKeyReturn = 0x0D;
inline constexpr std::uint32_t virtualKeyShift = 0x10;
inline constexpr std::uint32_t virtualKeyControl = 0x11;
inline constexpr std::uint32_t virtualKeyMenu = 0x12;
inline constexpr std::uint32_t virtualKeyCapital = 0x14;
inline constexpr std::uint32_t virtualKeyEscape = 0x1B;
inline constexpr std::uint32_t virtualKeySpace = 0x20;
inline constexpr std::uint32_t virtualKeyPrior = 0x21;
inline constexpr std::uint32_t virtualKeyNext = 0x22;
inline constexpr std::uint32_t virtualKeyEnd = 0x23;
inline constexpr std::uint32_t virtualKeyHome = 0x24;
inline constexpr std::uint32_t virtualKeyLeft = 0x25;
inline constexpr std::uint32_t virtualKeyUp = 0x26;
inline constexpr std::uint32_t virtualKeyRight = 0x27;
inline constexpr std::uint32_t virtualKeyDown = 0x28;
inline constexpr std::uint32_t virtualKeyInsert = 0x2D;
inline constexpr std::uint32_t virtualKeyDelete = 0x2E;
// '0' to '9' and 'A' to 'Z' are their own virtual keys.
inline constexpr std::uint32_t virtualKeyF1 = 0x70;
inline constexpr std::uint32_t virtualKeyOemComma = 0xBC;
inline constexpr std::uint32_t virtualKeyOemMinus = 0xBD;
inline constexpr std::uint32_t virtualKeyOemPeriod = 0xBE;
inline constexpr std::uint32_t virtualKeyOemQuote = 0xDE;

// The state of a key as the thread's messages left it: bit 15 down, bit 0 toggled.
std::int16_t keyState(std::uint32_t virtualKey);
// All 256 keys' states, one byte each: bit 7 down, bit 0 toggled.
bool keyboardState(std::uint8_t state[256]);
// The key's state right now, wherever the input goes: bit 15 down.
std::int16_t asyncKeyState(std::uint32_t virtualKey);
// The text of a key under the given key states: the number of UTF-16 units written, 0 for a key without
// text, below 0 for a dead key (which then waits for the next key). Bit 15 of scanCode marks a release.
std::int32_t toUnicode(std::uint32_t virtualKey, std::uint32_t scanCode, const std::uint8_t state[256],
                       char16_t *buffer, std::int32_t size, std::uint32_t flags);
// The cursor position in screen pixels.
bool cursorPosition(std::int32_t &x, std::int32_t &y);

// Gives the window the keyboard focus: the window that had it receives windowMessageKillFocus (word
// parameter: the new window), then the new one windowMessageSetFocus. Returns the window that had it.
WindowHandle setFocus(WindowHandle window);
WindowHandle focusWindow();
// Sends every mouse message to the window until released; returns the window that held the capture.
WindowHandle setCapture(WindowHandle window);
bool releaseCapture();
WindowHandle captureWindow();
// Asks for one windowMessageMouseLeave when the cursor leaves the window's client area.
bool trackMouseLeave(WindowHandle window);

// The thread keyboard hook: the procedure sees every key message of the thread before any window does; an
// answer other than 0 swallows the key. Codes below 0 must go on unexamined; hookCodeNoRemove announces a
// key that is only looked at and stays queued.
using HookHandle = void *;
using KeyboardHookProcedure = std::intptr_t (*)(std::int32_t code, std::uintptr_t wordParameter,
                                                std::intptr_t longParameter);
inline constexpr std::int32_t hookCodeAction = 0;
inline constexpr std::int32_t hookCodeNoRemove = 3;
// Bit 31 of a key's long parameter: the key is being released.
inline constexpr std::uint32_t keyTransitionUp = 0x80000000u;

// The system's number for a hook that cannot be set for that thread.
inline constexpr SystemError errorInvalidHookHandle = 1404;

// Installs the hook at the head of the thread's chain; null on failure, with the system's error in *error.
HookHandle setKeyboardHook(KeyboardHookProcedure procedure, ModuleHandle instance, std::uint32_t threadId,
                           SystemError *error);
bool removeHook(HookHandle hook);
// Hands a notification on to the hooks after `hook` in the chain; 0 past the end.
std::intptr_t callNextHook(HookHandle hook, std::int32_t code, std::uintptr_t wordParameter,
                           std::intptr_t longParameter);

} // namespace tarn::platform
