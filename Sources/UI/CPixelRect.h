#pragma once
// A rectangle of the frame buffer in whole pixels.
#include <cstdint>

namespace tarn {

struct CPixelRect {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
};

} // namespace tarn
