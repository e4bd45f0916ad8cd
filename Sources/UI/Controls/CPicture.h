#pragma once
// Registry type "ui:picture": image 0 of the view's image set (within its range), aligned in the view or in a
// cropped part of it, drawn once or repeated along the tiled axes. Its compact size is the image's.
#include "UI/CView.h"

namespace tarn {

class CPicture : public CView {
public:
    static CObject *create(CObjectClass *record);
    // Declares the attributes the class reads by name.
    static void buildAttrTable(CObjectClass *record);

    CError *init() override;
    CError *handleViewAreaUpdate(const CRect &total, const CRect &clip) override;
    CError *updateContentSize() override;
    void draw() override;

    int32_t drawSlot() const { return m_drawSlot; }
    int32_t imageX() const { return m_imageX; }
    int32_t imageY() const { return m_imageY; }

protected:
    // Moves the placed image: views that place it relative to something other than their own slot.
    void moveImage(int32_t dx, int32_t dy) {
        m_imageX += dx;
        m_imageY += dy;
    }

private:
    int32_t m_alignH = -1;
    int32_t m_alignV = -1;
    bool m_isCrop = false;
    bool m_isTilingX = false;
    bool m_isTilingY = false;
    double m_cropLeft = 0.0;
    double m_cropTop = 0.0;
    double m_cropRight = 0.0;
    double m_cropBottom = 0.0;
    int32_t m_drawSlot = 1;
    int32_t m_imageX = 0;
    int32_t m_imageY = 0;
};

} // namespace tarn
