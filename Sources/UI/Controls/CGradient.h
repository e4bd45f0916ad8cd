#pragma once
// Registry type "ui:overlay-gradient": a generated strip, 32 pixels wide and as high as the view (at most 512
// rows), whose alpha rises from nothing at the top to full in the middle and falls again; drawn like a
// picture, tiled across the panel in the view's colour. "image-set" has no effect on it.
#include "UI/Controls/CPicture.h"

namespace tarn {

class CImageLayer;
class CImageSet;

class CGradient : public CPicture {
public:
    static constexpr int32_t kStripWidth = 32;
    static constexpr int32_t kMaxRows = 512;

    ~CGradient() override;

    static CObject *create(CObjectClass *record);

    CError *init() override;
    CError *attrImageSet(CAttrValue &value) override;
    CError *handleViewAreaUpdate(const CRect &total, const CRect &clip) override;

    int32_t rowsGenerated() const { return m_rowsGenerated; }
    const CImageLayer *layer() const { return m_layer; }

    // The alpha of each row of a strip rows high: the top byte of a 32-bit accumulator that climbs in equal
    // steps to the row ceil(rows / 2) and falls again after it.
    static void rowAlphas(int32_t rows, uint8_t *alphas);

private:
    CImageLayer *m_layer = nullptr;
    CImageSet *m_ownImageSet = nullptr;
    int32_t m_rowsGenerated = 0;
};

} // namespace tarn
