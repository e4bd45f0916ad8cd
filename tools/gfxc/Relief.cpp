/*
 * Holds the relief helpers in device pixels. drawRelief stacks a rim, a lower edge, an upper edge
 * and a body as rounded rectangles, each one inset from the one before. drawSoftShadow writes a
 * blurred rounded shape straight into the image surface's pixel words, taking each pixel's opacity
 * from softCoverage. pixelAt reads one word back. Both pixel routines read alpha from the top byte
 * of a 32-bit word and grey from its low byte, and drawSoftShadow writes the same grey into all
 * three low bytes.
 */
#include "Relief.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace gfxc {

// Zero or negative lengths give 0, which drawRelief reads as no rim; anything positive rounds to
// at least one pixel. Example: 1 unit at scale 1.5 gives 2, and 0.2 at scale 1 rounds to 0 and is
// raised to 1.
double wholePixels(double length, double scale) {
    if (length <= 0)
        return 0;
    return std::max(1.0, std::round(length * scale));
}

namespace {

Box inset(const Box &box, double left, double top, double right, double bottom) {
    // Each side is cut on its own, and width and height stop at zero, so an over-inset box is
    // empty rather than negative.
    return {box.x + left, box.y + top, std::max(0.0, box.width - left - right),
            std::max(0.0, box.height - top - bottom)};
}

void fillShape(cairo_t *cairo, const Box &box, double radius, double shade, double opacity) {
    // Skipping empty boxes lets edges wider than a small shape simply draw nothing.
    if (box.width <= 0 || box.height <= 0)
        return;
    roundedRect(cairo, box.x, box.y, box.width, box.height, radius);
    setGrey(cairo, shade / 255.0, opacity);
    cairo_fill(cairo);
}

} // namespace

// The order gives the bands: lower fills the whole inside, upper is inset from the right and
// bottom so lower shows there, and fill is inset on all sides so upper shows at the top and left.
// save and restore keep the SOURCE operator from leaking to the caller.
void drawRelief(cairo_t *cairo, const Box &box, const ReliefStyle &style) {
    cairo_save(cairo);
    double radius = style.radius;
    Box outer = box;
    if (style.rimWidth > 0) {
        fillShape(cairo, outer, radius, style.rim, style.rimOpacity);
        outer = inset(outer, style.rimWidth, style.rimWidth, style.rimWidth, style.rimWidth);
        // The radius shrinks with the rim so the inner curves stay concentric with the outer ones.
        radius = std::max(0.0, radius - style.rimWidth);
    }
    // Inside the rim each shape replaces what lies below, blending only along its anti-aliased border.
    cairo_set_operator(cairo, CAIRO_OPERATOR_SOURCE);
    const double e = style.edgeWidth;
    fillShape(cairo, outer, radius, style.lower, 1.0);
    fillShape(cairo, inset(outer, 0, 0, e, e), radius, style.upper, 1.0);
    fillShape(cairo, inset(outer, e, e, e, e), std::max(0.0, radius - e), style.fill, 1.0);
    cairo_restore(cairo);
}

double softCoverage(const Box &core, double radius, double sigma, double x, double y) {
    // Signed distance to the rounded rectangle: negative inside.
    const double r = std::clamp(radius, 0.0, std::min(core.width, core.height) / 2);
    const double cx = core.x + core.width / 2, cy = core.y + core.height / 2;
    const double qx = std::fabs(x - cx) - (core.width / 2 - r);
    const double qy = std::fabs(y - cy) - (core.height / 2 - r);
    const double outside = std::hypot(std::max(qx, 0.0), std::max(qy, 0.0));
    const double distance = outside + std::min(std::max(qx, qy), 0.0) - r;
    return blurredEdge(distance, sigma);
}

void drawSoftShadow(cairo_t *cairo, const Box &core, double radius, double sigma, double shade, double opacity) {
    cairo_surface_t *target = cairo_get_target(cairo);
    // The flush comes before raw access and mark_dirty comes after, so cairo's own drawing and
    // these writes see each other.
    cairo_surface_flush(target);
    const int32_t width = cairo_image_surface_get_width(target);
    const int32_t height = cairo_image_surface_get_height(target);
    const int32_t stride = cairo_image_surface_get_stride(target);
    unsigned char *data = cairo_image_surface_get_data(target);
    const double level = std::clamp(shade, 0.0, 255.0) / 255.0;
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            // Each pixel is sampled at its centre, hence the half-pixel offset.
            const double a = opacity * softCoverage(core, radius, sigma, x + 0.5, y + 0.5);
            // Premultiplied, over what is there.
            uint32_t word = 0;
            std::memcpy(&word, data + static_cast<size_t>(y) * stride + x * 4, 4);
            const double below = (word >> 24) / 255.0;
            // This is the premultiplied over operator: coverage a adds over the stored alpha, and
            // the stored grey, already premultiplied, is scaled by 1 - a.
            const double alpha = a + below * (1 - a);
            const double grey = level * a + ((word & 255) / 255.0) * (1 - a);
            const auto g = static_cast<uint32_t>(std::lround(grey * 255));
            word = static_cast<uint32_t>(std::lround(alpha * 255)) << 24 | g << 16 | g << 8 | g;
            std::memcpy(data + static_cast<size_t>(y) * stride + x * 4, &word, 4);
        }
    cairo_surface_mark_dirty(target);
}

void pixelAt(cairo_t *cairo, int32_t x, int32_t y, int32_t &shade, int32_t &alpha) {
    cairo_surface_t *target = cairo_get_target(cairo);
    cairo_surface_flush(target);
    shade = 0;
    alpha = 0;
    // Coordinates outside the surface report shade 0 and alpha 0.
    if (x < 0 || y < 0 || x >= cairo_image_surface_get_width(target) || y >= cairo_image_surface_get_height(target))
        return;
    uint32_t word = 0;
    std::memcpy(&word,
                cairo_image_surface_get_data(target) + static_cast<size_t>(y) * cairo_image_surface_get_stride(target) +
                    x * 4,
                4);
    alpha = static_cast<int32_t>(word >> 24);
    // The grey is un-premultiplied with rounding and capped at 255. Example: stored grey 64 at
    // alpha 128 gives (64 * 255 + 64) / 128 = 128.
    shade = alpha == 0 ? 0 : std::min(255, (static_cast<int32_t>(word & 255) * 255 + alpha / 2) / alpha);
}

} // namespace gfxc
