#pragma once
// Drawing the layers of image sets with cairo. A layer is drawn once per UI scale (0.8, 1.0, 1.25) from the
// same vector recipe, never scaled from a bitmap: the painter draws in the units of scale 1.0 on a context
// already scaled, onto a surface whose size is the 1.0 size times the scale, rounded half away from zero.
//
// What a painter's pixels mean depends on the layer's channels:
//   1  coverage only: the alpha of what is drawn (colour ignored);
//   2  ramp index and alpha: draw in greys; the grey level (0 to 1) is the index into the slot colour's ramp
//      (1.0 = entry 255, the nominal shade; darker greys pick darker shades);
//   4  full colour and alpha, as drawn.
#include "Other/CImage.h"
#include "Other/CImageLayer.h"
#include "Other/CImageSet.h"

#include "SourceText.h"

#include <cairo.h>

#include <cstdint>
#include <functional>
#include <string>

namespace gfxc {

constexpr double kScales[] = {0.8, 1.0, 1.25};

// length × scale rounded half away from zero: the size of every scale variant.
int32_t scaledLength(double length, double scale);

// Geometry of a layer at scale 1.0, in pixels; all of it is scaled per variant.
struct LayerBox {
    double width = 0;
    double height = 0;
    // Where the layer's top-left pixel lies relative to the image's origin (negative for shadows).
    double offsetX = 0;
    double offsetY = 0;
    // Size of the drawn pixel block where it reaches beyond the nominal box (a shadow or glow spilling outward,
    // placed by the offsets); 0 means the nominal size. The painter draws on the block, whose edges are
    // scaled and rounded like the nominal box's.
    double pixelWidth = 0;
    double pixelHeight = 0;
};

using Painter = std::function<void(cairo_t *cairo, double scale)>;

// The image at index of the set, created (replacing any) and the array grown with empty slots as needed.
tarn::CImage *newImage(tarn::CImageSet &set, int32_t index);
// Names the run of indices [first, last].
void addRange(tarn::CImageSet &set, const char *name, int32_t first, int32_t last);

// Appends a layer with colour slot and channels (1, 2 or 4) to image, drawn by paint at every scale.
tarn::CImageLayer *addLayer(tarn::CImage &image, uint32_t slot, uint32_t channels, const LayerBox &box,
                            const Painter &paint);

// Registers an image-set recipe under the name a ".imageset" source gives in its "recipe NAME" line. The
// recipe fills the set from the source's other lines (or from its own constants) and returns an error for a
// source it cannot use.
using Recipe = tarn::CError *(*)(const ember::SourceText &source, tarn::CImageSet &set);
struct RecipeRegistration {
    RecipeRegistration(const char *name, Recipe recipe);
};

} // namespace gfxc
