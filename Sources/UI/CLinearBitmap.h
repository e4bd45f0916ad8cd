#pragma once
// A 32-bit frame buffer in ordinary memory with the editor's drawing primitives. Pixels are 4 bytes (blue,
// green, red, unused), rows top down, stride width x 4 without gaps. Fills, image layers and strokes never
// write byte 3; copies, blends and XOR treat it like the others. Nothing here clips against the bitmap:
// callers pass rectangles inside it. Integer arithmetic only, and nothing allocates except resize.
#include "Core/CCheckedObject.h"
#include "Core/CError.h"
#include "UI/CPixelRect.h"
#include "UI/CPoint.h"

#include <cstdint>
#include <cstring>

namespace tarn {

class CBrush;
class CColor;
class CImageLayer;
class CRasterBuffer;

class CLinearBitmap : public CCheckedObject {
public:
    CLinearBitmap() = default;
    CLinearBitmap(const CLinearBitmap &) = delete;
    CLinearBitmap &operator=(const CLinearBitmap &) = delete;
    ~CLinearBitmap() override;

    // A new size; the pixels are undefined until drawn, except that the current size keeps them. A side of 0
    // or below gives an empty bitmap. Fails, leaving the bitmap empty, when the pixels would take more than
    // 2^31 - 1 bytes or cannot be had.
    virtual CError *resize(int32_t newWidth, int32_t newHeight);

    // This bitmap becomes a copy of source, resized first when the sizes differ; when that fails (the error
    // is logged) nothing is copied.
    void copyFrom(const CLinearBitmap &source);
    // Copies one rectangle of source to the same place here, after the same resize step.
    void copyRectFrom(const CLinearBitmap &source, const CPixelRect &rect);

    // Fills rect with ramp entry rampIndex of the colour at opacity times the colour's opacity.
    void fillRect(const CPixelRect &rect, const CColor *colour, int32_t rampIndex, double opacity);
    // Draws the layer's coded pixels at (x + offsetX, y + offsetY) of the layer, clipped to clip, tinted
    // through the colour; ignoreOpacity draws at full strength whatever the two opacities.
    void drawImageLayer(const CImageLayer &layer, int32_t x, int32_t y, const CPixelRect &clip, const CColor *colour,
                        double opacity, bool ignoreOpacity);
    // XOR of every pixel of rect: value3 to byte 3, value2 to red, value1 to green, value0 to blue.
    void xorRect(const CPixelRect &rect, uint8_t value3, uint8_t value2, uint8_t value1, uint8_t value0);
    // Mixes rect of source (weight its share, 0 to 1) into this bitmap, all four bytes; nothing unless the
    // two bitmaps have the same size.
    void blendRectFrom(const CLinearBitmap &source, double weight, const CPixelRect &rect);
    // An anti-aliased polyline through count points (each moved by offsetX, offsetY) with the brush, inside
    // clip, in ramp entry rampIndex of the colour. Degenerate input draws nothing.
    void drawPolyline(const CPoint *points, int32_t count, int32_t offsetX, int32_t offsetY, const CBrush &brush,
                      const CPixelRect &clip, const CColor *colour, int32_t rampIndex, double opacity);

    // d + floor((s - d) * a / 256) for blue, green and red of one pixel (a from 0 to 256), byte 3 kept. Blue and
    // red share one word in 16-bit lanes: d * (256 - a) + s * a stays below 2^16, so no lane carries into the
    // next, and one multiplication serves two channels.
    static void mixPixel(uint8_t *pixel, uint32_t red, uint32_t green, uint32_t blue, uint32_t a) {
        uint32_t v;
        std::memcpy(&v, pixel, 4);
        const uint32_t keep = 256 - a;
        const uint32_t blueRed = (((v & 0x00FF00FFu) * keep + (red << 16 | blue) * a) >> 8) & 0x00FF00FFu;
        const uint32_t greenByte = (((v >> 8) & 0xFFu) * keep + green * a) & 0xFF00u;
        v = (v & 0xFF000000u) | blueRed | greenByte;
        std::memcpy(pixel, &v, 4);
    }

    uint8_t *pixels = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    int32_t stride = 0;
    CRasterBuffer *rasterBuffer = nullptr;

protected:
    uint8_t *pixelAt(int32_t x, int32_t y) const {
        return pixels + static_cast<intptr_t>(y) * stride + static_cast<intptr_t>(x) * 4;
    }

private:
    // Resizes to source's size when it differs; false (the error logged) when that fails.
    bool takeSizeOf(const CLinearBitmap &source);
};

} // namespace tarn
