#pragma once
// The system mouse cursor: moving it and its display count. Windows moves and shows the real cursor; the
// POSIX build has no cursor of its own and keeps the position and the count, so that tests can read them.
#include <cstdint>

namespace tarn::platform {

// Moves the cursor to a screen position in pixels. As on the system, the window under it (or the one holding
// the capture) then receives a mouse move at the new position.
void setCursorPos(int32_t x, int32_t y);
// Raises (show) or lowers the display count; the cursor is visible while the count is 0 or above. Returns the
// new count.
int32_t showCursor(bool show);

// What the POSIX build kept; Windows answers from the system (the count is not readable there: 0).
void lastCursorPos(int32_t &x, int32_t &y);
int32_t cursorDisplayCount();

} // namespace tarn::platform
