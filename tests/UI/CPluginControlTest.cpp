// The plug-in control against the engine of the test process and scratch settings stores: the messages its
// events send, the stored default preset it reads at init and again on each write of the item, and that the
// item is read from the product store alone, whichever store the user banks use.
#include "Support/NotingConnector.h"
#include "Support/PresetBytes.h"
#include "Support/UIParamEngine.h"

#include "Audio/CAudioPresetBank.h"
#include "UI/CDynListPresets.h"
#include "UI/CPluginControl.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarn::test {
namespace {

// Copies the bytes into a memory block and writes it as the named item of the given type; an empty
// PresetBytes writes an empty item, which the control reads as nothing stored.
void storeIn(CApplicationData *store, const char *item, uint32_t type, const PresetBytes &bytes) {
    CMemoryBlock block;
    block.assign(bytes.data(), static_cast<int32_t>(bytes.size()));
    store->write(item, block, nullptr, type);
}

// Writes the item "default-preset" as a preset; only a write to the product store CLocalData
// reaches the control, as the last test checks against the global store.
void storeDefault(CApplicationData *store, const PresetBytes &bytes) {
    storeIn(store, "default-preset", CApplicationData::kTypePreset, bytes);
}

// The names of the registry and preset messages sent since the last call (the client sends its own on
// opening and closing).
std::vector<std::string> takeSent() {
    std::vector<std::string> names;
    for (const std::string &message : CNotingConnector::sent()) {
        // The name is the text before the first blank; with no blank, find gives npos and substr
        // keeps the whole message.
        const std::string name = message.substr(0, message.find(' '));
        // A substring test, so "listen-registry", "unlisten-registry" and "set-default-preset" all
        // pass while other messages are dropped.
        if (name.find("registry") != std::string::npos || name.find("preset") != std::string::npos)
            names.push_back(name);
    }
    // Clearing the shared record makes each call report only what was sent after the previous one.
    CNotingConnector::sent().clear();
    return names;
}

// Fixture on the UI parameter engine that registers the noting connector type and keeps each
// editor root it opens in others until the test closes it or TearDown releases it.
class PluginControl : public UIParamEngine {
protected:
    void SetUp() override {
        UIParamEngine::SetUp();
        static const CRegistryRecord types[] = {
            {"test:noting-connector", CNotingConnector::create, CParamInterfaceClientConnector::buildAttrTable},
            {"", nullptr, nullptr},
        };
        registerTestTypes(types);
        // The record of sent messages is reached through a static accessor, so it is cleared here
        // lest messages from an earlier test show up.
        CNotingConnector::sent().clear();
    }

    void TearDown() override {
        // Roots the test closed were already taken out of others, so each root is released once,
        // and all of them before the base TearDown runs.
        for (CObject *other : others)
            releaseObject(other);
        others.clear();
        UIParamEngine::TearDown();
    }

    // An editor root with its own connector and client, the plug-in control as the product describes it
    // (an empty value drops an attribute) and the given objects.
    CObject *openControl(Attrs changes = {}, std::vector<TestElement> objects = {}) {
        // Each change replaces the default of that name; an empty value only removes it, so
        // {"param-registry", ""} leaves the control without a registry to listen on.
        Attrs attrs = {{"interface-client", "ui.interface-client"}, {"param-registry", "plugin.param-registry"}};
        for (const auto &[name, value] : changes) {
            std::erase_if(attrs, [&](const auto &entry) { return entry.first == name; });
            if (!value.empty())
                attrs.push_back({name, value});
        }
        // A root built by hand with its own notify server and the fixture's eventBridge, so the
        // posts made for this editor can be counted in eventBridge.posts.
        auto *root = new CObject();
        root->initRoot();
        root->setNotifyServer(new CNotifyServer());
        root->setEventBridge(&eventBridge, platform::currentThreadId());
        others.push_back(root);
        CAttrValue pointer;
        // The pointer to engineSlot is put on the root under "BaseConnectorRootPtr" before the
        // load, so it is already there when the children below are created.
        pointer.setPointer(&engineSlot);
        EXPECT_EQ(errorMessage(root->setAttrValue("BaseConnectorRootPtr", pointer, true)), "");
        // Each editor gets its own noting connector and client, so the messages of every open
        // editor land in the shared record that takeSent reads.
        std::vector<TestElement> children = {element("test:noting-connector", "interface-client-connector",
                                                     {{"base-connector", "plugin.interface-base-connector"}}),
                                             element("audio:interface-client", "interface-client",
                                                     {{"client-connector", "^interface-client-connector"},
                                                      {"group-names-param", "plugin.modMain.group-names"}}),
                                             element("ui:plugin-control", "plugin-control", attrs)};
        // Extra objects follow the control as further children of "ui".
        for (TestElement &object : objects)
            children.push_back(std::move(object));
        TestElement description;
        // Wrapping everything in "ui" makes the objects reachable as "ui.<name>" from the root,
        // which controlOf and the tests rely on.
        description.children.push_back(element("core:object", "ui", {}, std::move(children)));
        // A failed load fails the test but still returns the root, which stays in others for
        // TearDown.
        EXPECT_EQ(errorMessage(loader.load(root, description)), "");
        return root;
    }

