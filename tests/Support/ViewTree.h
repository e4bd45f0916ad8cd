#pragma once
// View trees for tests: a probe view class whose commands are recorded and can fail, and a fixture that
// loads a small compiled description under "ui.palette" (a dynamic palette), "ui.window-shared-data" and a
// root view "main" of 400 x 300, with an event bridge on the tree so that listeners hear notifications.
#include "Support/ObjectTreeFixture.h"
#include "Support/SharedTreeLoader.h"

#include "Core/CClassRegistry.h"
#include "Core/CObjectClass.h"
#include "Other/CDynamicPalette.h"
#include "Platform/ThreadId.h"
#include "UI/CView.h"
#include "UI/CViewArea.h"
#include "UI/CViewAreaSolver.h"

#include <string>
#include <vector>

namespace tarn::test {

// A view whose commands are recorded and can be made to fail, and whose is-hidden setter can fail. A view
// with "watch" hears the "view-ready" of the view it names and notes that view's width then. Its members are
// defined in one unit, so that every test unit sees one class.
class CProbeView : public CView {
public:
    ~CProbeView() override;
    static CObject *create(CObjectClass *record);
    static void buildAttrTable(CObjectClass *record);
    CError *init() override;
    CError *runCommand(const CString &eventName, CAttrMap *params) override;
    CError *attrIsHidden(CAttrValue &value) override;

    std::vector<std::string> commands;
    std::string failing;
    bool failHidden = false;
    double widthAtReady = -1;
};

// Registers "test:dynamic-palette" and "test:probe-view" once.
void registerViewTestTypes();

using Attrs = std::vector<std::pair<std::string, std::string>>;

inline TestElement view(const char *name, Attrs attrs = {}, std::vector<TestElement> children = {}) {
    return element("test:probe-view", name, std::move(attrs), std::move(children));
}

// "ui" as an editor with popup windows has it: the palette and the window shared data with its closer and its
// opener, which makes its update timers (15 fps, waiting 5 s) from the template timerTag.
inline TestElement windowServices(const char *timerTag) {
    return element("core:object", "ui", {},
                   {element("test:dynamic-palette", "palette"),
                    element("ui:window-shared-data", "window-shared-data", {},
                            {element("ui:window-closer", "window-closer"),
                             element("ui:window-opener", "window-opener",
                                     {{"timer-tag", timerTag}, {"update-fps", "15"}, {"wait-timeout", "5"}})})});
}

class Views : public ObjectTree {
protected:
    void SetUp() override {
        ObjectTree::SetUp();
        registerViewTestTypes();
        // Notifications reach listeners below an owner of an event bridge, as under the editor's "ui".
        root->setEventBridge(&bridge, platform::currentThreadId());
    }

    // Loads the services and a root view "main" of 400 x 300 with the given children.
    std::string load(std::vector<TestElement> children, Attrs rootAttrs = {}, bool withShared = true) {
        TestElement description;
        std::vector<TestElement> services = {element("test:dynamic-palette", "palette")};
        if (withShared)
            services.push_back(element("ui:window-shared-data", "window-shared-data"));
        description.children.push_back(element("core:object", "ui", {}, std::move(services)));
        Attrs attrs = {{"is-root-view", "true"}, {"width", "400"}, {"height", "300"}};
        attrs.insert(attrs.end(), rootAttrs.begin(), rootAttrs.end());
        description.children.push_back(view("main", attrs, std::move(children)));
        return errorMessage(loader.load(root, description));
    }

    CProbeView *at(const char *path) { return dynamic_cast<CProbeView *>(root->findObject(path)); }
    // Gives a colour name a flat colour of one shade in "ui.palette"; the colour sets of the views under
    // "main" resolve again.
    void addColour(const char *name, uint8_t shade);
    std::string set(const char *path, const char *name, const char *value) {
        return errorMessage(at(path)->setAttr(name, value, true));
    }
    static double cell(CView *v, int32_t n) { return v->viewArea()->cell(n); }
    CViewAreaSolver *solver() { return at("main")->viewArea()->solver(); }
    int32_t reportedCount() {
        CViewAreaSolver::AreaList list = solver()->takeReported();
        return list.count();
    }

    DescriptionLoader loader;
    CRecordingBridge bridge;
};

} // namespace tarn::test
