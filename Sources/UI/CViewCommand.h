#pragma once
// Registry type "ui:view-command": a child of a view that binds one of the view's events ("on-event") to
// actions described by its plain attributes: an event run on other objects, state changes, an attribute set
// or flipped, a shared setting reset. It joins its view's command list when initialised, in document order,
// and leaves it when it is detached; the view runs the list (CViewBaseState::runCommand).
#include "Core/CObject.h"

namespace tarn {

class CViewBaseState;

class CViewCommand : public CObject {
public:
    static CObject *create(CObjectClass *record);
    // Declares the attributes the class reads by name.
    static void buildAttrTable(CObjectClass *record);
    ~CViewCommand() override;

    // The object's own init, then registration under "on-event" with the parent view.
    CError *init() override;
    // Leaves the view's list, then the parent. The list is the one joined at init: "on-event" may have been
    // set again since, and the view must not keep a command that is gone.
    void detachFromParent() override;

    CViewBaseState *view() const { return m_view; }

private:
    CViewCommand() = default;

    CViewBaseState *m_view = nullptr;
    CString m_eventName;
};

} // namespace tarn
