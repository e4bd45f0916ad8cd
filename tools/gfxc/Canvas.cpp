/*
 * Builds the parts of image sets that the generators fill. newImage puts a fresh image at an
 * index, and addRange names a run of indices, replacing any range of the same name. addLayer
 * appends one layer and then, for each entry of kScales, has the caller's painter draw on a cairo
 * ARGB32 surface. It turns the premultiplied pixels into straight bytes and encodes the block as
 * that scale's variant.
 */
#include "Canvas.h"

#include "Core/CString.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace gfxc {

// std::lround rounds halves away from zero, so 10 × 1.25 = 12.5 gives 13 and 13 × 0.8 = 10.4 gives
// 10.
int32_t scaledLength(double length, double scale) { return static_cast<int32_t>(std::lround(length * scale)); }

tarn::CImage *newImage(tarn::CImageSet &set, int32_t index) {
    // Null slots are appended until index is in range, so index 5 in an empty set leaves slots 0
    // to 4 null.
    while (set.images.count() <= index)
        set.images.append(nullptr);
    auto *image = new tarn::CImage();
    // Deleting a null slot does nothing, so a newly grown slot and an occupied one are handled
    // alike.
    delete set.images[index];
    set.images[index] = image;
    return image;
}

void addRange(tarn::CImageSet &set, const char *name, int32_t first, int32_t last) {
    tarn::CImageSetRange range;
    range.first = first;
    range.last = last;
    set.ranges.findOrInsert(tarn::CString(name))->value = range;
}

namespace {

// Cairo's pixels are premultiplied; the layer wants the colour (or the ramp index) as drawn.
uint8_t unpremultiplied(uint8_t value, uint8_t alpha) {
    // Adding alpha / 2 rounds the division to nearest, for example value 64 at alpha 128 gives
    // (16320 + 64) / 128 = 128.
    return alpha == 0 ? 0 : static_cast<uint8_t>(std::min(255, (value * 255 + alpha / 2) / alpha));
}

} // namespace

tarn::CImageLayer *addLayer(tarn::CImage &image, uint32_t slot, uint32_t channels, const LayerBox &box,
                            const Painter &paint) {
    tarn::CImageLayer *layer = image.layers.appendNew();
    for (double scale : kScales) {
        // A larger block has both its edges scaled and rounded, so that it still meets the nominal box's edges.
        const int32_t width = box.pixelWidth != 0
                                  ? scaledLength(box.offsetX + box.pixelWidth, scale) - scaledLength(box.offsetX, scale)
                                  : scaledLength(box.width, scale);
        const int32_t height =
            box.pixelHeight != 0 ? scaledLength(box.offsetY + box.pixelHeight, scale) - scaledLength(box.offsetY, scale)
                                 : scaledLength(box.height, scale);
        // A size of zero or less leaves the buffer empty and skips drawing, but the variant is
        // still encoded.
        std::vector<uint8_t> pixels(static_cast<size_t>(std::max(width, 0)) * std::max(height, 0) * 4);
        if (width > 0 && height > 0) {
            cairo_surface_t *surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
            cairo_t *cairo = cairo_create(surface);
            cairo_scale(cairo, scale, scale);
            paint(cairo, scale);
            cairo_destroy(cairo);
            // The surface is flushed so that cairo's drawing has reached memory before its data is
            // read directly.
            cairo_surface_flush(surface);
            const uint8_t *data = cairo_image_surface_get_data(surface);
            const int32_t stride = cairo_image_surface_get_stride(surface);
            for (int32_t y = 0; y < height; ++y) {
                for (int32_t x = 0; x < width; ++x) {
                    // ARGB32 is one native-endian 32-bit word per pixel.
                    uint32_t word = 0;
                    std::memcpy(&word, data + static_cast<size_t>(y) * stride + x * 4, 4);
                    const uint8_t alpha = static_cast<uint8_t>(word >> 24);
                    uint8_t *target = &pixels[(static_cast<size_t>(y) * width + x) * 4];
                    // The low byte of the word is blue, so the target bytes hold blue, green, red,
                    // then alpha.
                    target[0] = unpremultiplied(static_cast<uint8_t>(word), alpha);
                    target[1] = unpremultiplied(static_cast<uint8_t>(word >> 8), alpha);
                    target[2] = unpremultiplied(static_cast<uint8_t>(word >> 16), alpha);
                    target[3] = alpha;
                }
            }
            cairo_surface_destroy(surface);
        }
        // With a 10-wide box, offsetX -2 and a 14-wide block at scale 1.25, the block is 15 - (-3)
        // = 18 wide, so 13 - 18 gives -5.
        tarn::CImageLayer::encode(*layer, scale, slot, pixels.data(), width, height, 32,
                                  scaledLength(box.offsetX, scale), scaledLength(box.offsetY, scale),
                                  scaledLength(box.width, scale) - width, scaledLength(box.height, scale) - height, 0.0,
                                  channels, true);
    }
    return layer;
}

} // namespace gfxc
