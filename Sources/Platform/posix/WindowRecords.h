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
// Cursor.cpp: where the cursor is, stored without telling any window (the input functions tell them).
void storeCursorPos(std::int32_t x, std::int32_t y);
// Input.cpp: the program moved the cursor: as on the system, the window under it (or the capturing one)
// receives a mouse move there with the buttons and keys as they are held.
void tellCursorMove(std::int32_t x, std::int32_t y);

} // namespace tarn::platform
