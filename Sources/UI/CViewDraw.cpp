// The drawing routines of CView that view classes draw with: draw slots and images of the view's image set.
#include "UI/CView.h"

#include "Core/DebugLog.h"
#include "Other/CImageSet.h"
#include "UI/CLinearBitmap.h"
#include "UI/CViewArea.h"
#include "UI/CViewColorSet.h"

#include <cmath>

namespace tarn {

namespace {

int32_t nearestInt(double v) {
    if (std::isnan(v))
        return 0;
    v = std::fmax(-1e9, std::fmin(1e9, v));
    return static_cast<int32_t>(v >= 0 ? std::floor(v + 0.5) : -std::floor(0.5 - v));
}

// The largest start x + k * period (k whole) not right of origin.
int32_t firstTile(int32_t start, int32_t period, int32_t origin) {
    const int64_t k = static_cast<int64_t>(std::floor(static_cast<double>(origin - start) / period));
    return static_cast<int32_t>(start + k * period);
}

} // namespace

int32_t CView::addDrawSlot() {
    auto *slot = new CViewDrawSlot();
    slot->reference = m_drawSlots.isEmpty() ? nullptr : m_drawSlots[0];
    m_drawSlots.append(slot);
    return m_drawSlots.count() - 1;
}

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

const CImage *CView::lookUpImage(int32_t image, bool useRange) const {
    if (m_imageSet == nullptr)
        return nullptr;
    if (useRange) {
        const CString &name = m_stateImageSetRange.isEmpty() ? m_imageSetRange : m_stateImageSetRange;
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

void CView::getImageColor(int32_t image, bool useRange, const CColor *&colour, int32_t &rampIndex) {
    colour = nullptr;
    rampIndex = 0;
    const CImage *found = lookUpImage(image, useRange);
    if (found == nullptr)
        return;
    colour = m_colorSet != nullptr ? &m_colorSet->getSlotColor(static_cast<int32_t>(found->layers[0]->colorSlot))
                                   : &CViewColorSet::fallbackColor();
    rampIndex = found->layers[0]->firstColorIndex;
}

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
    const double drawOpacity = opacity * totalDrawOpacity();
    auto layerColour = [this](const CImageLayer &layer) -> const CColor * {
        if (m_colorSet == nullptr)
            return &CViewColorSet::fallbackColor();
        if (m_isDrawnDisabled) {
            m_colorSet->resolveColors();
            if (m_colorSet->disabledColor() != nullptr)
                return m_colorSet->disabledColor();
        }
        return &m_colorSet->getSlotColor(static_cast<int32_t>(layer.colorSlot));
    };
    if (!tileX && !tileY) {
        for (const CImageLayer *layer : found->layers)
            m_drawTarget->drawImageLayer(*layer, x - m_sectorOriginX, y - m_sectorOriginY, part, layerColour(*layer),
                                         drawOpacity, fullStrength);
        return;
    }
    const int32_t periodX = static_cast<int32_t>(found->layers[0]->width);
    const int32_t periodY = static_cast<int32_t>(found->layers[0]->height);
    if (periodX <= 0 || periodY <= 0)
        return;
    const int32_t startX = tileX ? firstTile(x, periodX, m_sectorOriginX) : x;
    const int32_t startY = tileY ? firstTile(y, periodY, m_sectorOriginY) : y;
    const int32_t endX = tileX ? m_sectorOriginX + m_sectorWidth : startX + 1;
    const int32_t endY = tileY ? m_sectorOriginY + m_sectorHeight : startY + 1;
    for (const CImageLayer *layer : found->layers) {
        const CColor *colour = layerColour(*layer);
        for (int32_t ty = startY; ty < endY; ty += periodY)
            for (int32_t tx = startX; tx < endX; tx += periodX)
                m_drawTarget->drawImageLayer(*layer, tx - m_sectorOriginX, ty - m_sectorOriginY, part, colour,
                                             drawOpacity, fullStrength);
    }
}

} // namespace tarn
