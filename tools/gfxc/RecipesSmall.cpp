// Small pictures: the undo-history buttons' icons, the marker of the active line in popup lists, and the
// palette chooser's swatch icon. Icons are one layer of slot 0 in the button's colour, with a soft shadow away
// from the light drawn in the ramp's darkest entry.
#include "Canvas.h"
#include "RecipeShapes.h"

#include <cmath>

namespace gfxc {

namespace {

// An icon's strokes drawn twice: shadow first (darkest ramp entry, offset down-right), then the face.
template <typename Path>
void shadedIcon(cairo_t *cairo, double width, double shadowAlpha, Path path) {
    cairo_set_line_cap(cairo, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cairo, CAIRO_LINE_JOIN_ROUND);
    cairo_save(cairo);
    cairo_translate(cairo, 0.5, 0.8);
    setGrey(cairo, 0.0, shadowAlpha);
    cairo_set_line_width(cairo, width + 0.6);
    path(cairo, true);
    cairo_restore(cairo);
    setGrey(cairo, 1.0);
    cairo_set_line_width(cairo, width);
    path(cairo, false);
}

// A curved arrow: from the lower right up and over to the left, head pointing left (mirrored for redo).
void historyArrow(cairo_t *cairo, double w, double h, bool mirrored, double stroke, double shadow) {
    cairo_save(cairo);
    if (mirrored) {
        cairo_translate(cairo, w, 0);
        cairo_scale(cairo, -1, 1);
    }
    const double top = h * 0.36, bottom = h * 0.76, right = w * 0.76, headX = w * 0.2, headSize = h * 0.2;
    shadedIcon(cairo, stroke, shadow, [&](cairo_t *c, bool) {
        cairo_move_to(c, right, bottom);
        cairo_curve_to(c, right, top + (bottom - top) * 0.2, right - (right - headX) * 0.25, top,
                       headX + (right - headX) * 0.45, top);
        cairo_line_to(c, headX + headSize * 0.9, top);
        cairo_stroke(c);
        cairo_move_to(c, headX, top);
        cairo_line_to(c, headX + headSize * 1.2, top - headSize);
        cairo_line_to(c, headX + headSize * 1.2, top + headSize);
        cairo_close_path(c);
        cairo_fill_preserve(c);
        cairo_set_line_width(c, 0.8);
        cairo_stroke(c);
    });
    cairo_restore(cairo);
}

// The change log: three lines with bullets.
void historyList(cairo_t *cairo, double w, double h, double stroke, double shadow) {
    shadedIcon(cairo, stroke, shadow, [&](cairo_t *c, bool) {
        for (int32_t row = 0; row < 3; ++row) {
            const double y = h * (0.3 + 0.2 * row);
            cairo_move_to(c, w * 0.22, y);
            cairo_line_to(c, w * 0.22 + 0.01, y);
            cairo_move_to(c, w * 0.38, y);
            cairo_line_to(c, w * 0.8, y);
        }
        cairo_stroke(c);
    });
}

tarn::CError *history(const ember::SourceText &source, tarn::CImageSet &set) {
    double size[2], icon[2];
    if (tarn::CError *error = readNumbers(source, "size", 2, size))
        return error;
    if (tarn::CError *error = readNumbers(source, "icon", 2, icon)) // stroke width, shadow opacity
        return error;
    LayerBox box;
    box.width = size[0];
    box.height = size[1];
    const double w = size[0], h = size[1];
    addLayer(*newImage(set, 0), 0, 2, box,
             [&](cairo_t *cairo, double) { historyArrow(cairo, w, h, false, icon[0], icon[1]); });
    addLayer(*newImage(set, 1), 0, 2, box, [&](cairo_t *cairo, double) { historyList(cairo, w, h, icon[0], icon[1]); });
    addLayer(*newImage(set, 2), 0, 2, box,
             [&](cairo_t *cairo, double) { historyArrow(cairo, w, h, true, icon[0], icon[1]); });
    return nullptr;
}

// The marker before the active line of a popup list: a right-pointing triangle, image 0, range "Arrow".
tarn::CError *listOutline(const ember::SourceText &source, tarn::CImageSet &set) {
    double size[2];
    if (tarn::CError *error = readNumbers(source, "size", 2, size))
        return error;
    LayerBox box;
    box.width = size[0];
    box.height = size[1];
    const double w = size[0], h = size[1];
    addLayer(*newImage(set, 0), 0, 2, box, [&](cairo_t *cairo, double) {
        setGrey(cairo, 1.0);
        cairo_set_line_join(cairo, CAIRO_LINE_JOIN_ROUND);
        cairo_set_line_width(cairo, 1.0);
        cairo_move_to(cairo, w * 0.15, h * 0.15);
        cairo_line_to(cairo, w * 0.8, h * 0.5);
        cairo_line_to(cairo, w * 0.15, h * 0.85);
        cairo_close_path(cairo);
        cairo_fill_preserve(cairo);
        cairo_stroke(cairo);
    });
    addRange(set, "Arrow", 0, 0);
    return nullptr;
}

// The palette chooser's swatch: a plate (slot 0), the swatch's ring (slot 1, "Outer"), its face (slot 2,
// "Inner") and a tick on the face (slot 3, "Text"), each tinted by the scheme's PalIcon colours.
tarn::CError *palIcon(const ember::SourceText &source, tarn::CImageSet &set) {
    double size[2], plate[2], swatch[2], tick[1];
    if (tarn::CError *error = readNumbers(source, "size", 2, size))
        return error;
    if (tarn::CError *error = readNumbers(source, "plate", 2, plate)) // corner radius, shade
        return error;
    if (tarn::CError *error = readNumbers(source, "swatch", 2, swatch)) // ring radius, face radius
        return error;
    if (tarn::CError *error = readNumbers(source, "tick", 1, tick)) // stroke width
        return error;
    LayerBox box;
    box.width = size[0];
    box.height = size[1];
    const double w = size[0], h = size[1], cx = w / 2, cy = h / 2;
    tarn::CImage *image = newImage(set, 0);
    addLayer(*image, 0, 2, box, [&](cairo_t *cairo, double) {
        roundedRect(cairo, 0.5, 0.5, w - 1, h - 1, plate[0]);
        cairo_pattern_t *fill = cairo_pattern_create_linear(0, 0, 0, h);
        addGreyStop(fill, 0, std::min(1.0, plate[1] + 0.12));
        addGreyStop(fill, 1, plate[1] - 0.08);
        cairo_set_source(cairo, fill);
        cairo_fill(cairo);
        cairo_pattern_destroy(fill);
        cairo_set_line_width(cairo, 1.0);
        setGrey(cairo, 0.08, 0.85);
        roundedRect(cairo, 0.5, 0.5, w - 1, h - 1, plate[0]);
        cairo_stroke(cairo);
        setGrey(cairo, 1.0, 0.35);
        cairo_move_to(cairo, 1.5 + plate[0], 1.5);
        cairo_line_to(cairo, w - 1.5 - plate[0], 1.5);
        cairo_stroke(cairo);
        // The socket the swatch sits in.
        softDisc(cairo, cx + 0.3, cy + 0.6, swatch[0] + 0.3, 0.8, 0.0, 0.7);
    });
    addLayer(*image, 1, 2, box, [&](cairo_t *cairo, double) {
        cairo_pattern_t *ring =
            cairo_pattern_create_linear(cx - swatch[0], cy - swatch[0], cx + swatch[0], cy + swatch[0]);
        addGreyStop(ring, 0, 1.0);
        addGreyStop(ring, 1, 0.62);
        cairo_set_source(cairo, ring);
        cairo_arc(cairo, cx, cy, swatch[0], 0, 2 * kPi);
        cairo_arc_negative(cairo, cx, cy, swatch[1], 2 * kPi, 0);
        cairo_fill(cairo);
        cairo_pattern_destroy(ring);
    });
    addLayer(*image, 2, 2, box, [&](cairo_t *cairo, double) {
        cairo_pattern_t *face =
            cairo_pattern_create_radial(cx - swatch[1] * 0.4, cy - swatch[1] * 0.5, 0.5, cx, cy, swatch[1]);
        addGreyStop(face, 0, 1.0);
        addGreyStop(face, 1, 0.78);
        cairo_set_source(cairo, face);
        cairo_arc(cairo, cx, cy, swatch[1], 0, 2 * kPi);
        cairo_fill(cairo);
        cairo_pattern_destroy(face);
    });
    addLayer(*image, 3, 2, box, [&](cairo_t *cairo, double) {
        const double r = swatch[1];
        setGrey(cairo, 1.0);
        cairo_set_line_width(cairo, tick[0]);
        cairo_set_line_cap(cairo, CAIRO_LINE_CAP_ROUND);
        cairo_set_line_join(cairo, CAIRO_LINE_JOIN_ROUND);
        cairo_move_to(cairo, cx - r * 0.5, cy + r * 0.02);
        cairo_line_to(cairo, cx - r * 0.12, cy + r * 0.4);
        cairo_line_to(cairo, cx + r * 0.5, cy - r * 0.35);
        cairo_stroke(cairo);
    });
    return nullptr;
}

const RecipeRegistration historyRecipe("history", history);
const RecipeRegistration listOutlineRecipe("listoutline", listOutline);
const RecipeRegistration palIconRecipe("palicon", palIcon);

} // namespace

} // namespace gfxc
