/*
 * Implements the drawing operations of a bitmap with 4 bytes per pixel, held in pool memory:
 * resize and the copies that follow it, solid fills, XOR, weighted blends between two bitmaps,
 * polylines and run-coded image layers. Every operation addresses pixels through pixels, stride
 * and width, so resize must give the bitmap its size before anything is drawn, and an empty bitmap
 * has null pixels. An image layer goes from drawImageLayer, which clips it to a window of columns
 * and rows, through drawLayer and drawLayerRows, which decode each row's runs, to drawRun and the
 * per-pixel rules layerBlend and layerOpaque. A polyline is stamped into a raster buffer, which is
 * created on first use and kept until destruction, and then blended onto the bitmap.
 */
#include "UI/CLinearBitmap.h"

#include "Core/ByteOrder.h"
#include "Core/PoolAlloc.h"
#include "Other/CColor.h"
#include "Other/CImageLayer.h"
#include "UI/CRasterBuffer.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace tarn {

namespace {

const char *const kUnit = "Sources/UI/CLinearBitmap";

// The largest pixel block a bitmap takes: every byte offset of it fits a signed 32-bit integer.
constexpr uint64_t kMaxBytes = 0x7FFFFFFFu;

// Pixels are handled as little-endian 32-bit words where a whole pixel moves at once: blue is the low byte.
static_assert(std::endian::native == std::endian::little);
// Mask for byte 3 of a loaded pixel word; a whole-pixel store ORs the new colour into it, so byte
// 3 keeps its old value.
constexpr uint32_t kByte3 = 0xFF000000u;

// Reads and writes one pixel word through memcpy, so p needs no 4-byte alignment and the byte
// buffer is never read through a uint32_t pointer.
inline uint32_t loadPixel(const uint8_t *p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

inline void storePixel(uint8_t *p, uint32_t v) { std::memcpy(p, &v, 4); }

// ---- image layers ----

// The pixel rules of a layer run: partly transparent (alpha a) and opaque, plain or scaled by q / 2^15.
template <bool Scaled>
inline void layerBlend(uint8_t *d, int32_t r, int32_t g, int32_t b, int32_t a, int32_t q) {
    // The alpha a (out of 255) and the strength q (out of 2^15) multiply into one factor out of
    // 2^23. With a = 128 and q = 16384, aq = 2^21, so each channel moves a quarter of the way
    // towards the layer colour. With a at most 255 and q below 32640, (s - d) * aq stays under
    // 2^31.
    if constexpr (Scaled) {
        const int32_t aq = a * q;
        d[0] = static_cast<uint8_t>(d[0] + (((b - d[0]) * aq) >> 23));
        d[1] = static_cast<uint8_t>(d[1] + (((g - d[1]) * aq) >> 23));
        d[2] = static_cast<uint8_t>(d[2] + (((r - d[2]) * aq) >> 23));
    } else {
        CLinearBitmap::mixPixel(d, r, g, b, a);
    }
}

template <bool Scaled>
inline void layerOpaque(uint8_t *d, int32_t r, int32_t g, int32_t b, int32_t q) {
    if constexpr (Scaled) {
        // Moves each channel the fraction q / 2^15 towards the layer colour: with q = 16384, d =
        // 100 and b = 200, the result is 150.
        d[0] = static_cast<uint8_t>(d[0] + (((b - d[0]) * q) >> 15));
        d[1] = static_cast<uint8_t>(d[1] + (((g - d[1]) * q) >> 15));
        d[2] = static_cast<uint8_t>(d[2] + (((r - d[2]) * q) >> 15));
    } else {
        // An unscaled opaque pixel replaces blue, green and red in one word store, and byte 3 is
        // kept.
        const uint32_t rgb = static_cast<uint32_t>(b) | static_cast<uint32_t>(g) << 8 | static_cast<uint32_t>(r) << 16;
        storePixel(d, (loadPixel(d) & kByte3) | rgb);
    }
}

// Draws n pixels of one run (type 1 or 2) of a layer with Channels channels from src to dst.
template <int Channels, bool Scaled>
inline void drawRun(uint8_t *dst, const uint8_t *src, int64_t n, int32_t type, const CColor &colour, int32_t q) {
    // The ramp holds three tables of 256 entries: red at 0, green at 256 and blue at 512, each
    // indexed by the layer's palette byte.
    const uint8_t *ramp = colour.ramp();
    // One-channel layers draw in ramp entry 255 throughout; read it once, as every store could alias it.
    const int32_t red = ramp[255], green = ramp[256 + 255], blue = ramp[512 + 255];
    // Type 1 runs carry an alpha for each pixel, and pixels with alpha 0 are left untouched; type
    // 2 runs are opaque. Types 0 and 3 draw nothing here and carry no pixel bytes, so the caller
    // still steps past them.
    if (type == 1) {
        for (int64_t i = 0; i < n; ++i, dst += 4, src += Channels) {
            if constexpr (Channels == 1) {
                if (src[0])
                    layerBlend<Scaled>(dst, red, green, blue, src[0], q);
            } else if constexpr (Channels == 2) {
                const int32_t index = src[0];
                if (src[1])
                    layerBlend<Scaled>(dst, ramp[index], ramp[256 + index], ramp[512 + index], src[1], q);
            } else {
                // Four-channel pixels are stored as blue, green, red, alpha.
                if (src[3])
                    layerBlend<Scaled>(dst, src[2], src[1], src[0], src[3], q);
            }
        }
    } else if (type == 2) {
        // Opaque runs carry Channels - 1 bytes per pixel: none for one channel, a ramp index for
        // two, and blue, green, red for four. That is why the one-channel loop never advances src.
        if constexpr (Channels == 1) {
            for (int64_t i = 0; i < n; ++i, dst += 4)
                layerOpaque<Scaled>(dst, red, green, blue, q);
        } else if constexpr (Channels == 2) {
            for (int64_t i = 0; i < n; ++i, dst += 4, ++src)
                layerOpaque<Scaled>(dst, ramp[*src], ramp[256 + *src], ramp[512 + *src], q);
        } else {
            for (int64_t i = 0; i < n; ++i, dst += 4, src += 3)
                layerOpaque<Scaled>(dst, src[2], src[1], src[0], q);
        }
    }
}

// Walks the coded rows of a layer and draws layer columns skip to end - 1 of rows rowSkip to rowEnd - 1, layer
// column c of row r landing on bitmap pixel (left + c, top + r).
template <int Channels, bool Scaled>
void drawLayerRows(const CLinearBitmap &bitmap, const uint8_t *block, int64_t left, int64_t top, int64_t skip,
                   int64_t end, int64_t rowSkip, int64_t rowEnd, const CColor &colour, int32_t q) {
    // Bytes per pixel of the run types 0 to 3 (3 does not occur in a valid block and carries nothing).
    constexpr int64_t kPixelBytes[4] = {0, Channels, Channels - 1, 0};
    // The block starts with two bytes, followed by one little-endian 32-bit offset for each layer
    // row, counted from the start of the block; a row whose offset is 0 is skipped.
    for (int64_t r = rowSkip; r < rowEnd; ++r) {
        const uint32_t offset = loadLE32(block + 2 + 4 * r);
        if (offset == 0)
            continue;
        const uint8_t *src = block + offset;
        // The row address is computed in 64 bits; top + r lies inside the clip rows and therefore
        // inside the bitmap.
        uint8_t *row = bitmap.pixels + (top + r) * bitmap.stride;
        int64_t column = 0; // layer column of src
        // o counts the layer columns still to skip before the clip, and t counts the columns left
        // until end. Both drop for every column passed, so t always equals end - column.
        int64_t o = skip;
        int64_t t = end;
        for (;;) {
            // A run code is one byte, or two when bit 2 is set, with the second byte giving bits 8
            // to 15. Bits 0 and 1 give the type and bits 3 upwards the length, so a one-byte code
            // covers runs of up to 31 pixels and a two-byte code up to 8191.
            uint32_t code = *src++;
            if (code & 4)
                code |= static_cast<uint32_t>(*src++) << 8;
            const int32_t type = static_cast<int32_t>(code & 3);
            int64_t length = code >> 3;
            const int64_t bytes = kPixelBytes[type];
            // Skips the columns left of the clip: a run lying wholly inside the skip is stepped
            // over together with its bytes, and a run that straddles it is cut. With skip 5, end
            // 12 and runs of 3 and 10, the first run is passed (column 3, o 2, t 9), the second is
            // cut by 2, and 7 of its remaining 8 pixels are drawn at columns 5 to 11, after which
            // t reaches 0.
            if (o > 0) {
                if (o >= length) {
                    src += length * bytes;
                    column += length;
                    t -= length;
                    o -= length;
                    continue;
                }
                src += o * bytes;
                column += o;
                length -= o;
                t -= o;
                o = 0;
            }
            const int64_t n = t < length ? t : length;
            if (n > 0)
                drawRun<Channels, Scaled>(row + (left + column) * 4, src, n, type, colour, q);
            src += n * bytes;
            column += n;
            t -= n;
            // The row ends only when column reaches end, so each decoded row must supply runs at
            // least that far.
            if (t <= 0)
                break;
        }
    }
}

// Chooses the scaled or the plain instantiation once per layer, so the per-pixel loops carry no
// opacity test.
template <int Channels>
void drawLayer(const CLinearBitmap &bitmap, bool scaled, const uint8_t *block, int64_t left, int64_t top, int64_t skip,
               int64_t end, int64_t rowSkip, int64_t rowEnd, const CColor &colour, int32_t q) {
    if (scaled)
        drawLayerRows<Channels, true>(bitmap, block, left, top, skip, end, rowSkip, rowEnd, colour, q);
    else
        drawLayerRows<Channels, false>(bitmap, block, left, top, skip, end, rowSkip, rowEnd, colour, q);
}

// Colour values are read through the ramp, so both the colour and its ramp must exist before
// anything is drawn.
bool hasRamp(const CColor *colour) { return colour != nullptr && colour->ramp() != nullptr; }

} // namespace

// Frees the pool block and the raster buffer that drawPolyline may have created.
CLinearBitmap::~CLinearBitmap() {
    poolFree(pixels);
    delete rasterBuffer;
}

// If the size is unchanged, returns at once and keeps the pixels. Otherwise the old block is freed
// and the fields are zeroed before any check, so a side of 0 or below, and every failure, leave an
// empty bitmap.
CError *CLinearBitmap::resize(int32_t newWidth, int32_t newHeight) {
    if (newWidth == width && newHeight == height)
        return nullptr;
    poolFree(pixels);
    pixels = nullptr;
    width = height = stride = 0;
    if (newWidth <= 0 || newHeight <= 0)
        return nullptr;
    // The byte count is computed in 64 bits: 40000 x 20000 gives 3.2e9, which exceeds kMaxBytes
    // and fails here instead of wrapping around in 32-bit arithmetic.
    const uint64_t bytes = static_cast<uint64_t>(newWidth) * 4u * static_cast<uint64_t>(newHeight);
    if (bytes > kMaxBytes)
        return addError(nullptr, kUnit, __LINE__, emptyString,
                        "@tarnstr_CLinearBitmap_resize_TooLarge A bitmap of %1 x %2 pixels is too large.",
                        CString::fromInt(newWidth), CString::fromInt(newHeight));
    pixels = static_cast<uint8_t *>(poolAlloc(bytes));
    if (!pixels)
        return addError(nullptr, kUnit, __LINE__, emptyString,
                        "@tarnstr_CLinearBitmap_resize_OutOfMemory No memory for a bitmap of %1 x %2 pixels.",
                        CString::fromInt(newWidth), CString::fromInt(newHeight));
    width = newWidth;
    height = newHeight;
    // width x 4 is at most the byte count checked above, so stride fits int32_t.
    stride = newWidth * 4;
    return nullptr;
}

bool CLinearBitmap::takeSizeOf(const CLinearBitmap &source) {
    if (width == source.width && height == source.height)
        return true;
    if (CError *error = resize(source.width, source.height)) {
        // The error is logged and released here, so callers of the copy functions only see false.
        logAndRelease(withLocation(error, kUnit, __LINE__));
        return false;
    }
    return true;
}

void CLinearBitmap::copyFrom(const CLinearBitmap &source) {
    // A bitmap copied onto itself is left as it is; after takeSizeOf, both bitmaps have the same
    // width and height.
    if (&source == this || !takeSizeOf(source))
        return;
    // An empty bitmap has null pixels and nothing to copy.
    if (!pixels || !source.pixels)
        return;
    // Equal strides allow the whole block to be copied at once; otherwise each row copies width x
    // 4 bytes.
    if (stride == source.stride) {
        std::memcpy(pixels, source.pixels, static_cast<size_t>(height) * static_cast<size_t>(stride));
        return;
    }
    for (int32_t y = 0; y < height; ++y)
        std::memcpy(pixelAt(0, y), source.pixelAt(0, y), static_cast<size_t>(width) * 4u);
}

void CLinearBitmap::copyRectFrom(const CLinearBitmap &source, const CPixelRect &rect) {
    if (&source == this || !takeSizeOf(source))
        return;
    if (rect.width <= 0 || rect.height <= 0)
        return;
    // Each row from rect.y to rect.y + rect.height - 1 copies rect.width pixels; rect must lie
    // inside both bitmaps.
    for (int32_t y = rect.y; y < rect.y + rect.height; ++y)
        std::memcpy(pixelAt(rect.x, y), source.pixelAt(rect.x, y), static_cast<size_t>(rect.width) * 4u);
}

void CLinearBitmap::fillRect(const CPixelRect &rect, const CColor *colour, int32_t rampIndex, double opacity) {
    if (!hasRamp(colour) || rect.width <= 0 || rect.height <= 0)
        return;
    // The combined opacity becomes an integer alpha out of 255; an alpha of 0 leaves the bitmap
    // untouched.
    const int32_t a = CColor::fixedOpacity(opacity * colour->opacity, 255);
    if (a == 0)
        return;
    const int32_t r = colour->red(rampIndex), g = colour->green(rampIndex), b = colour->blue(rampIndex);
    for (int32_t y = rect.y; y < rect.y + rect.height; ++y) {
        uint8_t *p = pixelAt(rect.x, y);
        uint8_t *const rowEnd = p + static_cast<intptr_t>(rect.width) * 4;
        // At full alpha, blue, green and red are stored as one word with byte 3 kept; any other
        // alpha mixes each pixel through mixPixel.
        if (a == 255) {
            const uint32_t rgb =
                static_cast<uint32_t>(b) | static_cast<uint32_t>(g) << 8 | static_cast<uint32_t>(r) << 16;
            for (; p < rowEnd; p += 4)
                storePixel(p, (loadPixel(p) & kByte3) | rgb);
        } else {
            for (; p < rowEnd; p += 4)
                mixPixel(p, r, g, b, a);
        }
    }
}

void CLinearBitmap::drawImageLayer(const CImageLayer &layer, int32_t x, int32_t y, const CPixelRect &clip,
                                   const CColor *colour, double opacity, bool ignoreOpacity) {
    if (!hasRamp(colour) || clip.width <= 0 || clip.height <= 0)
        return;
    // A layer without coded pixels, or with a channel count other than 1, 2 or 4, draws nothing.
    const uint8_t *block = layer.codedPixels();
    if (!block)
        return;
    const uint32_t channels = layer.channels;
    if (channels != 1 && channels != 2 && channels != 4)
        return;

    // Placement in 64 bits: offsets come from data files.
    const int64_t left = static_cast<int64_t>(x) + layer.offsetX;
    const int64_t top = static_cast<int64_t>(y) + layer.offsetY;
    const int64_t pixelWidth = layer.pixelWidth, pixelHeight = layer.pixelHeight;
    // The layer is clipped to columns skip to end - 1. With left = -3, clip.x = 0, clip.width = 10
    // and a layer 20 pixels wide, skip = 3 and end = min(20, 13) = 13, so layer columns 3 to 12
    // land on bitmap columns 0 to 9.
    const int64_t skip = left < clip.x ? clip.x - left : 0;
    if (skip >= pixelWidth)
        return;
    const int64_t end = std::min<int64_t>(pixelWidth, static_cast<int64_t>(clip.x) + clip.width - left);
    if (end < 1)
        return;
    // Rows are clipped the same way, to rowSkip through rowEnd - 1; an empty window returns before
    // any decoding.
    const int64_t rowSkip = top < clip.y ? clip.y - top : 0;
    if (rowSkip >= pixelHeight)
        return;
    const int64_t rowEnd = std::min<int64_t>(pixelHeight, static_cast<int64_t>(clip.y) + clip.height - top);
    if (rowEnd < 1)
        return;

    // q is the strength out of 32768: 32768 times the clamped product of the two opacities,
    // rounded down.
    int32_t q = 32768;
    if (!ignoreOpacity)
        q = static_cast<int32_t>(std::floor(32768.0 * CColor::clampedOpacity(colour->opacity * opacity)));
    // From 255/256 of full strength on, a layer is drawn as if opaque.
    const bool scaled = !ignoreOpacity && q < 32640;
    if (scaled && q == 0)
        return; // every pixel would stay as it is

    // Only 1, 2 and 4 channels reach this switch, so the default case serves four channels.
    switch (channels) {
    case 1:
        drawLayer<1>(*this, scaled, block, left, top, skip, end, rowSkip, rowEnd, *colour, q);
        break;
    case 2:
        drawLayer<2>(*this, scaled, block, left, top, skip, end, rowSkip, rowEnd, *colour, q);
        break;
    default:
        drawLayer<4>(*this, scaled, block, left, top, skip, end, rowSkip, rowEnd, *colour, q);
        break;
    }
}

// Byte 3 of each pixel is XORed with value3 and blue with value0; XORing the same rectangle twice
// with the same values restores it.
void CLinearBitmap::xorRect(const CPixelRect &rect, uint8_t value3, uint8_t value2, uint8_t value1, uint8_t value0) {
    if (rect.width <= 0 || rect.height <= 0)
        return;
    const uint32_t mask = static_cast<uint32_t>(value0) | static_cast<uint32_t>(value1) << 8 |
                          static_cast<uint32_t>(value2) << 16 | static_cast<uint32_t>(value3) << 24;
    for (int32_t y = rect.y; y < rect.y + rect.height; ++y) {
        uint8_t *p = pixelAt(rect.x, y);
        for (int32_t i = 0; i < rect.width; ++i, p += 4)
            storePixel(p, loadPixel(p) ^ mask);
    }
}

void CLinearBitmap::blendRectFrom(const CLinearBitmap &source, double weight, const CPixelRect &rect) {
    if (source.width != width || source.height != height || rect.width <= 0 || rect.height <= 0)
        return;
    // weight becomes a fraction l out of 65536, and each of the four bytes, byte 3 included,
    // becomes d + (s - d) x l / 65536, rounded. With l = 32768, d = 100 and s = 201, the exact
    // value 150.5 is stored as 151.
    const int32_t l = CColor::fixedOpacity(weight, 65536);
    const int32_t bytes = rect.width * 4;
    for (int32_t y = rect.y; y < rect.y + rect.height; ++y) {
        uint8_t *d = pixelAt(rect.x, y);
        const uint8_t *s = source.pixelAt(rect.x, y);
        for (int32_t i = 0; i < bytes; ++i)
            d[i] = static_cast<uint8_t>((d[i] * 65536 + (s[i] - d[i]) * l + 32768) >> 16);
    }
}

void CLinearBitmap::drawPolyline(const CPoint *points, int32_t count, int32_t offsetX, int32_t offsetY,
                                 const CBrush &brush, const CPixelRect &clip, const CColor *colour, int32_t rampIndex,
                                 double opacity) {
    // An empty bitmap, or a colour without a ramp, draws nothing.
    if (!hasRamp(colour) || !pixels)
        return;
    // The grid holds the bitmap and its margins only: a clip outside the bitmap could stamp past it.
    if (clip.x < 0 || clip.y < 0 || clip.width < 0 || clip.height < 0 ||
        static_cast<int64_t>(clip.x) + clip.width > width || static_cast<int64_t>(clip.y) + clip.height > height)
        return;
    // The raster buffer is created on first use, kept for later polylines and freed by the
    // destructor.
    if (!rasterBuffer) {
        rasterBuffer = new CRasterBuffer;
        if (!rasterBuffer)
            return;
    }
    // fitTo sizes the buffer to this bitmap. The polyline is then stamped into the buffer within
    // clip, and the buffer is blended onto this bitmap within the same clip, so these calls must
    // stay in this order.
    if (!rasterBuffer->fitTo(width, height))
        return;
    rasterBuffer->stampPolyline(points, count, offsetX, offsetY, brush, clip);
    rasterBuffer->blendToBitmap(*this, clip, *colour, rampIndex, opacity);
}

} // namespace tarn