    // Null when no control of that type was created under "ui".
    static CPluginControl *controlOf(CObject *root) {
        return dynamic_cast<CPluginControl *>(root->findObject("ui.plugin-control"));
    }

    void close(CObject *root) {
        // Taking the root out of others first keeps TearDown from releasing it a second time.
        std::erase(others, root);
        releaseObject(root);
    }

    std::vector<std::string> run(CObject *root, const char *event) {
        // Cleared first, so the result holds only the messages this event caused.
        CNotingConnector::sent().clear();
        EXPECT_EQ(errorMessage(controlOf(root)->runEvent(event)), "") << event;
        return takeSent();
    }

    // Roots opened and not yet closed, released by TearDown.
    std::vector<CObject *> others;
};

TEST_F(PluginControl, WithoutStoredDefaultItListensAndEachEventSendsItsMessage) {
    CObject *root = openControl();
    CPluginControl *control = controlOf(root);
    ASSERT_NE(control, nullptr);
    // With nothing stored, init sends only the listen message.
    EXPECT_EQ(takeSent(), std::vector<std::string>{"listen-registry"}) << "nothing to push";
    // A listener id other than -1 marks a control that listens; without a registry it stays -1, as
    // a later test checks.
    EXPECT_NE(control->registryListenerId(), -1);
    EXPECT_FALSE(control->hasDefaultPreset());

    struct Case {
        const char *event, *message;
    };
    for (const Case &c : {Case{"on-ab", "exchange-shadow-preset"}, Case{"on-copy", "update-shadow-preset"},
                          Case{"on-reset", "activate-default-preset"}})
        EXPECT_EQ(run(root, c.event), std::vector<std::string>{c.message}) << c.event;
    EXPECT_TRUE(run(root, "default-preset-update").empty()) << "still nothing stored";

    close(root);
    EXPECT_EQ(takeSent(), std::vector<std::string>{"unlisten-registry"})
        << "once, by the control; the client has it no more";
}

TEST_F(PluginControl, AStoredDefaultIsPushedWhenListeningAndAgainOnEveryWrite) {
    // Stored before the editor opens, so init reads it and pushes it right after listening.
    storeDefault(CLocalData::get(), presetStream("818w:First", {}));
    CObject *root = openControl();
    CPluginControl *control = controlOf(root);
    EXPECT_EQ(takeSent(), (std::vector<std::string>{"listen-registry", "set-default-preset"}));
    ASSERT_TRUE(control->hasDefaultPreset());
    EXPECT_EQ(str(control->defaultPreset().name), "818w:First");

    struct Case {
        const char *what;
        PresetBytes stored;
        const char *held;
    };
    PresetBytes damaged = presetStream("818w:Broken", {{"gain", valueBlock("plugin.modMain.gain", {3})}});
    // Cut five bytes short, the stream ends before the preset is whole, so it cannot be read.
    damaged.resize(damaged.size() - 5);
    const Case cases[] = {
        {"a new default", presetStream("818w:Second", {}), "818w:Second"},
        {"a damaged item keeps the last good one, pushed again", damaged, "818w:Second"},
        {"an empty item reads as nothing stored", {}, "818w:Second"},
    };
    for (const Case &c : cases) {
        eventBridge.posts.clear();
        storeDefault(CLocalData::get(), c.stored);
        // Each non-empty write posts one default-preset-update to the root's bridge; for the empty
        // item the posts are not checked.
        if (!c.stored.empty()) {
            ASSERT_EQ(eventBridge.posts.size(), 1u) << c.what;
            EXPECT_NE(eventBridge.posts[0].find("listener-proc=default-preset-update"), std::string::npos) << c.what;
        }
        EXPECT_TRUE(takeSent().empty()) << "nothing before the event runs: " << c.what;
        // The event pushes the held preset again in every case, the damaged and the empty one
        // included.
        EXPECT_EQ(run(root, "default-preset-update"), std::vector<std::string>{"set-default-preset"}) << c.what;
        EXPECT_EQ(str(control->defaultPreset().name), c.held) << c.what;
    }
}

TEST_F(PluginControl, AWriteReachesEveryOpenEditorOneEventLater) {
    CObject *first = openControl();
    CObject *second = openControl();
    // Drops the listen messages of both opens.
    takeSent();
    eventBridge.posts.clear();
    storeDefault(CLocalData::get(), presetStream("818w:Shared", {}));
    // One post for each open editor's control.
    ASSERT_EQ(eventBridge.posts.size(), 2u);
    for (CObject *root : {first, second}) {
        EXPECT_EQ(run(root, "default-preset-update"), std::vector<std::string>{"set-default-preset"});
        EXPECT_EQ(str(controlOf(root)->defaultPreset().name), "818w:Shared");
    }

    // A closed editor has left the store: the next write reaches only the other one.
    close(first);
    eventBridge.posts.clear();
    storeDefault(CLocalData::get(), presetStream("818w:Later", {}));
    EXPECT_EQ(eventBridge.posts.size(), 1u);
}

TEST_F(PluginControl, NotListeningSendsNothing) {
    storeDefault(CLocalData::get(), presetStream("818w:Held", {}));
    // The empty value removes "param-registry", so the control has no registry and its listener id
    // stays -1.
    CObject *root = openControl({{"param-registry", ""}});
    CPluginControl *control = controlOf(root);
    EXPECT_EQ(control->registryListenerId(), -1);
    EXPECT_TRUE(control->hasDefaultPreset()) << "read all the same";
    EXPECT_TRUE(takeSent().empty());
    for (const char *event : {"on-ab", "on-copy", "on-reset", "default-preset-update"})
        EXPECT_TRUE(run(root, event).empty()) << event;
    close(root);
    EXPECT_TRUE(takeSent().empty()) << "nothing to unlisten";
}

TEST_F(PluginControl, TheDefaultComesFromTheProductStoreWhileGlobalDataMovesOnlyTheBanks) {
    // The banks live in the shared store; a default there is no default.
    PresetBytes banks;
    // Built by hand: a count of 1, the name "Shared bank", another count of 1, then one preset
    // stream; read back, it gives the one bank "Shared bank".
    put32(banks, 1);
    putText(banks, "Shared bank");
    put32(banks, 1);
    const PresetBytes preset = presetStream("818w:InBank", {});
    banks.insert(banks.end(), preset.begin(), preset.end());
    storeIn(CGlobalData::get(), "shared-banks", CApplicationData::kTypeList, banks);
    storeDefault(CGlobalData::get(), presetStream("818w:Elsewhere", {}));

    // Both the control and the preset list get "is-global-data"; the list then reads its banks
    // from the global store, while the control still reads its default from the product store.
    CObject *root = openControl(
        {{"is-global-data", "true"}},
        {element("ui:dynlist-presets", "presets", {{"is-global-data", "true"}, {"store-name", "shared-banks"}})});
    CPluginControl *control = controlOf(root);
    auto *presets = dynamic_cast<CDynListPresets *>(root->findObject("ui.presets"));
    ASSERT_NE(presets, nullptr);
    ASSERT_EQ(presets->userBanks().count(), 1);
    EXPECT_EQ(str(presets->userBanks()[0]->name), "Shared bank");
    // The default written to the global store above is not taken.
    EXPECT_FALSE(control->hasDefaultPreset());
    EXPECT_EQ(takeSent(), std::vector<std::string>{"listen-registry"});

    eventBridge.posts.clear();
    storeDefault(CGlobalData::get(), presetStream("818w:StillElsewhere", {}));
    EXPECT_TRUE(eventBridge.posts.empty()) << "the control does not listen to the shared store";

    // A write to the product store posts once, and running the event then pushes it as the new
    // default.
    storeDefault(CLocalData::get(), presetStream("818w:Product", {}));
    ASSERT_EQ(eventBridge.posts.size(), 1u);
    EXPECT_EQ(run(root, "default-preset-update"), std::vector<std::string>{"set-default-preset"});
    EXPECT_EQ(str(control->defaultPreset().name), "818w:Product");
}

} // namespace
} // namespace tarn::test
