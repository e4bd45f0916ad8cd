// The scroll bars: the track a scroller picture repeats along its axis ("VBase", "HBase") and the thumb the
// bar draws from five images ("VBar", "HBar"): 0 the middle, repeated along the axis, 1 the end cap, 2 the
// start cap (colour slot 0, the bar's colour), 3 the end grip and 4 the start grip (slot 1, its edge colour),
// all as thick across the axis as the bar. The track is a sunken groove, the thumb a raised rounded body
// lying in it; both are painted whole per scale and cut into their pieces. The arrows of the buttons at the two
// ends of a bar ("VPrev", "VNext", "HPrev", "HNext") are solid triangles centred in a square as thick as the
// bar, in the colour of the button.
#include "Canvas.h"
#include "RecipeSource.h"
#include "Relief.h"

#include <algorithm>
#include <cmath>

namespace gfxc {

namespace {

struct ScrollLook {
    double thickness = 0;   // across the axis
    double trackLength = 0; // of the track's repeated tile
    double grooveWidth = 0; // the groove across the axis
    double grooveFill = 0, grooveUpper = 0, grooveLower = 0;
    double piece = 0;                       // length of each thumb piece along the axis
    double thumbWidth = 0, thumbRadius = 0; // the thumb across the axis
    double thumbFill = 0, thumbUpper = 0, thumbLower = 0;
    double rim = 0, rimOpacity = 0;                   // the thumb's outline
    double ridges = 0, ridgeLight = 0, ridgeDark = 0; // the grips: ridge count and shades
    double arrowWidth = 0, arrowLength = 0;           // an arrow's base and its length towards its tip
};

tarn::CError *readLook(const ember::SourceText &source, ScrollLook &look) {
    const struct {
        const char *key;
        std::initializer_list<double *> values;
    } lines[] = {
        {"thickness", {&look.thickness}},
        {"track", {&look.trackLength}},
        {"groove", {&look.grooveWidth}},
        {"groove-shades", {&look.grooveFill, &look.grooveUpper, &look.grooveLower}},
        {"piece", {&look.piece}},
        {"thumb", {&look.thumbWidth, &look.thumbRadius}},
        {"thumb-shades", {&look.thumbFill, &look.thumbUpper, &look.thumbLower}},
        {"rim", {&look.rim, &look.rimOpacity}},
        {"grip", {&look.ridges, &look.ridgeLight, &look.ridgeDark}},
        {"arrow", {&look.arrowWidth, &look.arrowLength}},
    };
    for (const auto &line : lines)
        if (tarn::CError *error = readNumbers(source, line.key, line.values))
            return error;
    if (look.thickness < 1 || look.trackLength < 1 || look.piece < 1 || look.thumbRadius > look.piece)
        return source.error(source.find("piece"),
                            "the pieces need a length, and the thumb's rounding must fit its caps");
    return nullptr;
}

// Boxes of the picture along and across an axis: along is y for a vertical bar, x for a horizontal one.
Box oriented(bool vertical, double along, double across, double length, double thickness) {
    return vertical ? Box{across, along, thickness, length} : Box{along, across, length, thickness};
}

// The track: a groove the whole length of the tile, its ends beyond the tile so that it repeats seamlessly.
void paintTrack(cairo_t *cairo, const ScrollLook &look, bool vertical, double scale) {
    cairo_identity_matrix(cairo);
    const double thickness = scaledLength(look.thickness, scale), length = scaledLength(look.trackLength, scale);
    const double width = std::round(look.grooveWidth * scale);
    ReliefStyle style;
    style.edgeWidth = wholePixels(1, scale);
    style.rimWidth = 0;
    style.upper = look.grooveUpper;
    style.lower = look.grooveLower;
    style.fill = look.grooveFill;
    drawRelief(cairo,
               oriented(vertical, -4 * thickness, std::round((thickness - width) / 2), length + 8 * thickness, width),
               style);
}

// The thumb at its shortest: start cap, one middle tile, end cap; piece is 0 to 2 in that order.
void paintThumb(cairo_t *cairo, const ScrollLook &look, bool vertical, double scale, int32_t piece) {
    cairo_identity_matrix(cairo);
    const double thickness = scaledLength(look.thickness, scale), p = scaledLength(look.piece, scale);
    const double width = std::round(look.thumbWidth * scale);
    cairo_translate(cairo, vertical ? 0 : -piece * p, vertical ? -piece * p : 0);
    ReliefStyle style;
    style.radius = look.thumbRadius * scale;
    style.rimWidth = wholePixels(1, scale);
    style.edgeWidth = wholePixels(1, scale);
    style.rim = look.rim;
    style.rimOpacity = look.rimOpacity;
    style.upper = look.thumbUpper;
    style.lower = look.thumbLower;
    style.fill = look.thumbFill;
    drawRelief(cairo, oriented(vertical, 0, std::round((thickness - width) / 2), 3 * p, width), style);
}

// A grip: short ridges across the thumb near its end (atEnd) or start, a light line over a dark one.
void paintGrip(cairo_t *cairo, const ScrollLook &look, bool vertical, double scale, bool atEnd) {
    cairo_identity_matrix(cairo);
    const double thickness = scaledLength(look.thickness, scale), p = scaledLength(look.piece, scale);
    const double width = std::round(look.thumbWidth * scale);
    const double line = wholePixels(1, scale);
    const double across = std::round((thickness - width) / 2) + 3 * line;
    const double span = width - 6 * line;
    const auto ridges = static_cast<int32_t>(look.ridges);
    // The ridges sit in the middle of the piece.
    const double first = std::round((p - (ridges * 2 * line + (ridges - 1) * line)) / 2);
    for (int32_t i = 0; i < ridges; ++i) {
        const double along = (atEnd ? p - first - (ridges - i) * 3 * line + line : first + i * 3 * line);
        const Box light = oriented(vertical, along, across, line, span);
        const Box dark = oriented(vertical, along + line, across, line, span);
        setGrey(cairo, look.ridgeLight / 255.0, 0.9);
        cairo_rectangle(cairo, light.x, light.y, light.width, light.height);
        cairo_fill(cairo);
        setGrey(cairo, look.ridgeDark / 255.0, 0.8);
        cairo_rectangle(cairo, dark.x, dark.y, dark.width, dark.height);
        cairo_fill(cairo);
    }
}

// An arrow pointing along the axis towards the start (up or left) or the end, centred in its square.
void paintArrow(cairo_t *cairo, const ScrollLook &look, bool vertical, double scale, bool towardsEnd) {
    cairo_identity_matrix(cairo);
    const double side = scaledLength(look.thickness, scale);
    const double half = look.arrowWidth * scale / 2, length = look.arrowLength * scale;
    const double centre = side / 2;
    // Along the axis: the base behind the centre, the tip ahead of it.
    const double direction = towardsEnd ? 1.0 : -1.0;
    const double base = centre - direction * length / 2, tip = centre + direction * length / 2;
    const auto point = [&](double along, double across) {
        if (vertical)
            cairo_line_to(cairo, across, along);
        else
            cairo_line_to(cairo, along, across);
    };
    cairo_new_path(cairo);
    point(base, centre - half);
    point(tip, centre);
    point(base, centre + half);
    cairo_close_path(cairo);
    setGrey(cairo, 1.0);
    cairo_set_line_join(cairo, CAIRO_LINE_JOIN_ROUND);
    cairo_set_line_width(cairo, 0.8 * scale);
    cairo_fill_preserve(cairo);
    cairo_stroke(cairo);
}

tarn::CError *drawScroller(const ember::SourceText &source, tarn::CImageSet &set) {
    ScrollLook look;
    if (tarn::CError *error = readLook(source, look))
        return error;
    const struct {
        const char *track;
        const char *bar;
        bool vertical;
        int32_t trackIndex;
        int32_t barFirst;
        const char *prev;
        const char *next;
        int32_t arrowFirst;
    } axes[] = {{"VBase", "VBar", true, 0, 2, "VPrev", "VNext", 12},
                {"HBase", "HBar", false, 1, 7, "HPrev", "HNext", 14}};
    for (const auto &axis : axes) {
        const bool vertical = axis.vertical;
        auto box = [&](double length) {
            LayerBox b;
            b.width = vertical ? look.thickness : length;
            b.height = vertical ? length : look.thickness;
            return b;
        };
        addLayer(*newImage(set, axis.trackIndex), 0, 2, box(look.trackLength),
                 [&](cairo_t *cairo, double scale) { paintTrack(cairo, look, vertical, scale); });
        addRange(set, axis.track, axis.trackIndex, axis.trackIndex);

        // Image 0 the middle (piece 1 of the thumb), 1 the end cap (piece 2), 2 the start cap (piece 0).
        const int32_t thumbPieces[] = {1, 2, 0};
        for (int32_t image = 0; image < 3; ++image)
            addLayer(*newImage(set, axis.barFirst + image), 0, 2, box(look.piece), [&](cairo_t *cairo, double scale) {
                paintThumb(cairo, look, vertical, scale, thumbPieces[image]);
            });
        for (int32_t image = 3; image < 5; ++image)
            addLayer(*newImage(set, axis.barFirst + image), 1, 2, box(look.piece),
                     [&](cairo_t *cairo, double scale) { paintGrip(cairo, look, vertical, scale, image == 3); });
        addRange(set, axis.bar, axis.barFirst, axis.barFirst + 4);

        LayerBox square;
        square.width = square.height = look.thickness;
        for (int32_t end = 0; end < 2; ++end) {
            addLayer(*newImage(set, axis.arrowFirst + end), 0, 2, square,
                     [&](cairo_t *cairo, double scale) { paintArrow(cairo, look, vertical, scale, end == 1); });
            addRange(set, end == 0 ? axis.prev : axis.next, axis.arrowFirst + end, axis.arrowFirst + end);
        }
    }
    return nullptr;
}

const RecipeRegistration scroller("scroller", drawScroller);

} // namespace

} // namespace gfxc
