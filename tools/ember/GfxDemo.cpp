/*
 * Builds a small set of demonstration graphics in memory and writes them into a folder as four
 * files: an image set, a bitmap font, a colour palette and a brush set. Shapes are inside-tests on
 * continuous coordinates; coverage samples them into alpha, paint fills a 32-bit Picture, and
 * addVariant encodes that picture into an image layer once for each scale in kScales. writeGfxDemo
 * fixes the order (images, font, palette, brushes) and stops at the first error. writeFile wraps
 * each file's open, write callback and close, and adds this unit's location to a failure.
 */
#include "GfxDemo.h"

#include "Core/CFileWriter.h"
#include "Other/CBrush.h"
#include "Other/CBrushSet.h"
#include "Other/CColor.h"
#include "Other/CFont.h"
#include "Other/CImage.h"
#include "Other/CImageLayer.h"
#include "Other/CImageSet.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

namespace ember {

namespace {

using namespace tarn;

// Unit name that withLocation attaches to errors raised by writeFile.
const char kUnit[] = "tools/ember/GfxDemo";

// Every scale-dependent record carries the variants the editor ships with.
constexpr double kScales[] = {0.8, 1.0, 1.25};
// Samples per pixel side for anti-aliased coverage.
constexpr int32_t kSamples = 4;

// A 32-bit source picture as CImageLayer::encode takes it: byte 0 blue (or the ramp index), 1 green, 2 red,
// 3 alpha.
struct Picture {
    int32_t width;
    int32_t height;
    std::vector<uint8_t> pixels;
    // The vector starts zeroed, so any byte a painter leaves alone stays 0. The cast to size_t
    // before multiplying keeps w * h * 4 out of 32-bit int arithmetic.
    Picture(int32_t w, int32_t h) : width(w), height(h), pixels(static_cast<size_t>(w) * h * 4) {}
    // Points at the pixel's first byte in row-major order; there is no bounds check, so x and y
    // must lie inside the picture.
    uint8_t *at(int32_t x, int32_t y) { return &pixels[(static_cast<size_t>(y) * width + x) * 4]; }
};

using Shape = std::function<bool(double x, double y)>;

// Share of the pixel's samples inside the shape, 0 to 255.
uint8_t coverage(const Shape &inside, int32_t x, int32_t y) {
    // Samples a 4 x 4 grid at sub-cell centres; pixel (2, 3) is tested at x = 2.125, 2.375, 2.625
    // and 2.875 on each of four rows.
    int32_t hits = 0;
    for (int32_t j = 0; j < kSamples; ++j)
        for (int32_t i = 0; i < kSamples; ++i)
            hits += inside(x + (i + 0.5) / kSamples, y + (j + 0.5) / kSamples) ? 1 : 0;
    // Rounds hits * 255 / 16 to nearest: 8 hits gives (2040 + 8) / 16 = 128, all 16 hits gives
    // 4088 / 16 = 255, and no hits gives 0.
    return static_cast<uint8_t>((hits * 255 + kSamples * kSamples / 2) / (kSamples * kSamples));
}

// Alpha from the shape; byte 0 from shade (a ramp index for 2-channel layers), unused for 1-channel ones.
Picture paint(int32_t width, int32_t height, const Shape &inside, const std::function<uint8_t(double, double)> &shade) {
    Picture picture(width, height);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            uint8_t *p = picture.at(x, y);
            p[3] = coverage(inside, x, y);
            // Shade is read at the pixel centre; with a null shade byte 0 stays 0, and bytes 1 and
            // 2 are never written here.
            p[0] = shade ? shade(x + 0.5, y + 0.5) : 0;
        }
    return picture;
}

bool inRoundedRect(double x, double y, double left, double top, double right, double bottom, double radius) {
    // (cx, cy) is the nearest point of the rectangle shrunk by radius on every side. A point
    // inside the box counts only if it lies within radius of that point, which rounds the corners.
    // With box 0..10 and radius 2, (1, 1) is 2 squared away from (2, 2) and counts, while (0.2,
    // 0.2) is 6.48 squared away and does not.
    const double cx = std::clamp(x, left + radius, right - radius);
    const double cy = std::clamp(y, top + radius, bottom - radius);
    return x >= left && x <= right && y >= top && y <= bottom &&
           (x - cx) * (x - cx) + (y - cy) * (y - cy) <= radius * radius;
}

// Rounds to nearest with halves away from zero, so 32 * 0.8 = 25.6 becomes 26.
int32_t whole(double value) { return static_cast<int32_t>(std::lround(value)); }

void addVariant(CImageLayer &layer, double scale, uint32_t slot, const Picture &picture, int32_t offsetX,
                int32_t offsetY, double advance, uint32_t channels) {
    // Hands the picture to encode as 32 bits per pixel. Offset, advance and channel count come
    // from the caller; the two zeros and the final flag are the same for every variant.
    CImageLayer::encode(layer, scale, slot, picture.pixels.data(), picture.width, picture.height, 32, offsetX, offsetY,
                        0, 0, advance, channels, true);
}

CImage *newImage(CImageSet &set, int32_t index) {
    // Pads the list with null entries until index is valid. Any image already at index is deleted
    // and replaced, so calling twice for one index leaves only the newer image.
    while (set.images.count() <= index)
        set.images.append(nullptr);
    auto *image = new CImage();
    delete set.images[index];
    set.images[index] = image;
    return image;
}

// A disc shaded from light (top left) to dark, a ring, a rounded button with a highlight and a lamp, a
// full-colour swatch and (after a gap in the indices) an arrow.
void buildImages(CImageSet &set) {
    // Each image gets one layer except the button, which gets three. The layers are created once
    // and then gain one variant per scale in the loop below.
    CImageLayer *disc = newImage(set, 0)->layers.appendNew();
    CImageLayer *ring = newImage(set, 1)->layers.appendNew();
    CImage *button = newImage(set, 2);
    CImageLayer *body = button->layers.appendNew();
    CImageLayer *highlight = button->layers.appendNew();
    CImageLayer *lamp = button->layers.appendNew();
    CImageLayer *swatch = newImage(set, 3)->layers.appendNew();
    CImageLayer *arrow = newImage(set, 5)->layers.appendNew();
    for (double s : kScales) {
        // Disc and ring sides are 26, 32 and 40 pixels at the three scales.
        const int32_t d = whole(32 * s);
        const double r = d / 2.0;
        // The edge test uses r - 0.5 so the anti-aliased rim stays inside the picture. The ramp
        // index runs from 255 at the top-left corner to 255 - 200 = 55 at the bottom right.
        addVariant(*disc, s, 0,
                   paint(
                       d, d, [r](double x, double y) { return std::hypot(x - r, y - r) <= r - 0.5; },
                       [d](double x, double y) {
                           return static_cast<uint8_t>(std::clamp(255.0 - 200.0 * (x + y) / (2.0 * d), 0.0, 255.0));
                       }),
                   0, 0, d, 2);
        addVariant(*ring, s, 1,
                   paint(
                       d, d,
                       [r, s](double x, double y) {
                           const double distance = std::hypot(x - r, y - r);
                           // A band 4 * s wide inside the disc's edge; at s = 1.25 that is 5
                           // pixels.
                           return distance <= r - 0.5 && distance >= r - 0.5 - 4.0 * s;
                       },
                       nullptr),
                   0, 0, d, 1);

        // Button sizes are 51 x 19, 64 x 24 and 80 x 30.
        const int32_t w = whole(64 * s), h = whole(24 * s);
        const double radius = 6 * s;
        // The ramp index falls from 230 at the top to 80 at the bottom of the body.
        addVariant(
            *body, s, 0,
            paint(
                w, h, [=](double x, double y) { return inRoundedRect(x, y, 0.5, 0.5, w - 0.5, h - 0.5, radius); },
                [h](double, double y) { return static_cast<uint8_t>(std::clamp(230.0 - 150.0 * y / h, 0.0, 255.0)); }),
            0, 0, w, 2);
        const double inset = 3 * s;
        addVariant(*highlight, s, 2,
                   paint(
                       w, h,
                       [=](double x, double y) {
                           // Outer rounded rectangle inset by 3s minus one inset by a further s,
                           // leaving an outline s wide.
                           return inRoundedRect(x, y, inset, inset, w - inset, h - inset, radius - inset / 2) &&
                                  !inRoundedRect(x, y, inset + s, inset + s, w - inset - s, h - inset - s,
                                                 radius - inset);
                       },
                       nullptr),
                   0, 0, w, 1);
        const int32_t lampSide = whole(10 * s);
        const double lampRadius = lampSide / 2.0;
        addVariant(*lamp, s, 3,
                   paint(
                       lampSide, lampSide,
                       [lampRadius](double x, double y) {
                           return std::hypot(x - lampRadius, y - lampRadius) <= lampRadius - 0.5;
                       },
                       nullptr),
                   w - lampSide - whole(7 * s), (h - lampSide) / 2, w, 1);

        // Hue across, brightness down: the colours are the layer's own, the slot's colour is not used.
        const int32_t side = whole(28 * s);
        Picture colours(side, side);
        for (int32_t y = 0; y < side; ++y)
            for (int32_t x = 0; x < side; ++x) {
                uint8_t *p = colours.at(x, y);
                // Hue runs 0 to 6 across; brightness falls from 1 at the top to 0.4 at the bottom.
                const double hue = 6.0 * x / side, light = 1.0 - 0.6 * y / side;
                auto channel = [&](double shift) {
                    const double k = std::fmod(hue + shift, 6.0);
                    // A channel is at full brightness for k from 4 to 6, fades linearly over 3 to
                    // 4 and over 0 to 1, and is 0 between 1 and 3. At hue 0 the shifts give k = 5,
                    // 3 and 1, so p[2] is full and p[1] and p[0] are 0.
                    return static_cast<uint8_t>(255.0 * light * (1.0 - std::clamp(std::min(k, 4.0 - k), 0.0, 1.0)));
                };
                p[2] = channel(5.0);
                p[1] = channel(3.0);
                p[0] = channel(1.0);
                // Alpha is all or nothing from the pixel centre, with no sampling.
                p[3] = inRoundedRect(x + 0.5, y + 0.5, 0, 0, side, side, 4 * s) ? 255 : 0;
            }
        // Four channels, so encode receives the picture's own colour bytes.
        addVariant(*swatch, s, 0, colours, 0, 0, side, 4);

        const int32_t a = whole(20 * s);
        addVariant(*arrow, s, 1,
                   paint(
                       a, a,
                       [a](double x, double y) {
                           const double t = y / a;
                           // A triangle: the left edge is at 0.2a, the right side widens to 0.6a
                           // at mid-height (t = 0.5) and narrows to nothing at t = 0 and t = 1,
                           // and rows with t at or outside 0.1 and 0.9 are cut off.
                           return x >= a * 0.2 && x <= a * 0.2 + a * 0.6 * (1.0 - std::fabs(2.0 * t - 1.0)) &&
                                  t > 0.1 && t < 0.9;
                       },
                       nullptr),
                   0, 0, a, 1);
    }
    // Index 4 holds no image and lies between the bounds given to controls.
    set.ranges.findOrInsert("discs")->value = {0, 1};
    set.ranges.findOrInsert("controls")->value = {2, 5};
}

// Rows of a 5 x 7 pixel alphabet, bit 4 the leftmost pixel.
struct GlyphRows {
    char code;
    uint8_t rows[7];
};

// Only characters listed here get glyphs; buildFont adds the lower case letters, and every other
// code stays a null entry.
const GlyphRows kGlyphs[] = {
    {' ', {0, 0, 0, 0, 0, 0, 0}},
    {'!', {0x04, 0x04, 0x04, 0x04, 0x04, 0x00, 0x04}},
    {'"', {0x0A, 0x0A, 0x00, 0x00, 0x00, 0x00, 0x00}},
    {'#', {0x0A, 0x0A, 0x1F, 0x0A, 0x1F, 0x0A, 0x0A}},
    {'%', {0x18, 0x19, 0x02, 0x04, 0x08, 0x13, 0x03}},
    {'\'', {0x04, 0x04, 0x08, 0x00, 0x00, 0x00, 0x00}},
    {'(', {0x02, 0x04, 0x08, 0x08, 0x08, 0x04, 0x02}},
    {')', {0x08, 0x04, 0x02, 0x02, 0x02, 0x04, 0x08}},
    {'+', {0x00, 0x04, 0x04, 0x1F, 0x04, 0x04, 0x00}},
    {',', {0x00, 0x00, 0x00, 0x00, 0x0C, 0x04, 0x08}},
    {'-', {0x00, 0x00, 0x00, 0x1F, 0x00, 0x00, 0x00}},
    {'.', {0x00, 0x00, 0x00, 0x00, 0x00, 0x0C, 0x0C}},
    {'/', {0x00, 0x01, 0x02, 0x04, 0x08, 0x10, 0x00}},
    {'0', {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}},
    {'1', {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'2', {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}},
    {'3', {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E}},
    {'4', {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}},
    {'5', {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E}},
    {'6', {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}},
    {'7', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08}},
    {'8', {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}},
    {'9', {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C}},
    {':', {0x00, 0x0C, 0x0C, 0x00, 0x0C, 0x0C, 0x00}},
    {'=', {0x00, 0x00, 0x1F, 0x00, 0x1F, 0x00, 0x00}},
    {'?', {0x0E, 0x11, 0x01, 0x02, 0x04, 0x00, 0x04}},
    {'A', {0x0E, 0x11, 0x11, 0x11, 0x1F, 0x11, 0x11}},
    {'B', {0x1E, 0x11, 0x11, 0x1E, 0x11, 0x11, 0x1E}},
    {'C', {0x0E, 0x11, 0x10, 0x10, 0x10, 0x11, 0x0E}},
    {'D', {0x1C, 0x12, 0x11, 0x11, 0x11, 0x12, 0x1C}},
    {'E', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F}},
    {'F', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x10}},
    {'G', {0x0E, 0x11, 0x10, 0x17, 0x11, 0x11, 0x0F}},
    {'H', {0x11, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}},
    {'I', {0x0E, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'J', {0x07, 0x02, 0x02, 0x02, 0x02, 0x12, 0x0C}},
    {'K', {0x11, 0x12, 0x14, 0x18, 0x14, 0x12, 0x11}},
    {'L', {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1F}},
    {'M', {0x11, 0x1B, 0x15, 0x15, 0x11, 0x11, 0x11}},
    {'N', {0x11, 0x11, 0x19, 0x15, 0x13, 0x11, 0x11}},
    {'O', {0x0E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}},
    {'P', {0x1E, 0x11, 0x11, 0x1E, 0x10, 0x10, 0x10}},
    {'Q', {0x0E, 0x11, 0x11, 0x11, 0x15, 0x12, 0x0D}},
    {'R', {0x1E, 0x11, 0x11, 0x1E, 0x14, 0x12, 0x11}},
    {'S', {0x0F, 0x10, 0x10, 0x0E, 0x01, 0x01, 0x1E}},
    {'T', {0x1F, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04}},
    {'U', {0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}},
    {'V', {0x11, 0x11, 0x11, 0x11, 0x11, 0x0A, 0x04}},
    {'W', {0x11, 0x11, 0x11, 0x15, 0x15, 0x15, 0x0A}},
    {'X', {0x11, 0x11, 0x0A, 0x04, 0x0A, 0x11, 0x11}},
    {'Y', {0x11, 0x11, 0x11, 0x0A, 0x04, 0x04, 0x04}},
    {'Z', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x10, 0x1F}},
    {'_', {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x1F}},
    {'|', {0x04, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04}},
};

