/*
 * Supplies the window-manager test doubles: a window, a closer that builds close requests as text,
 * and an opener that records popup requests as lines. The window keeps its counters, close
 * requests and hook holder in function-local statics that every window shares and that outlive a
 * single test. It joins the shared window data during init and leaves it during detach, and it
 * answers stacking questions from its "stack" attribute. registerWindowTestTypes registers the
 * view test types first, then these three classes.
 */
#include "Support/WindowTree.h"

#include "UI/CSectorMap.h"

namespace tarn::test {

// The class record must be set before init, so the object gets the attributes and events built by
// buildAttrTable.
CObject *CTestWindow::create(CObjectClass *record) {
    auto *window = new CTestWindow();
    window->setClassRecord(record);
    return window;
}

void CTestWindow::buildAttrTable(CObjectClass *record) {
    CObject::buildAttrTable(record);
    record->addEvent("constrain-window", static_cast<CEventHandler>([](CObject *) -> CError * {
                         ++constrainCount();
                         return nullptr;
                     }));
    record->addEvent("close-window", static_cast<CEventHandler>([](CObject *object) -> CError * {
                         // Records the full name of the object the event is sent to; the handler
                         // always returns null, so the request never fails.
                         closeRequests().push_back(str(object->getFullName()));
                         return nullptr;
                     }));
    // As the renderer sets its window up: the root view's sectors cover the laid-out root.
    record->addEvent("content-ready", static_cast<CEventHandler>([](CObject *object) -> CError * {
                         // The window's parent is its root view; if the parent, sector map or view
                         // area is missing, the handler returns no error and does nothing.
                         auto *rootView = dynamic_cast<CView *>(object->getParent());
                         if (rootView == nullptr || rootView->sectorMap() == nullptr || rootView->viewArea() == nullptr)
                             return nullptr;
                         const CRect size = rootView->viewArea()->totalRect();
                         // Any error from the sector map's resize becomes the event's result.
                         return rootView->sectorMap()->resize(rootView, size.width, size.height);
                     }));
}

int32_t &CTestWindow::quitCount() {
    static int32_t count = 0;
    return count;
}

std::vector<std::string> &CTestWindow::closeRequests() {
    static std::vector<std::string> requests;
    return requests;
}

int32_t &CTestWindow::constrainCount() {
    static int32_t count = 0;
    return count;
}

// Order matters: the base init runs first, then the root view's "window" attribute gets this
// window's full name, then the window registers. Without shared data, init succeeds and the window
// stays unregistered; a main window is marked before addWindow adds it.
CError *CTestWindow::init() {
    if (CError *error = CObject::init())
        return error;
    if (CError *error = getParent()->setAttrText("window", getFullName(), true))
        return error;
    auto *shared = dynamic_cast<CWindowSharedData *>(findObject("ui.window-shared-data"));
    if (shared == nullptr)
        return nullptr;
    if (getAttrBool("is-main-window"))
        shared->setMainWindow(this);
    return shared->addWindow(this);
}

void CTestWindow::detachFromParent() {
    // This runs before the base detach, so the lookup still starts from a window that has its
    // parent. Detach has no way to return an error, so any error from removal is logged and
    // released.
    if (auto *shared = dynamic_cast<CWindowSharedData *>(findObject("ui.window-shared-data")))
        logAndRelease(shared->removeWindow(this));
    CObject::detachFromParent();
}

CError *CTestWindow::updateWindowOrigin() {
    // Counts calls per window and does nothing else.
    ++originUpdates;
    return nullptr;
}

CPoint CTestWindow::windowOrigin() const { return CPoint{getAttrReal("actual-x"), getAttrReal("actual-y")}; }

bool CTestWindow::isBelowWindow(const CSharedWindow &other) const {
    const int32_t mine = getAttrInt("stack");
    const int32_t theirs = dynamic_cast<const CTestWindow &>(other).getAttrInt("stack");
    // The walk down from this window meets the other one only when both are in the chain and it lies lower.
    return !(mine > 0 && theirs > mine);
}

bool CTestWindow::isEmbeddedWindow() const { return getAttrBool("is-embedded"); }

void CTestWindow::postQuit() { ++quitCount(); }

std::string &CTestWindow::hookHolder() {
    static std::string holder;
    return holder;
}

void CTestWindow::installKeyboardHook() { hookHolder() = str(getFullName()); }

void CTestWindow::removeKeyboardHook() {
    // Clearing happens only when this window holds the hook, so another window's hook survives
    // this window's removal.
    if (hookHolder() == str(getFullName()))
        hookHolder().clear();
}

CObject *CTestCloser::create(CObjectClass *record) {
    auto *closer = new CTestCloser();
    closer->setClassRecord(record);
    return closer;
}

int32_t CTestCloser::addQueueEntry(const CString &windowName) {
    // An entry starts as "<window>:" and its id is its index; for example, id 0 followed by
    // appendQueueEntry(0, "a") gives "main: a".
    pending.push_back(str(windowName) + ":");
    return static_cast<int32_t>(pending.size()) - 1;
}

void CTestCloser::appendQueueEntry(int32_t id, const CString &viewName) {
    pending[static_cast<size_t>(id)] += " " + str(viewName);
}

CError *CTestCloser::queueClose(int32_t id) {
    // The entry's text at this moment is copied to started; pending keeps the entry, so its id
    // stays valid.
    started.push_back(pending[static_cast<size_t>(id)]);
    return nullptr;
}

CObject *CTestOpener::create(CObjectClass *record) {
    auto *opener = new CTestOpener();
    opener->setClassRecord(record);
    return opener;
}

CError *CTestOpener::queuePopup(const CString &openerName, const CString &templateName, const CString &popupName,
                                const CAttrMap &params, const CString &replaced, bool showErrors) {
    requests.push_back(str(openerName) + " " + str(templateName) + " " + str(popupName) + " " + str(replaced) + " " +
                       (showErrors ? "1" : "0") + " | " + mapText(params));
    return nullptr;
}

void registerWindowTestTypes() {
    registerViewTestTypes();
    // The entry with an empty name and null functions ends the table.
    static const CRegistryRecord table[] = {
        {"test:window", CTestWindow::create, CTestWindow::buildAttrTable},
        {"test:closer", CTestCloser::create, CObject::buildAttrTable},
        {"test:opener", CTestOpener::create, CObject::buildAttrTable},
        {"", nullptr, nullptr},
    };
    registerTestTypes(table);
}

} // namespace tarn::test
