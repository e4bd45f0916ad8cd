#pragma once
// Selector rows on small compiled descriptions: the run-time templates a row builds its buttons from (a
// plain view stands in for the button class: the row only sets its attributes and runs its commands), the
// settings items behind the shared attributes in a scratch store, and an event bridge whose posts the test
// delivers on demand, as the editor thread would later.
#include "Support/DeliveringBridge.h"
#include "Support/ScratchStores.h"
#include "Support/TemplateElement.h"
#include "Support/ViewTree.h"

#include "Core/CLocalData.h"
#include "Core/CGlobalData.h"
#include "Platform/ThreadId.h"
#include "UI/Controls/CSelector.h"

#include <string>
#include <vector>

namespace tarn::test {

inline TestElement runtimeTemplate(const char *name, const char *type, Attrs attrs = {}) {
    return templateElement(name, type, element(type, "", std::move(attrs)));
}

// The templates of the editor description that a row uses, with a plain view as the button.
inline std::vector<TestElement> selectorTemplates() {
    return {runtimeTemplate("ui:button", "ui:view", {{"height", "20"}}),
            runtimeTemplate("ui:run-event-params", "core:object", {{"popup-tag", ""}}),
            runtimeTemplate("ui:param", "ui:param-data", {{"attr", ""}, {"value", ""}}),
            runtimeTemplate("ui:view-command", "ui:view-command",
                            {{"run-event-target", "."},
                             {"is-run-event-bridged", "false"},
                             {"state-target", "."},
                             {"toggle-attr-target", "."}})};
}

// The base attributes the description gives every selector, with a test's own put in.
inline Attrs selectorAttrs(Attrs more) {
    return overrideAttrs({{"active-button", "-1"},
                          {"button-count", "0"},
                          {"button-width", "compact"},
                          {"button-tag", "ui:button"},
                          {"is-right-click-allowed", "false"},
                          {"run-event-params-tag", "ui:run-event-params"},
                          {"param-data-tag", "ui:param"},
                          {"view-command-tag", "ui:view-command"}},
                         more);
}

// A manual value list of these items.
inline TestElement titleList(const char *name, std::vector<std::string> items) {
    std::vector<TestElement> paragraphs;
    for (const std::string &item : items)
        paragraphs.push_back(element("ui:textview-p", "p", {{"content", item}}));
    return element("ui:value-list-manual", name, {}, std::move(paragraphs));
}

// The three settings items of the selectors as the editor description keeps them, under "main.data".
inline TestElement settingsData() {
    return element("core:object", "data", {},
                   {element("core:shared-attribute", "ui-color-scheme",
                            {{"is-global", "false"}, {"attribute", "palette-name"}, {"def-value", "Military"}}),
                    element("core:shared-attribute", "ui-scale",
                            {{"is-global", "false"}, {"attribute", "scale"}, {"def-value", "1.0"}}),
                    element("core:shared-attribute", "oversampling-level",
                            {{"is-global", "true"}, {"attribute", "oversampling-level"}, {"def-value", "1"}})});
}

class Selectors : public Views {
protected:
    void SetUp() override {
        Views::SetUp();
        root->setEventBridge(&delivering, platform::currentThreadId());
    }
    void TearDown() override {
        delivering.queued.clear();
        Views::TearDown();
    }

    // Loads the settings data, the templates and the given views under "main".
    std::string loadRow(std::vector<TestElement> views) {
        std::vector<TestElement> children = {settingsData()};
        for (TestElement &t : selectorTemplates())
            children.push_back(std::move(t));
        for (TestElement &v : views)
            children.push_back(std::move(v));
        return load(std::move(children));
    }

    CSelector *selector(const char *path) { return dynamic_cast<CSelector *>(root->findObject(path)); }

    // "1" for the active button, "0" for the others, "-" for a missing one: "010".
    static std::string activeFlags(CSelector *row) {
        std::string flags;
        for (int32_t i = 0; i < row->buttonCount(); ++i) {
            CView *b = row->button(i);
            flags += b == nullptr ? "-" : str(b->getAttrString("is-active"));
        }
        return flags;
    }
    static std::vector<std::string> buttonAttrs(CSelector *row, const char *name) {
        std::vector<std::string> out;
        for (int32_t i = 0; i < row->buttonCount(); ++i)
            out.push_back(row->button(i) == nullptr ? "-" : str(row->button(i)->getAttrString(name)));
        return out;
    }
    // A click on button index as the window delivers it: the button's commands run.
    static std::string click(CSelector *row, int32_t index) {
        CAttrMap params;
        return errorMessage(row->button(index)->runCommand("mouse-release", &params));
    }
    static std::string localItem(const char *name) { return str(CLocalData::get()->readString(name, "<none>")); }
    static std::string globalItem(const char *name) { return str(CGlobalData::get()->readString(name, "<none>")); }
    std::string deliver() { return delivering.deliver(root); }

    ScratchStores stores;
    CDeliveringBridge delivering;
};

} // namespace tarn::test
