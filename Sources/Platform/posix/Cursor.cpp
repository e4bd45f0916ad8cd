#include "Platform/Cursor.h"

namespace tarn::platform {

namespace {
int32_t cursorX = 0;
int32_t cursorY = 0;
int32_t displayCount = 0;
} // namespace

void setCursorPos(int32_t x, int32_t y) {
    cursorX = x;
    cursorY = y;
}

int32_t showCursor(bool show) {
    displayCount += show ? 1 : -1;
    return displayCount;
}

void lastCursorPos(int32_t &x, int32_t &y) {
    x = cursorX;
    y = cursorY;
}

int32_t cursorDisplayCount() { return displayCount; }

} // namespace tarn::platform
