#pragma once
// Registry type "ui:overlay-global-light": one large soft light image laid over a panel, centred at a point
// given as fractions of the window ("pos-x", "pos-y") and shifted by a quarter of the panel's own position,
// so that the panels of one window look lit by one common light.
#include "UI/Controls/CPicture.h"

namespace tarn {

class CGlobalTexture : public CPicture {
public:
    static CObject *create(CObjectClass *record);
    // Declares the attributes the class reads by name.
    static void buildAttrTable(CObjectClass *record);

    CError *init() override;
    CError *handleViewAreaUpdate(const CRect &total, const CRect &clip) override;

    double posX() const { return m_posX; }
    double posY() const { return m_posY; }

private:
    double m_posX = 0.0;
    double m_posY = 0.0;
};

} // namespace tarn
