#pragma once
// What the POSIX surfaces are in memory, shared with the headless windows, whose client pixels are a section
// and whose paint sessions are contexts with an origin and a clip.
#include "Platform/Window.h"

#include <cstdint>

namespace tarn::platform {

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
