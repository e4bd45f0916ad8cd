/*
 * Exercises the parameter interface between an audio engine and the editors that attach to it.
 * Each test starts an engine with a small parameter tree and two registries, then opens editor
 * trees whose clients reach the engine through its base connector. Probe classes stand in for
 * editor listeners, for the host's data provider and for the visualisation processor, and record
 * what they hear as strings that the tests compare. Fixture helpers make changes the way an editor
 * control would, read values back under the parameter lock, and keep open editors in a deque so
 * that references to them stay valid. The tests cover ids, undo history, registries and presets,
 * message validation, thread hand-off and teardown.
 */
#include "Audio/CAudioInterfaceBase.h"
#include "Audio/CAudioInterfaceClient.h"
#include "Audio/CAudioInterfaceDataProvider.h"
#include "Audio/CAudioInterfaceVizProcessor.h"
#include "Audio/CAudioParamChangeContext.h"
#include "Audio/CAudioParam.h"
#include "Audio/CAudioParamChange.h"
#include "Audio/CAudioParamCollector.h"
#include "Audio/CAudioParamConverter.h"
#include "Audio/CAudioParamLock.h"
#include "Audio/CAudioParamRegistry.h"
#include "Audio/CAudioPreset.h"
#include "Audio/CAudioPresetBank.h"
#include "Audio/CAudioVizSlotManager.h"
#include "Core/CMemoryWriteBuffer.h"
#include "Core/CNotifyServer.h"
#include "Core/CResourceReader.h"
#include "Support/ObjectTreeFixture.h"
#include "Support/SharedTreeLoader.h"
#include "Other/CInterfaceMessage.h"
#include "Other/CParamInterfaceListeners.h"
#include "Other/CParamInterfaceUni.h"
#include "Platform/ThreadId.h"
#include "Support/DecimalConverter.h"
#include "Support/InterfaceEngine.h"
#include "Support/TemplateElement.h"
#include "Support/ScratchStores.h"
#include "UI/CVizExchange.h"

#include <atomic>
#include <deque>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace tarn::test {
namespace {

using Names = std::vector<std::string>;

// Values show as "G" and a whole number.
using CIfaceConverter = CDecimalConverter<0, 'G'>;

// The binding's face as the interface sees it: fixed counts and rate, and a log of the host's gestures.
class CTestProvider : public CAudioInterfaceDataProvider {
public:
    // Fixed answers: the tests expect exactly these counts and the 48000 rate to arrive unchanged
    // in every editor's client.
    uint32_t getInternalChannelCount() override { return 4; }
    uint32_t getGroupCount() override { return 3; }
    uint32_t getInputChannelCount() override { return 1; }
    uint32_t getOutputChannelCount() override { return 1; }
    uint32_t getSideChainChannelCount() override { return 0; }
    double getSampleRate() override { return 48000.0; }
    // Each host edit gesture is logged as "begin <param> <group> <element>", so the log shows when
    // a gesture starts and which element it covers.
    void beginParamEdit(CAudioParam *param, int32_t group, int32_t element) override {
        log.push_back("begin " + str(param->getName()) + " " + std::to_string(group) + " " + std::to_string(element));
    }
    void endParamEdit(CAudioParam *param, int32_t group, int32_t element) override {
        log.push_back("end " + str(param->getName()) + " " + std::to_string(group) + " " + std::to_string(element));
    }
    // Logged so a test can see an editor's import-channel-labels event reach the provider.
    void importChannelLabels() override { log.push_back("import"); }
    // Builds up across a test unless a test clears it; some tests check only its size, to count
    // begins and ends.
    std::vector<std::string> log;
};

// Keeps what an editor's parameter listener hears: "info" or "info+values", then "value g=<group> v=<first>".
class CParamProbe : public CParamInterfaceParamListener {
public:
    // Loads the info block the way a real listener would; if the load fails, its error goes back
    // to the caller and nothing is recorded. defined keeps whether the parameter reported itself
    // as defined.
    CError *onParamInfo(CInputStream &stream) override {
        CAudioParamInfo info;
        if (CError *error = info.load(stream))
            return error;
        defined = info.defined != 0;
        events.push_back(defined ? "info" : "info-undefined");
        return nullptr;
    }
    // Records the group and the first element truncated to int; for example, 6.0 in group 0 gives
    // "value g=0 v=6". A change with no elements or no values records only the group and leaves
    // last as it was.
    void onParamValue(const CAudioParamChange &change) override {
        std::string e = "value g=" + std::to_string(change.group);
        if (change.elementCount > 0 && change.values != nullptr) {
            e += " v=" + std::to_string(static_cast<int>(change.values[0]));
            last = change.values[0];
        }
        events.push_back(e);
    }
    bool defined = false;
    // -1 means no value has arrived yet; every parameter range in the tree starts at 0, so -1
    // cannot be mistaken for a real value.
    double last = -1.0;
    std::vector<std::string> events;
};

// Records a registry listener's callbacks in arrival order, and keeps the latest program names,
// the latest factory names and the latest preset.
class CRegistryProbe : public CParamInterfaceRegistryListener {
public:
    void onRegistryListen() override { events.push_back("listen"); }
    // Logs "<programs|factory> <registry id> <current> <count>", then replaces the matching name
    // list as a whole, so the list always holds the names from the latest update of that kind.
    void onRegistryUpdate(bool factory, const CString &registryId, const CStringList &list, int32_t current) override {
        events.push_back(std::string(factory ? "factory" : "programs") + " " + str(registryId) + " " +
                         std::to_string(current) + " " + std::to_string(list.count()));
        Names &target = factory ? factoryNames : programNames;
        target.clear();
        for (const CString *name : list)
            target.push_back(str(*name));
    }
    // The preset is copied, so a test can keep it and apply it again after the registry has sent
    // others.
    void onPresetData(uint32_t tag, const CAudioPreset &preset) override {
        events.push_back("preset " + std::to_string(tag) + " " + str(preset.name));
        lastPreset.copyFrom(preset);
    }
    // Only the bank's preset count is logged.
    void onBankData(uint32_t tag, const CAudioPresetBank &bank) override {
        events.push_back("bank " + std::to_string(tag) + " " + std::to_string(bank.count()));
    }
    std::vector<std::string> events;
    Names programNames, factoryNames;
    CAudioPreset lastPreset;
};

// Pointers into one editor tree. Only root is owned here; closeEditor or TearDown releases it, and
// the other three must not be used after that. Any of them is null if the load failed or the
// object was not found.
struct Editor {
    CObject *root = nullptr;
    CAudioInterfaceClient *client = nullptr;
    CParamInterfaceClientConnectorUni *connector = nullptr;
    CVizExchange *viz = nullptr;
};

// Builds one audio:param element with one value per element, the shared numeric converter, and the
// range and default given as strings. For example, number("gain", "0", "10", "1", true) gives a
// storable parameter from 0 to 10 with default 1.
TestElement number(const char *name, const char *min, const char *max, const char *def, bool storable) {
    std::vector<std::pair<std::string, std::string>> attrs = {{"element-size", "1"},
                                                              {"converter", "shared::audio.paramcvt.num"},
                                                              {"min-values", min},
                                                              {"max-values", max},
                                                              {"def-values", def}};
    if (storable)
        attrs.push_back({"is-storable", "true"});
    return element("audio:param", name, attrs);
}

// Starts a fresh engine for each test with the parameter tree below, and offers helpers to open
// editors and to change and read parameters. The recording bridge and the provider are members, so
// they outlive every editor of the test.
class ParamInterface : public InterfaceEngine {
protected:
    void SetUp() override {
        InterfaceEngine::SetUp();
        CClassRegistry &registry = CClassRegistry::global();
        // The class registry is global and outlives a single test, so the converter class is
        // created and registered only when no creator of that name exists yet.
        if (registry.findCreator("test:iface-cvt") == nullptr) {
            auto *record = new CObjectClass();
            CObject::buildAttrTable(record);
            ASSERT_EQ(CObject::registerCreator("test:iface-cvt", CIfaceConverter::create, record), nullptr);
        }

        // audio.paramcvt.num is the test converter that every number references as
        // shared::audio.paramcvt.num, which is why values display as "G" and a whole number.
        // modMain holds gain (0..10, default 1), level (0..100, default 0), group-names (0..9,
        // default 7) and a string preset-name that defaults to "Default".
        TestElement definitions;
        definitions.children.push_back(
            element("core:object", "audio", {},
                    {element("core:object", "paramcvt", {}, {element("test:iface-cvt", "num")}),
                     number("param-enable-viz", "0", "1", "0", false),
                     element("core:object", "modMain", {},
                             {number("gain", "0", "10", "1", true), number("level", "0", "100", "0", true),
                              number("group-names", "0", "9", "7", false),
                              element("audio:param", "preset-name",
                                      {{"element-size", "1"},
                                       {"data-type", "string"},
                                       {"converter", "shared::audio.paramcvt.num"},
                                       {"def-values", "Default"}})})}));
        // Two registries are defined: TWIO over modMain.io-params, and the master 818w over
        // modMain, which names its presets through preset-name and lists a factory file. The
        // parameter names and the provider are handed to startEngine along with them.
        ASSERT_NO_FATAL_FAILURE(
            startEngine(definitions,
                        {engineRegistry("param-registry-io", {{"id", "TWIO"},
                                                              {"hierarchy", "plugin.modMain.io-params"},
                                                              {"preset-naming", "Routing preset"}}),
                         engineRegistry("param-registry", {{"id", "818w"},
                                                           {"hierarchy", "plugin.modMain"},
                                                           {"is-master", "true"},
                                                           {"preset-naming", "Master preset"},
                                                           {"preset-name-param", "plugin.modMain.preset-name"},
                                                           {"file", "FactoryROM.cbf"}})},
                        {"gain", "level", "group-names", "preset-name"}, provider));
        // Both lookups are relative to the plugin object. The tests need the master registry for
        // program checks and the base connector for client counts and raw messages.
        master = dynamic_cast<CAudioParamRegistry *>(plugin->findObject(".param-registry"));
        baseConnector =
            dynamic_cast<CParamInterfaceBaseConnectorUni *>(plugin->findObject(".interface-base-connector"));
        ASSERT_NE(master, nullptr);
        ASSERT_NE(baseConnector, nullptr);
    }