// Font pixels per alphabet pixel at UI scale 1.0, and the metrics (line pitch 20, baseline 16 down).
constexpr double kDot = 2.0;
constexpr int32_t kLineHeight = 18, kLineGap = 2, kDescent = 2;

void addGlyph(CFont &font, int32_t code, const GlyphRows &glyph) {
    // The glyph's image index is its character code, so the font's image list grows with null gaps
    // up to the largest code.
    CImageLayer *layer = newImage(font, code)->layers.appendNew();
    for (double s : kScales) {
        const double dot = kDot * s;
        // Cells are 8 x 12, 10 x 14 and 13 x 18 pixels for dot sizes 1.6, 2 and 2.5.
        const int32_t width = static_cast<int32_t>(std::ceil(5 * dot)),
                      height = static_cast<int32_t>(std::ceil(7 * dot));
        Picture picture = paint(
            width, height,
            [&glyph, dot](double x, double y) {
                // The ceil above can leave a partial extra column or row; the bounds checks treat
                // it as empty.
                const auto column = static_cast<int32_t>(x / dot), row = static_cast<int32_t>(y / dot);
                return column < 5 && row < 7 && ((glyph.rows[row] >> (4 - column)) & 1) != 0;
            },
            nullptr);
        // The cell stands on the baseline with one dot of space to its right.
        addVariant(*layer, s, 0, picture, whole(0.5 * dot), -height, whole(6 * dot), 1);
    }
}

