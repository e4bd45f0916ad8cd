#pragma once
// What the POSIX surfaces are in memory, shared with the headless windows, whose client pixels are a section
// and whose paint sessions are contexts with an origin and a clip.
#include "Platform/Window.h"

#include <algorithm>
#include <cstdint>

namespace tarn::platform {

// Where two rectangles meet; empty (no width or no height) when they do not.
inline WindowRect overlapOf(const WindowRect &a, const WindowRect &b) {
    return WindowRect{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                      std::min(a.bottom, b.bottom)};
}

inline bool isEmptyRect(const WindowRect &r) { return r.left >= r.right || r.top >= r.bottom; }

struct SurfaceSectionRecord {
    std::uint8_t *bits = nullptr;
    std::int32_t width = 0;
    std::int32_t height = 0;
};

struct SurfaceContextRecord {
    SurfaceSectionRecord *selected = nullptr;
    // Logical (x, y) lands on section pixel (x - originX, y - originY).
    std::int32_t originX = 0;
    std::int32_t originY = 0;
    // Section pixels a copy may write; without a clip, the whole section.
    bool clipped = false;
    WindowRect clip;
};

} // namespace tarn::platform
