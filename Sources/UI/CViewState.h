#pragma once
// Registry type "ui:view-state": a named state of its parent view, listing in "state-attrs" the attributes it
// sets while active, with the durations of the morphs ("duration") and of the look fade ("morph-duration").
// It registers with its view when its children are initialised and leaves the registry when it is detached.
#include "Core/CObject.h"

namespace tarn {

class CViewBaseState;

class CViewState : public CObject {
public:
    static CObject *create(CObjectClass *record);
    // Declares the attributes the class reads by name.
    static void buildAttrTable(CObjectClass *record);
    ~CViewState() override;

    CError *initChilds() override;
    void detachFromParent() override;

    const CString &stateName() const { return m_stateName; }

private:
    CViewState() = default;

    CString m_stateName;
    CViewBaseState *m_view = nullptr;
};

} // namespace tarn
