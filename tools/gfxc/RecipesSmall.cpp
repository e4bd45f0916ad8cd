// Small pictures: the undo-history buttons' icons, the marker of the active line in popup lists, and the
// palette chooser's swatch icon. Icons are one layer of slot 0 in the button's colour, with a soft shadow away
// from the light drawn in the ramp's darkest entry.
#include "Canvas.h"
#include "RecipeSource.h"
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
    if (tarn::CError *error = readNumbers(source, "size", {&size[0], &size[1]}))
        return error;
    if (tarn::CError *error = readNumbers(source, "icon", {&icon[0], &icon[1]})) // stroke width, shadow opacity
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
    if (tarn::CError *error = readNumbers(source, "size", {&size[0], &size[1]}))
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

// The palette chooser's swatch, a small panel of the scheme: a plate (slot 0), the panel's rim (slot 1,
// "Outer"), its face (slot 2, "Inner") and two lines of its text (slot 3, "Text"), each tinted by the
// scheme's PalIcon colours.
tarn::CError *palIcon(const ember::SourceText &source, tarn::CImageSet &set) {
    double size[2], plate[2], swatch[3], text[1];
    if (tarn::CError *error = readNumbers(source, "size", {&size[0], &size[1]}))
        return error;
    if (tarn::CError *error = readNumbers(source, "plate", {&plate[0], &plate[1]})) // corner radius, shade
        return error;
    if (tarn::CError *error =
            readNumbers(source, "swatch", {&swatch[0], &swatch[1], &swatch[2]})) // side, rim width, corner radius
        return error;
    if (tarn::CError *error = readNumbers(source, "text", {&text[0]})) // line thickness
        return error;
    LayerBox box;
    box.width = size[0];
    box.height = size[1];
    const double w = size[0], h = size[1];
    const double side = swatch[0], rim = swatch[1], radius = swatch[2];
    const double left = (w - side) / 2, top = (h - side) / 2;
    tarn::CImage *image = newImage(set, 0);
    addLayer(*image, 0, 2, box, [&](cairo_t *cairo, double) {
        roundedRect(cairo, 0.5, 0.5, w - 1, h - 1, plate[0]);
        cairo_pattern_t *fill = cairo_pattern_create_linear(0, 0, 0, h);
        addGreyStop(fill, 0, std::min(1.0, plate[1] + 0.15));
        addGreyStop(fill, 1, plate[1] - 0.1);
        cairo_set_source(cairo, fill);
        cairo_fill(cairo);
        cairo_pattern_destroy(fill);
        cairo_set_line_width(cairo, 1.0);
        setGrey(cairo, 0.0, 0.8);
        roundedRect(cairo, 0.5, 0.5, w - 1, h - 1, plate[0]);
        cairo_stroke(cairo);
        setGrey(cairo, 1.0, 0.45);
        cairo_move_to(cairo, 1.5 + plate[0], 1.5);
        cairo_line_to(cairo, w - 1.5 - plate[0], 1.5);
        cairo_stroke(cairo);
        // The swatch sits a little into the plate: its shadow down-right.
        softRect(cairo, left + 0.5, top + 0.8, side, side, 0.7, 0.0, 0.8);
    });
    addLayer(*image, 1, 2, box, [&](cairo_t *cairo, double) {
        cairo_pattern_t *shade = cairo_pattern_create_linear(left, top, left + side, top + side);
        addGreyStop(shade, 0, 1.0);
        addGreyStop(shade, 1, 0.7);
        cairo_set_source(cairo, shade);
        roundedRect(cairo, left, top, side, side, radius);
        roundedRect(cairo, left + rim, top + rim, side - 2 * rim, side - 2 * rim, std::max(0.0, radius - rim));
        cairo_set_fill_rule(cairo, CAIRO_FILL_RULE_EVEN_ODD);
        cairo_fill(cairo);
        cairo_pattern_destroy(shade);
    });
    addLayer(*image, 2, 2, box, [&](cairo_t *cairo, double) {
        const double inner = side - 2 * rim;
        cairo_pattern_t *face = cairo_pattern_create_linear(0, top + rim, 0, top + rim + inner);
        addGreyStop(face, 0, 1.0);
        addGreyStop(face, 1, 0.85);
        cairo_set_source(cairo, face);
        roundedRect(cairo, left + rim, top + rim, inner, inner, std::max(0.0, radius - rim));
        cairo_fill(cairo);
        cairo_pattern_destroy(face);
    });
    addLayer(*image, 3, 2, box, [&](cairo_t *cairo, double) {
        // Two lines of text, the second shorter, on whole rows of the face.
        const double inner = side - 2 * rim, x = left + rim + inner * 0.2;
        setGrey(cairo, 1.0);
        cairo_rectangle(cairo, x, top + rim + inner * 0.3, inner * 0.6, text[0]);
        cairo_rectangle(cairo, x, top + rim + inner * 0.58, inner * 0.38, text[0]);
        cairo_fill(cairo);
    });
    return nullptr;
}

const RecipeRegistration historyRecipe("history", history);
const RecipeRegistration listOutlineRecipe("listoutline", listOutline);
const RecipeRegistration palIconRecipe("palicon", palIcon);

} // namespace

} // namespace gfxc
