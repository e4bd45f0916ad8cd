#pragma once
// A colour source of the description tree for views without a palette: colours by name from two tables of
// entry objects (CDynamicColor), answered with the same contract as a palette's look-up. The entries are
// children of the dynamic palette; a child that leaves it leaves the tables too.
#include "Core/CObject.h"
#include "Core/CTreeMap.h"
#include "Other/CColor.h"

namespace tarn {

class CDynamicColor;

class CDynamicPalette : public CObject {
public:
    CDynamicPalette();
    ~CDynamicPalette() override;

    // The creator for a registry of object types (the system registers none).
    static CObject *create(CObjectClass *record);

    void onRemoveChild(CObject *child) override;

    // Enters a child of this palette under the name in the colour-list table (looked up first) or in the
    // colour table; null removes the name. An entry that is not a child of this palette is refused (false).
    bool setColorList(const CString &name, CDynamicColor *entry);
    bool setColor(const CString &name, CDynamicColor *entry);

    // The answer for unknown names and entries without colours: opaque grey shades until it is changed.
    CColor &getDefaultColor() { return m_defaultColor; }

    // The colour of the entry that the name leads to (after following the entries' links), picked by
    // position; the default colour, after a debug-log line, for a name in neither table. Never null.
    const CColor *getColor(const CString &name, double position);

private:
    static bool enter(CTreeMap<CString, CDynamicColor *> &table, const CString &name, CDynamicColor *entry,
                      const CObject *owner);
    // The entry at the end of the chain of links that starts at entry.
    static CDynamicColor *follow(CDynamicColor *entry);

    CTreeMap<CString, CDynamicColor *> m_colorLists;
    CTreeMap<CString, CDynamicColor *> m_colors;
    CColor m_defaultColor;
};

} // namespace tarn
