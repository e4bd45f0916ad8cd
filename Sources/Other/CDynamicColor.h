#pragma once
// One entry of a dynamic palette: a list of colours picked by position, optionally one single colour that
// takes precedence over the list, and a link by which the entry hands its look-ups on to another entry.
#include "Core/CArray.h"
#include "Core/CObject.h"
#include "Core/CTarget.h"
#include "Other/CColor.h"

namespace tarn {

class CDynamicColor : public CObject {
public:
    CDynamicColor() = default;
    ~CDynamicColor() override;

    // The creator for a registry of object types (the system registers none).
    static CObject *create(CObjectClass *record);

    // The list picked by position; appended in order.
    void appendColor(const CColor &color);
    void clearColors() { m_colors.clear(); }
    int32_t getColorCount() const { return m_colors.count(); }
    // The single colour (a copy of color), or none for null.
    void setSingleColor(const CColor *color);
    const CColor *getSingleColor() const { return m_singleColor; }

    // Hands look-ups on to the entry at that path from this object; the empty path ends the delegation.
    void setDelegatePath(const CString &path);
    CTarget<CDynamicColor *> &getDelegate() { return m_delegate; }

    // The list's colour at step round(position x (N - 1)); a step outside the list (also one of a position
    // that is not a number) picks the first colour. Null for an empty list.
    const CColor *pickColor(double position) const;

private:
    CTarget<CDynamicColor *> m_delegate;
    CArray<CColor *, 32, true> m_colors;
    CColor *m_singleColor = nullptr;
};

extern template class CTarget<CDynamicColor *>;

} // namespace tarn
