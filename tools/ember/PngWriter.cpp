/*
 * Saves a 32-bit frame buffer as an RGB PNG file when built with EMBER_WITH_PNG, repacking each
 * row to three bytes and writing it through libpng's simplified API; without it, both functions
 * only report that PNG output is unavailable.
 */
#include "PngWriter.h"

#include "UI/CLinearBitmap.h"

#ifdef EMBER_WITH_PNG
#include <png.h>
#endif

#include <cstdint>
#include <vector>

namespace ember {

#ifdef EMBER_WITH_PNG

bool pngAvailable() { return true; }

bool writePng(const tarn::CLinearBitmap &bitmap, const char *path, std::string &problem) {
    if (bitmap.pixels == nullptr || bitmap.width <= 0 || bitmap.height <= 0) {
        problem = "nothing to write: the picture is empty";
        return false;
    }
    // The frame buffer is blue, green, red, unused; byte 3 is no alpha, so it is dropped.
    const size_t rowBytes = static_cast<size_t>(bitmap.width) * 3;
    std::vector<uint8_t> rgb(rowBytes * static_cast<size_t>(bitmap.height));
    for (int32_t y = 0; y < bitmap.height; ++y) {
        // Rows are read at the bitmap's stride, which may be wider than width times 4, but written
        // tightly packed at width times 3.
        const uint8_t *from = bitmap.pixels + static_cast<size_t>(y) * static_cast<size_t>(bitmap.stride);
        uint8_t *to = rgb.data() + static_cast<size_t>(y) * rowBytes;
        for (int32_t x = 0; x < bitmap.width; ++x, from += 4, to += 3) {
            to[0] = from[2];
            to[1] = from[1];
            to[2] = from[0];
        }
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(bitmap.width);
    image.height = static_cast<png_uint_32>(bitmap.height);
    image.format = PNG_FORMAT_RGB;
    // On failure libpng leaves its message in image.message, used when non-empty, and the image is
    // freed before returning false.
    if (!png_image_write_to_file(&image, path, 0, rgb.data(), static_cast<png_int_32>(rowBytes), nullptr)) {
        problem = image.message[0] ? image.message : "libpng could not write the file";
        png_image_free(&image);
        return false;
    }
    return true;
}

#else

bool pngAvailable() { return false; }

bool writePng(const tarn::CLinearBitmap &, const char *, std::string &problem) {
    problem = "PNG output is not available in this build";
    return false;
}

#endif

} // namespace ember
