// The product's logo: an ember badge and the wordmark, in full colour (4 channels). The letters are outlines
// of the pinned DejaVu Sans Bold file the source names, loaded by path (never through the system's font
// configuration), drawn as paths without hinting, so every scale is the same vector drawing.
#include "Canvas.h"
#include "RecipeSource.h"
#include "RecipeShapes.h"

#include <cairo-ft.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>
#include <string>

namespace gfxc {

namespace {

// Unpacks a 0xRRGGBB value into three channels from 0 to 1 and ignores any bits above the low 24,
// so 0xFF8000 gives 1.0, about 0.502 and 0.0.
void setColour(cairo_t *cairo, uint32_t rgb, double alpha = 1.0) {
    cairo_set_source_rgba(cairo, ((rgb >> 16) & 255) / 255.0, ((rgb >> 8) & 255) / 255.0, (rgb & 255) / 255.0, alpha);
}

// Unpacks the colour the same way as setColour, but adds it as a gradient stop at the given
// offset.
void addColourStop(cairo_pattern_t *pattern, double offset, uint32_t rgb, double alpha = 1.0) {
    cairo_pattern_add_color_stop_rgba(pattern, offset, ((rgb >> 16) & 255) / 255.0, ((rgb >> 8) & 255) / 255.0,
                                      (rgb & 255) / 255.0, alpha);
}

// Filled only by logo from the recipe's lines. accentPart is checked there to be a prefix of word,
// and it may be empty.
struct LogoLook {
    double width, height;
    double badgeX, badgeY, badgeRadius;
    double textX, baseline, textSize, tracking;
    uint32_t badge, ring, flameCore, flame, flameEdge, letters, accent;
    std::string word, accentPart;
};

// Paint order is the layering: shadow, disc, ring, outer flame, inner flame, then the line. Each
// later fill covers the earlier ones.
void drawBadge(cairo_t *cairo, const LogoLook &k) {
    const double x = k.badgeX, y = k.badgeY, r = k.badgeRadius;
    // The badge: a dark disc with a soft shadow down-right and a fine ring of the accent.
    cairo_save(cairo);
    // The shadow is drawn into a group and painted as a whole. The save and restore keep the
    // source the group leaves behind from reaching the disc.
    cairo_push_group(cairo);
    softDisc(cairo, x + 0.8, y + 1.4, r, 1.4, 0.0, 0.6);
    cairo_pop_group_to_source(cairo);
    cairo_paint(cairo);
    cairo_restore(cairo);
    cairo_pattern_t *disc = cairo_pattern_create_radial(x - r * 0.35, y - r * 0.45, r * 0.1, x, y, r);
    addColourStop(disc, 0, k.badge);
    addColourStop(disc, 1, k.badge, 1.0);
    cairo_set_source(cairo, disc);
    cairo_arc(cairo, x, y, r, 0, 2 * kPi);
    cairo_fill(cairo);
    cairo_pattern_destroy(disc);
    // The ring is 7% of the radius wide and stroked on a circle of 0.9r, so it stays inside the
    // disc. With r = 20 it is 1.4 wide on radius 18, and its outer edge lies at 18.7.
    cairo_set_line_width(cairo, r * 0.07);
    // This gradient runs along the diagonal of the badge's bounding square, from the ring colour
    // at the top left to the flame edge at the bottom right.
    cairo_pattern_t *ring = cairo_pattern_create_linear(x - r, y - r, x + r, y + r);
    addColourStop(ring, 0, k.ring);
    addColourStop(ring, 1, k.flameEdge);
    cairo_set_source(cairo, ring);
    cairo_arc(cairo, x, y, r * 0.9, 0, 2 * kPi);
    cairo_stroke(cairo);
    cairo_pattern_destroy(ring);

    // The ember: a flame rising from a line, brightest at its root.
    auto flamePath = [&](double scale, double lean) {
        // The base does not move with scale, so both flames share a root. With r = 20 and scale 1,
        // the base is at y+8.4, the tip at y-12.4 and the half width 7.2. At scale 0.5, the tip
        // rises only to y-6.2.
        const double base = y + r * 0.42, tip = y - r * 0.62 * scale, half = r * 0.36 * scale;
        cairo_move_to(cairo, x, base);
        cairo_curve_to(cairo, x - half * 1.5, base - r * 0.05, x - half * 1.1, y - r * 0.2 * scale, x + lean, tip);
        cairo_curve_to(cairo, x + half * 0.6 + lean, y - r * 0.25 * scale, x + half * 1.6, y + r * 0.05, x + half * 0.9,
                       base - r * 0.1);
        cairo_curve_to(cairo, x + half * 0.6, base, x + half * 0.2, base, x, base);
        cairo_close_path(cairo);
    };
    // The inner circle sits just above the flames' root at y+0.4r. This puts the core colour at
    // the root and the edge colour farthest from it.
    cairo_pattern_t *fire = cairo_pattern_create_radial(x, y + r * 0.4, r * 0.05, x, y + r * 0.1, r * 0.75);
    addColourStop(fire, 0, k.flameCore);
    addColourStop(fire, 0.45, k.flame);
    addColourStop(fire, 1, k.flameEdge);
    cairo_set_source(cairo, fire);
    flamePath(1.0, r * 0.12);
    cairo_fill(cairo);
    cairo_pattern_destroy(fire);
    setColour(cairo, k.flameCore, 0.85);
    // The inner flame is half as tall, leans the other way and is filled over the outer one with
    // the core colour at 85% opacity.
    flamePath(0.5, -r * 0.05);
    cairo_fill(cairo);
    // The line the ember rests on.
    cairo_pattern_t *line = cairo_pattern_create_linear(x - r * 0.62, 0, x + r * 0.62, 0);
    addColourStop(line, 0, k.flame, 0.0);
    addColourStop(line, 0.5, k.flameCore, 1.0);
    addColourStop(line, 1, k.flame, 0.0);
    cairo_set_source(cairo, line);
    // With r = 20 the bar spans x-12.4 to x+12.4 and y+10 to y+11.6, just below the flames' base
    // at y+8.4.
    cairo_rectangle(cairo, x - r * 0.62, y + r * 0.5, r * 1.24, r * 0.08);
    cairo_fill(cairo);
    cairo_pattern_destroy(line);
}

// The letters build up one path. It is filled when the accent part ends and again when the word
// ends. A fill clears the path, so the second fill holds only the letters after the accent. If the
// accent is empty, the whole word takes the letter colour. If the accent is the whole word, the
// whole word takes the gradient.
void drawWord(cairo_t *cairo, const LogoLook &k, cairo_font_face_t *face) {
    cairo_set_font_face(cairo, face);
    cairo_set_font_size(cairo, k.textSize);
    // Hinting is turned off so outlines are not snapped to the pixel grid at any size. The context
    // keeps its own copy of the options, so they are destroyed at once.
    cairo_font_options_t *options = cairo_font_options_create();
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    cairo_set_font_options(cairo, options);
    cairo_font_options_destroy(options);
    // The letters one by one, spaced by the tracking; the accent part (the word's start) in the ember's colour.
    cairo_new_path(cairo);
    double x = k.textX;
    for (size_t i = 0; i < k.word.size(); ++i) {
        const char letter[2] = {k.word[i], 0};
        cairo_text_extents_t extents;
        // Each letter is measured and placed on its own, so the pen advances by the glyph's
        // advance plus the tracking, and kerning pairs do not apply.
        cairo_text_extents(cairo, letter, &extents);
        cairo_move_to(cairo, x, k.baseline);
        cairo_text_path(cairo, letter);
        x += extents.x_advance + k.tracking;
        if (i + 1 == k.accentPart.size() || i + 1 == k.word.size()) {
            const bool accent = i + 1 == k.accentPart.size();
            // The shadow fill uses up the current path, so a copy is kept to re-append for the
            // face.
            cairo_path_t *path = cairo_copy_path(cairo);
            // Shadow down-right, then the face.
            cairo_save(cairo);
            cairo_translate(cairo, 0.6, 1.0);
            setColour(cairo, 0x000000, 0.55);
            cairo_fill(cairo);
            cairo_restore(cairo);
            cairo_append_path(cairo, path);
            if (accent) {
                // The gradient runs vertically from 0.75 of the text size above the baseline down
                // to the baseline. With size 40 and baseline 60, the core colour is at y 30 and
                // the accent colour at y 60.
                cairo_pattern_t *glow = cairo_pattern_create_linear(0, k.baseline - k.textSize * 0.75, 0, k.baseline);
                addColourStop(glow, 0, k.flameCore);
                addColourStop(glow, 1, k.accent);
                cairo_set_source(cairo, glow);
                cairo_fill(cairo);
                cairo_pattern_destroy(glow);
            } else {
                setColour(cairo, k.letters);
                cairo_fill(cairo);
            }
            cairo_path_destroy(path);
        }
    }
}

// The line must be exactly the key plus one value, which is parsed as a colour. A missing line
// returns an error that shows the expected form.
tarn::CError *readColour(const ember::SourceText &source, const char *key, uint32_t &value) {
    const ember::SourceLine *line = source.find(key);
    if (line == nullptr)
        return source.error(nullptr, std::string("the logo needs a line '") + key + " \"#RRGGBB\"'");
    if (tarn::CError *error = source.expectWords(*line, 2, 2))
        return error;
    return source.color(*line, 1, value);
}

// Only a single word is accepted as the value, because the line must have exactly two words.
tarn::CError *readText(const ember::SourceText &source, const char *key, std::string &value) {
    const ember::SourceLine *line = source.find(key);
    if (line == nullptr)
        return source.error(nullptr, std::string("the logo needs a line '") + key + " TEXT'");
    if (tarn::CError *error = source.expectWords(*line, 2, 2))
        return error;
    value = line->words[1];
    return nullptr;
}

// Every line is read and checked before FreeType is touched, and the first error found is
// returned.
tarn::CError *logo(const ember::SourceText &source, tarn::CImageSet &set) {
    LogoLook look{};
    double size[2], badge[3], text[4];
    std::string fontPath;
    if (tarn::CError *error = readNumbers(source, "size", {&size[0], &size[1]}))
        return error;
    if (tarn::CError *error = readNumbers(source, "badge", {&badge[0], &badge[1], &badge[2]}))
        return error;
    if (tarn::CError *error = readNumbers(source, "text", {&text[0], &text[1], &text[2], &text[3]}))
        return error;
    const struct {
        const char *key;
        uint32_t *value;
    } colours[] = {{"badge-colour", &look.badge},          {"ring-colour", &look.ring},
                   {"flame-core-colour", &look.flameCore}, {"flame-colour", &look.flame},
                   {"flame-edge-colour", &look.flameEdge}, {"letter-colour", &look.letters},
                   {"accent-colour", &look.accent}};
    for (const auto &colour : colours)
        if (tarn::CError *error = readColour(source, colour.key, *colour.value))
            return error;
    if (tarn::CError *error = readText(source, "word", look.word))
        return error;
    if (tarn::CError *error = readText(source, "accent", look.accentPart))
        return error;
    if (tarn::CError *error = readText(source, "font", fontPath))
        return error;
    // This fails when the accent is longer than the word or differs from its start. For the word
    // "ember", the accent "em" passes and "mb" fails.
    if (look.word.compare(0, look.accentPart.size(), look.accentPart) != 0)
        return source.error(source.find("accent"), "the accent must be the start of the word");
    look.width = size[0];
    look.height = size[1];
    look.badgeX = badge[0];
    look.badgeY = badge[1];
    look.badgeRadius = badge[2];
    look.textX = text[0];
    look.baseline = text[1];
    look.textSize = text[2];
    look.tracking = text[3];

    FT_Library library = nullptr;
    FT_Face ftFace = nullptr;
    if (FT_Init_FreeType(&library) != 0)
        return source.error(nullptr, "the font library does not start");
    // Only the library exists at this point, so only it is released.
    if (FT_New_Face(library, fontPath.c_str(), 0, &ftFace) != 0) {
        FT_Done_FreeType(library);
        return source.error(source.find("font"), "cannot read the font '" + fontPath + "'");
    }
    cairo_font_face_t *face = cairo_ft_font_face_create_for_ft_face(ftFace, 0);
    LayerBox box;
    box.width = look.width;
    box.height = look.height;
    // The drawing lambda captures look and face by reference, so both must be valid whenever
    // addLayer calls it. The scale argument is ignored because the drawing is pure vectors.
    addLayer(*newImage(set, 0), 0, 4, box, [&](cairo_t *cairo, double) {
        drawBadge(cairo, look);
        drawWord(cairo, look, face);
    });
    // Teardown runs in reverse order of creation: the cairo face first, then the FreeType face,
    // then the library.
    cairo_font_face_destroy(face);
    FT_Done_Face(ftFace);
    FT_Done_FreeType(library);
    return nullptr;
}

const RecipeRegistration logoRecipe("tarnwell", logo);

} // namespace

} // namespace gfxc
