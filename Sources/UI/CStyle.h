#pragma once
// Registry type "ui:style": turns the four look switches ("ui-flat-panels", "ui-shadows", "ui-spotlight",
// "ui-textures") into the presentation attributes that views bind to (button image set, hidden shadows and
// light, overlay opacities, panel colours, title-frame spread), then has every open window redrawn in full.
#include "Core/CObject.h"
#include "Core/CTarget.h"

namespace tarn {

class CWindowSharedData;

class CStyle : public CObject {
public:
    ~CStyle() override;

    static CObject *create(CObjectClass *record);
    static void buildAttrTable(CObjectClass *record);

    CError *init() override;

    // Each switch re-applies the whole style from all four, whatever value it was given.
    virtual CError *attrUiFlatPanels(CAttrValue &value);
    virtual CError *attrUiShadows(CAttrValue &value);
    virtual CError *attrUiSpotlight(CAttrValue &value);
    virtual CError *attrUiTextures(CAttrValue &value);

    // Sets the nine derived attributes and marks the root view of every open window for a full redraw.
    CError *applyStyle();

    CTarget<CWindowSharedData *> &windowSharedData() { return m_windowSharedData; }

private:
    CTarget<CWindowSharedData *> m_windowSharedData;
};

} // namespace tarn
