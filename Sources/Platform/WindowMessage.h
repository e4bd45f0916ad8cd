#pragma once
// Posting a message to a window's queue, to be handled later on the thread that owns the window. On Windows
// the handle is a window's; on POSIX it names a message target of the POSIX message queue.
#include "Platform/SystemError.h"

#include <cstdint>

namespace tarn::platform {

using WindowHandle = void *;

// Message numbers, as the system numbers them.
inline constexpr std::uint32_t windowMessageDestroy = 0x0002;
inline constexpr std::uint32_t windowMessageActivate = 0x0006;
inline constexpr std::uint32_t windowMessageSetFocus = 0x0007;
inline constexpr std::uint32_t windowMessageKillFocus = 0x0008;
inline constexpr std::uint32_t windowMessagePaint = 0x000F;
inline constexpr std::uint32_t windowMessageClose = 0x0010;
inline constexpr std::uint32_t windowMessageEraseBackground = 0x0014;
inline constexpr std::uint32_t windowMessageActivateApp = 0x001C;
inline constexpr std::uint32_t windowMessageKeyDown = 0x0100;
inline constexpr std::uint32_t windowMessageKeyUp = 0x0101;
inline constexpr std::uint32_t windowMessageMouseMove = 0x0200;
inline constexpr std::uint32_t windowMessageLeftButtonDown = 0x0201;
inline constexpr std::uint32_t windowMessageLeftButtonUp = 0x0202;
inline constexpr std::uint32_t windowMessageLeftButtonDoubleClick = 0x0203;
inline constexpr std::uint32_t windowMessageRightButtonDown = 0x0204;
inline constexpr std::uint32_t windowMessageRightButtonUp = 0x0205;
inline constexpr std::uint32_t windowMessageRightButtonDoubleClick = 0x0206;
inline constexpr std::uint32_t windowMessageMiddleButtonDown = 0x0207;
inline constexpr std::uint32_t windowMessageMiddleButtonUp = 0x0208;
inline constexpr std::uint32_t windowMessageMiddleButtonDoubleClick = 0x0209;
inline constexpr std::uint32_t windowMessageMouseWheel = 0x020A;
inline constexpr std::uint32_t windowMessageExtraButtonDown = 0x020B;
inline constexpr std::uint32_t windowMessageExtraButtonUp = 0x020C;
inline constexpr std::uint32_t windowMessageExtraButtonDoubleClick = 0x020D;
inline constexpr std::uint32_t windowMessageMouseHorizontalWheel = 0x020E;
inline constexpr std::uint32_t windowMessageCaptureChanged = 0x0215;
inline constexpr std::uint32_t windowMessageMouseLeave = 0x02A3;

// The button and modifier flags of a mouse message's word parameter (MK_).
inline constexpr std::uintptr_t mouseKeyLeftButton = 0x0001;
inline constexpr std::uintptr_t mouseKeyRightButton = 0x0002;
inline constexpr std::uintptr_t mouseKeyShift = 0x0004;
inline constexpr std::uintptr_t mouseKeyControl = 0x0008;
inline constexpr std::uintptr_t mouseKeyMiddleButton = 0x0010;
inline constexpr std::uintptr_t mouseKeyExtraButton1 = 0x0020;
inline constexpr std::uintptr_t mouseKeyExtraButton2 = 0x0040;
// The high word of an extra-button message's word parameter: which extra button.
inline constexpr std::uint32_t extraButton1 = 1;
inline constexpr std::uint32_t extraButton2 = 2;
// One notch of the wheel, the unit of the wheel distance.
inline constexpr std::int32_t wheelDelta = 120;

// The 16-bit halves of a long parameter as the system packs points: x low, y high, each signed.
inline constexpr std::intptr_t packPoint(std::int32_t x, std::int32_t y) {
    return static_cast<std::intptr_t>((static_cast<std::uint32_t>(x) & 0xFFFFu) |
                                      ((static_cast<std::uint32_t>(y) & 0xFFFFu) << 16));
}

// A window class's procedure. On 64-bit Windows this is exactly the system's window procedure type.
using WindowProcedure = std::intptr_t (*)(WindowHandle window, std::uint32_t message, std::uintptr_t wordParameter,
                                          std::intptr_t longParameter);

// Returns at once; the message is handled when the owning thread pumps its queue. A handle that names no
// window reports the system's invalid-handle number and posts nothing.
SystemError postWindowMessage(WindowHandle window, std::uint32_t message, std::uintptr_t wordParameter,
                              std::intptr_t longParameter);

// Runs the window's procedure at once on the calling thread, which must own the window, and returns its
// answer; 0 for a handle that names no window.
std::intptr_t sendWindowMessage(WindowHandle window, std::uint32_t message, std::uintptr_t wordParameter,
                                std::intptr_t longParameter);

// What a window procedure answers for a message it leaves to the system (POSIX: nothing, 0).
std::intptr_t defaultWindowProcedure(WindowHandle window, std::uint32_t message, std::uintptr_t wordParameter,
                                     std::intptr_t longParameter);

} // namespace tarn::platform
