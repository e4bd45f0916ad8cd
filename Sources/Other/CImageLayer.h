#pragma once
// One layer of an image: run-length coded pixels (alpha, ramp index and alpha, or blue-green-red-alpha) of the
// variant chosen for the UI scale, tinted at drawing time with the colour of one slot of the drawing view.
#include "Core/CError.h"
#include "Core/CMemoryBlock.h"
#include "Core/CTreeMap.h"

#include <cstdint>

namespace tarn {

class CInputStream;
class COutputStream;

// One scale variant as a tool builds it (encode into variants) and write stores it; reading never fills these.
struct CImageLayerVariant {
    CMemoryBlock pixels;
    uint32_t width = 0;
    uint32_t height = 0;
    double advance = 0.0;
    int32_t offsetX = 0;
    int32_t offsetY = 0;
    uint32_t pixelWidth = 0;
    uint32_t pixelHeight = 0;
};

class CImageLayer {
public:
    CImageLayer() = default;
    CImageLayer(const CImageLayer &) = delete;
    CImageLayer &operator=(const CImageLayer &) = delete;
    ~CImageLayer() = default;

    CError *read(CInputStream &stream);
    CError *write(COutputStream &stream) const;
    void clear();

    // Codes plain pixels (rows top first, bitsPerPixel 8, 24 or 32) into this layer's own variant, or with
    // intoVariants into the variant of key scale.
    static void encode(CImageLayer &layer, double scale, uint32_t colorSlot, const uint8_t *sourcePixels,
                       int32_t pixelWidth, int32_t pixelHeight, int32_t bitsPerPixel, int32_t offsetX, int32_t offsetY,
                       int32_t addWidth, int32_t addHeight, double advance, uint32_t channels, bool intoVariants);

    // The coded block of the chosen variant (in place in a resource, or the own copy), or null.
    const uint8_t *codedPixels() const {
        return streamPixels ? streamPixels : (pixels.isEmpty() ? nullptr : pixels.data());
    }
    // Its byte count (the block itself records none).
    int32_t codedSize() const { return streamPixels ? streamPixelBytes : pixels.size(); }

    uint32_t colorSlot = 0;
    CMemoryBlock pixels;
    const uint8_t *streamPixels = nullptr;
    CTreeMap<double, CImageLayerVariant *, true> variants;
    int32_t firstColorIndex = 128;
    uint32_t channels = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    double advance = 0.0;
    int32_t offsetX = 0;
    int32_t offsetY = 0;
    uint32_t pixelWidth = 0;
    uint32_t pixelHeight = 0;
    // Byte count of the block at streamPixels, as read.
    int32_t streamPixelBytes = 0;
};

} // namespace tarn
