#pragma once
// The window procedures of the editor's window classes. Each runs under the standard floating-point control
// word and gives the caller's word back on return.
#include "Platform/WindowMessage.h"

#include <cstdint>

namespace tarn {

// The private message of the event bridge: its long parameter is the id of a queued event.
inline constexpr uint32_t kBridgeEventMessage = 0x1400;

// The bridge window class: message 0x1400 on a window that carries a CUIEventBridge drains that event; an
// error of the delivery goes to the debug log. Every other message takes the default path.
intptr_t bridgeWindowProc(platform::WindowHandle window, uint32_t message, uintptr_t wordParameter,
                          intptr_t longParameter);

// The UI window class: the background is never erased by the system (the frame buffer covers every pixel);
// every other message goes to the message translation (CWindowProc.h) of the renderer that the window's user
// data holds as a CWindowMessageTarget, and takes the default path until there is one. A destroyed window
// takes the keyboard hook aimed at it along.
intptr_t uiWindowProc(platform::WindowHandle window, uint32_t message, uintptr_t wordParameter, intptr_t longParameter);

} // namespace tarn
