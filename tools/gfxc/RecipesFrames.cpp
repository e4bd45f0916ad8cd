// The resizable frames: panels, popups, edit boxes, status bars, captions, the instance name and the two drop
// shadows. A frame view draws eight pieces around a centre it fills with one shade (that of the first row of
// its bottom-right corner), so every set holds the same eight images 1 to 8 under its unnamed range: piece k
// of the frame is image k + 1 (0 bottom edge, 1 left, 2 right, 3 top, 4 to 7 the corners bottom-left,
// bottom-right, top-left, top-right). One routine draws them all: the whole frame is painted once per scale,
// at its smallest size (two corners and one edge length each way), and cut into the pieces; the sources
// choose between a lit body and a soft shadow and give every number.
#include "Canvas.h"
#include "RecipeSource.h"
#include "Relief.h"

#include <cmath>
#include <string>

namespace gfxc {

namespace {

struct FrameLook {
    double cornerWidth = 0, cornerHeight = 0; // corner pieces
    double edge = 0;                          // length of the repeated edge pieces
    double radius = 0;
    double fill = 0; // shade of the body and the centre
    // A lit body:
    double rim = 0, rimOpacity = 0, upper = 0, lower = 0;
    double rimWidth = 1, edgeWidth = 1;
    // A soft shadow: the panel that casts it lies inside the view by spread on every side and is moved by the
    // offset; blur is the width of the softening; bleed is how far the pieces are drawn beyond the view.
    bool isShadow = false;
    double blur = 0, offsetX = 0, offsetY = 0, spread = 0, bleed = 0;
};

tarn::CError *readLook(const ember::SourceText &source, FrameLook &look) {
    if (tarn::CError *error = readNumbers(source, "corner", {&look.cornerWidth, &look.cornerHeight}))
        return error;
    if (tarn::CError *error = readNumbers(source, "edge", {&look.edge}))
        return error;
    if (tarn::CError *error = readNumbers(source, "radius", {&look.radius}))
        return error;
    if (tarn::CError *error = readNumbers(source, "fill", {&look.fill}))
        return error;
    look.isShadow = source.find("shadow") != nullptr;
    if (look.isShadow) {
        if (tarn::CError *error = readNumbers(source, "shadow", {&look.blur, &look.offsetX, &look.offsetY}))
            return error;
        if (tarn::CError *error = readNumbers(source, "spread", {&look.spread}))
            return error;
        if (tarn::CError *error = readNumbers(source, "bleed", {&look.bleed}))
            return error;
    } else {
        if (tarn::CError *error = readNumbers(source, "rim", {&look.rim, &look.rimOpacity}))
            return error;
        if (tarn::CError *error = readNumbers(source, "upper", {&look.upper}))
            return error;
        if (tarn::CError *error = readNumbers(source, "lower", {&look.lower}))
            return error;
        if (tarn::CError *error = readOptionalNumbers(source, "lines", {&look.rimWidth, &look.edgeWidth}))
            return error;
    }
    if (look.cornerWidth < 1 || look.cornerHeight < 1 || look.edge < 1 || look.bleed < 0)
        return source.error(source.find("corner"), "corners and edges need at least one pixel, bleed none below 0");
    // The edges repeat, so everything that bends (the rounding of the outline and of the edges inside it, for a
    // shadow moved by its offset and softened by its blur) must end inside the corners, before their last row
    // and column, at every scale.
    for (double scale : kScales) {
        const double bend =
            look.isShadow
                ? (look.spread + std::max(std::fabs(look.offsetX), std::fabs(look.offsetY)) + look.radius + look.blur) *
                      scale
                : wholePixels(look.edgeWidth, scale) + look.radius * scale;
        if (scaledLength(look.cornerWidth, scale) - 1 < bend || scaledLength(look.cornerHeight, scale) - 1 < bend)
            return source.error(source.find("corner"), "at scale " + std::to_string(scale).substr(0, 4) +
                                                           " the corners are too small to hold the rounding" +
                                                           (look.isShadow ? " with its offset and blur" : ""));
    }
    return nullptr;
}

// Column and row of each piece in the frame's 3 x 3 grid.
constexpr int32_t kPieceCells[8][2] = {{1, 2}, {0, 1}, {2, 1}, {1, 0}, {0, 2}, {2, 2}, {0, 0}, {2, 0}};
constexpr int32_t kBottomRight = 5;

// Paints the whole frame in device pixels; (0, 0) is the frame's top-left corner, w x h its size.
void paintFrame(cairo_t *cairo, const FrameLook &look, double scale, double w, double h) {
    if (look.isShadow) {
        const Box core{(look.spread + look.offsetX) * scale, (look.spread + look.offsetY) * scale,
                       w - 2 * look.spread * scale, h - 2 * look.spread * scale};
        // The shape's place in the target: the painter's translation.
        double x = 0, y = 0;
        cairo_user_to_device(cairo, &x, &y);
        const Box placed{core.x + x, core.y + y, core.width, core.height};
        drawSoftShadow(cairo, placed, look.radius * scale, look.blur * scale / 2, look.fill, 1.0);
        return;
    }
    ReliefStyle style;
    style.radius = look.radius * scale;
    style.rimWidth = wholePixels(look.rimWidth, scale);
    style.edgeWidth = wholePixels(look.edgeWidth, scale);
    style.rim = look.rim;
    style.rimOpacity = look.rimOpacity;
    style.upper = look.upper;
    style.lower = look.lower;
    style.fill = look.fill;
    drawRelief(cairo, {0, 0, w, h}, style);
}

tarn::CError *drawFrameSet(const ember::SourceText &source, tarn::CImageSet &set) {
    FrameLook look;
    if (tarn::CError *error = readLook(source, look))
        return error;
    // The first row of the bottom-right corner must open with the centre shade (two opaque pixels at least),
    // since the frame fills its centre with the shade it finds there.
    std::string badScale;

    for (int32_t piece = 0; piece < 8; ++piece) {
        const int32_t column = kPieceCells[piece][0], row = kPieceCells[piece][1];
        LayerBox box;
        box.width = column == 1 ? look.edge : look.cornerWidth;
        box.height = row == 1 ? look.edge : look.cornerHeight;
        box.pixelWidth = box.width + (column != 1 ? look.bleed : 0);
        box.pixelHeight = box.height + (row != 1 ? look.bleed : 0);
        box.offsetX = column == 0 ? -look.bleed : 0;
        box.offsetY = row == 0 ? -look.bleed : 0;
        tarn::CImage *image = newImage(set, piece + 1);
        addLayer(*image, 0, 2, box, [&](cairo_t *cairo, double scale) {
            const double cw = scaledLength(look.cornerWidth, scale), ch = scaledLength(look.cornerHeight, scale);
            const double e = scaledLength(look.edge, scale);
            const double columnX[] = {0, cw, cw + e}, rowY[] = {0, ch, ch + e};
            cairo_identity_matrix(cairo);
            cairo_translate(cairo, -(columnX[column] + scaledLength(box.offsetX, scale)),
                            -(rowY[row] + scaledLength(box.offsetY, scale)));
            paintFrame(cairo, look, scale, 2 * cw + e, 2 * ch + e);
            if (piece == kBottomRight) {
                int32_t shade[2], alpha[2];
                pixelAt(cairo, 0, 0, shade[0], alpha[0]);
                pixelAt(cairo, 1, 0, shade[1], alpha[1]);
                const int32_t fill = static_cast<int32_t>(look.fill);
                if (alpha[0] <= 248 || alpha[1] <= 248 || shade[0] != fill || shade[1] != fill)
                    badScale = std::to_string(scale).substr(0, 4);
            }
        });
    }
    if (!badScale.empty())
        return source.error(source.find("corner"),
                            "at scale " + badScale +
                                " the bottom-right corner does not open with two pixels of the fill shade; make "
                                "the corners larger or the radius, rim or blur smaller");
    addRange(set, "", 1, 8);
    return nullptr;
}

const RecipeRegistration frame("frame", drawFrameSet);
const RecipeRegistration popup("popup", drawFrameSet);
const RecipeRegistration popup2("popup2", drawFrameSet);
const RecipeRegistration editbox("editbox", drawFrameSet);
const RecipeRegistration statusbar("statusbar", drawFrameSet);
const RecipeRegistration groupcaption("groupcaption", drawFrameSet);
const RecipeRegistration instancename("instancename", drawFrameSet);
const RecipeRegistration shadow("shadow", drawFrameSet);
const RecipeRegistration shadowhard("shadowhard", drawFrameSet);

} // namespace

} // namespace gfxc
