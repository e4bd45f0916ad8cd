/*
 * Builds the colour-scheme row from the palette objects. initChilds first gathers the names of the
 * children of "shared::pal", in child order, and writes their count to "button-count", so that the
 * base class builds one button per name. It then colours each button, binds the shared attribute
 * and activates the button named by "palette-name". A committed click stores the name that
 * storedText returns, while attrPaletteName only moves the active button by name.
 */
#include "UI/Controls/CSelectorPalette.h"

#include "Core/CObjectClass.h"
#include "Core/PassOn.h"

namespace tarn {

namespace {

const char *const kUnit = "Sources/UI/Controls/CSelectorPalette";
const char *const kHeader = "Sources/UI/Controls/CSelectorPalette";

} // namespace

CSelectorPalette::~CSelectorPalette() = default;

CObject *CSelectorPalette::create(CObjectClass *record) {
    auto *selector = new CSelectorPalette();
    if (selector != nullptr)
        selector->setClassRecord(record);
    return selector;
}

void CSelectorPalette::buildAttrTable(CObjectClass *record) {
    CSelector::buildAttrTable(record);
    record->addAttr("palette-name", TARN_ATTR_WRAPPER(CSelectorPalette, attrPaletteName, kHeader));
    // Read by name at initialisation or by the operations that use them.
    record->declareAttr("palette-name", CAttrType::text);
    // Read by name through links, parameter maps or by the objects that use them.
    record->declareAttr("shared-attribute", CAttrType::path);
}

// Linear scan with exact comparison; with duplicate names the earlier palette wins, and a name
// matching none gives -1.
int32_t CSelectorPalette::indexOfName(const CString &name) const {
    for (int32_t i = 0; i < m_paletteNames.count(); ++i)
        if (m_paletteNames[i]->compare(name) == 0)
            return i;
    return -1;
}

CError *CSelectorPalette::initChilds() {
    CObject *palettes = findObject("shared::pal");
    if (palettes == nullptr)
        return addError(nullptr, kUnit, __LINE__, getFullName(),
                        "@tarnstr_CSelectorPalette_init_NoPalettes Unable to locate palette object 'shared::pal'.");
    // Cleared first so that a second initialisation does not append the names again.
    m_paletteNames.clear();
    for (const CObject *palette : palettes->getChildren())
        m_paletteNames.add(palette->getAttrString("name"));

    // Must come before the base initialisation, which builds the row from "button-count".
    TARN_PASS_ON(setAttrInt("button-count", m_paletteNames.count(), false));
    TARN_PASS_ON(CSelector::initChilds());
    // Bounded by both counts, so neither the row nor the name list is read past its end.
    for (int32_t i = 0; i < buttonCount() && i < m_paletteNames.count(); ++i) {
        CView *entry = button(i);
        if (entry == nullptr)
            continue;
        // A palette named "Dark" colours its button "PalIconDark".
        CString colour("PalIcon");
        colour.append(*m_paletteNames[i]);
        TARN_PASS_ON(entry->setAttr("color", colour, true));
    }
    m_sharedAttributeLink.bind(this, emptyString, emptyString, nullptr, "shared-attribute");
    // A name that matches no palette gives -1, which leaves no button active.
    TARN_PASS_ON(setAttrInt("active-button", indexOfName(getAttrString("palette-name")), true));
    return nullptr;
}

// Only a button that names a palette stores.
bool CSelectorPalette::storedText(int32_t index, CString &text) const {
    if (index >= m_paletteNames.count())
        return false;
    text = *m_paletteNames[index];
    return true;
}

CError *CSelectorPalette::attrPaletteName(CAttrValue &value) {
    return withLocation(setAttrInt("active-button", indexOfName(value.getText()), true), kUnit, __LINE__,
                        getFullName());
}

} // namespace tarn
