#pragma once
// Registry type "ui:color-swatch": a small numbered list of palette colour names declared by the swatch's
// children, so that controls pick colour number n without naming palette colours themselves.
#include "Core/CObject.h"
#include "Core/CString.h"
#include "Core/CTreeMap.h"

#include <cstdint>

namespace tarn {

class CColorSwatch : public CObject {
public:
    ~CColorSwatch() override;

    static CObject *create(CObjectClass *record);

    // Fills the list from the children that have "is-color": their "color" under their "index".
    CError *initChilds() override;

    // The name under an index; the empty name where no child declared one.
    const CString &colorName(int32_t index) const;
    const CTreeMap<int32_t, CString> &colors() const { return m_colors; }

private:
    CTreeMap<int32_t, CString> m_colors;
};

} // namespace tarn
