#include "Platform/Cursor.h"
#include "Platform/win32/Win32.h"

namespace tarn::platform {

namespace {
// ShowCursor's count cannot be read back without changing it; keep the last answer.
int32_t displayCount = 0;
} // namespace

void setCursorPos(int32_t x, int32_t y) { ::SetCursorPos(x, y); }

int32_t showCursor(bool show) {
    displayCount = ::ShowCursor(show ? TRUE : FALSE);
    return displayCount;
}

void lastCursorPos(int32_t &x, int32_t &y) {
    POINT point = {0, 0};
    ::GetCursorPos(&point);
    x = point.x;
    y = point.y;
}

int32_t cursorDisplayCount() { return displayCount; }

} // namespace tarn::platform
