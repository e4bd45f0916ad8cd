// The drawing routines of CView that view classes draw with: draw slots and images of the view's image set.
#include "UI/CView.h"

#include "Core/DebugLog.h"
#include "Other/CBrush.h"
#include "Other/CImageSet.h"
#include "UI/CLinearBitmap.h"
#include "UI/CViewArea.h"
#include "UI/CViewColorSet.h"

#include <cmath>

namespace tarn {

namespace {

// NaN gives 0. Clamping keeps the cast within int32. Halves round away from zero: 2.5 gives 3, and
// -2.5 gives -3.
int32_t nearestInt(double v) {
    if (std::isnan(v))
        return 0;
    v = std::fmax(-1e9, std::fmin(1e9, v));
    return static_cast<int32_t>(v >= 0 ? std::floor(v + 0.5) : -std::floor(0.5 - v));
}

// The largest start x + k * period (k whole) not right of origin.
int32_t firstTile(int32_t start, int32_t period, int32_t origin) {
    // The division goes through double because integer division truncates toward zero. Start 10,
    // period 32, origin 0 gives k = floor(-10/32) = -1, so the result is -22. The period must be
    // positive.
    const int64_t k = static_cast<int64_t>(std::floor(static_cast<double>(origin - start) / period));
    return static_cast<int32_t>(start + k * period);
}

} // namespace

// Each new slot references slot 0; the first slot gets a null reference. The returned index is the
// new slot's position.
int32_t CView::addDrawSlot() {
    auto *slot = new CViewDrawSlot();
    slot->reference = m_drawSlots.isEmpty() ? nullptr : m_drawSlots[0];
    m_drawSlots.append(slot);
    return m_drawSlots.count() - 1;
}

// Slots up to m_lastFixedDrawSlot are never moved here. The rect is relative to the view area's
// total rect and is stored offset by it; without a view area there is no offset. The pixel rect is
// then recomputed from the stored rect.
void CView::setDrawSlotRect(int32_t slot, const CRect &rect) {
    if (slot <= m_lastFixedDrawSlot || slot >= m_drawSlots.count())
        return;
    const CRect total = viewArea() != nullptr ? viewArea()->totalRect() : CRect();
    m_drawSlots[slot]->requested = CRect{rect.x + total.x, rect.y + total.y, rect.width, rect.height};
    m_drawSlots[slot]->updatePixelRect();
}

void CView::clearDrawSlot(int32_t slot) {
    if (slot <= m_lastFixedDrawSlot || slot >= m_drawSlots.count())
        return;
    m_drawSlots[slot]->requested = CRect();
    m_drawSlots[slot]->updatePixelRect();
}

// With a range, the index is shifted by the range's first image. An unknown range is logged,
// unless its name is empty, and the index is left as given. Images without layers count as
// missing, so callers may read layers[0] safely.
const CImage *CView::lookUpImage(int32_t image, bool useRange) const {
    if (m_imageSet == nullptr)
        return nullptr;
    if (useRange) {
        const CString &name = imageRangeName();
        if (const auto *range = m_imageSet->ranges.find(name))
            image += range->value.first;
        else if (!name.isEmpty())
            debugLog(emptyString, "Range not found <%s>", name.text8());
    }
    const CImage *found = m_imageSet->imageAt(image);
    if (found == nullptr || found->layers.isEmpty())
        return nullptr;
    return found;
}

void CView::getImageSize(int32_t image, bool useRange, double &width, double &height) const {
    width = height = 0.0;
    if (const CImage *found = lookUpImage(image, useRange)) {
        width = found->layers[0]->width;
        height = found->layers[0]->height;
    }
}

// The ramp index comes from the first layer. The colour comes from the colour table at that
// layer's colour slot, offset by the current state. A missing image leaves a null colour and ramp
// 0.
void CView::getImageColor(int32_t image, bool useRange, const CColor *&colour, int32_t &rampIndex) {
    colour = nullptr;
    rampIndex = 0;
    const CImage *found = lookUpImage(image, useRange);
    if (found == nullptr)
        return;
    const CImageLayer &layer = *found->layers[0];
    rampIndex = layer.firstColorIndex;
    if (m_colorSet == nullptr) {
        colour = &CViewColorSet::fallbackColor();
        return;
    }
    // The colour table, not the image-layer one: fills take the colour names' colours.
    colour = m_colorSet->stateColor(layer.colorSlot);
    if (colour == nullptr) {
        debugLog(emptyString, "WRONG COLOR INDEX %i", static_cast<int>(layer.colorSlot));
        colour = &m_colorSet->defaultOrFallback();
    }
}

// When the view is drawn disabled and the palette has a disabled colour, it replaces the slot
// colour. The set is resolved first so that colour is current.
const CColor *CView::layerColor(const CImageLayer &layer) {
    if (m_colorSet == nullptr)
        return &CViewColorSet::fallbackColor();
    m_colorSet->resolveColors();
    if (m_isDrawnDisabled && m_colorSet->disabledColor() != nullptr)
        return m_colorSet->disabledColor();
    const CColor *colour = m_colorSet->stateSlotColor(layer.colorSlot);
    if (colour != nullptr)
        return colour;
    debugLog(emptyString, "WRONG SLOT INDEX %i", static_cast<int>(layer.colorSlot));
    return &m_colorSet->defaultOrFallback();
}

// Slot 0 is logged but still used. A missing image or bad slot leaves x and y as the caller set
// them. Align 0 centres and 1 aligns to the far edge; other values keep the near edge. For
// example, r.x 10, width 100, image 20 and alignH 0 give x 50.
void CView::getAlignedImageCoords(int32_t image, bool useRange, int32_t alignH, int32_t alignV, int32_t slot,
                                  int32_t &x, int32_t &y) const {
    if (slot == 0)
        debugLog(emptyString, "getAlignedImageCoords CLIP 0%s%s", getFullName().isEmpty() ? "" : " // ",
                 getFullName().text8());
    const CImage *found = lookUpImage(image, useRange);
    if (found == nullptr || slot < 0 || slot >= m_drawSlots.count())
        return;
    const CRect &r = m_drawSlots[slot]->requested;
    const double w = found->layers[0]->width;
    const double h = found->layers[0]->height;
    double px = r.x;
    double py = r.y;
    if (alignH == 0)
        px += (r.width - w) * 0.5;
    else if (alignH == 1)
        px += r.width - w;
    if (alignV == 0)
        py += (r.height - h) * 0.5;
    else if (alignV == 1)
        py += r.height - h;
    x = nearestInt(px);
    y = nearestInt(py);
}

void CView::drawImage(int32_t image, bool useRange, int32_t x, int32_t y, int32_t slot, double opacity, bool tileX,
                      bool tileY, bool fullStrength) {
    const CImage *found = lookUpImage(image, useRange);
    CPixelRect part;
    if (found == nullptr || m_drawTarget == nullptr || !slotPart(slot, part) || part.width <= 0 || part.height <= 0)
        return;
    // The caller's opacity scales the view's total draw opacity. Coordinates are made sector-local
    // by subtracting the sector origin.
    const double drawOpacity = opacity * totalDrawOpacity();
    if (!tileX && !tileY) {
        for (const CImageLayer *layer : found->layers)
            m_drawTarget->drawImageLayer(*layer, x - m_sectorOriginX, y - m_sectorOriginY, part, layerColor(*layer),
                                         drawOpacity, fullStrength);
        return;
    }
    // Truncated first-layer size; a zero period would never advance the tile loops, so nothing is
    // drawn.
    const int32_t periodX = static_cast<int32_t>(found->layers[0]->width);
    const int32_t periodY = static_cast<int32_t>(found->layers[0]->height);
    if (periodX <= 0 || periodY <= 0)
        return;
    // Tiling starts at the first tile at or left of the sector's edge and runs to the sector's far
    // edge; an untiled axis runs once. With x 10, period 32, origin 0 and width 100, tiles fall at
    // -22, 10, 42 and 74.
    const int32_t startX = tileX ? firstTile(x, periodX, m_sectorOriginX) : x;
    const int32_t startY = tileY ? firstTile(y, periodY, m_sectorOriginY) : y;
    const int32_t endX = tileX ? m_sectorOriginX + m_sectorWidth : startX + 1;
    const int32_t endY = tileY ? m_sectorOriginY + m_sectorHeight : startY + 1;
    for (const CImageLayer *layer : found->layers) {
        // Resolved once per layer, not once per tile.
        const CColor *colour = layerColor(*layer);
        for (int32_t ty = startY; ty < endY; ty += periodY)
            for (int32_t tx = startX; tx < endX; tx += periodX)
                m_drawTarget->drawImageLayer(*layer, tx - m_sectorOriginX, ty - m_sectorOriginY, part, colour,
                                             drawOpacity, fullStrength);
    }
}

// The caller's colour is replaced by the disabled text colour or the disabled colour when the view
// is drawn disabled and the palette has one.
void CView::drawImageLayer(const CImageLayer &layer, int32_t x, int32_t y, int32_t slot, const CColor *colour,
                           double opacity, bool disabledAsText, bool fullStrength) {
    CPixelRect part;
    if (m_drawTarget == nullptr || !slotPart(slot, part))
        return;
    if (m_isDrawnDisabled && m_colorSet != nullptr) {
        m_colorSet->resolveColors();
        const CColor *disabled = disabledAsText ? m_colorSet->disabledTextColor() : m_colorSet->disabledColor();
        if (disabled != nullptr)
            colour = disabled;
    }
    m_drawTarget->drawImageLayer(layer, x - m_sectorOriginX, y - m_sectorOriginY, part, colour,
                                 opacity * totalDrawOpacity(), fullStrength);
}

void CView::invertDrawSlot(int32_t slot) {
    CPixelRect part;
    if (m_drawTarget == nullptr || !slotPart(slot, part) || part.width <= 0 || part.height <= 0)
        return;
    m_drawTarget->xorRect(part, 255, 255, 255, 64);
}

// Treats point i as lying at column firstX + i and keeps the run that falls within the part,
// widened by half the brush plus 1 on the left and plus 2 on the right. With part 0..100, origin
// 0, brush 4, firstX -10 and 200 points: left -3, right 104, skip 7, and 107 points are drawn.
int32_t CView::trimPolyline(double firstX, int32_t count, double brushSize, const CPixelRect &part, int32_t originX,
                            int32_t &skipped) {
    skipped = 0;
    if (count <= 0 || std::isnan(firstX) || std::isnan(brushSize))
        return 0;
    // 64-bit throughout: the first x comes from the caller's data and may lie anywhere.
    const int64_t first = static_cast<int64_t>(std::floor(std::fmax(-1e15, std::fmin(1e15, firstX))));
    const int64_t half = static_cast<int64_t>(std::ceil(std::fmax(0.0, std::fmin(1e6, brushSize)) * 0.5));
    const int64_t right = static_cast<int64_t>(part.x) + part.width + originX + half + 2;
    const int64_t left = static_cast<int64_t>(part.x) + originX - half - 1;
    if (first >= right)
        return 0;
    int64_t skip = 0;
    if (first < left) {
        skip = left - first;
        // The whole run lies left of the margin, so nothing is drawn.
        if (skip >= count)
            return 0;
    }
    int64_t drawn = count - skip;
    if (first + skip + drawn > right)
        drawn = right - first - skip;
    skipped = static_cast<int32_t>(skip);
    return static_cast<int32_t>(drawn);
}

// Draws only within the last fixed draw slot. Trimming advances the point pointer past the skipped
// points, and the target gets the negated sector origin as the offset.
void CView::drawPolyline(const CPoint *points, int32_t count, double opacity, const CColor *colour, int32_t rampIndex,
                         bool trim) {
    CPixelRect part;
    if (m_brush == nullptr || points == nullptr || count <= 0 || m_drawTarget == nullptr ||
        !slotPart(m_lastFixedDrawSlot, part))
        return;
    if (trim) {
        int32_t skipped = 0;
        count = trimPolyline(points[0].x, count, m_brush->size, part, m_sectorOriginX, skipped);
        if (count <= 0)
            return;
        points += skipped;
    }
    m_drawTarget->drawPolyline(points, count, -m_sectorOriginX, -m_sectorOriginY, *m_brush, part, colour, rampIndex,
                               opacity * totalDrawOpacity());
}

} // namespace tarn
