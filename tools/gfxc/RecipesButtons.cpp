// The button sets: nine-part frames (the frame view draws four corners, tiles four edges and fills the centre
// with the ramp entry of the bottom-right corner's first pixels), one run of eight pieces per state, plus the
// small marks that texts show inline from the button set (list arrows, rules, bullets, arrows); the A/B button's
// frame with its lamp strips; the checkbox; the close cross.
//
// A frame is drawn whole at each scale, in pixels, as a square of two corners and one edge length per side,
// and cut into its pieces, so that the pieces meet exactly and the 1-pixel lines stay on whole pixels. Its
// shading varies only across each edge (never along it), so that edges can repeat and the centre fill matches.
#include "Canvas.h"
#include "RecipeSource.h"
#include "RecipeShapes.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace gfxc {

namespace {

// The piece table of the frame view: piece k is bottom, left, right, top, bottom-left, bottom-right, top-left,
// top-right; cell is the piece's column and row in the 3 x 3 cut (1 = the edge, tiled).
constexpr struct { int32_t column, row; } kPieces[8] = {{1, 2}, {0, 1}, {2, 1}, {1, 0}, {0, 2}, {2, 2}, {0, 0}, {2, 0}};

// One state's look: ramp positions (1 = the colour) and alphas.
struct FrameLook {
    std::string range;
    double body = 0.75;                   // the flat middle, also the centre fill
    double topSheen = 0;                  // added at the top edge, fading out over the corner size
    double bottomShade = 0;               // added at the bottom edge likewise
    double lightGrey = 1, lightAlpha = 0; // the inner line along the top and left
    double darkGrey = 0, darkAlpha = 0;   // the inner line along the bottom and right
    double outlineGrey = 0, outlineAlpha = 0;
};

struct FrameGeometry {
    double corner = 6, edge = 4, radius = 4;
};

// The piece sizes in pixels at a scale: corner C and edge E; the whole frame is 2C + E square.
struct PixelFrame {
    int32_t corner, edge, whole;
    double radius, scale;
    PixelFrame(const FrameGeometry &g, double scale)
        : corner(scaledLength(g.corner, scale)), edge(scaledLength(g.edge, scale)),
          whole(2 * scaledLength(g.corner, scale) + scaledLength(g.edge, scale)), radius(g.radius * scale),
          scale(scale) {}
    double start(int32_t cell) const { return cell == 0 ? 0 : (cell == 1 ? corner : corner + edge); }
};

// Clips to the half of the square frame on the light's side (above the diagonal from bottom-left to
// top-right) or to the far half; the diagonal runs through the two corners where light and shade meet.
void clipToSide(cairo_t *cairo, double whole, bool lightSide) {
    cairo_new_path(cairo);
    if (lightSide) {
        cairo_move_to(cairo, -1, -1);
        cairo_line_to(cairo, whole + 1, -1);
        cairo_line_to(cairo, -1, whole + 1);
    } else {
        cairo_move_to(cairo, whole + 1, whole + 1);
        cairo_line_to(cairo, whole + 1, -1);
        cairo_line_to(cairo, -1, whole + 1);
    }
    cairo_close_path(cairo);
    cairo_clip(cairo);
}

// The whole frame, in pixels, with its origin at (0, 0).
void drawFrame(cairo_t *cairo, const PixelFrame &f, const FrameLook &look) {
    const double w = f.whole, c = f.corner;
    // Body: flat in the middle, a sheen towards the top, shade towards the bottom (across the edges only).
    cairo_pattern_t *body = cairo_pattern_create_linear(0, 0, 0, w);
    addGreyStop(body, 0, std::clamp(look.body + look.topSheen, 0.0, 1.0));
    addGreyStop(body, (c - 1) / w, look.body);
    addGreyStop(body, (w - c + 1) / w, look.body);
    addGreyStop(body, 1, std::clamp(look.body + look.bottomShade, 0.0, 1.0));
    cairo_set_source(cairo, body);
    roundedRect(cairo, 0.5, 0.5, w - 1, w - 1, f.radius - 0.5);
    cairo_fill(cairo);
    cairo_pattern_destroy(body);

    // Inner lines: light along the top and left, dark along the bottom and right.
    cairo_set_line_width(cairo, 1.0);
    for (bool lightSide : {true, false}) {
        cairo_save(cairo);
        clipToSide(cairo, w, lightSide);
        if (lightSide)
            setGrey(cairo, look.lightGrey, look.lightAlpha);
        else
            setGrey(cairo, look.darkGrey, look.darkAlpha);
        roundedRect(cairo, 1.5, 1.5, w - 3, w - 3, f.radius - 1.5);
        cairo_stroke(cairo);
        cairo_restore(cairo);
    }

    // The outline that sets the control off the panel.
    setGrey(cairo, look.outlineGrey, look.outlineAlpha);
    roundedRect(cairo, 0.5, 0.5, w - 1, w - 1, f.radius - 0.5);
    cairo_stroke(cairo);
}

// A piece of a frame drawn by whole: the painter works in pixels, shifted to the piece.
LayerBox pieceBox(const FrameGeometry &g, int32_t piece) {
    LayerBox box;
    box.width = kPieces[piece].column == 1 ? g.edge : g.corner;
    box.height = kPieces[piece].row == 1 ? g.edge : g.corner;
    return box;
}

template <typename Draw>
Painter piecePainter(const FrameGeometry &g, int32_t piece, Draw draw) {
    return [&g, piece, draw](cairo_t *cairo, double scale) {
        const PixelFrame f(g, scale);
        cairo_identity_matrix(cairo);
        cairo_translate(cairo, -f.start(kPieces[piece].column), -f.start(kPieces[piece].row));
        draw(cairo, f);
    };
}

tarn::CError *readGeometry(const ember::SourceText &source, FrameGeometry &g) {
    double frame[3];
    if (tarn::CError *error = readNumbers(source, "frame", {&frame[0], &frame[1], &frame[2]}))
        return error;
    g = {frame[0], frame[1], frame[2]};
    if (g.corner < 2 || g.edge < 1 || g.radius < 0 || g.radius > g.corner)
        return source.error(source.find("frame"), "a frame needs corner >= 2, edge >= 1, 0 <= radius <= corner");
    return nullptr;
}

// The "state RANGE body sheen shade light-grey light-alpha dark-grey dark-alpha outline-grey outline-alpha"
// lines, in their order; a range "-" is the unnamed one.
tarn::CError *readStates(const ember::SourceText &source, std::vector<FrameLook> &looks) {
    for (const ember::SourceLine &line : source.lines()) {
        if (line.words[0] != "state")
            continue;
        if (tarn::CError *error = source.expectWords(line, 11, 11))
            return error;
        double v[9];
        for (size_t i = 0; i < 9; ++i)
            if (tarn::CError *error = source.number(line, i + 2, v[i]))
                return error;
        FrameLook look;
        look.range = line.words[1] == "-" ? "" : line.words[1];
        look.body = v[0];
        look.topSheen = v[1];
        look.bottomShade = v[2];
        look.lightGrey = v[3];
        look.lightAlpha = v[4];
        look.darkGrey = v[5];
        look.darkAlpha = v[6];
        look.outlineGrey = v[7];
        look.outlineAlpha = v[8];
        looks.push_back(look);
    }
    if (looks.empty())
        return source.error(nullptr, "a frame set needs at least one 'state' line");
    return nullptr;
}

// ---- Inline marks, one layer in slot 0, drawn in the colour of the text's image tag ----

void drawListArrow(cairo_t *cairo, double w, double h) {
    // A small solid triangle pointing right, its tip rounded a little.
    setGrey(cairo, 1.0);
    cairo_set_line_join(cairo, CAIRO_LINE_JOIN_ROUND);
    cairo_set_line_width(cairo, 0.8);
    cairo_move_to(cairo, w * 0.2, h * 0.12);
    cairo_line_to(cairo, w * 0.85, h * 0.5);
    cairo_line_to(cairo, w * 0.2, h * 0.88);
    cairo_close_path(cairo);
    cairo_fill_preserve(cairo);
    cairo_stroke(cairo);
}

void drawRule(cairo_t *cairo, double w, double h) {
    // A hairline that fades in and out at its ends, on the middle row.
    cairo_pattern_t *fade = cairo_pattern_create_linear(0, 0, w, 0);
    addGreyStop(fade, 0, 1.0, 0.0);
    addGreyStop(fade, 0.12, 1.0, 0.7);
    addGreyStop(fade, 0.88, 1.0, 0.7);
    addGreyStop(fade, 1, 1.0, 0.0);
    cairo_set_source(cairo, fade);
    cairo_rectangle(cairo, 0, std::floor(h / 2), w, 1);
    cairo_fill(cairo);
    cairo_pattern_destroy(fade);
}

void drawBullet(cairo_t *cairo, double w, double h) {
    setGrey(cairo, 1.0);
    cairo_arc(cairo, w * 0.45, h / 2, std::min(w, h) * 0.3, 0, 2 * kPi);
    cairo_fill(cairo);
}

void drawArrowRight(cairo_t *cairo, double w, double h) {
    setGrey(cairo, 1.0);
    cairo_set_line_width(cairo, 1.4);
    cairo_set_line_cap(cairo, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cairo, CAIRO_LINE_JOIN_ROUND);
    cairo_move_to(cairo, w * 0.15, h / 2);
    cairo_line_to(cairo, w * 0.8, h / 2);
    cairo_stroke(cairo);
    cairo_move_to(cairo, w * 0.55, h * 0.18);
    cairo_line_to(cairo, w * 0.85, h / 2);
    cairo_line_to(cairo, w * 0.55, h * 0.82);
    cairo_stroke(cairo);
}

// The "mark NAME INDEX WIDTH HEIGHT" lines: each mark an image of its own range.
tarn::CError *addMarks(const ember::SourceText &source, tarn::CImageSet &set) {
    const struct {
        const char *name;
        void (*draw)(cairo_t *, double, double);
    } kinds[] = {{"DynListArrow", drawListArrow},
                 {"HR", drawRule},
                 {"DynListCircle", drawBullet},
                 {"ArrowRight", drawArrowRight}};
    for (const ember::SourceLine &line : source.lines()) {
        if (line.words[0] != "mark")
            continue;
        if (tarn::CError *error = source.expectWords(line, 5, 5))
            return error;
        int32_t index = 0;
        double width = 0, height = 0;
        if (tarn::CError *error = source.integer(line, 2, index))
            return error;
        if (tarn::CError *error = source.number(line, 3, width))
            return error;
        if (tarn::CError *error = source.number(line, 4, height))
            return error;
        void (*draw)(cairo_t *, double, double) = nullptr;
        for (const auto &kind : kinds)
            if (line.words[1] == kind.name)
                draw = kind.draw;
        if (draw == nullptr)
            return source.error(&line, "no mark '" + line.words[1] + "'");
        if (index < 0 || index > 1000 || width <= 0 || height <= 0)
            return source.error(&line, "a mark needs an index of 0 to 1000 and a positive size");
        LayerBox box;
        box.width = width;
        box.height = height;
        addLayer(*newImage(set, index), 0, 2, box, [&](cairo_t *cairo, double) { draw(cairo, width, height); });
        addRange(set, line.words[1].c_str(), index, index);
    }
    return nullptr;
}

// Frames from image 1 on, eight per state (no image 0: an unknown range must find nothing), then the marks.
tarn::CError *button(const ember::SourceText &source, tarn::CImageSet &set) {
    FrameGeometry g;
    std::vector<FrameLook> looks;
    if (tarn::CError *error = readGeometry(source, g))
        return error;
    if (tarn::CError *error = readStates(source, looks))
        return error;
    int32_t index = 1;
    for (const FrameLook &look : looks) {
        addRange(set, look.range.c_str(), index, index + 7);
        for (int32_t piece = 0; piece < 8; ++piece)
            addLayer(
                *newImage(set, index + piece), 0, 2, pieceBox(g, piece),
                piecePainter(g, piece, [&look](cairo_t *cairo, const PixelFrame &f) { drawFrame(cairo, f, look); }));
        index += 8;
    }
    return addMarks(source, set);
}

// The A/B button: a frame per state with a lamp strip inside each side (slot 1); the lit strip shows which
// state the button holds. "lamp INSET WIDTH LIT-SHADE UNLIT-SHADE UNLIT-OPACITY"; "lit RANGE left|right|none" per
// state ("none": both strips dark, the look of the button held down while it switches).
tarn::CError *buttonAB(const ember::SourceText &source, tarn::CImageSet &set) {
    FrameGeometry g;
    std::vector<FrameLook> looks;
    double lamp[5];
    if (tarn::CError *error = readGeometry(source, g))
        return error;
    if (tarn::CError *error = readStates(source, looks))
        return error;
    if (tarn::CError *error = readNumbers(source, "lamp", {&lamp[0], &lamp[1], &lamp[2], &lamp[3], &lamp[4]}))
        return error;
    enum class Lit { left, right, none };
    std::vector<std::pair<std::string, Lit>> litSide; // range, the strip that is lit
    for (const ember::SourceLine &line : source.lines()) {
        if (line.words[0] != "lit")
            continue;
        if (tarn::CError *error = source.expectWords(line, 3, 3))
            return error;
        if (line.words[2] != "left" && line.words[2] != "right" && line.words[2] != "none")
            return source.error(&line, "a lamp is lit on the 'left', the 'right' or 'none'");
        litSide.emplace_back(line.words[1] == "-" ? "" : line.words[1], line.words[2] == "left"    ? Lit::left
                                                                        : line.words[2] == "right" ? Lit::right
                                                                                                   : Lit::none);
    }
    int32_t index = 1;
    for (const FrameLook &look : looks) {
        const auto lit = std::find_if(litSide.begin(), litSide.end(),
                                      [&look](const auto &entry) { return entry.first == look.range; });
        if (lit == litSide.end())
            return source.error(nullptr, "each state of the A/B button needs a line 'lit RANGE left|right|none'");
        const Lit side = lit->second;
        addRange(set, look.range.c_str(), index, index + 7);
        for (int32_t piece = 0; piece < 8; ++piece) {
            tarn::CImage *image = newImage(set, index + piece);
            addLayer(
                *image, 0, 2, pieceBox(g, piece),
                piecePainter(g, piece, [&look](cairo_t *cairo, const PixelFrame &f) { drawFrame(cairo, f, look); }));
            if (kPieces[piece].column == 1)
                continue; // the strips lie along the sides only
            addLayer(*image, 1, 2, pieceBox(g, piece),
                     piecePainter(g, piece, [&lamp, side](cairo_t *cairo, const PixelFrame &f) {
                         // Whole pixels, so that the strip stays crisp as it repeats down the edge.
                         const double inset = std::round(lamp[0] * f.scale);
                         const double width = std::max(1.0, std::round(lamp[1] * f.scale));
                         for (bool isLeft : {true, false}) {
                             const bool on = side == (isLeft ? Lit::left : Lit::right);
                             setGrey(cairo, on ? lamp[2] : lamp[3], on ? 1.0 : lamp[4]);
                             const double x = isLeft ? inset : f.whole - inset - width;
                             roundedRect(cairo, x, inset, width, f.whole - 2 * inset, width / 2);
                             cairo_fill(cairo);
                         }
                     }));
        }
        index += 8;
    }
    return nullptr;
}

// The checkbox: a recessed box (slot 0) and its tick (slot 1). Image 0 the empty box (range ""), image 1 the
// ticked box ("Active"), image 2 the box while pressed ("Pushed").
tarn::CError *checkbox(const ember::SourceText &source, tarn::CImageSet &set) {
    double size[2], well[4], tick[2];
    if (tarn::CError *error = readNumbers(source, "size", {&size[0], &size[1]}))
        return error;
    if (tarn::CError *error = readNumbers(
            source, "well", {&well[0], &well[1], &well[2], &well[3]})) // radius, shade, pressed shade, rim shade
        return error;
    if (tarn::CError *error = readNumbers(source, "tick", {&tick[0], &tick[1]})) // width, inset
        return error;
    LayerBox box;
    box.width = size[0];
    box.height = size[1];
    const double w = size[0], h = size[1];
    auto drawWell = [&](cairo_t *cairo, double shade) {
        // The well: darker at the top where the rim shades it, a lit lip at the bottom.
        roundedRect(cairo, 0.5, 0.5, w - 1, h - 1, well[0]);
        cairo_pattern_t *fill = cairo_pattern_create_linear(0, 0, 0, h);
        addGreyStop(fill, 0, shade * 0.7);
        addGreyStop(fill, 0.35, shade);
        addGreyStop(fill, 1, shade * 1.08);
        cairo_set_source(cairo, fill);
        cairo_fill(cairo);
        cairo_pattern_destroy(fill);
        cairo_set_line_width(cairo, 1.0);
        setGrey(cairo, well[3], 0.9);
        roundedRect(cairo, 0.5, 0.5, w - 1, h - 1, well[0]);
        cairo_stroke(cairo);
        cairo_save(cairo);
        clipToSide(cairo, w, false);
        setGrey(cairo, 1.0, 0.6);
        roundedRect(cairo, 0.5, 0.5, w - 1, h - 1, well[0]);
        cairo_stroke(cairo);
        cairo_restore(cairo);
    };
    auto drawTick = [&](cairo_t *cairo) {
        const double i = tick[1];
        setGrey(cairo, 1.0);
        cairo_set_line_width(cairo, tick[0]);
        cairo_set_line_cap(cairo, CAIRO_LINE_CAP_ROUND);
        cairo_set_line_join(cairo, CAIRO_LINE_JOIN_ROUND);
        cairo_move_to(cairo, i, h * 0.52);
        cairo_line_to(cairo, w * 0.42, h - i);
        cairo_line_to(cairo, w - i, i);
        cairo_stroke(cairo);
    };
    addLayer(*newImage(set, 0), 0, 2, box, [&](cairo_t *cairo, double) { drawWell(cairo, well[1]); });
    tarn::CImage *ticked = newImage(set, 1);
    addLayer(*ticked, 0, 2, box, [&](cairo_t *cairo, double) { drawWell(cairo, well[1]); });
    addLayer(*ticked, 1, 2, box, [&](cairo_t *cairo, double) { drawTick(cairo); });
    addLayer(*newImage(set, 2), 0, 2, box, [&](cairo_t *cairo, double) { drawWell(cairo, well[2]); });
    addRange(set, "", 0, 0);
    addRange(set, "Active", 1, 1);
    addRange(set, "Pushed", 2, 2);
    return nullptr;
}

// The close button: a cross with a soft shadow away from the light, image 0.
tarn::CError *closeCross(const ember::SourceText &source, tarn::CImageSet &set) {
    double size[2], cross[3];
    if (tarn::CError *error = readNumbers(source, "size", {&size[0], &size[1]}))
        return error;
    if (tarn::CError *error =
            readNumbers(source, "cross", {&cross[0], &cross[1], &cross[2]})) // arm inset, stroke width, shadow alpha
        return error;
    LayerBox box;
    box.width = size[0];
    box.height = size[1];
    const double w = size[0], h = size[1], i = cross[0];
    addLayer(*newImage(set, 0), 0, 2, box, [&](cairo_t *cairo, double) {
        cairo_set_line_cap(cairo, CAIRO_LINE_CAP_ROUND);
        auto strokes = [&](double dx, double dy) {
            cairo_move_to(cairo, i + dx, i + dy);
            cairo_line_to(cairo, w - i + dx, h - i + dy);
            cairo_move_to(cairo, w - i + dx, i + dy);
            cairo_line_to(cairo, i + dx, h - i + dy);
        };
        setGrey(cairo, 0.0, cross[2]);
        cairo_set_line_width(cairo, cross[1] + 0.8);
        strokes(0.5, 0.8);
        cairo_stroke(cairo);
        setGrey(cairo, 1.0);
        cairo_set_line_width(cairo, cross[1]);
        strokes(0, 0);
        cairo_stroke(cairo);
    });
    return nullptr;
}

const RecipeRegistration buttonRecipe("button", button);
const RecipeRegistration buttonRealRecipe("buttonreal", button);
const RecipeRegistration buttonABRecipe("buttonab", buttonAB);
const RecipeRegistration checkboxRecipe("checkbox", checkbox);
const RecipeRegistration closeRecipe("close", closeCross);

} // namespace

} // namespace gfxc
