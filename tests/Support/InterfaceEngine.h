#pragma once
// The engine half of the editor channel in one process, for the tests of the interface and of the editor's
// parameter binding: the parameter definitions in the shared root and, under "plugin" in the instance root,
// the audio environment, the parameter and visualisation collectors, the in-process base connector, the
// interface base (32 undo steps) and the registries a test gives. An editor root reaches the engine through
// engineSlot (its "BaseConnectorRootPtr").
#include "Audio/CAudioInterfaceBase.h"
#include "Audio/CAudioInterfaceDataProvider.h"
#include "Audio/CAudioParamCollector.h"
#include "Audio/CAudioVizSlotManager.h"
#include "Core/CNotifyServer.h"
#include "Core/CResourceReader.h"
#include "Platform/ThreadId.h"
#include "Support/ObjectTreeFixture.h"
#include "Support/ScratchStores.h"
#include "Support/SharedTreeLoader.h"

#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace tarn::test {

class InterfaceEngine : public ObjectTree {
protected:
    using Attrs = std::vector<std::pair<std::string, std::string>>;

    void SetUp() override {
        ObjectTree::SetUp();
        CAudioVizSlotManager::shutdown();
        hadIndex = CResourceReader::indexCount() > 0;
        CResourceReader::buildIndex();
        stores = std::make_unique<ScratchStores>();
    }

    // Editors must be closed before this runs.
    void TearDown() override {
        ObjectTree::TearDown();
        stores.reset();
        CResourceReader::clearIndex();
        if (hadIndex)
            CResourceReader::buildIndex();
        CAudioVizSlotManager::shutdown();
    }

    // Loads the definitions and the engine with the registries, acquires the named parameters of
    // "plugin.modMain" and gives the interface base the host's side. A load error fails the test.
    void startEngine(const TestElement &definitions, std::vector<TestElement> registries,
                     std::initializer_list<const char *> params, CAudioInterfaceDataProvider &host) {
        startEngine(definitions, std::move(registries), std::vector<std::string>(params.begin(), params.end()), host);
    }
    void startEngine(const TestElement &definitions, std::vector<TestElement> registries,
                     const std::vector<std::string> &params, CAudioInterfaceDataProvider &host) {
        ASSERT_EQ(errorMessage(loader.load(shared, definitions)), "");
        std::vector<TestElement> children = {
            element("audio:audio-env", "audio-env"),
            element("audio:param-collector", "param-collector", {{"env", "^audio-env"}}),
            element("audio:viz-collector", "viz-collector",
                    {{"env", "^audio-env"}, {"param-collector", "^param-collector"}}),
            element("other:param-interface-base-connector-uni", "interface-base-connector"),
            element("audio:interface-base", "interface-base",
                    {{"base-connector", "^interface-base-connector"},
                     {"undo-count-max", "32"},
                     {"param-collector", "^param-collector"},
                     {"viz-collector", "^viz-collector"}})};
        for (TestElement &registry : registries)
            children.push_back(std::move(registry));
        TestElement engine;
        engine.children.push_back(element("core:object", "plugin", {}, std::move(children)));
        ASSERT_EQ(errorMessage(loader.load(root, engine)), "");
        plugin = root->findObject("plugin");
        collector = dynamic_cast<CAudioParamCollector *>(plugin->findObject(".param-collector"));
        base = dynamic_cast<CAudioInterfaceBase *>(plugin->findObject(".interface-base"));
        ASSERT_NE(collector, nullptr);
        ASSERT_NE(base, nullptr);
        for (const std::string &name : params)
            collector->acquireParam(("plugin.modMain." + name).c_str());
        collector->assignParams();
        engineSlot = root;
        base->setDataProvider(&host);
    }

    // A registry of the engine: the attributes given, then its links to the collector and the undo of the
    // interface base, and the definitions found under "audio" for "plugin".
    static TestElement engineRegistry(const char *name, Attrs attrs) {
        attrs.insert(attrs.end(), {{"param-collector", "^param-collector"},
                                   {"param-undo", "^interface-base"},
                                   {"def-name-prefix", ""},
                                   {"def-name-remap", "plugin=audio"}});
        return element("audio:param-registry", name, std::move(attrs));
    }

    // A number parameter of one element shown through the converter of "audio.paramcvt" named converter,
    // with the attributes more after its range and default.
    static TestElement numberDefinition(const char *name, const char *min, const char *max, const char *def,
                                        Attrs more = {}, const char *converter = "num") {
        Attrs attrs = {{"element-size", "1"},
                       {"converter", std::string("shared::audio.paramcvt.") + converter},
                       {"min-values", min},
                       {"max-values", max},
                       {"def-values", def}};
        attrs.insert(attrs.end(), more.begin(), more.end());
        return element("audio:param", name, std::move(attrs));
    }

    // The editor's link to the engine: the client connector "interface-client-connector" (of connectorType) and
    // the interface client "interface-client", which takes its group names from "plugin.modMain.group-names".
    static std::vector<TestElement>
    interfaceClient(const char *connectorType = "other:param-interface-client-connector-uni") {
        return {element(connectorType, "interface-client-connector",
                        {{"base-connector", "plugin.interface-base-connector"}}),
                element("audio:interface-client", "interface-client",
                        {{"client-connector", "^interface-client-connector"},
                         {"group-names-param", "plugin.modMain.group-names"}})};
    }

    // A parameter bridge of the interface client to the parameter of "plugin.modMain".
    static TestElement bridge(const char *name, const char *param) {
        return element(
            "ui:param-bridge", name,
            {{"interface-client", "ui.interface-client"}, {"param", std::string("plugin.modMain.") + param}});
    }

    // A new editor root that posts through eventBridge and reaches the engine through engineSlot; "" or the
    // error of linking it.
    std::string newEditorRoot(CObject *&editor, CObjectEventBridge &eventBridge) {
        editor = new CObject();
        editor->initRoot();
        editor->setNotifyServer(new CNotifyServer());
        editor->setEventBridge(&eventBridge, platform::currentThreadId());
        CAttrValue pointer;
        pointer.setPointer(&engineSlot);
        return errorMessage(editor->setAttrValue("BaseConnectorRootPtr", pointer, true));
    }

    std::unique_ptr<ScratchStores> stores;
    bool hadIndex = false;
    DescriptionLoader loader;
    CObject *engineSlot = nullptr;
    CObject *plugin = nullptr;
    CAudioParamCollector *collector = nullptr;
    CAudioInterfaceBase *base = nullptr;
};

} // namespace tarn::test
