#pragma once
// Painting a window: its update region, a paint session that hands out the window's drawing context, and the
// origin and clip of such a context. What reaches the context is block copies of surfaces (Surface.h).
//
// Windows: GetUpdateRect, InvalidateRect without erasing, BeginPaint and EndPaint, SetWindowOrgEx and
// IntersectClipRect.
// POSIX: every window keeps its update rectangle and its client pixels in memory; the pump sends
// windowMessagePaint to a window with a non-empty update rectangle once its posted messages are done, and the
// paint session's context writes into the client pixels, which tests read back (HeadlessInput.h).
#include "Platform/Surface.h"
#include "Platform/Window.h"

#include <cstdint>

namespace tarn::platform {

// One paint of a window, from beginPaint to endPaint. The system's own record rides along opaquely.
struct PaintSession {
    SurfaceContext context = nullptr;
    // The part of the client area to paint, client pixels.
    WindowRect area;
    alignas(8) unsigned char system[80] = {};
};

// The bounding rectangle of the window's update region in client pixels; false when there is none (nothing
// is validated or erased).
bool updateRect(WindowHandle window, WindowRect &rect);
// Adds the rectangle (client pixels; null: the whole client area) to the update region, without erasing.
bool invalidateRect(WindowHandle window, const WindowRect *rect);
// Starts a paint: validates the update region and returns the context, clipped to it; null on failure.
SurfaceContext beginPaint(WindowHandle window, PaintSession &session);
// Ends the paint that beginPaint started; the context is gone afterwards.
void endPaint(WindowHandle window, PaintSession &session);
// Makes (x, y) of the context's logical coordinates the top-left client pixel.
bool setContextOrigin(SurfaceContext context, std::int32_t x, std::int32_t y);
// Narrows the context's clip to the rectangle (logical coordinates).
bool intersectContextClip(SurfaceContext context, std::int32_t left, std::int32_t top, std::int32_t right,
                          std::int32_t bottom);

} // namespace tarn::platform
