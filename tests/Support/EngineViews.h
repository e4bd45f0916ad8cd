#pragma once
// Controls bound to a running engine: the engine and editor of UIParamEngine, and under "ui" the palette and
// window shared data that views need, then a root view "ui.main" (400 x 300) holding the controls of a test.
#include "Support/UIParamEngine.h"
#include "Support/ViewTree.h"

#include <string>
#include <vector>

namespace tarn::test {

class EngineViews : public UIParamEngine {
protected:
    void SetUp() override {
        UIParamEngine::SetUp();
        registerViewTestTypes();
    }

    // The views go under "ui.main"; the objects beside it under "ui", before it.
    std::string openViews(std::vector<TestElement> views, std::vector<TestElement> objects = {}) {
        objects.insert(objects.begin(), {element("test:dynamic-palette", "palette"),
                                         element("ui:window-shared-data", "window-shared-data")});
        objects.push_back(element("ui:view", "main", {{"is-root-view", "true"}, {"width", "400"}, {"height", "300"}},
                                  std::move(views)));
        return openEditor(std::move(objects));
    }

    template <class T = CObject>
    T *viewAt(const char *path) {
        return dynamic_cast<T *>(editor->findObject(path));
    }
    // Runs an event on the object at path with the given parameters; the error's message, or "".
    std::string run(const char *path, const char *event, std::vector<std::pair<std::string, std::string>> params = {}) {
        CObject *object = editor->findObject(path);
        if (object == nullptr)
            return std::string("no object ") + path;
        CAttrMap map;
        for (const auto &[name, value] : params)
            map.findOrInsert(CString(name.c_str()))->value.setFromText(CString(value.c_str()));
        return errorMessage(object->runEvent(CString(event), map));
    }
};

} // namespace tarn::test
