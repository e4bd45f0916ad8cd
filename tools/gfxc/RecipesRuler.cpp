// The ruler's hairlines: three kinds (0 minor step, 1 major step, 2 edge or zero line), each for four sides
// (0 top, 1 bottom, 2 left, 3 right) pointing inward (into the ruled view) or outward (into the ruler), at
// image kind x 8 + side x 2 + (0 inward, 1 outward), all under the unnamed range. A hairline is drawn at the
// ruled view's edge: its image starts there and runs away from the view (outward) or into it (inward), one
// pixel thick at every scale, fading a little toward its tip.
#include "Canvas.h"
#include "RecipeSource.h"
#include "Relief.h"

#include <cmath>

namespace gfxc {

namespace {

tarn::CError *drawRuler(const ember::SourceText &source, tarn::CImageSet &set) {
    double lengths[3], shades[3], opacities[3], tip = 1;
    if (tarn::CError *error = readNumbers(source, "lengths", {&lengths[0], &lengths[1], &lengths[2]}))
        return error;
    if (tarn::CError *error = readNumbers(source, "shades", {&shades[0], &shades[1], &shades[2]}))
        return error;
    if (tarn::CError *error = readNumbers(source, "opacities", {&opacities[0], &opacities[1], &opacities[2]}))
        return error;
    if (tarn::CError *error = readNumbers(source, "tip", {&tip}))
        return error;
    for (double length : lengths)
        if (length < 1)
            return source.error(source.find("lengths"), "a hairline needs at least one pixel");

    for (int32_t kind = 0; kind < 3; ++kind)
        for (int32_t side = 0; side < 4; ++side)
            for (int32_t outward = 0; outward < 2; ++outward) {
                const bool across = side < 2; // top and bottom rulers: vertical hairlines
                // Which way the hairline runs from the view's edge: toward smaller coordinates or larger ones.
                const bool backward = (side == 0 || side == 2) == (outward == 1);
                const double length = lengths[kind];
                LayerBox box;
                box.width = across ? 1 : length;
                box.height = across ? length : 1;
                (across ? box.offsetY : box.offsetX) = backward ? -length : 0;
                addLayer(*newImage(set, kind * 8 + side * 2 + outward), 0, 2, box, [&](cairo_t *cairo, double scale) {
                    cairo_identity_matrix(cairo);
                    const double run = scaledLength(length, scale);
                    const double thick = scaledLength(1, scale);
                    // From the base (at the view's edge) to the tip.
                    const double base = backward ? run : 0, end = backward ? 0 : run;
                    cairo_pattern_t *fade = across ? cairo_pattern_create_linear(0, base, 0, end)
                                                   : cairo_pattern_create_linear(base, 0, end, 0);
                    const double level = shades[kind] / 255;
                    cairo_pattern_add_color_stop_rgba(fade, 0, level, level, level, opacities[kind]);
                    cairo_pattern_add_color_stop_rgba(fade, 1, level, level, level, opacities[kind] * tip);
                    cairo_set_source(cairo, fade);
                    cairo_rectangle(cairo, 0, 0, across ? thick : run, across ? run : thick);
                    cairo_fill(cairo);
                    cairo_pattern_destroy(fade);
                });
            }
    addRange(set, "", 0, 23);
    return nullptr;
}

const RecipeRegistration ruler("ruler", drawRuler);

} // namespace

} // namespace gfxc
