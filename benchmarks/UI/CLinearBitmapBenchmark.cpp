// The frame-buffer primitives per megapixel: fills, a run-length coded image layer tiled over the bitmap, a
// line of glyphs, blends and copies of a 1024 x 1024 bitmap, and strokes across 128 x 128 sectors (64 sectors
// make the megapixel). The counter "s/Mpx" is the time per megapixel.

#include "Other/CBrush.h"
#include "Other/CColor.h"
#include "Other/CImageLayer.h"
#include "UI/CLinearBitmap.h"
#include "UI/CPoint.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

using namespace tarn;

namespace {

constexpr int32_t kSide = 1024; // one megapixel
constexpr int32_t kSector = 128;

void setPerMegapixel(benchmark::State &state, double megapixels) {
    state.counters["s/Mpx"] =
        benchmark::Counter(megapixels, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void makeColour(CColor &colour, double opacity) {
    uint8_t *ramp = colour.ownRamp();
    for (int i = 0; i < 256; ++i) {
        ramp[i] = static_cast<uint8_t>(i);
        ramp[256 + i] = static_cast<uint8_t>(255 - i);
        ramp[512 + i] = static_cast<uint8_t>(i / 2);
    }
    colour.opacity = opacity;
}

void makeBitmap(CLinearBitmap &bitmap, int32_t width, int32_t height, uint8_t seed) {
    if (CError *error = bitmap.resize(width, height)) {
        logAndRelease(error);
        return;
    }
    for (int32_t i = 0; i < bitmap.stride * height; ++i)
        bitmap.pixels[i] = static_cast<uint8_t>(i * 31 + seed);
}

// A knob-like picture: an anti-aliased disc with a shaded face, a soft shadow ring and a transparent hole
// and corners, so rows mix transparent, partly transparent and opaque runs.
void makeKnobLayer(CImageLayer &layer) {
    const int32_t n = kSector;
    // 32-bit source pixels as the coder takes them: the ramp index in byte 0, the alpha in byte 3.
    std::vector<uint8_t> pixels(static_cast<size_t>(n) * n * 4);
    for (int32_t y = 0; y < n; ++y)
        for (int32_t x = 0; x < n; ++x) {
            const double dx = x + 0.5 - n / 2.0, dy = y + 0.5 - n / 2.0;
            const double r = std::sqrt(dx * dx + dy * dy);
            double alpha = std::clamp(58.0 - r, 0.0, 1.0); // disc edge
            if (r > 58.0)
                alpha = std::clamp((63.0 - r) / 5.0, 0.0, 1.0) * 0.4; // shadow ring
            if (r < 10.0)
                alpha = std::clamp(r - 9.0, 0.0, 1.0); // hole
            uint8_t *p = &pixels[(static_cast<size_t>(y) * n + x) * 4];
            p[0] = static_cast<uint8_t>(std::clamp(128.0 + dx - dy, 0.0, 255.0));
            p[3] = static_cast<uint8_t>(std::lround(alpha * 255.0));
        }
    CImageLayer::encode(layer, 1.0, 0, pixels.data(), n, n, 32, 0, 0, 0, 0, n, 2, false);
}

// Glyph-like 1-channel layers of 8 x 12 pixels standing on the baseline: anti-aliased strokes (a bar, a
// bowl, a diagonal) combined differently per glyph, so rows mix all three run types as text does.
constexpr int32_t kGlyphs = 16, kGlyphWidth = 8, kGlyphHeight = 12, kGlyphAdvance = 9, kLineHeight = 14;
constexpr int32_t kLineGlyphs = 60;

void makeGlyphLayers(CImageLayer (&layers)[kGlyphs]) {
    std::vector<uint8_t> pixels(static_cast<size_t>(kGlyphWidth) * kGlyphHeight * 4);
    for (int32_t g = 0; g < kGlyphs; ++g) {
        for (int32_t y = 0; y < kGlyphHeight; ++y)
            for (int32_t x = 0; x < kGlyphWidth; ++x) {
                const double px = x + 0.5, py = y + 0.5;
                double ink = 0.0;
                if (g & 1)
                    ink = std::max(ink, std::clamp(1.6 - std::fabs(px - 1.5), 0.0, 1.0)); // stem
                if (g & 2)
                    ink = std::max(ink, std::clamp(1.6 - std::fabs(std::hypot(px - 4.0, py - 8.0) - 3.0), 0.0, 1.0));
                if (g & 4)
                    ink = std::max(ink, std::clamp(1.4 - std::fabs(px - py * 0.6), 0.0, 1.0)); // diagonal
                if ((g & 7) == 0 || (g & 8))
                    ink = std::max(ink, std::clamp(1.4 - std::fabs(py - 6.5), 0.0, 1.0));
                pixels[(static_cast<size_t>(y) * kGlyphWidth + x) * 4 + 3] =
                    static_cast<uint8_t>(std::lround(ink * 255.0));
            }
        CImageLayer::encode(layers[g], 1.0, 0, pixels.data(), kGlyphWidth, kGlyphHeight, 32, 0, -kGlyphHeight, 0, 0,
                            kGlyphAdvance, 1, false);
    }
}

// Disc stamps for 16 x 16 sub-pixel positions: coverage of a disc of the given diameter, 8 x 8 samples a pixel.
void makeDiscBrush(CBrush &brush, double diameter, int32_t k, double centreOffset) {
    constexpr int32_t kBits = 4, kPositions = 1 << kBits, kSamples = 8;
    std::vector<uint8_t> stamps(static_cast<size_t>(kPositions * kPositions) * k * k);
    const double radius2 = diameter * diameter / 4.0;
    for (int32_t sy = 0; sy < kPositions; ++sy)
        for (int32_t sx = 0; sx < kPositions; ++sx) {
            uint8_t *stamp = &stamps[static_cast<size_t>(sy * kPositions + sx) * k * k];
            const double cx = centreOffset + static_cast<double>(sx) / kPositions;
            const double cy = centreOffset + static_cast<double>(sy) / kPositions;
            for (int32_t row = 0; row < k; ++row)
                for (int32_t column = 0; column < k; ++column) {
                    int32_t inside = 0;
                    for (int32_t j = 0; j < kSamples; ++j)
                        for (int32_t i = 0; i < kSamples; ++i) {
                            const double px = column + (i + 0.5) / kSamples - cx;
                            const double py = row + (j + 0.5) / kSamples - cy;
                            if (px * px + py * py <= radius2)
                                ++inside;
                        }
                    stamp[row * k + column] = static_cast<uint8_t>((inside * 255 + 32) / (kSamples * kSamples));
                }
        }
    brush.size = diameter;
    brush.stampSize = k;
    brush.centreOffset = centreOffset;
    brush.subPixelBits = kBits;
    brush.stampReference = nullptr;
    brush.stampCopy.assign(stamps.data(), static_cast<int32_t>(stamps.size()));
}

void BM_FillRect(benchmark::State &state, double opacity) {
    CLinearBitmap bitmap;
    makeBitmap(bitmap, kSide, kSide, 1);
    CColor colour;
    makeColour(colour, 1.0);
    int32_t index = 0;
    for (auto _ : state) {
        bitmap.fillRect({0, 0, kSide, kSide}, &colour, index++ & 255, opacity);
        benchmark::DoNotOptimize(bitmap.pixels);
        benchmark::ClobberMemory();
    }
    setPerMegapixel(state, 1.0);
}
BENCHMARK_CAPTURE(BM_FillRect, Opaque, 1.0);
BENCHMARK_CAPTURE(BM_FillRect, Half, 0.5);

// The 128 x 128 layer tiled 8 x 8 over the megapixel bitmap.
void BM_DrawImageLayer(benchmark::State &state, double opacity) {
    CLinearBitmap bitmap;
    makeBitmap(bitmap, kSide, kSide, 2);
    CImageLayer layer;
    makeKnobLayer(layer);
    CColor colour;
    makeColour(colour, 1.0);
    const CPixelRect clip{0, 0, kSide, kSide};
    for (auto _ : state) {
        for (int32_t y = 0; y < kSide; y += kSector)
            for (int32_t x = 0; x < kSide; x += kSector)
                bitmap.drawImageLayer(layer, x, y, clip, &colour, opacity, false);
        benchmark::DoNotOptimize(bitmap.pixels);
        benchmark::ClobberMemory();
    }
    setPerMegapixel(state, 1.0);
}
BENCHMARK_CAPTURE(BM_DrawImageLayer, Plain, 1.0);
BENCHMARK_CAPTURE(BM_DrawImageLayer, Scaled, 0.5);

// A text line of 60 glyphs drawn layer by layer, as the text engine draws labels; the counter is per
// megapixel of the line's box (60 advances by the line height).
void BM_GlyphRun(benchmark::State &state) {
    CLinearBitmap bitmap;
    makeBitmap(bitmap, kSide, kSide, 8);
    CImageLayer glyphs[kGlyphs];
    makeGlyphLayers(glyphs);
    CColor colour;
    makeColour(colour, 1.0);
    const CPixelRect clip{0, 0, kSide, kSide};
    int32_t line = 0;
    for (auto _ : state) {
        // A new line each time, down the bitmap, so the run does not stay in one cache-warm strip.
        const int32_t baseline = kLineHeight + (line++ % (kSide / kLineHeight - 1)) * kLineHeight;
        int32_t x = 4;
        for (int32_t i = 0; i < kLineGlyphs; ++i, x += kGlyphAdvance)
            bitmap.drawImageLayer(glyphs[(i * 7) % kGlyphs], x, baseline, clip, &colour, 1.0, false);
        benchmark::DoNotOptimize(bitmap.pixels);
        benchmark::ClobberMemory();
    }
    setPerMegapixel(state, kLineGlyphs * kGlyphAdvance * kLineHeight / 1e6);
}
BENCHMARK(BM_GlyphRun);

void BM_BlendRectFrom(benchmark::State &state) {
    CLinearBitmap target, source;
    makeBitmap(target, kSide, kSide, 3);
    makeBitmap(source, kSide, kSide, 4);
    for (auto _ : state) {
        target.blendRectFrom(source, 0.37, {0, 0, kSide, kSide});
        benchmark::DoNotOptimize(target.pixels);
        benchmark::ClobberMemory();
    }
    setPerMegapixel(state, 1.0);
}
BENCHMARK(BM_BlendRectFrom);

void BM_CopyFrom(benchmark::State &state) {
    CLinearBitmap target, source;
    makeBitmap(target, kSide, kSide, 5);
    makeBitmap(source, kSide, kSide, 6);
    for (auto _ : state) {
        target.copyFrom(source);
        benchmark::DoNotOptimize(target.pixels);
        benchmark::ClobberMemory();
    }
    setPerMegapixel(state, 1.0);
}
BENCHMARK(BM_CopyFrom);

// A graph curve across a sector: 129 points one pixel apart, a sine of 40 pixels amplitude; 64 strokes make
// a megapixel of sectors.
void BM_DrawPolyline(benchmark::State &state, double diameter, int32_t k, double centreOffset) {
    CLinearBitmap bitmap;
    makeBitmap(bitmap, kSector, kSector, 7);
    CBrush brush;
    makeDiscBrush(brush, diameter, k, centreOffset);
    CColor colour;
    makeColour(colour, 1.0);
    std::vector<std::vector<CPoint>> curves(64);
    for (int32_t c = 0; c < 64; ++c)
        for (int32_t i = 0; i <= kSector; ++i)
            curves[c].push_back({static_cast<double>(i), 64.0 + 40.0 * std::sin(i * 0.07 + c * 0.3)});
    const CPixelRect clip{0, 0, kSector, kSector};
    for (auto _ : state) {
        for (const auto &curve : curves)
            bitmap.drawPolyline(curve.data(), static_cast<int32_t>(curve.size()), 0, 0, brush, clip, &colour, 200, 1.0);
        benchmark::DoNotOptimize(bitmap.pixels);
        benchmark::ClobberMemory();
    }
    setPerMegapixel(state, 1.0);
}
BENCHMARK_CAPTURE(BM_DrawPolyline, Brush1_48, 1.48, 4, 1.24);
BENCHMARK_CAPTURE(BM_DrawPolyline, Brush4_5, 4.5, 7, 2.75);

} // namespace
