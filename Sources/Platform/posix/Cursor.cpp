/*
 * Keeps the headless cursor's position and show counter in unlocked file-scope variables;
 * setCursorPos stores the point and then has tellCursorMove post the matching mouse move.
 */
#include "Platform/Cursor.h"
#include "Platform/posix/WindowRecords.h"

namespace tarn::platform {

namespace {
int32_t cursorX = 0;
int32_t cursorY = 0;
int32_t displayCount = 0;
} // namespace

void storeCursorPos(int32_t x, int32_t y) {
    cursorX = x;
    cursorY = y;
}

void setCursorPos(int32_t x, int32_t y) {
    storeCursorPos(x, y);
    tellCursorMove(x, y);
}

int32_t showCursor(bool show) {
    // Goes negative when the cursor is hidden more often than shown.
    displayCount += show ? 1 : -1;
    return displayCount;
}

void lastCursorPos(int32_t &x, int32_t &y) {
    x = cursorX;
    y = cursorY;
}

int32_t cursorDisplayCount() { return displayCount; }

} // namespace tarn::platform
