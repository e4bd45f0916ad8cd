#pragma once
// Registry type "ui:selector-palette": the colour-scheme row of the settings window. One button per palette
// object under "shared::pal", in child order, coloured "PalIcon" + the palette's name; a click stores the
// palette's name through the shared attribute named by "shared-attribute", and "palette-name" (bound to that
// shared attribute in the description) moves the active button without storing.
#include "Core/CStringList.h"
#include "Core/CTarget.h"
#include "UI/Controls/CSelector.h"

namespace tarn {

class CSelectorPalette : public CSelector {
public:
    ~CSelectorPalette() override;

    static CObject *create(CObjectClass *record);
    static void buildAttrTable(CObjectClass *record);

    // Reads the palette names, sets "button-count", builds the row, colours the buttons, links the shared
    // attribute and shows "palette-name".
    CError *initChilds() override;
    virtual CError *attrPaletteName(CAttrValue &value);

    const CStringList &paletteNames() const { return m_paletteNames; }

protected:
    CSelectorPalette() = default;

    bool storedText(int32_t index, CString &text) const override;

private:
    // The first palette of exactly that name, or -1.
    int32_t indexOfName(const CString &name) const;

    CStringList m_paletteNames;
};

} // namespace tarn
