#pragma once
// Drawing pieces the image-set recipes share: greys as ramp indices, soft (blurred) shapes built from
// gradients instead of bitmap blurs so that every scale stays a vector drawing, and rounded rectangles.
#include "Canvas.h"

#include <cairo.h>

namespace gfxc {

constexpr double kPi = 3.14159265358979323846;

// A grey (ramp index as a fraction, 1 = the colour itself) with an alpha as the source.
void setGrey(cairo_t *cairo, double grey, double alpha = 1.0);
void addGreyStop(cairo_pattern_t *pattern, double offset, double grey, double alpha = 1.0);

// A rounded rectangle path.
void roundedRect(cairo_t *cairo, double x, double y, double width, double height, double radius);

// A disc of radius blurred by a Gaussian of sigma, at opacity: a radial gradient following the blurred edge.
void softDisc(cairo_t *cairo, double x, double y, double radius, double sigma, double grey, double opacity);

// A rectangle blurred by a Gaussian of sigma (separable: the product of the blurred bands of both axes),
// whose corners come out round as a blurred box's do.
void softRect(cairo_t *cairo, double x, double y, double width, double height, double sigma, double grey,
              double opacity);

// Moves the origin from the layer's pixel block to the image's origin, so that a painter of a layer with an
// offset draws in image coordinates; uses the offset as rounded for the scale, as the layer stores it.
void toImageOrigin(cairo_t *cairo, const LayerBox &box, double scale);

// The fraction of a blurred step that lies inside at distance d past the edge (erfc profile).
double blurredEdge(double distance, double sigma);

} // namespace gfxc
