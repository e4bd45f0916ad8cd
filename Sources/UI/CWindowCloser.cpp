/*
 * Implements the close queue as a map from request id to an entry that holds the window's full
 * name and, for each view, an answered flag and a confirmed flag at the same index. queueClose
 * sends "pre-close-window" to the listed views one by one and looks the request up again after
 * every send, because a view may answer at once and end the request. The confirm and deny handlers
 * record the answer, then either cancel or try performClose. Only performClose sends
 * "perform-close-window", and only when every flag pair is answered and confirmed.
 */
#include "UI/CWindowCloser.h"

#include "Core/CObjectClass.h"
#include "Core/PassOn.h"
#include "UI/CView.h"

namespace tarn {

namespace {

const char *const kUnit = "Sources/UI/CWindowCloser";
// Fixed locations of the handler entries and of the steps below: stored error texts carry them (see
// TARN_PASS_ON_AT).
constexpr int32_t kConfirmCloseWindowLine = 36;
constexpr int32_t kDenyCloseWindowLine = 37;
constexpr int32_t kFindViewLine = 41;
constexpr int32_t kQueueCloseLine = 69;
constexpr int32_t kConfirmCloseLine = 83;
constexpr int32_t kDenyCloseLine = 104;
constexpr int32_t kFindWindowLine = 156;
constexpr int32_t kPerformCloseWindowLine = 160;

// Both readers use findOrInsert, so a missing parameter is inserted into the caller's map and read
// as its empty value rather than reported.
int32_t queueIdOf(CAttrMap &params) { return params.findOrInsert("queue-id")->value.getInt(); }
const CString &viewNameOf(CAttrMap &params) { return params.findOrInsert("window")->value.getText(); }

} // namespace

CWindowCloser::~CWindowCloser() = default;

// The constructor is private, so this registry factory is the only way to build a closer; the
// class record gives the new object its type.
CObject *CWindowCloser::create(CObjectClass *record) {
    auto *closer = new CWindowCloser();
    if (closer != nullptr)
        closer->setClassRecord(record);
    return closer;
}

// The lambdas tag each handler's error with a fixed handler location, on top of the locations the
// handlers add themselves.
void CWindowCloser::buildAttrTable(CObjectClass *record) {
    CObject::buildAttrTable(record);
    record->addEvent("confirm-close-window", static_cast<CEventParamHandler>([](CObject *object, CAttrMap &params) {
                         return withLocation(static_cast<CWindowCloser *>(object)->onConfirmCloseWindow(params), kUnit,
                                             kConfirmCloseWindowLine);
                     }));
    record->addEvent("deny-close-window", static_cast<CEventParamHandler>([](CObject *object, CAttrMap &params) {
                         return withLocation(static_cast<CWindowCloser *>(object)->onDenyCloseWindow(params), kUnit,
                                             kDenyCloseWindowLine);
                     }));
}

// Any id gets a non-null entry: findOrInsert makes the node, and the entry is allocated on first
// use. This is why appending to an id that was never opened works, with an empty window name.
CWindowCloser::CEntry *CWindowCloser::entry(int32_t id) {
    auto *node = m_queue.findOrInsert(id);
    if (node->value == nullptr)
        node->value = new CEntry();
    return node->value;
}

// Post-increment: the first request gets 1, the next 2, and so on, so no two requests share an id.
int32_t CWindowCloser::addQueueEntry(const CString &windowName) {
    const int32_t id = m_nextQueueId++;
    entry(id)->window = windowName;
    return id;
}

// The three arrays grow together, so views[i], answered[i] and confirmed[i] describe the same
// view, which starts unanswered. A name added twice is kept twice, but setAnswer only marks the
// first, so the copy stays unanswered and performClose keeps waiting.
void CWindowCloser::appendQueueEntry(int32_t id, const CString &viewName) {
    CEntry *target = entry(id);
    target->views.add(viewName);
    target->answered.append(false);
    target->confirmed.append(false);
}

CError *CWindowCloser::queueClose(int32_t id) {
    // Makes sure the request exists, so one with no views skips the loop and goes straight to
    // performClose.
    entry(id);
    CString closerName = getFullName();
    for (int32_t i = 0;; ++i) {
        // Looked up afresh on each pass rather than kept from before, because the previous view's
        // handler may have answered and removed the request.
        auto *node = m_queue.find(id);
        // An answer given while a view was asked completed or cancelled the request.
        if (node == nullptr)
            return nullptr;
        if (i >= node->value->views.count())
            break;
        const CString viewName = *node->value->views[i];
        CView *view = nullptr;
        // Unlike a failing "pre-close-window" below, a view that cannot be found ends the asking
        // with the request still queued.
        TARN_PASS_ON_AT(findObjectChecked(&view, viewName), kFindViewLine);
        CAttrMap params;
        // The view gets the id and this closer's full name, which is what it needs to send its
        // answer back.
        params.findOrInsert("queue-id")->value.setInt(id);
        params.findOrInsert("window-closer")->value.setFromText(closerName);
        if (CError *error = view->runEvent("pre-close-window", params)) {
            // A view that cannot answer keeps its window open, and the caller hears why.
            m_queue.remove(id);
            return withLocation(error, kUnit, __LINE__, getFullName());
        }
    }
    // Closes only if every view already answered yes during its own event; otherwise the later
    // answers drive performClose.
    return withLocation(performClose(id), kUnit, kQueueCloseLine, getFullName());
}

// A confirmation never cancels: a view that denied while an earlier one had not answered yet keeps the request
// waiting, and its own later confirmation can still close the window.
CError *CWindowCloser::onConfirmCloseWindow(CAttrMap &params) {
    const int32_t id = queueIdOf(params);
    setAnswer(id, viewNameOf(params), true);
    return withLocation(performClose(id), kUnit, kConfirmCloseLine, getFullName());
}

// A denial cancels once every view before it has confirmed; otherwise the request waits for the earlier views.
CError *CWindowCloser::onDenyCloseWindow(CAttrMap &params) {
    // Example with views A, B, C: A confirms, then B denies; isDenied passes A, stops at B
    // answered but not confirmed, and the request is removed. Had B denied before A answered, the
    // walk would stop at A with false and the request would wait.
    const int32_t id = queueIdOf(params);
    setAnswer(id, viewNameOf(params), false);
    if (isDenied(id)) {
        m_queue.remove(id);
        return nullptr;
    }
    // The recorded denial leaves a false flag, so performClose does nothing. It can close only
    // when the denying name is not among the views and every listed view has confirmed.
    return withLocation(performClose(id), kUnit, kDenyCloseLine, getFullName());
}

// An unknown id or a name not in the list changes nothing and reports nothing.
void CWindowCloser::setAnswer(int32_t id, const CString &viewName, bool confirmed) {
    auto *node = m_queue.find(id);
    if (node == nullptr)
        return;
    CEntry *target = node->value;
    for (int32_t i = 0; i < target->views.count(); ++i)
        if (*target->views[i] == viewName) {
            target->answered[i] = true;
            target->confirmed[i] = confirmed;
            return;
        }
}

// With no views the loop does not run and the request counts as not denied.
bool CWindowCloser::isDenied(int32_t id) const {
    const auto *node = m_queue.find(id);
    if (node == nullptr)
        return false;
    const CEntry *target = node->value;
    for (int32_t i = 0; i < target->views.count(); ++i) {
        if (!target->answered[i])
            return false;
        if (!target->confirmed[i])
            return true;
    }
    return false;
}

// The entry is removed before the window's event runs, so any answer sent during or after it finds
// no request. A window that cannot be found returns an error and leaves the request queued.
CError *CWindowCloser::performClose(int32_t id) {
    auto *node = m_queue.find(id);
    if (node == nullptr)
        return nullptr;
    const CEntry *target = node->value;
    for (int32_t i = 0; i < target->views.count(); ++i)
        if (!target->answered[i] || !target->confirmed[i])
            return nullptr;
    CObject *window = nullptr;
    TARN_PASS_ON_AT(findObjectChecked(&window, target->window), kFindWindowLine);
    m_queue.remove(id);
    return withLocation(window->runEvent("perform-close-window"), kUnit, kPerformCloseWindowLine, getFullName());
}

} // namespace tarn
