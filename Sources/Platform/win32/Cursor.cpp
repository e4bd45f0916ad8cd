#include "Platform/Cursor.h"
#include "Platform/win32/Win32.h"

namespace tarn::platform {

namespace {
// ShowCursor's count cannot be read back without changing it; keep the last answer.
int32_t displayCount = 0;
// Whether holdCursorClip set the clip that releaseCursorClip lifts.
bool isClipHeld = false;
} // namespace

void holdCursorClip() {
    if (isClipHeld)
        return;
    const int left = ::GetSystemMetrics(SM_XVIRTUALSCREEN);
    const int top = ::GetSystemMetrics(SM_YVIRTUALSCREEN);
    const int width = ::GetSystemMetrics(SM_CXVIRTUALSCREEN);
    const int height = ::GetSystemMetrics(SM_CYVIRTUALSCREEN);
    if (width < 2 || height < 2)
        return;
    const RECT clip = {left, top, left + width - 1, top + height - 1};
    isClipHeld = ::ClipCursor(&clip) != 0;
}

void releaseCursorClip() {
    if (!isClipHeld)
        return;
    isClipHeld = false;
    ::ClipCursor(nullptr);
}

void setCursorPos(int32_t x, int32_t y) {
    // A move by the program while a window of this thread holds the capture (the hand is dragging) first clips
    // the cursor to the screen less its last column and row. The clip changes nothing the hand can feel, but a
    // system that forwards the desktop's pointer (wine on X) keeps its pointer grab only while a clip is in
    // force: without one, each move by the program ends the grab the press made, the hand's moves outside the
    // window stop arriving and the release there never does. Releasing the capture lifts the clip.
    if (::GetCapture() != nullptr)
        holdCursorClip();
    ::SetCursorPos(x, y);
}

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
