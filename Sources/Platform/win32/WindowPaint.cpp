/*
 * Runs a window's paint cycle. beginPaint stores the system's paint record inside the caller's
 * PaintSession and returns the context together with the area to redraw, and endPaint must then be
 * given that same session. The other calls read or mark the region that needs painting and adjust
 * a context's origin and clip.
 */
#include "Platform/WindowPaint.h"
#include "Platform/win32/Win32.h"

namespace tarn::platform {

// PaintSession::system is raw storage that the PAINTSTRUCT is placed into.
static_assert(sizeof(PAINTSTRUCT) <= sizeof(PaintSession::system), "the session must hold the system's record");

bool updateRect(WindowHandle window, WindowRect &rect) {
    RECT r;
    // Returns false when nothing needs painting.
    if (!::GetUpdateRect(static_cast<HWND>(window), &r, FALSE))
        return false;
    rect = WindowRect{r.left, r.top, r.right, r.bottom};
    return true;
}

bool invalidateRect(WindowHandle window, const WindowRect *rect) {
    // A null rectangle invalidates the whole client area; FALSE leaves the background unerased.
    if (!rect)
        return ::InvalidateRect(static_cast<HWND>(window), nullptr, FALSE) != 0;
    RECT r{rect->left, rect->top, rect->right, rect->bottom};
    return ::InvalidateRect(static_cast<HWND>(window), &r, FALSE) != 0;
}

SurfaceContext beginPaint(WindowHandle window, PaintSession &session) {
    // Cleared first so that after a failed begin, context is null and endPaint does nothing.
    session = PaintSession();
    auto *paint = reinterpret_cast<PAINTSTRUCT *>(session.system);
    HDC context = ::BeginPaint(static_cast<HWND>(window), paint);
    if (!context)
        return nullptr;
    session.context = context;
    session.area = WindowRect{paint->rcPaint.left, paint->rcPaint.top, paint->rcPaint.right, paint->rcPaint.bottom};
    return context;
}

void endPaint(WindowHandle window, PaintSession &session) {
    if (!session.context)
        return;
    ::EndPaint(static_cast<HWND>(window), reinterpret_cast<PAINTSTRUCT *>(session.system));
    // Cleared so that a second endPaint on the same session does nothing.
    session.context = nullptr;
}

bool setContextOrigin(SurfaceContext context, std::int32_t x, std::int32_t y) {
    // Shifts the logical origin so that drawing at (x, y) lands at the context's top-left corner.
    return ::SetWindowOrgEx(static_cast<HDC>(context), x, y, nullptr) != 0;
}

bool intersectContextClip(SurfaceContext context, std::int32_t left, std::int32_t top, std::int32_t right,
                          std::int32_t bottom) {
    return ::IntersectClipRect(static_cast<HDC>(context), left, top, right, bottom) != ERROR;
}

} // namespace tarn::platform
