// The control surface's pieces. Points, rings and slider thumbs are drawn at their centre: the image's origin
// is the centre, and the variants +1, +2, +3 of a point or ring move the centre by half a pixel right, down or
// both (a point image is then one pixel wider or higher), so that points can stand on half pixels. The
// numbers:
//    0- 3 point, 10-13 its selection ring, 20-23 its current-point ring (20 x 20; points 21 wide or high
//         in the variants), 30-33 anchor, 40-43 its selection ring, 70-73 its current ring (30 x 30),
//   50-53 horizontal and 60-63 vertical edge of the selection area (53 x 2, 2 x 53, repeated along),
//  100-105 vertical and 200-205 horizontal slider: thumb, selected thumb, start cap, track body, end cap,
//         thumb shadow (25 x 40 or 40 x 25; the bodies 25 x 480 and 480 x 25). Caps and bodies are a
//         sunken pit drawn at the track's centre line; the caps' rounded ends lie under the thumb at the
//         ends of its travel.
#include "Canvas.h"
#include "RecipeSource.h"
#include "Relief.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>

namespace gfxc {

namespace {

struct SurfaceLook {
    double pointRadius = 0, anchorRadius = 0, anchorHole = 0;
    double pointFill = 0, pointUpper = 0, pointLower = 0, holeShade = 0;
    double rim = 0, rimOpacity = 0;
    double ringRadius = 0, ringWidth = 0, currentRadius = 0, currentWidth = 0;
    double anchorRingRadius = 0, anchorCurrentRadius = 0;
    double haloShade = 0, haloOpacity = 0;
    double edgeOpacity = 0, edgeShadow = 0;
    double thumbLength = 0, thumbWidth = 0, thumbRadius = 0;
    double thumbFill = 0, thumbUpper = 0, thumbLower = 0, selectedFill = 0;
    double markLight = 0, markDark = 0;
    double pitWidth = 0, pitEnd = 0;
    double pitFill = 0, pitUpper = 0, pitLower = 0;
    double shadowBlur = 0, shadowX = 0, shadowY = 0, shadowBleed = 0;
};

tarn::CError *readLook(const ember::SourceText &source, SurfaceLook &l) {
    const struct {
        const char *key;
        std::initializer_list<double *> values;
    } lines[] = {
        {"point", {&l.pointRadius}},
        {"anchor", {&l.anchorRadius, &l.anchorHole}},
        {"point-shades", {&l.pointFill, &l.pointUpper, &l.pointLower, &l.holeShade}},
        {"rim", {&l.rim, &l.rimOpacity}},
        {"ring", {&l.ringRadius, &l.ringWidth}},
        {"current-ring", {&l.currentRadius, &l.currentWidth}},
        {"anchor-rings", {&l.anchorRingRadius, &l.anchorCurrentRadius}},
        {"halo", {&l.haloShade, &l.haloOpacity}},
        {"area-edge", {&l.edgeOpacity, &l.edgeShadow}},
        {"thumb", {&l.thumbLength, &l.thumbWidth, &l.thumbRadius}},
        {"thumb-shades", {&l.thumbFill, &l.thumbUpper, &l.thumbLower, &l.selectedFill}},
        {"mark", {&l.markLight, &l.markDark}},
        {"pit", {&l.pitWidth, &l.pitEnd}},
        {"pit-shades", {&l.pitFill, &l.pitUpper, &l.pitLower}},
        {"thumb-shadow", {&l.shadowBlur, &l.shadowX, &l.shadowY, &l.shadowBleed}},
    };
    for (const auto &line : lines)
        if (tarn::CError *error = readNumbers(source, line.key, line.values))
            return error;
    if (l.thumbLength > 40 || l.thumbWidth > 25 || 2 * l.currentRadius + l.currentWidth > 20 ||
        2 * l.anchorCurrentRadius + l.currentWidth > 30)
        return source.error(source.find("thumb"), "thumbs and rings must fit their images");
    return nullptr;
}

// A length in device pixels whose two ends are whole pixels around a centre on a pixel boundary (even) or in
// the middle of a pixel (odd).
double span(double length, double scale, bool odd) {
    const double half = std::max(1.0, std::round(length * scale / 2 - (odd ? 0.5 : 0)));
    return odd ? 2 * half + 1 : 2 * half;
}

// The device position of the image origin inside the pixel block of a layer placed at offset (1.0 units).
double originIn(double offset, double scale) { return -scaledLength(offset, scale); }

void circle(cairo_t *cairo, double x, double y, double radius) {
    cairo_new_sub_path(cairo);
    cairo_arc(cairo, x, y, std::max(0.0, radius), 0, 2 * kPi);
}

// A point: a round body with a dark rim, lit from the top left; an anchor has a dark hole in the middle.
void paintPoint(cairo_t *cairo, const SurfaceLook &l, double scale, double cx, double cy, double radius, double hole) {
    const double r = radius * scale, rim = wholePixels(1, scale), edge = wholePixels(1, scale);
    setGrey(cairo, l.rim / 255.0, l.rimOpacity);
    circle(cairo, cx, cy, r);
    cairo_fill(cairo);
    cairo_set_operator(cairo, CAIRO_OPERATOR_SOURCE);
    // Lit edge over the upper left, dark edge over the lower right: two discs, the dark one moved down right.
    setGrey(cairo, l.pointLower / 255.0);
    circle(cairo, cx, cy, r - rim);
    cairo_fill(cairo);
    cairo_save(cairo);
    circle(cairo, cx, cy, r - rim);
    cairo_clip(cairo);
    setGrey(cairo, l.pointUpper / 255.0);
    circle(cairo, cx - edge * 0.5, cy - edge * 0.5, r - rim - edge * 0.5);
    cairo_fill(cairo);
    cairo_restore(cairo);
    cairo_pattern_t *sheen = cairo_pattern_create_radial(cx - r * 0.35, cy - r * 0.35, 0, cx, cy, r);
    const double lit = std::min(255.0, l.pointFill + 20) / 255, body = l.pointFill / 255;
    cairo_pattern_add_color_stop_rgb(sheen, 0, lit, lit, lit);
    cairo_pattern_add_color_stop_rgb(sheen, 1, body, body, body);
    cairo_set_source(cairo, sheen);
    circle(cairo, cx, cy, r - rim - edge);
    cairo_fill(cairo);
    cairo_pattern_destroy(sheen);
    if (hole > 0) {
        setGrey(cairo, l.holeShade / 255.0);
        circle(cairo, cx, cy, hole * scale);
        cairo_fill(cairo);
    }
}

// A ring around a point: a bright line over a thin dark halo that keeps it visible on light ground.
void paintRing(cairo_t *cairo, const SurfaceLook &l, double scale, double cx, double cy, double radius, double width) {
    const double r = radius * scale, w = std::max(1.0, width * scale);
    setGrey(cairo, l.haloShade / 255.0, l.haloOpacity);
    cairo_set_line_width(cairo, w + 2 * wholePixels(1, scale));
    circle(cairo, cx, cy, r);
    cairo_stroke(cairo);
    cairo_set_operator(cairo, CAIRO_OPERATOR_SOURCE);
    setGrey(cairo, 1.0);
    cairo_set_line_width(cairo, w);
    circle(cairo, cx, cy, r);
    cairo_stroke(cairo);
}

// Boxes along and across a slider's axis.
Box oriented(bool vertical, double along, double across, double length, double thickness) {
    return vertical ? Box{across, along, thickness, length} : Box{along, across, length, thickness};
}

ReliefStyle thumbStyle(const SurfaceLook &l, double scale, double fill) {
    ReliefStyle style;
    style.radius = l.thumbRadius * scale;
    style.rimWidth = wholePixels(1, scale);
    style.edgeWidth = wholePixels(1, scale);
    style.rim = l.rim;
    style.rimOpacity = l.rimOpacity;
    style.upper = l.thumbUpper;
    style.lower = l.thumbLower;
    style.fill = fill;
    return style;
}

// The thumb centred on (ca, cc) along and across: a raised body with an engraved value mark at its middle.
void paintThumb(cairo_t *cairo, const SurfaceLook &l, double scale, bool vertical, double ca, double cc,
                bool selected) {
    const double length = span(l.thumbLength, scale, false), width = span(l.thumbWidth, scale, true);
    const double line = wholePixels(1, scale);
    if (selected) {
        // A bright outline a pixel away from the body.
        const double gap = wholePixels(1, scale);
        const Box ring = oriented(vertical, ca - length / 2 - gap - line / 2, cc - width / 2 - gap - line / 2,
                                  length + 2 * gap + line, width + 2 * gap + line);
        roundedRect(cairo, ring.x, ring.y, ring.width, ring.height, l.thumbRadius * scale + gap + line / 2);
        setGrey(cairo, 1.0, 0.85);
        cairo_set_line_width(cairo, line);
        cairo_stroke(cairo);
    }
    drawRelief(cairo, oriented(vertical, ca - length / 2, cc - width / 2, length, width),
               thumbStyle(l, scale, selected ? l.selectedFill : l.thumbFill));
    // The mark: a dark line and a lit one beside it (the lit one below or right of the dark one).
    const double inset = 3 * line;
    const Box dark = oriented(vertical, ca - line, cc - width / 2 + inset, line, width - 2 * inset);
    const Box lit = oriented(vertical, ca, cc - width / 2 + inset, line, width - 2 * inset);
    setGrey(cairo, l.markDark / 255.0);
    cairo_rectangle(cairo, dark.x, dark.y, dark.width, dark.height);
    cairo_fill(cairo);
    setGrey(cairo, l.markLight / 255.0);
    cairo_rectangle(cairo, lit.x, lit.y, lit.width, lit.height);
    cairo_fill(cairo);
}

// The pit from along position from to to (either may lie beyond the block), centred across on cc.
void paintPit(cairo_t *cairo, const SurfaceLook &l, double scale, bool vertical, double from, double to, double cc) {
    const double width = span(l.pitWidth, scale, true);
    ReliefStyle style;
    style.radius = width / 2;
    style.edgeWidth = wholePixels(1, scale);
    style.upper = l.pitUpper;
    style.lower = l.pitLower;
    style.fill = l.pitFill;
    drawRelief(cairo, oriented(vertical, from, cc - width / 2, to - from, width), style);
}

void addCentred(tarn::CImageSet &set, int32_t index, double width, double height, double offsetX, double offsetY,
                const std::function<void(cairo_t *, double, double, double)> &paint) {
    LayerBox box;
    box.width = width;
    box.height = height;
    box.offsetX = offsetX;
    box.offsetY = offsetY;
    addLayer(*newImage(set, index), 0, 2, box, [&](cairo_t *cairo, double scale) {
        cairo_identity_matrix(cairo);
        paint(cairo, scale, originIn(offsetX, scale), originIn(offsetY, scale));
    });
}

tarn::CError *drawSurface(const ember::SourceText &source, tarn::CImageSet &set) {
    SurfaceLook l;
    if (tarn::CError *error = readLook(source, l))
        return error;

    // Points and rings with their half-pixel variants: +1 half right, +2 half down.
    for (int32_t variant = 0; variant < 4; ++variant) {
        const double hx = (variant & 1) ? 0.5 : 0, hy = (variant & 2) ? 0.5 : 0;
        const double grow = 1; // a point variant is a pixel wider or higher
        for (const bool anchor : {false, true}) {
            const double side = anchor ? 30 : 20;
            const int32_t base = anchor ? 30 : 0;
            addCentred(set, base + variant, side + (hx > 0 ? grow : 0), side + (hy > 0 ? grow : 0), -side / 2,
                       -side / 2, [&](cairo_t *cairo, double scale, double ox, double oy) {
                           paintPoint(cairo, l, scale, ox + hx, oy + hy, anchor ? l.anchorRadius : l.pointRadius,
                                      anchor ? l.anchorHole : 0);
                       });
            const int32_t rings[2] = {anchor ? 40 : 10, anchor ? 70 : 20};
            for (int32_t current = 0; current < 2; ++current) {
                const double radius = anchor ? (current ? l.anchorCurrentRadius : l.anchorRingRadius)
                                             : (current ? l.currentRadius : l.ringRadius);
                const double width = current ? l.currentWidth : l.ringWidth;
                addCentred(set, rings[current] + variant, side, side, -side / 2, -side / 2,
                           [&](cairo_t *cairo, double scale, double ox, double oy) {
                               paintRing(cairo, l, scale, ox + hx, oy + hy, radius, width);
                           });
            }
        }
        // Edges of the selection area: a bright line with a faint shadow line below (right of) it.
        for (const bool vertical : {false, true}) {
            const double h = vertical ? hx : hy;
            addCentred(set, (vertical ? 60 : 50) + variant, vertical ? 2 : 53, vertical ? 53 : 2, 0, 0,
                       [&](cairo_t *cairo, double scale, double, double) {
                           const double line = wholePixels(1, scale), length = scaledLength(53, scale);
                           const Box bright = oriented(vertical, 0, h, length, line);
                           const Box shadow = oriented(vertical, 0, h + line, length, line);
                           setGrey(cairo, 1.0, l.edgeOpacity);
                           cairo_rectangle(cairo, bright.x, bright.y, bright.width, bright.height);
                           cairo_fill(cairo);
                           setGrey(cairo, 0.0, l.edgeShadow);
                           cairo_rectangle(cairo, shadow.x, shadow.y, shadow.width, shadow.height);
                           cairo_fill(cairo);
                       });
        }
    }

    // Sliders. Along the axis the thumb's centre is the image origin (a pixel boundary); across, the middle of
    // the origin's pixel, so that the odd widths stand on whole pixels.
    for (const bool vertical : {true, false}) {
        const int32_t base = vertical ? 100 : 200;
        auto box = [&](double along, double across, double alongOffset, double acrossOffset) {
            return vertical ? std::array<double, 4>{across, along, acrossOffset, alongOffset}
                            : std::array<double, 4>{along, across, alongOffset, acrossOffset};
        };
        auto addPiece = [&](int32_t index, double along, double alongOffset,
                            const std::function<void(cairo_t *, double, double, double)> &paint) {
            const auto b = box(along, 25, alongOffset, -12);
            addCentred(set, index, b[0], b[1], b[2], b[3], [&](cairo_t *cairo, double scale, double ox, double oy) {
                const double ca = vertical ? oy : ox, cc = (vertical ? ox : oy) + 0.5;
                paint(cairo, scale, ca, cc);
            });
        };
        for (const bool selected : {false, true})
            addPiece(base + (selected ? 1 : 0), 40, -20, [&](cairo_t *cairo, double scale, double ca, double cc) {
                paintThumb(cairo, l, scale, vertical, ca, cc, selected);
            });
        // Start cap: the pit's rounded start lies pitEnd before the first thumb centre; the end cap likewise.
        addPiece(base + 2, 40, -20, [&](cairo_t *cairo, double scale, double ca, double cc) {
            paintPit(cairo, l, scale, vertical, ca - std::round(l.pitEnd * scale), ca + 100 * scale, cc);
        });
        addPiece(base + 3, 480, 0, [&](cairo_t *cairo, double scale, double ca, double cc) {
            paintPit(cairo, l, scale, vertical, ca - 100 * scale, ca + 600 * scale, cc);
        });
        addPiece(base + 4, 40, -20, [&](cairo_t *cairo, double scale, double ca, double cc) {
            paintPit(cairo, l, scale, vertical, ca - 100 * scale, ca + std::round(l.pitEnd * scale), cc);
        });
        // The thumb's shadow: its shape moved down right and softened, spilling beyond the nominal box.
        const auto b = box(40, 25, -20, -12);
        LayerBox shadowBox;
        shadowBox.width = b[0];
        shadowBox.height = b[1];
        shadowBox.pixelWidth = b[0] + 2 * l.shadowBleed;
        shadowBox.pixelHeight = b[1] + 2 * l.shadowBleed;
        shadowBox.offsetX = b[2] - l.shadowBleed;
        shadowBox.offsetY = b[3] - l.shadowBleed;
        addLayer(*newImage(set, base + 5), 0, 2, shadowBox, [&](cairo_t *cairo, double scale) {
            cairo_identity_matrix(cairo);
            const double ox = originIn(shadowBox.offsetX, scale), oy = originIn(shadowBox.offsetY, scale);
            const double ca = vertical ? oy : ox, cc = (vertical ? ox : oy) + 0.5;
            const double length = span(l.thumbLength, scale, false), width = span(l.thumbWidth, scale, true);
            Box core = oriented(vertical, ca - length / 2, cc - width / 2, length, width);
            core.x += l.shadowX * scale;
            core.y += l.shadowY * scale;
            drawSoftShadow(cairo, core, l.thumbRadius * scale, l.shadowBlur * scale / 2, 0, 1.0);
        });
    }
    return nullptr;
}

const RecipeRegistration csurface("csurface", drawSurface);

} // namespace

} // namespace gfxc
