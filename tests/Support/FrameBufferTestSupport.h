#pragma once
// Small fixtures of the frame-buffer tests: colours with a known ramp, bitmaps of one colour, pixel access.
#include "Other/CColor.h"
#include "UI/CLinearBitmap.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

namespace tarn::test {

using Pixel = std::array<uint8_t, 4>; // blue, green, red, byte 3

// A colour whose ramp entry i is (red i, green 255 - i, blue i / 2), so every channel tells its entry.
inline void fillTestRamp(CColor &colour, double opacity) {
    uint8_t *ramp = colour.ownRamp();
    for (int i = 0; i < 256; ++i) {
        ramp[i] = static_cast<uint8_t>(i);
        ramp[256 + i] = static_cast<uint8_t>(255 - i);
        ramp[512 + i] = static_cast<uint8_t>(i / 2);
    }
    colour.opacity = opacity;
}

// A colour whose every entry is the one shade (red, green, blue).
inline void fillFlatRamp(CColor &colour, uint8_t red, uint8_t green, uint8_t blue, double opacity) {
    uint8_t *ramp = colour.ownRamp();
    std::memset(ramp, red, 256);
    std::memset(ramp + 256, green, 256);
    std::memset(ramp + 512, blue, 256);
    colour.opacity = opacity;
}

inline Pixel pixelOf(const CLinearBitmap &bitmap, int32_t x, int32_t y) {
    const uint8_t *p = bitmap.pixels + y * bitmap.stride + x * 4;
    return {p[0], p[1], p[2], p[3]};
}

inline void setPixel(CLinearBitmap &bitmap, int32_t x, int32_t y, Pixel value) {
    std::memcpy(bitmap.pixels + y * bitmap.stride + x * 4, value.data(), 4);
}

// Sizes the bitmap and gives every pixel the same value.
inline void paint(CLinearBitmap &bitmap, int32_t width, int32_t height, Pixel value) {
    CError *error = bitmap.resize(width, height);
    ASSERT_EQ(error, nullptr);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            setPixel(bitmap, x, y, value);
}

inline std::vector<uint8_t> snapshot(const CLinearBitmap &bitmap) {
    return std::vector<uint8_t>(bitmap.pixels, bitmap.pixels + static_cast<size_t>(bitmap.height) * bitmap.stride);
}

} // namespace tarn::test
