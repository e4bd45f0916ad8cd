/*
 * Shared cairo drawing helpers for the recipes: grey sources and gradient stops with all three
 * channels equal, a rounded-rectangle path, and soft shapes whose blurred edges come from gradient
 * stops sampled along an erfc profile rather than from a bitmap blur. softDisc uses one radial
 * gradient. softRect builds its coverage in a pushed group by multiplying a horizontal band by a
 * vertical one, then paints a grey through that coverage as a mask. Each pattern created here is
 * destroyed once drawn.
 */
#include "RecipeShapes.h"

#include <algorithm>
#include <cmath>

namespace gfxc {

void setGrey(cairo_t *cairo, double grey, double alpha) { cairo_set_source_rgba(cairo, grey, grey, grey, alpha); }

void addGreyStop(cairo_pattern_t *pattern, double offset, double grey, double alpha) {
    cairo_pattern_add_color_stop_rgba(pattern, offset, grey, grey, grey, alpha);
}

void roundedRect(cairo_t *cairo, double x, double y, double width, double height, double radius) {
    // Clamping keeps the four arcs from overlapping: width 10, height 4 and radius 5 become radius
    // 2, giving round ends.
    radius = std::clamp(radius, 0.0, std::min(width, height) / 2);
    cairo_new_sub_path(cairo);
    cairo_arc(cairo, x + width - radius, y + radius, radius, -kPi / 2, 0);
    cairo_arc(cairo, x + width - radius, y + height - radius, radius, 0, kPi / 2);
    cairo_arc(cairo, x + radius, y + height - radius, radius, kPi / 2, kPi);
    cairo_arc(cairo, x + radius, y + radius, radius, kPi, 3 * kPi / 2);
    cairo_close_path(cairo);
}

void toImageOrigin(cairo_t *cairo, const LayerBox &box, double scale) {
    // scaledLength rounds the offset for this scale; dividing by scale again makes the shift match
    // the pixel offset the layer stores.
    cairo_translate(cairo, -scaledLength(box.offsetX, scale) / scale, -scaledLength(box.offsetY, scale) / scale);
}

double blurredEdge(double distance, double sigma) {
    // With no blur the edge is a hard step: full coverage at or inside the edge, none outside it.
    if (sigma <= 0)
        return distance <= 0 ? 1.0 : 0.0;
    // At the edge this gives 0.5, one sigma outside about 0.16, and three sigma outside about
    // 0.001.
    return 0.5 * std::erfc(distance / (sigma * std::sqrt(2.0)));
}

void softDisc(cairo_t *cairo, double x, double y, double radius, double sigma, double grey, double opacity) {
    // Past three sigma the coverage is negligible, so the gradient and the filled disc stop there.
    const double outer = radius + 3 * sigma;
    cairo_pattern_t *pattern = cairo_pattern_create_radial(x, y, 0, x, y, outer);
    constexpr int kStops = 24;
    for (int i = 0; i <= kStops; ++i) {
        const double r = outer * i / kStops;
        // Stop i lies at radius outer * i / 24 and takes the coverage at that distance past the
        // edge as its alpha.
        addGreyStop(pattern, static_cast<double>(i) / kStops, grey, opacity * blurredEdge(r - radius, sigma));
    }
    cairo_set_source(cairo, pattern);
    cairo_arc(cairo, x, y, outer, 0, 2 * kPi);
    cairo_fill(cairo);
    cairo_pattern_destroy(pattern);
}

namespace {

// A linear gradient across [from, to] along one axis that follows two blurred edges: the inside of a band.
cairo_pattern_t *blurredBand(double from, double to, double sigma, bool vertical) {
    const double start = from - 3 * sigma, end = to + 3 * sigma;
    cairo_pattern_t *pattern =
        vertical ? cairo_pattern_create_linear(0, start, 0, end) : cairo_pattern_create_linear(start, 0, end, 0);
    constexpr int kStops = 32;
    for (int i = 0; i <= kStops; ++i) {
        const double t = start + (end - start) * i / kStops;
        // The coverage inside both edges of the band; far inside it is near 1, and exactly at from
        // it is about 0.5.
        const double inside = blurredEdge(from - t, sigma) * blurredEdge(t - to, sigma);
        addGreyStop(pattern, static_cast<double>(i) / kStops, 1.0, inside);
    }
    return pattern;
}

} // namespace

void softRect(cairo_t *cairo, double x, double y, double width, double height, double sigma, double grey,
              double opacity) {
    const double spread = 3 * sigma;
    // The group confines DEST_IN to the band drawn here, leaving the canvas underneath untouched.
    cairo_push_group(cairo);
    cairo_pattern_t *across = blurredBand(x, x + width, sigma, false);
    cairo_set_source(cairo, across);
    cairo_rectangle(cairo, x - spread, y - spread, width + 2 * spread, height + 2 * spread);
    cairo_fill(cairo);
    cairo_pattern_destroy(across);
    cairo_pattern_t *down = blurredBand(y, y + height, sigma, true);
    // DEST_IN scales the horizontal band by the vertical band's alpha, so the group ends up
    // holding their product.
    cairo_set_operator(cairo, CAIRO_OPERATOR_DEST_IN);
    cairo_set_source(cairo, down);
    cairo_paint(cairo);
    cairo_pattern_destroy(down);
    cairo_pop_group_to_source(cairo);
    cairo_set_operator(cairo, CAIRO_OPERATOR_OVER);
    // The group holds coverage in its alpha; paint the grey through it.
    cairo_pattern_t *mask = cairo_get_source(cairo);
    // setGrey replaces the source, which would release the group pattern, so an extra reference
    // keeps it alive for cairo_mask.
    cairo_pattern_reference(mask);
    setGrey(cairo, grey, opacity);
    cairo_mask(cairo, mask);
    cairo_pattern_destroy(mask);
}

} // namespace gfxc
