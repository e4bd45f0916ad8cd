// ".brushes" sources: round brushes whose coverage is rendered ahead of time as stamps, one per sub-pixel
// position of the centre and per UI scale.
//
//     subpixel-bits 4          # 2^b x 2^b centre positions per pixel
//     scales 0.8 1.0 1.25      # the UI scales, one variant each
//     brush 1.48               # nominal diameter at scale 1.0; one line per brush, in set order
//
// Everything else follows from the diameter d = size x scale: a stamp of side ceil(d) + 2 holds the disc at
// every centre position, which lies d / 2 + 0.5 from the stamp's top-left corner for position 0, and each
// stamp byte is the exact share of its pixel that the disc covers.
#include "Generator.h"

#include "Other/CBrush.h"
#include "Other/CBrushSet.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace gfxc {

namespace {

// Strokes shift positions by 22 - b; more bits than that cannot be used.
constexpr int32_t kMaxSubPixelBits = 22;
// Beyond 2^8 x 2^8 positions a stamp table of even a small brush grows past any use.
constexpr int32_t kMaxUsefulBits = 8;
// Brushes wider than this stroke nothing the editor draws.
constexpr double kMaxDiameter = 256.0;

// Area of the disc of radius r about the origin inside [0, x] x [0, y], for x, y >= 0.
double quadrantArea(double r, double x, double y) {
    x = std::min(x, r);
    y = std::min(y, r);
    if (x <= 0 || y <= 0)
        return 0.0;
    if (x * x + y * y <= r * r)
        return x * y;
    // Up to xa the rectangle's top edge lies inside the disc; beyond it the circle bounds the area.
    const double xa = std::sqrt(r * r - y * y);
    auto underCircle = [r](double t) { return 0.5 * (t * std::sqrt(r * r - t * t) + r * r * std::asin(t / r)); };
    return y * xa + underCircle(x) - underCircle(xa);
}

// quadrantArea extended to negative corners, so that any rectangle is a sum of four corner terms.
double cornerArea(double r, double x, double y) {
    const double sign = (x < 0) == (y < 0) ? 1.0 : -1.0;
    return sign * quadrantArea(r, std::fabs(x), std::fabs(y));
}

// Area of the disc of radius r about (cx, cy) inside the unit pixel [px, px + 1] x [py, py + 1].
double pixelCoverage(double r, double cx, double cy, int32_t px, int32_t py) {
    const double x0 = px - cx, x1 = px + 1 - cx, y0 = py - cy, y1 = py + 1 - cy;
    return cornerArea(r, x1, y1) - cornerArea(r, x0, y1) - cornerArea(r, x1, y0) + cornerArea(r, x0, y0);
}

uint8_t coverageByte(double area) { return static_cast<uint8_t>(std::lround(std::clamp(area, 0.0, 1.0) * 255.0)); }

tarn::CBrushVariant *renderVariant(double diameter, uint32_t bits) {
    const int32_t positions = 1 << bits;
    const auto k = static_cast<int32_t>(std::ceil(diameter)) + 2;
    const double offset = diameter / 2 + 0.5;
    const double radius = diameter / 2;
    auto *variant = new tarn::CBrushVariant();
    variant->stampSize = k;
    variant->centreOffset = offset;
    uint8_t *stamp = variant->stamps.allocate(positions * positions * k * k);
    for (int32_t sy = 0; sy < positions; ++sy)
        for (int32_t sx = 0; sx < positions; ++sx) {
            const double cx = offset + static_cast<double>(sx) / positions;
            const double cy = offset + static_cast<double>(sy) / positions;
            for (int32_t y = 0; y < k; ++y)
                for (int32_t x = 0; x < k; ++x)
                    *stamp++ = radius > 0 ? coverageByte(pixelCoverage(radius, cx, cy, x, y)) : 0;
        }
    return variant;
}

tarn::CError *generateBrushSet(const ember::SourceText &source, tarn::COutputStream &out) {
    const ember::SourceLine *bitsLine = source.find("subpixel-bits");
    if (bitsLine == nullptr)
        return source.error(nullptr, "a brush set source gives the sub-pixel bits in a line 'subpixel-bits B'");
    int32_t bits = 0;
    if (tarn::CError *error = source.expectWords(*bitsLine, 2, 2))
        return error;
    if (tarn::CError *error = source.integer(*bitsLine, 1, bits))
        return error;
    if (bits < 0 || bits > std::min(kMaxSubPixelBits, kMaxUsefulBits))
        return source.error(bitsLine, "sub-pixel bits must lie between 0 and " + std::to_string(kMaxUsefulBits));

    const ember::SourceLine *scalesLine = source.find("scales");
    if (scalesLine == nullptr)
        return source.error(nullptr, "a brush set source lists the UI scales in a line 'scales S...'");
    if (tarn::CError *error = source.expectWords(*scalesLine, 2, 16))
        return error;
    std::vector<double> scales;
    for (size_t i = 1; i < scalesLine->words.size(); ++i) {
        double scale = 0;
        if (tarn::CError *error = source.number(*scalesLine, i, scale))
            return error;
        if (!(scale > 0) || (!scales.empty() && scale <= scales.back()))
            return source.error(scalesLine, "scales must be positive and ascending");
        scales.push_back(scale);
    }

    tarn::CBrushSet set;
    for (const ember::SourceLine &line : source.lines()) {
        if (line.words[0] == "subpixel-bits" || line.words[0] == "scales")
            continue;
        if (line.words[0] != "brush")
            return source.error(&line, "unknown line '" + line.words[0] + "'");
        if (tarn::CError *error = source.expectWords(line, 2, 2))
            return error;
        double size = 0;
        if (tarn::CError *error = source.number(line, 1, size))
            return error;
        if (!(size >= 0 && size <= kMaxDiameter))
            return source.error(&line, "a brush size lies between 0 and " + std::to_string(kMaxDiameter));
        auto *brush = new tarn::CBrush();
        brush->size = size;
        brush->subPixelBits = static_cast<uint32_t>(bits);
        for (double scale : scales)
            brush->variants.findOrInsert(scale)->value = renderVariant(size * scale, static_cast<uint32_t>(bits));
        set.appendBrush(brush);
    }
    if (set.getBrushCount() == 0)
        return source.error(nullptr, "a brush set source has at least one 'brush SIZE' line");
    return set.write(out);
}

const GeneratorRegistration registration(".brushes", generateBrushSet);

} // namespace

} // namespace gfxc
