#pragma once
// The modelling the editor's panels, wells, thumbs and shadows share, drawn in device pixels of one scale
// variant (a painter calls cairo_identity_matrix first and works in whole pixels of the surface): one light
// from the top left, so a raised body has a bright edge along its top and left and a dark edge along its
// bottom and right, a sunken one the reverse; shadows are the same rounded shapes, softened by one blur
// family. Shades are ramp indices (255 = the colour itself, lower = darker), drawn as grey levels for the
// 2-channel layers (setGrey takes them as fractions, shade / 255).
#include "RecipeShapes.h"

#include <cairo.h>

#include <cstdint>

namespace gfxc {

// A rectangle in device pixels.
struct Box {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
};

// A rounded rectangle with a 1-pixel rim, a top/left edge, a bottom/right edge and a flat body.
struct ReliefStyle {
    double radius = 0;    // of the outer outline, device pixels
    double rimWidth = 0;  // device pixels; 0 = no rim
    double edgeWidth = 0; // of the top/left and bottom/right edges, device pixels
    double rim = 0;       // shades (ramp indices) and the rim's opacity
    double rimOpacity = 1;
    double upper = 0; // top and left edge
    double lower = 0; // bottom and right edge
    double fill = 0;  // body
};

// A width of whole device pixels for a length in 1.0 units: never below one pixel.
double wholePixels(double length, double scale);

// Paints the rounded body over whatever lies below: the rim blends with it, everything inside replaces it.
void drawRelief(cairo_t *cairo, const Box &box, const ReliefStyle &style);

// Opacity of a rounded rectangle softened by a Gaussian of deviation sigma, at the point (x, y).
double softCoverage(const Box &core, double radius, double sigma, double x, double y);

// Paints the soft shape over the whole target surface of cairo, in shade, at the opacity.
void drawSoftShadow(cairo_t *cairo, const Box &core, double radius, double sigma, double shade, double opacity);

// The ramp index and opacity (0 to 255) of the target surface's pixel (x, y), as the layer will store them.
void pixelAt(cairo_t *cairo, int32_t x, int32_t y, int32_t &shade, int32_t &alpha);

} // namespace gfxc
