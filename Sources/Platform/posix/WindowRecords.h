#pragma once
// What the headless windows know of each other across the POSIX backend's units: the window under a screen
// point, and the input state's cleanup when a window goes.
#include "Platform/Window.h"

#include <cstdint>

namespace tarn::platform {

// The deepest shown window under the screen point, children before their parent and upper siblings before
// lower ones; null over the bare desktop.
WindowHandle windowAtScreenPoint(std::int32_t x, std::int32_t y);
// Whether the handle names a live window (hidden message windows included).
bool windowExists(WindowHandle window);
// Input.cpp: focus, capture and leave tracking let go of a window that is destroyed.
void forgetInputWindow(WindowHandle window);

} // namespace tarn::platform
