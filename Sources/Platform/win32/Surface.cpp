/*
 * Wraps GDI memory drawing: a compatible context, a 32-bit top-down DIB section whose pixel memory
 * the caller writes directly, selecting that section into the context, and copying to another
 * context. Each creating step first asks surfaceStepFails whether it should fail, and reports a
 * failure as null with the error number in the optional pointer. Callers keep the object that
 * selectSurfaceSection returns and hand it to restoreSurfaceObject before deleting the section and
 * the context.
 */
#include "Platform/Surface.h"
#include "Platform/win32/Win32.h"

// Failures report the number GetLastError gives as it is (the frame buffer's messages quote it), even 0.

namespace tarn::platform {

// Completes queued GDI drawing, so the pixel memory reflects it before the caller reads or writes
// that memory directly.
void flushSurfaceDrawing() { ::GdiFlush(); }

SurfaceContext createSurfaceContext(SystemError *error) {
    if (surfaceStepFails(SurfaceStep::createContext, error))
        return nullptr;
    HDC context = ::CreateCompatibleDC(nullptr);
    if (!context && error)
        *error = static_cast<SystemError>(::GetLastError());
    return context;
}

SurfaceSection createSurfaceSection(SurfaceContext context, std::int32_t width, std::int32_t height,
                                    std::uint8_t **bits, SystemError *error) {
    if (surfaceStepFails(SurfaceStep::createSection, error))
        return nullptr;
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    // A negative height makes row 0 the top row; each row is width times 4 bytes, with no padding
    // at 32 bits per pixel.
    info.bmiHeader.biHeight = -height; // rows top down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void *memory = nullptr;
    HBITMAP section = ::CreateDIBSection(static_cast<HDC>(context), &info, DIB_RGB_COLORS, &memory, nullptr, 0);
    if (!section) {
        if (error)
            *error = static_cast<SystemError>(::GetLastError());
        return nullptr;
    }
    if (bits)
        *bits = static_cast<std::uint8_t *>(memory);
    return section;
}

SurfaceObject selectSurfaceSection(SurfaceContext context, SurfaceSection section, SystemError *error) {
    if (surfaceStepFails(SurfaceStep::selectSection, error))
        return nullptr;
    HGDIOBJ previous = ::SelectObject(static_cast<HDC>(context), static_cast<HGDIOBJ>(section));
    // HGDI_ERROR and null are both returned as null, so the caller has nothing to restore.
    if (previous == HGDI_ERROR)
        previous = nullptr;
    if (!previous && error)
        *error = static_cast<SystemError>(::GetLastError());
    return previous;
}

void restoreSurfaceObject(SurfaceContext context, SurfaceObject previous) {
    // A null previous object, as left by a failed select, is skipped.
    if (context && previous)
        ::SelectObject(static_cast<HDC>(context), static_cast<HGDIOBJ>(previous));
}

void deleteSurfaceContext(SurfaceContext context) {
    if (context)
        ::DeleteDC(static_cast<HDC>(context));
}

void deleteSurfaceSection(SurfaceSection section) {
    if (section)
        ::DeleteObject(static_cast<HGDIOBJ>(section));
}

// Copies from the source's top-left corner to (x, y) in the target.
void copySurface(SurfaceContext target, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                 SurfaceContext source) {
    ::BitBlt(static_cast<HDC>(target), x, y, width, height, static_cast<HDC>(source), 0, 0, SRCCOPY);
}

} // namespace tarn::platform