// Upper and lower case share their shapes.
void buildFont(CFont &font) {
    for (const GlyphRows &glyph : kGlyphs) {
        // Casting through unsigned char keeps the code from being negative.
        addGlyph(font, static_cast<unsigned char>(glyph.code), glyph);
        if (glyph.code >= 'A' && glyph.code <= 'Z')
            addGlyph(font, glyph.code - 'A' + 'a', glyph);
    }
    font.lineHeight = kLineHeight;
    font.lineGap = kLineGap;
    font.descent = kDescent;
}

// Stamps of a disc brush for 16 x 16 centre positions; the centre range stays inside every stamp.
void addBrush(CBrushSet &set, double diameter) {
    constexpr uint32_t kBits = 4;
    constexpr int32_t kPositions = 1 << kBits;
    auto *brush = new CBrush();
    brush->size = diameter;
    brush->subPixelBits = kBits;
    for (double s : kScales) {
        const double d = diameter * s;
        // The stamp side is ceil(d) + 2. For diameter 1.5 at scale 1.0 it is 4 with centre 1.5;
        // the centre moves up to 15/16 further, so the disc reaches at most 1.5 + 0.9375 + 0.75 ≈
        // 3.19, still inside 4.
        const auto k = static_cast<int32_t>(std::ceil(d)) + 2;
        const double centre = (k - 1) / 2.0;
        auto *variant = new CBrushVariant();
        variant->stampSize = k;
        variant->centreOffset = centre;
        // One k x k stamp per sub-pixel position, 256 in all, stored with sx varying fastest.
        uint8_t *stamps = variant->stamps.allocate(kPositions * kPositions * k * k);
        for (int32_t sy = 0; sy < kPositions; ++sy)
            for (int32_t sx = 0; sx < kPositions; ++sx) {
                const double cx = centre + static_cast<double>(sx) / kPositions;
                const double cy = centre + static_cast<double>(sy) / kPositions;
                const Shape inside = [=](double x, double y) { return std::hypot(x - cx, y - cy) <= d / 2; };
                uint8_t *stamp = stamps + (sy * kPositions + sx) * k * k;
                for (int32_t y = 0; y < k; ++y)
                    for (int32_t x = 0; x < k; ++x)
                        stamp[y * k + x] = coverage(inside, x, y);
            }
        // Variants are keyed by scale.
        brush->variants.findOrInsert(s)->value = variant;
    }
    set.appendBrush(brush);
}

