#pragma once
// Registry type "ui:window-opener": creates the editor's popup and modal windows, a child of the window shared
// data. A request names the asking view, the run-time template and the popup it replaces; it is created as a
// child of the asking view as soon as the replaced popup has gone. While requests wait, a timer child
// ("timer-tag" at "update-fps") polls them; one that waits longer than "wait-timeout" seconds of the render
// clock is dropped, and so is one whose popup cannot be created, so that it never holds up the others.
#include "Core/CArray.h"
#include "Core/CObject.h"
#include "UI/CPopupQueue.h"

#include <cstdint>

namespace tarn {

class CWindowOpener : public CObject, public CPopupQueue {
public:
    ~CWindowOpener() override;

    static CObject *create(CObjectClass *record);
    static void buildAttrTable(CObjectClass *record);

    // CPopupQueue: a request of the same view for the same template replaces the waiting one in place. Runs an
    // update at once, so a popup that replaces nothing is created before this returns.
    CError *queuePopup(const CString &opener, const CString &templateName, const CString &popupName,
                       const CAttrMap &params, const CString &replaced, bool showErrors) override;

    // "update-timer": creates every request whose replaced popup has gone, drops those that waited too long,
    // then keeps the timer exactly while requests wait. The first creation error is returned.
    virtual CError *onUpdateTimer();

    int32_t requestCount() const { return m_requests.count(); }
    CObject *updateTimer() const { return m_updateTimer; }

private:
    struct CRequest {
        CString opener;
        CString templateName;
        CString popupName;
        CAttrMap params;
        bool showErrors = false;
        CString replaced;
        double queuedAt = 0.0;
        double waitTimeout = 0.0;
    };

    CWindowOpener() = default;

    CError *createPopup(const CRequest &request);
    // Creates the timer while requests wait and releases it once none do.
    CError *manageTimer();

    COwningArray<CRequest> m_requests;
    // The timer child while one exists; the tree owns it.
    CObject *m_updateTimer = nullptr;
};

} // namespace tarn
