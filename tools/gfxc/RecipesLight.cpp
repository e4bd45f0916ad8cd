// The panels' light and texture overlays: a large soft pool of light (alpha only, tinted by the light colour)
// and a tile of low-contrast grain that repeats seamlessly. The grain is the tool's own seeded hash, so the
// same source always gives the same bytes on every build machine.
#include "Canvas.h"
#include "RecipeSource.h"
#include "RecipeShapes.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace gfxc {

namespace {

// The light pool: full at the centre, falling off smoothly to nothing at the box's inscribed circle.
tarn::CError *globalLight(const ember::SourceText &source, tarn::CImageSet &set) {
    double size[2], falloff[2];
    if (tarn::CError *error = readNumbers(source, "size", {&size[0], &size[1]}))
        return error;
    if (tarn::CError *error = readNumbers(source, "falloff", {&falloff[0], &falloff[1]})) // exponent, peak opacity
        return error;
    LayerBox box;
    box.width = size[0];
    box.height = size[1];
    addLayer(*newImage(set, 0), 0, 2, box, [&](cairo_t *cairo, double) {
        const double cx = size[0] / 2, cy = size[1] / 2, radius = std::min(cx, cy);
        cairo_pattern_t *pool = cairo_pattern_create_radial(cx, cy, 0, cx, cy, radius);
        constexpr int32_t kStops = 48;
        for (int32_t i = 0; i <= kStops; ++i) {
            const double t = static_cast<double>(i) / kStops;
            // Smooth at both ends: flat top, no visible rim where it reaches zero.
            const double edge = 1 - t * t;
            addGreyStop(pool, t, 1.0, falloff[1] * std::pow(edge, falloff[0]));
        }
        cairo_set_source(cairo, pool);
        cairo_paint(cairo);
        cairo_pattern_destroy(pool);
    });
    return nullptr;
}

// A 32-bit integer hash with good avalanche; the seed makes the grain choosable from the source.
uint32_t mix(uint32_t x) {
    x ^= x >> 16;
    x *= 0x7FEB352Du;
    x ^= x >> 15;
    x *= 0x846CA68Bu;
    x ^= x >> 16;
    return x;
}

// A value in [-1, 1] for a lattice point of one octave.
double lattice(uint32_t seed, uint32_t octave, int32_t i, int32_t j) {
    const uint32_t h = mix(seed ^ mix(octave * 0x9E3779B9u ^ mix(static_cast<uint32_t>(i) * 0x85EBCA6Bu ^
                                                                 static_cast<uint32_t>(j) * 0xC2B2AE35u)));
    return h / 2147483647.5 - 1.0;
}

// Value noise with cells lattice points across the tile in both directions, wrapping so the tile repeats.
double periodicNoise(uint32_t seed, uint32_t octave, int32_t cells, double u, double v) {
    const double x = u * cells, y = v * cells;
    const int32_t i = static_cast<int32_t>(std::floor(x)), j = static_cast<int32_t>(std::floor(y));
    const double fx = x - i, fy = y - j;
    const double sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
    auto at = [&](int32_t a, int32_t b) {
        return lattice(seed, octave, ((a % cells) + cells) % cells, ((b % cells) + cells) % cells);
    };
    const double top = at(i, j) + (at(i + 1, j) - at(i, j)) * sx;
    const double bottom = at(i, j + 1) + (at(i + 1, j + 1) - at(i, j + 1)) * sx;
    return top + (bottom - top) * sy;
}

// The texture tile: "size W H", "seed N", "octave CELLS AMOUNT" lines (coarse mottling to fine fibres),
// "grain AMOUNT" (per-pixel), "opacity A" (how strongly it marks the panel at the middle grey).
tarn::CError *texture(const ember::SourceText &source, tarn::CImageSet &set) {
    double size[2], seed[1], grain[1], opacity[1];
    if (tarn::CError *error = readNumbers(source, "size", {&size[0], &size[1]}))
        return error;
    if (tarn::CError *error = readNumbers(source, "seed", {&seed[0]}))
        return error;
    if (tarn::CError *error = readNumbers(source, "grain", {&grain[0]}))
        return error;
    if (tarn::CError *error = readNumbers(source, "opacity", {&opacity[0]}))
        return error;
    struct Octave {
        int32_t cells;
        double amount;
    };
    std::vector<Octave> octaves;
    for (const ember::SourceLine &line : source.lines()) {
        if (line.words[0] != "octave")
            continue;
        Octave octave{};
        double amount = 0;
        if (tarn::CError *error = source.expectWords(line, 3, 3))
            return error;
        if (tarn::CError *error = source.integer(line, 1, octave.cells))
            return error;
        if (tarn::CError *error = source.number(line, 2, amount))
            return error;
        if (octave.cells < 1 || octave.cells > 4096)
            return source.error(&line, "an octave has 1 to 4096 cells");
        octave.amount = amount;
        octaves.push_back(octave);
    }
    const uint32_t key = static_cast<uint32_t>(seed[0]);
    LayerBox box;
    box.width = size[0];
    box.height = size[1];
    addLayer(*newImage(set, 0), 0, 2, box, [&](cairo_t *cairo, double) {
        // Pixel by pixel on the target: the tile's period is its pixel size at this scale.
        cairo_surface_t *surface = cairo_get_target(cairo);
        cairo_surface_flush(surface);
        const int32_t width = cairo_image_surface_get_width(surface);
        const int32_t height = cairo_image_surface_get_height(surface);
        const int32_t stride = cairo_image_surface_get_stride(surface);
        uint8_t *data = cairo_image_surface_get_data(surface);
        for (int32_t y = 0; y < height; ++y) {
            for (int32_t x = 0; x < width; ++x) {
                const double u = (x + 0.5) / width, v = (y + 0.5) / height;
                double n = 0;
                for (size_t o = 0; o < octaves.size(); ++o)
                    n += octaves[o].amount * periodicNoise(key, static_cast<uint32_t>(o), octaves[o].cells, u, v);
                n += grain[0] * lattice(key, 0xFFFFu, x, y);
                // Dark flecks are darker and denser, light ones lighter and thinner: the grain shows both through
                // a ramp and through a flat colour, which only the alpha can mark.
                const double grey = std::clamp(0.5 + 0.5 * n, 0.0, 1.0);
                const double alpha = std::clamp(opacity[0] * (0.4 + 1.2 * (1 - grey)), 0.0, 0.97);
                // Premultiplied ARGB32, one native word per pixel.
                const uint32_t a = static_cast<uint32_t>(std::lround(alpha * 255));
                const uint32_t level = static_cast<uint32_t>(std::lround(grey * alpha * 255));
                const uint32_t word = (a << 24) | (level << 16) | (level << 8) | level;
                std::memcpy(data + static_cast<size_t>(y) * stride + x * 4, &word, 4);
            }
        }
        cairo_surface_mark_dirty(surface);
    });
    return nullptr;
}

const RecipeRegistration globalLightRecipe("globallight", globalLight);
const RecipeRegistration textureRecipe("texture", texture);

} // namespace

} // namespace gfxc
