#pragma once
// The colours of a view by name: a base colour name, colour names, slot names and colour states, resolved
// against the palette (or the dynamic palette) of the root view's set and cached per state. Drawing asks by
// index; the names are built and looked up again only after something changed.
#include "Core/CArray.h"
#include "Core/CString.h"
#include "Core/CStringList.h"

#include <cstdint>

namespace tarn {

class CColor;
class CDynamicPalette;
class CPalette;

class CViewColorSet {
public:
    // Name tables hold at most this many entries; a larger or negative index is refused with a log line.
    static constexpr int32_t kMaxNames = 4096;

    CViewColorSet();
    ~CViewColorSet();
    CViewColorSet(const CViewColorSet &) = delete;
    CViewColorSet &operator=(const CViewColorSet &) = delete;

    void setBaseName(const CString &name);
    void setColorName(int32_t index, const CString &name);
    void setSlotName(int32_t index, const CString &name);
    void selectState(const CString &state);
    void resolveColors();

    // The colour of name or slot n in the current state. Never null: a bad index, or a set without any
    // palette, gives the palette's default colour or else a built-in opaque grey.
    const CColor &getColor(int32_t index);
    const CColor &getSlotColor(int32_t index);
    // Whether the colour table's position holds a colour the palette really knows.
    bool hasColor(int32_t position);
    // The colour of name or slot n in the current state as the drawing routines address the tables: entry
    // n + state x names, so an index beyond the names reaches into a later state's entries; null outside the
    // table or where the palette lacks the name.
    const CColor *stateColor(int64_t index);
    const CColor *stateSlotColor(int64_t index);
    // What a bad index gets: the palette's default colour, else the built-in grey.
    const CColor &defaultOrFallback() const;

    // Only the root view's set holds these; every other set copies them from its root colour set.
    void setPalette(const CPalette *palette) { m_palette = palette; }
    void setDynamicPalette(CDynamicPalette *palette) { m_dynamicPalette = palette; }
    void setRootColors(CViewColorSet *root) { m_rootColors = root; }
    void setGradientPosition(double position);
    void markDirty() { m_isDirty = true; }

    const CString &baseName() const { return m_baseName; }
    int32_t colorNameCount() const { return m_colorNames.count(); }
    int32_t slotNameCount() const { return m_slotNames.count(); }
    int32_t stateCount() const { return m_stateNames.count(); }
    int32_t currentState() const { return m_currentState; }
    double gradientPosition() const { return m_gradientPosition; }
    CViewColorSet *rootColors() const { return m_rootColors; }
    const CPalette *palette() const { return m_palette; }
    CDynamicPalette *dynamicPalette() const { return m_dynamicPalette; }
    const CString *slotName(int32_t index) const {
        return index >= 0 && index < m_slotNames.count() ? m_slotNames[index] : nullptr;
    }
    bool isDirty() const { return m_isDirty; }
    // Null until resolved against a palette that has them.
    const CColor *disabledColor() const { return m_disabledColor; }
    const CColor *disabledTextColor() const { return m_disabledTextColor; }

    // The stand-in colour where no palette can answer.
    static const CColor &fallbackColor();

private:
    // The palette's answer for a name, or the dynamic palette's.
    const CColor *lookUp(const CString &name, double position) const;
    const CColor *defaultColor() const;
    void fillTable(CArray<const CColor *> &table, const CStringList &names);
    static bool setName(CStringList &names, int32_t index, const CString &name, bool &dirty, const char *what);
    const CColor &pick(const CArray<const CColor *> &table, int32_t names, int32_t index, const char *what);
    const CColor *entryInState(const CArray<const CColor *> &table, int32_t names, int64_t index) const;

    CString m_baseName;
    CArray<const CColor *> m_colors;
    CStringList m_colorNames;
    CStringList m_slotNames;
    CStringList m_stateNames;
    int32_t m_currentState = 0;
    const CColor *m_disabledColor = nullptr;
    const CColor *m_disabledTextColor = nullptr;
    CDynamicPalette *m_dynamicPalette = nullptr;
    double m_gradientPosition = 0.0;
    bool m_isDirty = true;
    const CPalette *m_palette = nullptr;
    CViewColorSet *m_rootColors = nullptr;
    CArray<const CColor *> m_slots;
};

} // namespace tarn