// Ramps from a dark shade of the colour to the colour itself.
struct DemoColour {
    const char *name;
    double opacity;
    uint32_t dark;
    uint32_t light;
};

// The four Meter|n entries match the group named "Meter" with count 4 that writePalette writes
// after the colours.
const DemoColour kColours[] = {
    {"Accent", 1.0, 0x3A2200, 0xFFB030},  {"Background", 1.0, 0x101214, 0x3A3F46}, {"Default", 1.0, 0x000000, 0xFFFFFF},
    {"Glass", 0.5, 0x00303A, 0x60E0FF},   {"Meter|0", 1.0, 0x0A2A0A, 0x40E040},    {"Meter|1", 1.0, 0x2A2A00, 0xE0E040},
    {"Meter|2", 1.0, 0x2A1800, 0xFFA020}, {"Meter|3", 1.0, 0x300808, 0xFF3030},    {"Shadow", 0.35, 0x000000, 0x202020},
    {"Text", 1.0, 0x505050, 0xF0F0F0},    {"Warning", 0.8, 0x300000, 0xFF5050},
};

CError *writePalette(COutputStream &stream) {
    // Layout: the value 1, the colour count, then for each colour its name and data, then 1,
    // "Meter" and 4.
    CError *error = stream.writeUInt32(1);
    if (error == nullptr)
        error = stream.writeUInt32(static_cast<uint32_t>(std::size(kColours)));
    for (const DemoColour &c : kColours) {
        CColor colour;
        colour.opacity = c.opacity;
        uint8_t *ramp = colour.ownRamp();
        for (int32_t plane = 0; plane < 3; ++plane) {
            // Plane 0 takes bits 16 to 23 of the 0xRRGGBB constants, plane 1 bits 8 to 15, plane 2
            // bits 0 to 7.
            const int32_t shift = 16 - 8 * plane;
            const int32_t from = (c.dark >> shift) & 255, to = (c.light >> shift) & 255;
            for (int32_t i = 0; i < 256; ++i)
                ramp[plane * 256 + i] = static_cast<uint8_t>(from + (to - from) * i / 255);
        }
        // After the first failure the ramps are still computed but nothing more is written, and
        // that first error is the one returned.
        if (error == nullptr)
            error = stream.writeString(CString(c.name));
        if (error == nullptr)
            error = colour.write(stream);
    }
    if (error == nullptr)
        error = stream.writeUInt32(1);
    if (error == nullptr)
        error = stream.writeString(CString("Meter"));
    if (error == nullptr)
        error = stream.writeUInt32(4);
    return error;
}

