/*
 * Turns a view's colour names, slot names and colour states into cached colour pointers. Setters
 * only record names and raise the dirty flag. resolveColors takes the palettes from the root
 * colour set and, when something changed, rebuilds one table for colour names and one for slot
 * names; each holds names × states entries in state-major order. Readers call resolveColors first,
 * then index into the current state's row, so a state switch needs no new lookup.
 */
#include "UI/CViewColorSet.h"

#include "Core/DebugLog.h"
#include "Other/CColor.h"
#include "Other/CDynamicPalette.h"
#include "Other/CPalette.h"

namespace tarn {

// Entry 0 of each list starts empty: colour or slot 0 is the base name alone, and state 0 (the
// initial m_currentState) adds no suffix.
CViewColorSet::CViewColorSet() {
    m_colorNames.add(emptyString);
    m_slotNames.add(emptyString);
    m_stateNames.add(emptyString);
}

CViewColorSet::~CViewColorSet() = default;

// Built once, on the first call, and shared by every set.
const CColor &CViewColorSet::fallbackColor() {
    static const CColor grey = [] {
        CColor colour;
        colour.makeGrey();
        return colour;
    }();
    return grey;
}

void CViewColorSet::setBaseName(const CString &name) {
    if (name == m_baseName)
        return;
    m_baseName = name;
    m_isDirty = true;
}

// Growing the list marks the set dirty even if the new name matches the padding. For example,
// index 3 on a one-entry list resizes it to four. Refused indexes leave the list untouched and
// return false.
bool CViewColorSet::setName(CStringList &names, int32_t index, const CString &name, bool &dirty, const char *what) {
    if (index < 0 || index >= kMaxNames) {
        debugLog(emptyString, "WRONG %s INDEX %i", what, static_cast<int>(index));
        return false;
    }
    if (index >= names.count()) {
        names.resize(index + 1);
        dirty = true;
    }
    if (*names[index] != name) {
        *names[index] = name;
        dirty = true;
    }
    return true;
}

void CViewColorSet::setColorName(int32_t index, const CString &name) {
    setName(m_colorNames, index, name, m_isDirty, "COLOR");
}

void CViewColorSet::setSlotName(int32_t index, const CString &name) {
    setName(m_slotNames, index, name, m_isDirty, "SLOT");
}

// An existing state only moves the row index, because the tables already hold every known state. A
// new state is appended and marks the set dirty, since the tables lack its row. States are never
// removed.
void CViewColorSet::selectState(const CString &state) {
    for (int32_t i = 0; i < m_stateNames.count(); ++i)
        if (*m_stateNames[i] == state) {
            m_currentState = i;
            return;
        }
    m_stateNames.add(state);
    m_currentState = m_stateNames.count() - 1;
    m_isDirty = true;
}

void CViewColorSet::setGradientPosition(double position) {
    if (position == m_gradientPosition)
        return;
    m_gradientPosition = position;
    m_isDirty = true;
}

// When both palettes are set, the static palette answers and the dynamic one is never asked.
const CColor *CViewColorSet::lookUp(const CString &name, double position) const {
    if (m_palette != nullptr)
        return m_palette->getColor(name, position);
    if (m_dynamicPalette != nullptr)
        return m_dynamicPalette->getColor(name, position);
    return nullptr;
}

const CColor *CViewColorSet::defaultColor() const {
    if (m_palette != nullptr)
        return m_palette->getDefaultColor();
    if (m_dynamicPalette != nullptr)
        return &m_dynamicPalette->getDefaultColor();
    return nullptr;
}

// Entry j of state i lands at j + i × names. A leading '/' drops the base name. Base "Button",
// entry "Text", state "Hover" gives "ButtonText_Hover"; entry "/Accent" in the same state gives
// "Accent_Hover". Every entry is overwritten, so names the palette lacks become null.
void CViewColorSet::fillTable(CArray<const CColor *> &table, const CStringList &names) {
    const int32_t nameCount = names.count();
    table.resize(nameCount * m_stateNames.count());
    for (int32_t i = 0; i < m_stateNames.count(); ++i) {
        const CString &state = *m_stateNames[i];
        for (int32_t j = 0; j < nameCount; ++j) {
            const CString &entry = *names[j];
            CString name;
            if (entry.length() > 0 && entry.charAt(0) == '/') {
                name = entry.substring(1);
            } else {
                name = m_baseName;
                name += entry;
            }
            if (!state.isEmpty()) {
                name += "_";
                name += state;
            }
            table[j + i * nameCount] = lookUp(name, m_gradientPosition);
        }
    }
}

void CViewColorSet::resolveColors() {
    if (m_rootColors == nullptr) {
        writeDebugLog("RootColors IS NULL");
        return;
    }
    // Also reruns when the root's palette pointers differ from the copied ones, so a palette
    // installed on the root later is picked up without markDirty.
    if (!m_isDirty && m_palette == m_rootColors->m_palette && m_dynamicPalette == m_rootColors->m_dynamicPalette)
        return;
    // The flag clears before the palette check: with no palette the tables stay as they were, and
    // later calls return early until a palette appears or something changes.
    m_isDirty = false;
    m_palette = m_rootColors->m_palette;
    m_dynamicPalette = m_rootColors->m_dynamicPalette;
    if (m_palette == nullptr && m_dynamicPalette == nullptr) {
        writeDebugLog("PALETTE IS NULL");
        return;
    }
    fillTable(m_colors, m_colorNames);
    fillTable(m_slots, m_slotNames);
    // Looked up at gradient position 0, whatever the set's position.
    m_disabledColor = lookUp("Disabled", 0.0);
    m_disabledTextColor = lookUp("DisabledText", 0.0);
}

// Names 3, state 2, index 1 gives position 7. A null entry (a name the palette lacks) falls back
// without a log line; only a bad index is logged.
const CColor &CViewColorSet::pick(const CArray<const CColor *> &table, int32_t names, int32_t index, const char *what) {
    // An index outside its names would read another state's entry, or before the table.
    const int32_t position = index + m_currentState * names;
    if (index >= 0 && index < names && position < table.count() && table[position] != nullptr)
        return *table[position];
    if (index < 0 || index >= names || position >= table.count())
        debugLog(emptyString, "WRONG %s INDEX %i", what, static_cast<int>(index));
    return defaultOrFallback();
}

// 64-bit so a large caller index cannot overflow. The index is not checked against names, so it
// may reach a later state's row; negative positions give null.
const CColor *CViewColorSet::entryInState(const CArray<const CColor *> &table, int32_t names, int64_t index) const {
    const int64_t position = index + static_cast<int64_t>(m_currentState) * names;
    return position >= 0 && position < table.count() ? table[static_cast<int32_t>(position)] : nullptr;
}

const CColor *CViewColorSet::stateColor(int64_t index) {
    resolveColors();
    return entryInState(m_colors, m_colorNames.count(), index);
}

const CColor *CViewColorSet::stateSlotColor(int64_t index) {
    resolveColors();
    return entryInState(m_slots, m_slotNames.count(), index);
}

const CColor &CViewColorSet::defaultOrFallback() const {
    const CColor *fallback = defaultColor();
    return fallback != nullptr ? *fallback : fallbackColor();
}

const CColor &CViewColorSet::getColor(int32_t index) {
    resolveColors();
    return pick(m_colors, m_colorNames.count(), index, "COLOR");
}

const CColor &CViewColorSet::getSlotColor(int32_t index) {
    resolveColors();
    return pick(m_slots, m_slotNames.count(), index, "SLOT");
}

// The position is a raw table position, not offset by the current state. An entry that is the
// palette's default colour counts as unknown, and without any palette the answer is false.
bool CViewColorSet::hasColor(int32_t position) {
    resolveColors();
    if (position < 0 || position >= m_colors.count())
        return false;
    const CColor *fallback = defaultColor();
    return fallback != nullptr && m_colors[position] != nullptr && m_colors[position] != fallback;
}

} // namespace tarn
