/*
 * Holds two name tables of child entries, one for colour lists and one for named colours. getColor
 * looks in the lists first, then the named colours, and follows each entry's delegation chain
 * before picking. When no colour is found, it falls back to the palette's grey default, and an
 * unknown name is also logged. onRemoveChild keeps both tables free of entries that are no longer
 * children.
 */
#include "Other/CDynamicPalette.h"

#include "Core/DebugLog.h"
#include "Other/CDynamicColor.h"

namespace tarn {

namespace {
// Links between entries come from descriptions: a chain that runs in a circle ends after this many steps.
constexpr int32_t kMaxDelegations = 64;
} // namespace

// The grey default keeps anything drawn with a missing colour visible.
CDynamicPalette::CDynamicPalette() { m_defaultColor.makeGrey(); }

CDynamicPalette::~CDynamicPalette() = default;

CObject *CDynamicPalette::create(CObjectClass *record) {
    auto *palette = new CDynamicPalette();
    if (palette != nullptr)
        palette->setClassRecord(record);
    return palette;
}

void CDynamicPalette::onRemoveChild(CObject *child) {
    for (auto *table : {&m_colorLists, &m_colors}) {
        for (auto *node = table->first(); node != nullptr;) {
            // The next node is taken before removal so the walk never steps on from a removed
            // node.
            auto *next = table->next(node);
            if (node->value == child)
                table->removeNode(node);
            node = next;
        }
    }
    CObject::onRemoveChild(child);
}

bool CDynamicPalette::enter(CTreeMap<CString, CDynamicColor *> &table, const CString &name, CDynamicColor *entry,
                            const CObject *owner) {
    // A null entry removes the name and counts as success.
    if (entry == nullptr) {
        table.remove(name);
        return true;
    }
    // Only children of this palette are accepted, so onRemoveChild can clear every entry that
    // stops being one.
    if (entry->getParent() != owner)
        return false;
    table.findOrInsert(name)->value = entry;
    return true;
}

bool CDynamicPalette::setColorList(const CString &name, CDynamicColor *entry) {
    return enter(m_colorLists, name, entry, this);
}

bool CDynamicPalette::setColor(const CString &name, CDynamicColor *entry) { return enter(m_colors, name, entry, this); }

CDynamicColor *CDynamicPalette::follow(CDynamicColor *entry) {
    for (int32_t step = 0; step < kMaxDelegations; ++step) {
        CDynamicColor *next = entry->getDelegate().find();
        // An unbound link or a link to itself ends the chain. In a cycle such as A to B to A, the
        // 64 steps end back at A.
        if (next == nullptr || next == entry)
            break;
        entry = next;
    }
    return entry;
}

const CColor *CDynamicPalette::getColor(const CString &name, double position) {
    // A colour list wins over a named colour of the same name and ignores any single colour.
    if (auto *listed = m_colorLists.find(name)) {
        const CColor *picked = follow(listed->value)->pickColor(position);
        return picked != nullptr ? picked : &m_defaultColor;
    }
    if (auto *named = m_colors.find(name)) {
        const CDynamicColor *entry = follow(named->value);
        // For a named colour, its single colour takes precedence over its list.
        if (const CColor *single = entry->getSingleColor())
            return single;
        const CColor *picked = entry->pickColor(position);
        return picked != nullptr ? picked : &m_defaultColor;
    }
    // Narrowed so the name prints as 8-bit text through "%s".
    CString narrowed(name);
    if (narrowed.isWide())
        narrowed.narrow();
    debugLog(getFullName(), "Color not found: '%s'", narrowed.text8());
    return &m_defaultColor;
}

} // namespace tarn
