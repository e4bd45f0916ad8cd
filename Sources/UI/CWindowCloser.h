#pragma once
// Registry type "ui:window-closer": the close requests of an editor's windows, a child of the window shared
// data. A request names the window to close and the views to ask; each view gets "pre-close-window" and
// answers, at once or later, with "confirm-close-window" or "deny-close-window". The window gets
// "perform-close-window" once every view has confirmed. A denial cancels the request once every view before the
// denying one has confirmed; until then the request waits, and the denying view may still confirm.
//
// Views and windows are kept by full name and looked up at every use, so a released one is simply not found.
#include "Core/CArray.h"
#include "Core/CObject.h"
#include "Core/CStringList.h"
#include "Core/CTreeMap.h"
#include "UI/CWindowCloseQueue.h"

#include <cstdint>

namespace tarn {

class CWindowCloser : public CObject, public CWindowCloseQueue {
public:
    ~CWindowCloser() override;

    static CObject *create(CObjectClass *record);
    static void buildAttrTable(CObjectClass *record);

    // CWindowCloseQueue. An id that was never opened is opened, with no window, by the first use.
    int32_t addQueueEntry(const CString &windowName) override;
    void appendQueueEntry(int32_t id, const CString &viewName) override;
    // Asks the views in order, stopping once the request has gone; a view that cannot be found, or a failing
    // "pre-close-window", ends the asking with an error (the failing handler's request is dropped).
    CError *queueClose(int32_t id) override;

    // "confirm-close-window" and "deny-close-window": "queue-id" and the answering view's "window".
    virtual CError *onConfirmCloseWindow(CAttrMap &params);
    virtual CError *onDenyCloseWindow(CAttrMap &params);

    // Closes the window of a request whose views have all confirmed; otherwise does nothing yet.
    CError *performClose(int32_t id);
    // Records the answer of the first view of the request with that name; a later answer replaces it.
    void setAnswer(int32_t id, const CString &viewName, bool confirmed);
    // Whether the first view, in order, that has not confirmed is one that denied.
    bool isDenied(int32_t id) const;

    bool hasQueueEntry(int32_t id) const { return m_queue.find(id) != nullptr; }
    int32_t queueCount() const { return m_queue.count(); }

private:
    struct CEntry {
        CStringList views;
        CArray<bool> answered;
        CArray<bool> confirmed;
        CString window;
    };

    CWindowCloser() = default;

    CEntry *entry(int32_t id);

    int32_t m_nextQueueId = 1;
    CTreeMap<int32_t, CEntry *, true> m_queue;
};

} // namespace tarn
