#pragma once
// Registry type "ui:view-color-slot": names one colour slot of its parent view's colour set ("slot-index",
// "color"). It runs after the view's own init, so it overrides what the view's "color-slots" gave.
#include "Core/CObject.h"

namespace tarn {

class CView;

class CViewColorSlot : public CObject {
public:
    static CObject *create(CObjectClass *record);
    // Declares the attributes the class reads by name.
    static void buildAttrTable(CObjectClass *record);

    CError *init() override;

    CView *parentView() const { return m_parentView; }

private:
    CViewColorSlot() = default;

    CView *m_parentView = nullptr;
};

} // namespace tarn