    // Editors closed during the test have a null root and are skipped. The rest are released
    // before InterfaceEngine::TearDown runs.
    void TearDown() override {
        for (Editor &editor : editors)
            if (editor.root != nullptr)
                releaseObject(editor.root);
        editors.clear();
        InterfaceEngine::TearDown();
    }

    // vizClient is the exchange's interface-client path; a test can pass a path that resolves to
    // nothing to make the load fail. The client reads group names from modMain.group-names, which
    // is why every editor starts out holding one parameter listener.
    TestElement editorDescription(const char *vizClient = "^interface-client") {
        TestElement description;
        // The template is the one that the exchange's timer-tag attribute below names.
        description.children.push_back(templateElement("test-timer", "core:object", element("core:object", "t")));
        description.children.push_back(
            element("core:object", "ui", {},
                    {element("other:param-interface-client-connector-uni", "interface-client-connector",
                             {{"base-connector", "plugin.interface-base-connector"}}),
                     element("audio:interface-client", "interface-client",
                             {{"client-connector", "^interface-client-connector"},
                              {"group-names-param", "plugin.modMain.group-names"}}),
                     element("ui:viz-exchange", "viz-exchange",
                             {{"interface-client", vizClient}, {"viz-fps", "30.0"}, {"timer-tag", "test-timer"}})}));
        return description;
    }

    // An editor root as the editor object makes it, with the editor's tree loaded; no window.
    Editor &openEditor(std::string *error = nullptr, const char *vizClient = "^interface-client") {
        // Each root gets its own notify server and the recording bridge, bound to the calling
        // thread. The engine slot is handed to the root as BaseConnectorRootPtr before the editor
        // tree is loaded.
        Editor editor;
        editor.root = new CObject();
        editor.root->initRoot();
        editor.root->setNotifyServer(new CNotifyServer());
        editor.root->setEventBridge(&bridge, platform::currentThreadId());
        CAttrValue pointer;
        pointer.setPointer(&engineSlot);
        EXPECT_EQ(errorMessage(editor.root->setAttrValue("BaseConnectorRootPtr", pointer, true)), "");
        std::string loadError = errorMessage(loader.load(editor.root, editorDescription(vizClient)));
        // With an error pointer the caller checks the load failure itself; without one, any load
        // error fails the test here.
        if (error != nullptr)
            *error = loadError;
        else
            EXPECT_EQ(loadError, "");
        // These lookups return null when the load failed, which is why tests that pass an error
        // pointer leave the pointers alone.
        editor.client = dynamic_cast<CAudioInterfaceClient *>(editor.root->findObject("ui.interface-client"));
        editor.connector =
            dynamic_cast<CParamInterfaceClientConnectorUni *>(editor.root->findObject("ui.interface-client-connector"));
        editor.viz = dynamic_cast<CVizExchange *>(editor.root->findObject("ui.viz-exchange"));
        // A failed editor is stored too, so that TearDown releases its root. push_back on a deque
        // keeps references to earlier elements valid, and the tests rely on this when they hold
        // several Editor& at once.
        editors.push_back(editor);
        return editors.back();
    }

