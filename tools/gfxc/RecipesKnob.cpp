// The knob filmstrip and the knob's drop shadow. Every frame is drawn anew for its value (never a rotated
// bitmap): a matte body lit from the top left (slot 0), the thin pointer (slot 1) and the value arc from the
// start of the sweep to the pointer (slot 2). The pointer's angle follows the knob's radial drag: a turn
// fraction c points at 2 pi (c - 0.5) on screen, y down, clockwise growing, so that a drag that lands on the
// pointer keeps the value.
#include "Canvas.h"
#include "RecipeSource.h"
#include "RecipeShapes.h"

#include <cmath>
#include <initializer_list>

namespace gfxc {

namespace {

struct KnobLook {
    double width = 0, height = 0;
    int32_t frames = 0;
    double centerX = 0, centerY = 0;
    double sweepStart = 0, sweepSpan = 0; // turns
    double skirtRadius = 0, skirtLit = 0, skirtDark = 0;
    double capRadius = 0, capSheen = 0, capRim = 0, sheenOffset = 0;
    double gripCount = 0, gripAlpha = 0;
    double trackRadius = 0, trackWidth = 0, trackShade = 0;
    double pointerFrom = 0, pointerTo = 0, pointerWidth = 0;
    double arcWidth = 0, glowWidth = 0, glowAlpha = 0;
    double labelInner = 0, labelOuter = 0, labelEdge = 0;
};

tarn::CError *readKnobLook(const ember::SourceText &source, KnobLook &k) {
    double frames = 0;
    const struct {
        const char *key;
        std::initializer_list<double *> values;
    } lines[] = {{"size", {&k.width, &k.height}},
                 {"frames", {&frames}},
                 {"center", {&k.centerX, &k.centerY}},
                 {"sweep", {&k.sweepStart, &k.sweepSpan}},
                 {"skirt", {&k.skirtRadius, &k.skirtLit, &k.skirtDark}},
                 {"cap", {&k.capRadius, &k.capSheen, &k.capRim, &k.sheenOffset}},
                 {"grip", {&k.gripCount, &k.gripAlpha}},
                 {"track", {&k.trackRadius, &k.trackWidth, &k.trackShade}},
                 {"pointer", {&k.pointerFrom, &k.pointerTo, &k.pointerWidth}},
                 {"arc", {&k.arcWidth, &k.glowWidth, &k.glowAlpha}},
                 {"labelbg", {&k.labelInner, &k.labelOuter, &k.labelEdge}}};
    for (const auto &line : lines)
        if (tarn::CError *error = readNumbers(source, line.key, line.values))
            return error;
    if (!(k.labelInner >= 0 && k.labelOuter > k.labelInner && k.labelOuter <= 200 && k.labelEdge >= 0))
        return source.error(source.find("labelbg"), "the label backdrop needs 0 <= inner < outer <= 200");
    if (frames < 2 || frames > 1000)
        return source.error(source.find("frames"), "a knob has 2 to 1000 frames");
    k.frames = static_cast<int32_t>(frames);
    return nullptr;
}

// The screen angle (radians, y down) of a turn fraction, as the radial drag measures it.
double screenAngle(double turns) { return 2 * kPi * (turns - 0.5); }

void drawBody(cairo_t *cairo, const KnobLook &k, double angle) {
    const double cx = k.centerX, cy = k.centerY;
    const double start = screenAngle(k.sweepStart), end = screenAngle(k.sweepStart + k.sweepSpan);
    cairo_set_line_cap(cairo, CAIRO_LINE_CAP_ROUND);

    // The groove the value arc runs in, with the light catching its lower lip.
    setGrey(cairo, k.trackShade, 0.95);
    cairo_set_line_width(cairo, k.trackWidth);
    cairo_arc(cairo, cx, cy, k.trackRadius, start, end);
    cairo_stroke(cairo);
    cairo_pattern_t *lip =
        cairo_pattern_create_linear(cx - k.trackRadius, cy - k.trackRadius, cx + k.trackRadius, cy + k.trackRadius);
    addGreyStop(lip, 0, 0.6, 0.0);
    addGreyStop(lip, 1, 0.6, 0.45);
    cairo_set_source(cairo, lip);
    cairo_set_line_width(cairo, 0.7);
    cairo_arc(cairo, cx, cy, k.trackRadius + k.trackWidth / 2 + 0.35, start, end);
    cairo_stroke(cairo);
    cairo_pattern_destroy(lip);

    // Contact shadow: the body sits on the panel.
    softDisc(cairo, cx + 0.6, cy + 1.0, k.skirtRadius, 1.2, 0.0, 0.55);

    // Skirt: a cone lit from the top left.
    const double r = k.skirtRadius;
    cairo_pattern_t *skirt = cairo_pattern_create_linear(cx - 0.7 * r, cy - 0.7 * r, cx + 0.7 * r, cy + 0.7 * r);
    addGreyStop(skirt, 0, k.skirtLit);
    addGreyStop(skirt, 1, k.skirtDark);
    cairo_set_source(cairo, skirt);
    cairo_arc(cairo, cx, cy, r, 0, 2 * kPi);
    cairo_fill(cairo);
    cairo_pattern_destroy(skirt);

    // Grip ridges on the skirt turn with the value; each is lit by how much it faces the light.
    const int32_t ridges = static_cast<int32_t>(k.gripCount);
    cairo_set_line_cap(cairo, CAIRO_LINE_CAP_BUTT);
    cairo_set_line_width(cairo, 0.75);
    for (int32_t i = 0; i < ridges; ++i) {
        const double a = angle + 2 * kPi * i / ridges;
        const double facing = std::cos(a - screenAngle(0.375)); // 1 towards the top left
        const double inner = k.capRadius + 0.6, outer = r - 0.5;
        setGrey(cairo, facing > 0 ? 0.9 : 0.0, k.gripAlpha * (0.35 + 0.65 * std::abs(facing)));
        cairo_move_to(cairo, cx + inner * std::cos(a), cy + inner * std::sin(a));
        cairo_line_to(cairo, cx + outer * std::cos(a), cy + outer * std::sin(a));
        cairo_stroke(cairo);
    }

    // The skirt's rim: bright where the light falls, dark on the far side.
    cairo_pattern_t *rim = cairo_pattern_create_linear(cx - 0.7 * r, cy - 0.7 * r, cx + 0.7 * r, cy + 0.7 * r);
    addGreyStop(rim, 0, 1.0, 0.55);
    addGreyStop(rim, 0.5, 0.5, 0.0);
    addGreyStop(rim, 1, 0.0, 0.55);
    cairo_set_source(cairo, rim);
    cairo_set_line_width(cairo, 0.8);
    cairo_arc(cairo, cx, cy, r - 0.4, 0, 2 * kPi);
    cairo_stroke(cairo);
    cairo_pattern_destroy(rim);

    // Cap: matte, with a soft radial sheen towards the light, and a step down to the skirt.
    const double c = k.capRadius;
    softDisc(cairo, cx + 0.4, cy + 0.7, c, 0.9, 0.0, 0.6);
    cairo_pattern_t *cap = cairo_pattern_create_radial(cx - k.sheenOffset, cy - k.sheenOffset * 1.2, 0.5, cx, cy, c);
    addGreyStop(cap, 0, k.capSheen);
    addGreyStop(cap, 1, k.capRim);
    cairo_set_source(cairo, cap);
    cairo_arc(cairo, cx, cy, c, 0, 2 * kPi);
    cairo_fill(cairo);
    cairo_pattern_destroy(cap);
    cairo_pattern_t *bevel = cairo_pattern_create_linear(cx - 0.7 * c, cy - 0.7 * c, cx + 0.7 * c, cy + 0.7 * c);
    addGreyStop(bevel, 0, 1.0, 0.5);
    addGreyStop(bevel, 0.45, 0.8, 0.0);
    addGreyStop(bevel, 1, 0.0, 0.35);
    cairo_set_source(cairo, bevel);
    cairo_set_line_width(cairo, 0.7);
    cairo_arc(cairo, cx, cy, c - 0.35, 0, 2 * kPi);
    cairo_stroke(cairo);
    cairo_pattern_destroy(bevel);

    // A dark bed under the pointer, so that it reads on every body colour.
    cairo_set_line_cap(cairo, CAIRO_LINE_CAP_ROUND);
    setGrey(cairo, 0.0, 0.55);
    cairo_set_line_width(cairo, k.pointerWidth + 1.4);
    cairo_move_to(cairo, cx + k.pointerFrom * std::cos(angle), cy + k.pointerFrom * std::sin(angle));
    cairo_line_to(cairo, cx + k.pointerTo * std::cos(angle), cy + k.pointerTo * std::sin(angle));
    cairo_stroke(cairo);
}

void drawPointer(cairo_t *cairo, const KnobLook &k, double angle) {
    cairo_set_line_cap(cairo, CAIRO_LINE_CAP_ROUND);
    setGrey(cairo, 1.0);
    cairo_set_line_width(cairo, k.pointerWidth);
    cairo_move_to(cairo, k.centerX + k.pointerFrom * std::cos(angle), k.centerY + k.pointerFrom * std::sin(angle));
    cairo_line_to(cairo, k.centerX + k.pointerTo * std::cos(angle), k.centerY + k.pointerTo * std::sin(angle));
    cairo_stroke(cairo);
}

void drawArc(cairo_t *cairo, const KnobLook &k, double angle) {
    const double start = screenAngle(k.sweepStart);
    if (angle <= start)
        return;
    // A glow around the lit filament: widening strokes at falling alpha, then the core.
    cairo_set_line_cap(cairo, CAIRO_LINE_CAP_BUTT);
    for (int32_t pass = 3; pass >= 1; --pass) {
        setGrey(cairo, 1.0, k.glowAlpha / pass);
        cairo_set_line_width(cairo, k.arcWidth + (k.glowWidth - k.arcWidth) * pass / 3);
        cairo_arc(cairo, k.centerX, k.centerY, k.trackRadius, start, angle);
        cairo_stroke(cairo);
    }
    setGrey(cairo, 1.0);
    cairo_set_line_width(cairo, k.arcWidth);
    cairo_arc(cairo, k.centerX, k.centerY, k.trackRadius, start, angle);
    cairo_stroke(cairo);
}

tarn::CError *knob(const ember::SourceText &source, tarn::CImageSet &set) {
    KnobLook look;
    if (tarn::CError *error = readKnobLook(source, look))
        return error;
    LayerBox box;
    box.width = look.width;
    box.height = look.height;
    for (int32_t frame = 0; frame < look.frames; ++frame) {
        const double turns = look.sweepStart + look.sweepSpan * frame / (look.frames - 1);
        const double angle = screenAngle(turns);
        tarn::CImage *image = newImage(set, frame);
        addLayer(*image, 0, 2, box, [&](cairo_t *cairo, double) { drawBody(cairo, look, angle); });
        addLayer(*image, 1, 2, box, [&](cairo_t *cairo, double) { drawPointer(cairo, look, angle); });
        addLayer(*image, 2, 2, box, [&](cairo_t *cairo, double) { drawArc(cairo, look, angle); });
    }
    addRange(set, "", 0, look.frames - 1);

    // "LabelBG": the band the scale labels sit on while the knob is hovered, along the knob's sweep with round
    // ends, so that the caption under the knob stays clear; its edges fade so it reads as a soft backdrop.
    LayerBox band;
    band.width = band.height = 2 * look.labelOuter;
    tarn::CImage *image = newImage(set, look.frames);
    addLayer(*image, 0, 2, band, [&](cairo_t *cairo, double) {
        const double c = look.labelOuter;
        const double radius = (look.labelInner + look.labelOuter) * 0.5;
        const double width = look.labelOuter - look.labelInner;
        const double from = screenAngle(look.sweepStart);
        const double to = screenAngle(look.sweepStart + look.sweepSpan);
        cairo_set_line_cap(cairo, CAIRO_LINE_CAP_ROUND);
        const int32_t passes = look.labelEdge > 0 ? 4 : 1;
        for (int32_t pass = 0; pass < passes; ++pass) {
            const double inset = passes > 1 ? look.labelEdge * pass / (passes - 1) : 0.0;
            setGrey(cairo, 1.0, pass == passes - 1 ? 1.0 : 0.25);
            cairo_set_line_width(cairo, width - 2 * inset);
            cairo_new_path(cairo);
            cairo_arc(cairo, c, c, radius, from, to);
            cairo_stroke(cairo);
        }
    });
    addRange(set, "LabelBG", look.frames, look.frames);
    return nullptr;
}

// The knob's drop shadow: a soft disc under the body, offset away from the light, in a block larger than the
// knob's box (the box stays the knob's, so that the shadow aligns as the knob does).
tarn::CError *shadowKnob(const ember::SourceText &source, tarn::CImageSet &set) {
    double size[2], block[4], disc[6];
    if (tarn::CError *error = readNumbers(source, "size", {&size[0], &size[1]}))
        return error;
    if (tarn::CError *error = readNumbers(source, "block", {&block[0], &block[1], &block[2], &block[3]}))
        return error;
    if (tarn::CError *error = readNumbers(source, "disc", {&disc[0], &disc[1], &disc[2], &disc[3], &disc[4], &disc[5]}))
        return error;
    LayerBox box;
    box.width = size[0];
    box.height = size[1];
    box.offsetX = block[0];
    box.offsetY = block[1];
    box.pixelWidth = block[2];
    box.pixelHeight = block[3];
    tarn::CImage *image = newImage(set, 0);
    addLayer(*image, 0, 2, box, [&](cairo_t *cairo, double scale) {
        toImageOrigin(cairo, box, scale);
        // centre x, y, radius, blur, grey, opacity
        softDisc(cairo, disc[0], disc[1], disc[2], disc[3], disc[4], disc[5]);
    });
    return nullptr;
}

const RecipeRegistration knobRecipe("knob", knob);
const RecipeRegistration shadowKnobRecipe("shadowknob", shadowKnob);

} // namespace

} // namespace gfxc
