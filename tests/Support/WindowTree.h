#pragma once
// Editor trees with several windows, for the window manager's tests: "ui" holds the palette, the window
// shared data (with a recording closer and opener) and, when asked, global settings; every other top-level
// element is a window's root view. A window is a "test:window" child of its root view that registers with
// the shared data in init and leaves in detach, as the window renderer does; its screen origin is its
// "actual-x" and "actual-y", its place in the system stacking order its "stack" (1 topmost, 0 in no chain)
// and its embedding "is-embedded".
#include "Support/ViewTree.h"

#include "UI/CPopupQueue.h"
#include "UI/CSharedWindow.h"
#include "UI/CWindowCloseQueue.h"
#include "UI/CWindowSharedData.h"

#include <string>
#include <vector>

namespace tarn::test {

class CTestWindow : public CObject, public CSharedWindow {
public:
    static CObject *create(CObjectClass *record);
    static void buildAttrTable(CObjectClass *record);

    CError *init() override;
    void detachFromParent() override;

    CError *updateWindowOrigin() override;
    CPoint windowOrigin() const override;
    bool isBelowWindow(const CSharedWindow &other) const override;
    bool isEmbeddedWindow() const override;
    void postQuit() override;
    void installKeyboardHook() override;
    void removeKeyboardHook() override;

    // Which window holds the keyboard hook ("" none), over every window.
    static std::string &hookHolder();

    // How often the process was asked to quit, over every window.
    static int32_t &quitCount();
    // "constrain-window" runs, over every window.
    static int32_t &constrainCount();
    // Windows asked to close ("close-window"), by full name, over every window.
    static std::vector<std::string> &closeRequests();
    int32_t originUpdates = 0;
};

// The closer: each request as "<window>: <view> <view> ...", recorded when it starts.
class CTestCloser : public CObject, public CWindowCloseQueue {
public:
    static CObject *create(CObjectClass *record);
    int32_t addQueueEntry(const CString &windowName) override;
    void appendQueueEntry(int32_t id, const CString &viewName) override;
    CError *queueClose(int32_t id) override;
    std::vector<std::string> pending;
    std::vector<std::string> started;
};

// The opener: each request as "<opener> <template> <name> <replaced> <showErrors> | <attributes>".
class CTestOpener : public CObject, public CPopupQueue {
public:
    static CObject *create(CObjectClass *record);
    CError *queuePopup(const CString &opener, const CString &templateName, const CString &popupName,
                       const CAttrMap &params, const CString &replaced, bool showErrors) override;
    std::vector<std::string> requests;
};

void registerWindowTestTypes();

// The user moved the pointer: the position and the tracking position follow, as after a mouse event.
inline void moveCursor(CWindowSharedData *shared, double x, double y) {
    shared->hid.x = shared->hid.trackX = x;
    shared->hid.y = shared->hid.trackY = y;
}

inline TestElement testWindow(Attrs attrs = {}) { return element("test:window", "win", std::move(attrs)); }

// A root view of w x h with a window whose origin is (x, y).
inline TestElement rootView(const char *name, double w, double h, double x, double y, Attrs attrs = {},
                            std::vector<TestElement> children = {}, Attrs windowAttrs = {}) {
    Attrs all = {{"is-root-view", "true"}, {"width", std::to_string(w)}, {"height", std::to_string(h)}};
    all.insert(all.end(), attrs.begin(), attrs.end());
    windowAttrs.push_back({"actual-x", std::to_string(x)});
    windowAttrs.push_back({"actual-y", std::to_string(y)});
    // As in the descriptions: the window's is-blocked follows its root view's.
    windowAttrs.push_back({"is-blocked", "{*/^ is-blocked}"});
    children.push_back(testWindow(windowAttrs));
    return view(name, all, std::move(children));
}

// A window "main" of 400 x 300 at screen (100, 200) holding an overlay view "box" of 100 x 80 at (50, 40).
inline TestElement boxWindow() {
    return rootView(
        "main", 400, 300, 100, 200, {},
        {view("box", {{"placement", "overlay"}, {"outer-border", "L50 T40"}, {"width", "100"}, {"height", "80"}})});
}

class WindowTrees : public Views {
protected:
    void SetUp() override {
        Views::SetUp();
        registerWindowTestTypes();
        CTestWindow::quitCount() = 0;
        CTestWindow::constrainCount() = 0;
        CTestWindow::hookHolder().clear();
        CTestWindow::closeRequests().clear();
    }

    std::string loadWindows(std::vector<TestElement> windows, Attrs settings = {}, bool withSettings = false) {
        TestElement description;
        std::vector<TestElement> services = {
            element("test:dynamic-palette", "palette"),
            element("ui:window-shared-data", "window-shared-data", {},
                    {element("test:closer", "window-closer"), element("test:opener", "window-opener")})};
        if (withSettings)
            services.push_back(element("core:object", "global-settings", std::move(settings)));
        description.children.push_back(element("core:object", "ui", {}, std::move(services)));
        for (TestElement &window : windows)
            description.children.push_back(std::move(window));
        return errorMessage(loader.load(root, description));
    }

    CWindowSharedData *shared() { return dynamic_cast<CWindowSharedData *>(root->findObject("ui.window-shared-data")); }
    CTestCloser *closer() {
        return dynamic_cast<CTestCloser *>(root->findObject("ui.window-shared-data.window-closer"));
    }
    CTestOpener *opener() {
        return dynamic_cast<CTestOpener *>(root->findObject("ui.window-shared-data.window-opener"));
    }
    CTestWindow *window(const char *rootPath) {
        return dynamic_cast<CTestWindow *>(root->findObject((std::string(rootPath) + ".win").c_str()));
    }
    CView *viewAt(const char *path) { return dynamic_cast<CView *>(root->findObject(path)); }
    // The full name of the view found at a screen point, or "null".
    std::string hit(double x, double y, int32_t hintMode = 0) {
        CView *found = shared()->findViewAtPoint(x, y, hintMode);
        return found == nullptr ? "null" : str(found->getFullName());
    }
    // The window list as "a b c".
    std::string windowNames() {
        std::string names;
        for (int32_t i = 0; i < shared()->windowCount(); ++i)
            names += (names.empty() ? "" : " ") + str(shared()->windowName(i));
        return names;
    }
};

} // namespace tarn::test