    // root becomes null so that TearDown does not release it a second time.
    void closeEditor(Editor &editor) {
        releaseObject(editor.root);
        editor.root = nullptr;
    }

    CAudioParam *param(const char *name) {
        return collector->findParam((std::string("plugin.modMain.") + name).c_str());
    }

    // Reads the first element of group g under the parameter lock, so the read does not race a
    // change made on another thread. A group with no elements yields -1.
    double value(const char *name, int32_t g = 0) {
        CAudioParam *p = param(name);
        CAudioParamLock hold(*p, nullptr);
        return p->valueSnapshot.getElementCount(g) > 0 ? p->valueSnapshot.getValues(g)[0] : -1.0;
    }

    // A change of one element as an editor control makes it.
    void change(Editor &editor, int32_t listenerId, const char *name, double v, int32_t undoId, int32_t g = 0,
                int32_t element = 0) {
        // The change description is copied from the parameter's info under the lock, then narrowed
        // to one element. values points at the argument v, so the record is valid only for the
        // synchronous changeParam call. An undoId of -1 makes the change outside any step.
        CAudioParam *p = param(name);
        CAudioParamChange record;
        {
            CAudioParamLock hold(*p, nullptr);
            p->info.describeChange(record);
        }
        record.group = g;
        record.firstElement = element;
        record.elementCount = 1;
        record.values = &v;
        editor.client->changeParam(listenerId, record, undoId);
    }

    // Copies a string list into std::strings so that gtest can compare and print it.
    static Names names(const CStringList &list) {
        Names out;
        for (const CString *name : list)
            out.push_back(str(*name));
        return out;
    }

    // Runs a message built by hand on an editor's client as the connector runs queued messages.
    static std::string runOnClient(Editor &editor, CInterfaceMessage &message) {
        // Moves the message bytes into a block and queues them on the editor's connector, the way
        // base data arrives. The returned string is always empty.
        CMemoryBlock block;
        message.takeBlock(block);
        editor.connector->queueBaseData(block);
        return "";
    }