CError *writeFile(const CString &folder, const char *name, const std::function<CError *(COutputStream &)> &write) {
    CString path(folder);
    path.append("/");
    path.append(name);
    CFileWriter file;
    // The path is folder, "/" and name.
    CError *error = file.open(path, 0, false);
    if (error == nullptr)
        error = write(file);
    // On success the result of close is returned, so a failed close is still reported.
    if (error == nullptr)
        return file.close();
    // A close error after a write error is logged and released, so the caller gets the first error
    // with this location added.
    if (CError *closing = file.close())
        logAndRelease(closing);
    return withLocation(error, kUnit, __LINE__);
}

} // namespace

CError *writeGfxDemo(const CString &folder) {
    CImageSet images;
    // Stops at the first failing file; files already written stay in the folder.
    buildImages(images);
    if (CError *error = writeFile(folder, "demo.is", [&](COutputStream &s) { return images.write(s); }))
        return error;
    CFont font;
    buildFont(font);
    if (CError *error = writeFile(folder, "demo.fnt", [&](COutputStream &s) { return font.write(s); }))
        return error;
    // writePalette already has the callback's signature, so no lambda is needed.
    if (CError *error = writeFile(folder, "demo.pal", writePalette))
        return error;
    CBrushSet brushes;
    // Two brushes, diameters 1.5 and 4.0, each with a variant per scale.
    addBrush(brushes, 1.5);
    addBrush(brushes, 4.0);
    return writeFile(folder, "demo.bs", [&](COutputStream &s) { return brushes.write(s); });
}

} // namespace ember
