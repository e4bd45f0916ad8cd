#include "UI/CColorSwatch.h"

#include "Core/PassOn.h"

namespace tarn {

namespace {

const char *const kUnit = "Sources/UI/CColorSwatch";

} // namespace

CColorSwatch::~CColorSwatch() = default;

CObject *CColorSwatch::create(CObjectClass *record) {
    auto *swatch = new CColorSwatch();
    if (swatch != nullptr)
        swatch->setClassRecord(record);
    return swatch;
}

CError *CColorSwatch::initChilds() {
    TARN_PASS_ON(CObject::initChilds());
    // Filled once: later changes of the children are not followed. A later child with the same index wins.
    for (const CObject *child : getChildren()) {
        if (!child->getAttrBool("is-color"))
            continue;
        m_colors.findOrInsert(child->getAttrInt("index"))->value = child->getAttrString("color");
    }
    return nullptr;
}

const CString &CColorSwatch::colorName(int32_t index) const {
    const auto *entry = m_colors.find(index);
    return entry != nullptr ? entry->value : emptyString;
}

} // namespace tarn