    // Records each post that the editor roots make, so tests can count cross-thread announcements.
    CRecordingBridge bridge;
    // Shared by every editor of a test, so its log collects host edit gestures from all of them.
    CTestProvider provider;
    CAudioParamRegistry *master = nullptr;
    CParamInterfaceBaseConnectorUni *baseConnector = nullptr;
    // A deque rather than a vector, because openEditor returns references into it that must stay
    // valid as more editors are opened.
    std::deque<Editor> editors;
};

TEST_F(ParamInterface, TwoEditorsGetTheirIdsAndAGestureReachesTheOtherEditorAndTheHost) {
    Editor &a = openEditor();
    Editor &b = openEditor();
    ASSERT_NE(a.client, nullptr);
    ASSERT_NE(b.client, nullptr);
    // Client ids follow the order in which editors are opened, starting at 0.
    EXPECT_EQ(a.client->getClientId(), 0);
    EXPECT_EQ(b.client->getClientId(), 1);
    // The first answers ran inside init: the history, the counts, the rate.
    EXPECT_EQ(names(a.client->getUndoHistoryNames()), Names{"Undo history start"});
    EXPECT_EQ(a.client->getInternalChannelCount(), 4);
    EXPECT_EQ(a.client->getGroupCount(), 3);
    EXPECT_EQ(a.client->getInputChannelCount(), 1);
    EXPECT_EQ(a.client->getSampleRate(), 48000.0);

    CParamProbe probeA, probeB;
    // The group-names listener took id 1 of each editor; the next ids follow.
    const int32_t idA = a.client->listenParam("plugin.modMain.gain", &probeA);
    const int32_t idB = b.client->listenParam("plugin.modMain.gain", &probeB);
    // 65538 is 65536 + 2: the expected ids carry client 1 in the upper half and the per-client
    // number in the lower half.
    EXPECT_EQ(idA, 2);
    EXPECT_EQ(idB, 65538);
    CRegistryProbe regA, regB;
    int32_t regIdA = 0, regIdB = 0;
    a.client->listenRegistry("plugin.param-registry", &regA, &regIdA);
    b.client->listenRegistry("plugin.param-registry", &regB, &regIdB);
    // Registry ids are counted apart from parameter ids, so each editor's first registry listener
    // gets 1 within its own range.
    EXPECT_EQ(regIdA, 1);
    EXPECT_EQ(regIdB, 65537);
    // Listening answers at once with the parameter's info and its current default value of 1,
    // before any change is made.
    EXPECT_EQ(probeB.events, (Names{"info", "value g=9999 v=1", "value g=0 v=1"}));

    // createUndoData opens a step and returns its id; the first step of the test gets 1.
    const int32_t undo = a.client->createUndoData("Gain", false, 0);
    EXPECT_EQ(undo, 1);
    change(a, idA, "gain", 5, undo);
    change(a, idA, "gain", 6, undo);
    // Two writes to the same element inside one step begin the host edit only once.
    EXPECT_EQ(provider.log, Names{"begin plugin.modMain.gain 0 0"}) << "one begin per element within the step";
    EXPECT_EQ(probeB.last, 6.0);
    EXPECT_EQ(probeA.last, 6.0) << "the sender hears its own change";
    // Submitting the step ends the host edit it began and publishes its label, so b's history
    // grows even though only a changed gain.
    a.client->submitUndoData(undo, "");
    EXPECT_EQ(provider.log, (Names{"begin plugin.modMain.gain 0 0", "end plugin.modMain.gain 0 0"}));
    EXPECT_EQ(names(b.client->getUndoHistoryNames()), (Names{"Undo history start", "Gain"}));
    EXPECT_EQ(b.client->getUndoHistoryPos(), 1);

    change(a, idA, "gain", 2, -1);
    EXPECT_EQ(value("gain"), 2.0);
    EXPECT_EQ(provider.log.size(), 2u) << "a change outside a step begins no host edit";

    // Ids of a second opening of an editor come from a new client.
    closeEditor(a);
    Editor &c = openEditor();
    EXPECT_EQ(c.client->getClientId(), 2);
    // Once a has left, only b and c remain registered.
    EXPECT_EQ(baseConnector->clientCount(), 2);
}

TEST_F(ParamInterface, TheHistoryKeepsThirtyTwoStepsAndMovesBothWays) {
    Editor &a = openEditor();
    CParamProbe probe;
    const int32_t id = a.client->listenParam("plugin.modMain.level", &probe);
    // Thirty-three steps, each setting level to its own number, so step i leaves level at i.
    for (int i = 1; i <= 33; ++i) {
        const int32_t undo = a.client->createUndoData(("Step " + std::to_string(i)).c_str(), false, 0);
        change(a, id, "level", i, undo);
        a.client->submitUndoData(undo, "");
    }
    const Names labels = names(a.client->getUndoHistoryNames());
    // The history keeps the start label plus the newest 32 steps, so step 1 is dropped and
    // labels[1] is "Step 2".
    ASSERT_EQ(labels.size(), 33u);
    EXPECT_EQ(labels.front(), "Undo history start");
    EXPECT_EQ(labels[1], "Step 2") << "the oldest step fell out";
    EXPECT_EQ(a.client->getUndoHistoryPos(), 32);

    // Position 30 is the 30th kept step, which is step 31 because step 1 fell out, so level goes
    // back to 31.
    a.client->setUndoHistoryPos(30);
    EXPECT_EQ(value("level"), 31.0);
    EXPECT_EQ(a.client->getUndoHistoryPos(), 30);
    EXPECT_EQ(probe.last, 31.0) << "undo reaches the listening editor";
    a.client->setUndoHistoryPos(32);
    EXPECT_EQ(value("level"), 33.0);
    a.client->setUndoHistoryPos(40);
    EXPECT_EQ(a.client->getUndoHistoryPos(), 32) << "a position out of range changes nothing";

    // A step that recorded nothing adds nothing.
    const int32_t empty = a.client->createUndoData("Nothing", false, 0);
    // The new label is dropped along with the empty step.
    a.client->submitUndoData(empty, "Renamed");
    EXPECT_EQ(names(a.client->getUndoHistoryNames()).size(), 33u);
    // A removed step ends its edits and keeps its change.
    const int32_t dropped = a.client->createUndoData("Dropped", false, 0);
    change(a, id, "level", 50, dropped);
    // Removing the step ends its host edit and closes it without undoing, so level stays at 50 and
    // no step is left open.
    a.client->removeUndoData(dropped);
    EXPECT_EQ(value("level"), 50.0);
    EXPECT_EQ(provider.log.back(), "end plugin.modMain.level 0 0");
    EXPECT_EQ(base->openUndoDataCount(), 0);
}

TEST_F(ParamInterface, RegistriesProgramsPresetsBanksABAndTheDefaultPreset) {
    Editor &a = openEditor();
    Editor &b = openEditor();
    CRegistryProbe reg, other, io, none;
    int32_t id = 0, otherId = 0, ioId = 0, noneId = 0;
    // The master answers synchronously, so reg.events is complete by the time listenRegistry
    // returns.
    a.client->listenRegistry("plugin.param-registry", &reg, &id);
    ASSERT_EQ(reg.events.size(), 3u);
    EXPECT_EQ(reg.events[0], "programs 818w 0 8");
    EXPECT_EQ(reg.events[1], "factory 818w -1 8");
    EXPECT_EQ(reg.events[2], "listen") << "both answers ran before onRegistryListen";
    ASSERT_EQ(reg.factoryNames.size(), 8u);
    // Every factory name carries the registry id prefix "818w:", just as program names do after a
    // rename.
    for (const std::string &name : reg.factoryNames)
        EXPECT_EQ(name.rfind("818w:", 0), 0u) << name;
    b.client->listenRegistry("plugin.param-registry", &other, &otherId);
    // The io registry has no programs and no factory list, so only an empty programs update comes
    // before listen.
    a.client->listenRegistry("plugin.param-registry-io", &io, &ioId);
    EXPECT_EQ(io.events, (Names{"programs TWIO -1 0", "listen"}));
    // A path that names no registry still gets onRegistryListen, with the listener attached to no
    // registry.
    a.client->listenRegistry("plugin.no-such-registry", &none, &noneId);
    EXPECT_EQ(none.events, Names{"listen"});

    // Programs.
    reg.events.clear();
    other.events.clear();
    // Program 2 of 8; b's listener hears of the new current index.
    a.client->setCurrentProgram(id, 2);
    EXPECT_EQ(master->getProgram(), 2);
    EXPECT_EQ(other.events, Names{"programs 818w 2 8"}) << "every editor hears of the program change";
    a.client->setCurrentProgram(id, 2);
    // 8 is one past the last index of the eight programs.
    a.client->setCurrentProgram(id, 8);
    EXPECT_EQ(other.events.size(), 1u) << "the current program and an index past the list change nothing";
    // Renaming program 1 to "Mine" stores the name with the registry prefix, as the other editor's
    // list shows.
    a.client->renamePreset(id, 1, "Mine");
    EXPECT_EQ(other.programNames[1], "818w:Mine");
    // Activating factory preset 3 makes its name the current program's name.
    a.client->activateFactoryPreset(id, 3);
    EXPECT_EQ(str(master->getProgramName()), reg.factoryNames[3]);
    // noneId belongs to the listener on the unknown registry, so this call reaches no registry and
    // the program stays at 2.
    a.client->setCurrentProgram(noneId, 1);
    EXPECT_EQ(master->getProgram(), 2) << "a listener without registry reaches none";

    // Presets and banks on request.
    reg.events.clear();
    // Only tag 7 and bank 9 reach reg. The preset answer carries the current program's name, set
    // earlier by factory preset 3, and the bank holds 8 presets.
    a.client->requestPreset(id, 7, false, -1, -1);
    a.client->requestPreset(id, 8, true, -1, -1);
    a.client->requestBank(id, 9, true);
    a.client->requestBank(ioId, 10, false);
    ASSERT_EQ(reg.events.size(), 2u);
    EXPECT_EQ(reg.events[0], "preset 7 " + reg.factoryNames[3]);
    EXPECT_EQ(reg.events[1], "bank 9 8");

    // A preset of the registry is taken; one of another registry is refused and changes nothing.
    CParamProbe gain;
    const int32_t gainId = a.client->listenParam("plugin.modMain.gain", &gain);
    // Gain is set to 7 before request 11, so the preset kept in seven holds 7. Gain is then moved
    // to 3, so that activation can be seen bringing back 7.
    change(a, gainId, "gain", 7, -1);
    a.client->requestPreset(id, 11, false, -1, -1);
    CAudioPreset seven;
    seven.copyFrom(reg.lastPreset);
    change(a, gainId, "gain", 3, -1);
    EXPECT_TRUE(a.client->activatePreset(id, seven, -1));
    EXPECT_EQ(value("gain"), 7.0);
    CAudioPreset foreign;
    foreign.copyFrom(seven);
    // The same content under another registry's prefix: activatePreset returns false and gain
    // stays at 3.
    foreign.name = "TWKR:Other";
    change(a, gainId, "gain", 3, -1);
    EXPECT_FALSE(a.client->activatePreset(id, foreign, -1));
    EXPECT_EQ(value("gain"), 3.0);

    // A/B: the copy, a change, the exchange back and forth.
    a.client->updateShadowPreset(id);
    change(a, gainId, "gain", 9, -1);
    a.client->exchangeShadowPreset(id);
    EXPECT_EQ(value("gain"), 3.0);
    EXPECT_EQ(gain.last, 3.0);
    a.client->exchangeShadowPreset(id);
    EXPECT_EQ(value("gain"), 9.0);

    // The default preset: its values come back on a reset, as one step "Master reset".
    a.client->setDefaultPreset(id, seven);
    change(a, gainId, "gain", 2, -1);
    a.client->activateDefaultPreset(id);
    EXPECT_EQ(value("gain"), 7.0);
    const Names history = names(a.client->getUndoHistoryNames());
    ASSERT_FALSE(history.empty());
    EXPECT_EQ(history.back(), "Master reset");

    // After unlistening, program changes send nothing to that id.
    other.events.clear();
    // The listener is removed before the program change, so nothing arrives for otherId.
    b.client->unlistenRegistry(otherId);
    a.client->setCurrentProgram(id, 0);
    EXPECT_TRUE(other.events.empty());
}

TEST_F(ParamInterface, AnUnknownEventAndAMissingBaseFailAtTheConnector) {
    Editor &a = openEditor();
    CInterfaceMessage unknown(CString("Listen-param"));
    CMemoryBlock block;
    unknown.takeBlock(block);
    // The base connector rejects an event name it has no handler for and names the event in its
    // error.
    EXPECT_EQ(errorMessage(baseConnector->processClientData(block)), "Unknown event 'Listen-param'.");
    // The same block, sent from the editor side, makes sendClientData return false.
    EXPECT_FALSE(a.connector->sendClientData(block));

    // With the base detached, even a known request fails with "No base object defined."; it is
    // attached again so that TearDown finds it in place.
    base->attachToConnector(false);
    CInterfaceMessage request(CString("request-undo-history"));
    request.writeInt32(0);
    request.takeBlock(block);
    EXPECT_EQ(errorMessage(baseConnector->processClientData(block)), "No base object defined.");
    base->attachToConnector(true);
}

TEST_F(ParamInterface, AnEditorClosedInTheMiddleOfAGestureLeavesNothingOpen) {
    Editor &a = openEditor();
    CParamProbe probe;
    const int32_t id = a.client->listenParam("plugin.modMain.gain", &probe);
    const int32_t undo = a.client->createUndoData("Drag", false, 0);
    // The first write inside the step begins the host edit, and the step stays open.
    change(a, id, "gain", 4, undo, 0, 0);
    ASSERT_EQ(provider.log, Names{"begin plugin.modMain.gain 0 0"});
    EXPECT_EQ(base->openUndoDataCount(), 1);
    // Two parameter listeners: the probe and the client's group-names listener.
    EXPECT_EQ(base->paramListenerCount(), 2);
    // Closing the editor ends the open gesture, closes its step, removes both listeners and
    // unregisters the client, while the step's entry stays in the shared history.
    closeEditor(a);
    EXPECT_EQ(provider.log, (Names{"begin plugin.modMain.gain 0 0", "end plugin.modMain.gain 0 0"}));
    EXPECT_EQ(base->openUndoDataCount(), 0);
    EXPECT_EQ(base->paramListenerCount(), 0);
    CStringList history;
    base->getHistoryNames(history);
    EXPECT_EQ(names(history), (Names{"Undo history start", "Drag"})) << "the cut gesture stays undoable";
    EXPECT_EQ(baseConnector->clientCount(), 0);
}

TEST_F(ParamInterface, GroupNamesComeFromTheEngineAndNegativeIndexesTakeTheFallback) {
    Editor &a = openEditor();
    EXPECT_EQ(str(a.client->getGroupName(0)), "G7") << "group 0's value of the group-names parameter";
    // Every group holds the default 7, so the indexes -1 and 5 also read "G7".
    EXPECT_EQ(str(a.client->getGroupName(-1)), "G7");
    EXPECT_EQ(str(a.client->getGroupName(5)), "G7");

    // Without the parameter, numbers.
    auto *client = new CAudioInterfaceClient();
    EXPECT_EQ(str(client->getGroupName(0)), "1");
    EXPECT_EQ(str(client->getGroupName(-1)), "0");
    delete client;
}

TEST_F(ParamInterface, IdsStayInsideTheirClientsRange) {
    // Exposes the protected allocateId so the test can call it directly.
    struct Probe : CParamInterfaceClient {
        using CParamInterfaceClient::allocateId;
    };
    Probe probe;
    CTreeMap<int32_t> inUse;
    // Starting from kIdsPerClient - 1, the first id handed out is 0xFFFF, the last one in client
    // 0's range.
    int32_t count = CParamInterfaceClient::kIdsPerClient - 1;
    EXPECT_EQ(probe.allocateId(count, inUse), 0xFFFF) << "client 0's last id";
    inUse.findOrInsert(1);
    // The next allocation wraps to the start of the range and skips 1, which is in use, giving 2.
    EXPECT_EQ(probe.allocateId(count, inUse), 2) << "wraps within the range, past the id in use";
    for (int32_t id = 1; id <= CParamInterfaceClient::kIdsPerClient; ++id)
        inUse.findOrInsert(id);
    // With 1 through kIdsPerClient all held, no id is free, so -1 comes back.
    EXPECT_EQ(probe.allocateId(count, inUse), -1) << "refused when every id is held";

    // Client ids stop where they would no longer fit the upper half of an id.
    for (int32_t i = 0; i <= CParamInterfaceBaseConnectorUni::kMaxClientId; ++i)
        ASSERT_EQ(baseConnector->registerClient(nullptr), i);
    // One registration past kMaxClientId is refused.
    EXPECT_EQ(baseConnector->registerClient(nullptr), -1);
    for (int32_t i = 0; i <= CParamInterfaceBaseConnectorUni::kMaxClientId; ++i)
        baseConnector->unregisterClient(i);
    // Unregistering does not free those ids: the editor opened next still fails with "No client id
    // left", because client ids keep counting upward.
    std::string error;
    openEditor(&error);
    EXPECT_NE(error.find("No client id left"), std::string::npos) << error;
}

TEST_F(ParamInterface, CountsAndSlotsFromMessagesAreCheckedBeforeStorage) {
    Editor &a = openEditor();
    // A history with a label count far beyond its bytes.
    CInterfaceMessage history(CString("update-undo-history"));
    // Client 0, then the label count; the single label that follows cannot satisfy that count, so
    // the run fails and the history stays empty rather than partly filled.
    history.writeInt32(0);
    history.writeUInt32(0x7FFFFFF0);
    history.writeString("One");
    CMemoryBlock block;
    history.takeBlock(block);
    CParamInterfaceClient &client = *a.client;
    // Runs the bytes straight through the client's message reader instead of the connector queue,
    // so the error comes back here.
    EXPECT_NE(errorMessage(CInterfaceMessage::run(client, client.messageReader, block.data(), block.size())), "");
    EXPECT_TRUE(client.getUndoHistoryNames().isEmpty());

    CRegistryProbe reg;
    int32_t id = 0;
    a.client->listenRegistry("plugin.param-registry", &reg, &id);
    reg.events.clear();
    // A registry update for this listener whose list count is far beyond what the message's bytes
    // can hold; the run fails and the probe hears nothing.
    CInterfaceMessage update(CString("update-registry"));
    update.writeInt32(id);
    update.writeUInt32(0);
    update.writeString("818w");
    update.writeInt32(0);
    update.writeUInt32(0x40000000);
    update.takeBlock(block);
    EXPECT_NE(errorMessage(CInterfaceMessage::run(client, client.messageReader, block.data(), block.size())), "");
    EXPECT_TRUE(reg.events.empty());

    // A slot number that names no slot registers no listener.
    for (int32_t slot : {48, -2, 1000}) {
        CInterfaceMessage listen(CString("listen-viz"));
        listen.writeInt32(slot);
        listen.writeString("meter");
        listen.writeInt32(77);
        listen.takeBlock(block);
        // The connector accepts each message; no viz listener is added for any of these slots.
        EXPECT_TRUE(a.connector->sendClientData(block));
    }
    EXPECT_EQ(base->vizListenerCount(), 0);
    // Slot -1 is accepted and yields a positive listener id.
    EXPECT_GT(a.client->listenViz(-1, "meter"), 0);
    EXPECT_EQ(base->vizListenerCount(), 1);

    // Slot names: a count beyond the bytes keeps the names.
    CInterfaceMessage slots(CString("export-slot-names"));
    // One name for slot 3; the count matches the bytes, so the list holds one name.
    slots.writeUInt32(1);
    slots.writeInt32(3);
    slots.writeString("3: Bus");
    slots.takeBlock(block);
    EXPECT_EQ(errorMessage(CInterfaceMessage::run(client, client.messageReader, block.data(), block.size())), "");
    ASSERT_EQ(a.viz->getExportSlotNames().count(), 1);
    CInterfaceMessage hostile(CString("export-slot-names"));
    // A count far beyond the four bytes that follow: the run fails and the earlier name list is
    // kept.
    hostile.writeUInt32(0x10000000);
    hostile.writeInt32(3);
    hostile.takeBlock(block);
    EXPECT_NE(errorMessage(CInterfaceMessage::run(client, client.messageReader, block.data(), block.size())), "");
    EXPECT_EQ(a.viz->getExportSlotNames().count(), 1);
}

// A damaged audio message fails with the locations of the audio client's own unit, not of its base class.
TEST_F(ParamInterface, AnAudioMessageWithoutItsPayloadFailsInTheAudioClientsUnit) {
    Editor &a = openEditor();
    CParamInterfaceClient &client = *a.client;
    // Each message carries only its name and no payload, so the audio client's handler fails when
    // it reads.
    for (const char *name : {"update-group-count", "update-internal-channel-count", "update-sample-rate"}) {
        CInterfaceMessage message{CString(name)};
        CMemoryBlock block;
        message.takeBlock(block);
        std::vector<std::string> entries =
            errorEntries(CInterfaceMessage::run(client, client.messageReader, block.data(), block.size()));
        int32_t own = 0;
        for (const std::string &entry : entries) {
            // No entry may carry the base class's source location.
            EXPECT_NE(entry.rfind("Sources/Other/CParamInterfaceClient(", 0), 0u) << name << ": " << entry;
            // An entry counts as the client's own when it names the audio client's source together
            // with the object path ui.interface-client.
            if (entry.rfind("Sources/Audio/CAudioInterfaceClient( ", 0) == 0 &&
                entry.find(" ) // ui.interface-client") != std::string::npos)
                ++own;
        }
        EXPECT_EQ(own, 1) << name; // the handler's own location, with the client's name
    }
}

TEST_F(ParamInterface, TheExchangePollsWithItsTimeoutAndFailsWithoutItsClient) {
    Editor &a = openEditor();
    ASSERT_NE(a.viz, nullptr);
    EXPECT_EQ(a.viz->getTimeoutTicks(), 8);
    // The load made the exchange the client's viz processor.
    EXPECT_EQ(a.client->getVizProcessor(), a.viz);
    // 30.0 is the viz-fps attribute from the editor tree.
    EXPECT_EQ(a.viz->getVizFps(), 30.0);
    EXPECT_EQ(a.viz->getExportSlotNames().count(), 0) << "the engine answered its request at init";
    ASSERT_NE(a.viz->findObject(".timer"), nullptr);
    // A tick asks for a packet; the answer (time and terminator only) runs before the tick returns.
    EXPECT_EQ(errorMessage(a.viz->runEvent("on-timer")), "");
    EXPECT_EQ(a.viz->pendingCount(), 0);

    std::string error;
    // An exchange that points at a missing client fails the whole load, with an error naming the
    // path.
    openEditor(&error, "^no-client");
    EXPECT_NE(error.find("No interface client object '^no-client' found."), std::string::npos) << error;

    // Sample rates: each answer carries the next sequence number; an older one is ignored.
    Editor &b = editors[0];
    // The event reaches the host provider, which logs "import".
    b.client->runEvent("import-channel-labels");
    EXPECT_EQ(provider.log.back(), "import");
    // The engine sends a fresh rate answer; the message built next with sequence 0 is older, so it
    // is ignored and the rate stays at 48000.
    base->updateSampleRate(-1);
    CInterfaceMessage old(CString("update-sample-rate"));
    old.writeInt32(0);
    old.writeDouble(96000.0);
    CMemoryBlock block;
    old.takeBlock(block);
    CParamInterfaceClient &client = *b.client;
    EXPECT_EQ(errorMessage(CInterfaceMessage::run(client, client.messageReader, block.data(), block.size())), "");
    EXPECT_EQ(b.client->getSampleRate(), 48000.0);
}

TEST_F(ParamInterface, RegistryNotificationsOnAnotherThreadMeetListenersComingAndGoing) {
    Editor &a = openEditor();
    std::atomic<bool> stop{false};
    // The host thread keeps switching the master between programs 1, 2 and 0, so registry updates
    // go out while the editor adds and removes listeners.
    std::thread host([&] {
        int32_t program = 0;
        while (!stop.load()) {
            program = (program + 1) % 3;
            master->setProgram(program, nullptr);
        }
    });
    // Each probe lives for a single iteration and is unlistened before it is destroyed.
    for (int i = 0; i < 200; ++i) {
        CRegistryProbe probe;
        int32_t id = 0;
        a.client->listenRegistry("plugin.param-registry", &probe, &id);
        a.client->unlistenRegistry(id);
    }
    stop = true;
    host.join();
    // Every listener that was added has been removed.
    EXPECT_EQ(base->registryListenerCount(), 0);
}

// Takes the place of the exchange: keeps the size of each packet it is handed.
class CPacketProbe : public CAudioInterfaceVizProcessor {
public:
    // Start, stop and clear only log, so the test sees the order in which they came.
    void startViz() override { events.push_back("start"); }
    void stopViz() override { events.push_back("stop"); }
    void clearViz() override { events.push_back("clear"); }
    // Logs how many bytes the packet carried and consumes all of them.
    CError *readVizData(CInputStream &stream) override {
        events.push_back("viz-data " + std::to_string(stream.bytesLeft()));
        return stream.consume(static_cast<int32_t>(stream.bytesLeft()));
    }
    // Logs the size without reading anything.
    CError *readExportSlotNames(CInputStream &stream) override {
        events.push_back("slot-names " + std::to_string(stream.bytesLeft()));
        return nullptr;
    }
    // Reports 0 frames per second.
    double getVizFps() override { return 0.0; }
    std::vector<std::string> events;
};

TEST_F(ParamInterface, AVizDataPacketWithoutRecordsIsTwelveBytesAndTheEngineSwitchesTheEditors) {
    Editor &a = openEditor();
    CPacketProbe probe;
    // The probe takes the exchange's place, so packets go to it.
    a.client->setVizProcessor(&probe);
    // Each request is answered before the call returns: an empty viz packet of 12 bytes and a
    // slot-name message of 4 bytes, followed by the engine's start, stop and clear in call order.
    a.client->requestVizData();
    a.client->requestExportSlotNames();
    base->startViz(-1);
    base->stopViz(-1);
    base->clearClient();
    EXPECT_EQ(probe.events, (Names{"viz-data 12", "slot-names 4", "start", "stop", "clear"}));
    // With no processor, the reply is consumed without error and the probe hears nothing more.
    a.client->setVizProcessor(nullptr);
    a.client->requestVizData();
    EXPECT_EQ(probe.events.size(), 5u) << "without a processor the packet is accepted and dropped";
}

TEST_F(ParamInterface, ChangesOnAnotherThreadWaitForTheEditorsThreadInOrder) {
    Editor &a = openEditor();
    CParamProbe probe;
    const int32_t id = a.client->listenParam("plugin.modMain.level", &probe);
    const size_t posts = bridge.posts.size();
    // Changes are applied on another thread under the parameter lock, with a default change
    // context.
    std::thread host([&] {
        for (double v : {10.0, 20.0}) {
            CAudioParam *p = param("level");
            CAudioParamChange record;
            CAudioParamLock hold(*p, nullptr);
            p->info.describeChange(record);
            record.elementCount = 1;
            record.values = &v;
            p->applyChange(record, &hold, CAudioParamChangeContext());
        }
    });
    host.join();
    // So far only the listen answer has reached the probe, carrying level's default of 0.
    EXPECT_EQ(probe.last, 0.0) << "nothing runs on the editor before its thread takes the queue";
    // Each change queued one message for the editor's thread and posted one announcement on the
    // bridge.
    EXPECT_EQ(a.connector->queuedCount(), 2);
    EXPECT_EQ(bridge.posts.size(), posts + 2) << "each queued message is announced through the bridge";
    probe.events.clear();
    // process-base-data drains the queue on the editor's thread in arrival order: 10, then 20.
    EXPECT_EQ(errorMessage(a.connector->runEvent("process-base-data")), "");
    EXPECT_EQ(probe.events, (Names{"value g=0 v=10", "value g=0 v=20"}));
    EXPECT_EQ(errorMessage(a.connector->runEvent("process-base-data")), "") << "a drained queue is no error";
    a.client->unlistenParam(id);
}

TEST_F(ParamInterface, AClosingEditorUnlistensEverythingItHeldAndLateMessagesAreDropped) {
    Editor &a = openEditor();
    CParamProbe p1, p2, p3;
    CRegistryProbe r1, r2;
    int32_t rid = 0;
    // Three parameter listeners plus the group-names listener make 4.
    a.client->listenParam("plugin.modMain.gain", &p1);
    a.client->listenParam("plugin.modMain.level", &p2);
    a.client->listenParam("plugin.modMain.level", &p3);
    a.client->listenRegistry("plugin.param-registry", &r1, &rid);
    // rid is overwritten here, because the test does not use the registry ids.
    a.client->listenRegistry("plugin.param-registry-io", &r2, &rid);
    EXPECT_GT(a.client->listenViz(-1, "meter"), 0);
    EXPECT_EQ(base->paramListenerCount(), 4) << "three and the group names";
    EXPECT_EQ(base->registryListenerCount(), 2);
    EXPECT_EQ(base->vizListenerCount(), 1);

    // A message that arrives after the client left and before its connector goes is dropped.
    a.client->deinit();
    EXPECT_EQ(base->paramListenerCount(), 0);
    EXPECT_EQ(base->registryListenerCount(), 0);
    EXPECT_EQ(base->vizListenerCount(), 0);
    CInterfaceMessage late(CString("update-group-count"));
    late.writeUInt32(5);
    CMemoryBlock block;
    late.takeBlock(block);
    bool posted = false;
    {
        // Queued from another thread, so that it waits for the drain.
        std::thread host([&] {
            // Called from a thread that is not the editor's, so the message is queued; posted
            // confirms that the call returned.
            a.connector->queueBaseData(block);
            posted = true;
        });
        host.join();
    }
    ASSERT_TRUE(posted);
    // The queued message finds no client and fails, and the queue is emptied all the same.
    EXPECT_EQ(errorMessage(a.connector->runEvent("process-base-data")), "No client object defined.");
    EXPECT_EQ(a.connector->queuedCount(), 0);
    closeEditor(a);
    EXPECT_EQ(baseConnector->clientCount(), 0);
}

TEST_F(ParamInterface, MergeableStepsFoldAndResetsGoBackToTheDefaults) {
    Editor &a = openEditor();
    CParamProbe probe;
    const int32_t id = a.client->listenParam("plugin.modMain.level", &probe);
    // Two steps of one drag, mergeable under one key: one entry, the first label, the second's value.
    for (double v : {10.0, 20.0}) {
        // Both steps pass mergeable true and key 5, so the second submission folds into the first:
        // one entry labelled "Drag", undo goes to 0 (the first step's before-value) and redo goes
        // to 20.
        const int32_t undo = a.client->createUndoData(v == 10.0 ? "Drag" : "Drag more", true, 5);
        change(a, id, "level", v, undo);
        a.client->submitUndoData(undo, "");
    }
    EXPECT_EQ(names(a.client->getUndoHistoryNames()), (Names{"Undo history start", "Drag"}));
    a.client->setUndoHistoryPos(0);
    EXPECT_EQ(value("level"), 0.0) << "undo takes the first step's before-value";
    a.client->setUndoHistoryPos(1);
    EXPECT_EQ(value("level"), 20.0) << "redo the second's after-value";

    // Resets: one step, then nothing for a group past the count, then every group.
    const int32_t undo = a.client->createUndoData("Reset", false, 0);
    // Group 0 is reset to level's default 0 inside a step, which then shows up as "Reset".
    a.client->resetParam(id, 0, -1, undo, false);
    a.client->submitUndoData(undo, "");
    EXPECT_EQ(value("level"), 0.0);
    EXPECT_EQ(names(a.client->getUndoHistoryNames()).back(), "Reset");
    change(a, id, "level", 30, -1);
    // Group 40 is past the three groups, so nothing changes and level stays at 30.
    a.client->resetParam(id, 40, -1, -1, false);
    EXPECT_EQ(value("level"), 30.0);
    // Group -1 resets every group.
    a.client->resetParam(id, -1, -1, -1, false);
    EXPECT_EQ(value("level"), 0.0);
    EXPECT_EQ(probe.last, 0.0);
    // Only the two drag steps logged a begin and an end; the reset step and the resets made
    // outside steps added nothing.
    EXPECT_EQ(provider.log.size(), 4u) << "resets begin no host edit: only the two drag steps begin and end";
}

// An editor step that leaves every value as it found it is no step: writes of the value that is there begin no
// host edit, and neither they, a reset at the default nor a drag away and back leave a history entry. The drag
// away and back still tells the host of its gesture once.
TEST_F(ParamInterface, AStepThatEndsWhereItBeganBeginsNoEditAndLeavesNoEntry) {
    Editor &a = openEditor();
    CParamProbe probe;
    const int32_t id = a.client->listenParam("plugin.modMain.gain", &probe);
    // Gain starts at its default of 1, and every case must end there.
    ASSERT_EQ(value("gain"), 1.0);
    // Each case is a list of writes made in order inside one step, an optional reset of group 0,
    // and the host log it should produce.
    struct Case {
        const char *what;
        std::vector<double> writes;
        bool reset;
        Names hostLog;
    } cases[] = {
        {"the value that is there", {1, 1}, false, {}},
        {"a reset at the default", {}, true, {}},
        {"away and back", {5, 6, 1}, false, {"begin plugin.modMain.gain 0 0", "end plugin.modMain.gain 0 0"}},
        {"away and reset", {5}, true, {"begin plugin.modMain.gain 0 0", "end plugin.modMain.gain 0 0"}},
    };
    // The trace ties failure messages to the case. The provider log is cleared for each case, but
    // the history is shared and must stay at the start label throughout.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        provider.log.clear();
        const int32_t undo = a.client->createUndoData(c.what, false, 0);
        for (double v : c.writes)
            change(a, id, "gain", v, undo);
        if (c.reset)
            a.client->resetParam(id, 0, -1, undo, false);
        a.client->submitUndoData(undo, "");
        EXPECT_EQ(value("gain"), 1.0);
        EXPECT_EQ(provider.log, c.hostLog);
        EXPECT_EQ(names(a.client->getUndoHistoryNames()), Names{"Undo history start"});
    }
    provider.log.clear();
    const int32_t undo = a.client->createUndoData("Gain", false, 0);
    // Writing 1 leaves the value unchanged, so it begins no edit; writing 2 begins it, and the
    // step leaves one entry.
    change(a, id, "gain", 1, undo);
    change(a, id, "gain", 2, undo);
    a.client->submitUndoData(undo, "");
    EXPECT_EQ(provider.log, (Names{"begin plugin.modMain.gain 0 0", "end plugin.modMain.gain 0 0"}))
        << "the write that changes the value begins the edit";
    EXPECT_EQ(names(a.client->getUndoHistoryNames()), (Names{"Undo history start", "Gain"}));
}

TEST_F(ParamInterface, ABroadcastCopiesForAllButTheLastClientAndMovesTheBlockToIt) {
    Editor &a = openEditor();
    Editor &b = openEditor();
    Editor &c = openEditor();
    (void)a;
    (void)b;
    (void)c;
    CInterfaceMessage message(CString("update-group-count"));
    message.writeUInt32(6);
    CMemoryBlock block;
    message.takeBlock(block);
    // Of the three clients, the first two receive copies and the last receives the block itself,
    // so the sender's block ends up empty.
    baseConnector->sendBaseData(CParamInterfaceBaseConnector::kAllClients, block);
    EXPECT_TRUE(block.isEmpty()) << "the last client took the sender's block";
    // Every client ran its message, copy or original, so each group count reads 6.
    for (Editor *editor : {&a, &b, &c})
        EXPECT_EQ(editor->client->getGroupCount(), 6);
    CInterfaceMessage nobody(CString("update-group-count"));
    nobody.writeUInt32(7);
    nobody.takeBlock(block);
    // 99 is not a registered client id, so the block stays with the sender.
    baseConnector->sendBaseData(99, block);
    EXPECT_FALSE(block.isEmpty()) << "an id that is not registered takes nothing";
}

} // namespace
} // namespace tarn::test
