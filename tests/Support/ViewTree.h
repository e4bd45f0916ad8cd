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

// A view whose commands are recorded and can be made to fail, and whose is-hidden setter can fail.
class CProbeView : public CView {
public:
    static CObject *create(CObjectClass *record) {
        auto *view = new CProbeView();
        view->setClassRecord(record);
        return view;
    }
    CError *runCommand(const CString &eventName, CAttrMap *) override {
        commands.push_back(str(eventName) + (isStateActive("hover") ? "+hover" : ""));
        if (str(eventName) == failing)
            return addError(nullptr, "tests/UI/Probe", 1, emptyString, "@tarnstr_Probe_run_Fail command failed");
        return nullptr;
    }
    CError *attrIsHidden(CAttrValue &value) override {
        if (failHidden)
            return addError(nullptr, "tests/UI/Probe", 2, emptyString, "@tarnstr_Probe_hidden_Fail hidden failed");
        return CView::attrIsHidden(value);
    }
    // A view with "watch" hears the "view-ready" of the view it names, and notes that view's width then.
    CError *init() override {
        if (CError *error = CView::init())
            return error;
        if (hasAttr("watch"))
            listenObject(findObject(getAttrString("watch"))->getFullName(), "view-ready", "seen-ready");
        return nullptr;
    }
    static void buildAttrTable(CObjectClass *record) {
        CView::buildAttrTable(record);
        record->addEvent("seen-ready", static_cast<CEventHandler>([](CObject *object) -> CError * {
                             auto *probe = static_cast<CProbeView *>(object);
                             auto *watched = dynamic_cast<CView *>(probe->findObject(probe->getAttrString("watch")));
                             probe->widthAtReady = watched->lastTotalRect().width;
                             return nullptr;
                         }));
    }
    std::vector<std::string> commands;
    std::string failing;
    bool failHidden = false;
    double widthAtReady = -1;
};

inline void registerViewTestTypes() {
    ensureRegistry();
    static const CRegistryRecord table[] = {
        {"test:dynamic-palette", CDynamicPalette::create, CObject::buildAttrTable},
        {"test:probe-view", CProbeView::create, CProbeView::buildAttrTable},
        {"", nullptr, nullptr},
    };
    for (const CRegistryRecord *record = table; record->creator != nullptr; ++record) {
        if (CClassRegistry::global().findCreator(record->typeName) != nullptr)
            continue;
        auto *classRecord = new CObjectClass();
        record->builder(classRecord);
        EXPECT_EQ(CObject::registerCreator(record->typeName, record->creator, classRecord), nullptr);
    }
}

using Attrs = std::vector<std::pair<std::string, std::string>>;

inline TestElement view(const char *name, Attrs attrs = {}, std::vector<TestElement> children = {}) {
    return element("test:probe-view", name, std::move(attrs), std::move(children));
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
