// The quick preset list against the engine of the test process and scratch settings stores: the bank level,
// the engine's session and factory names, the stored user banks and their reload when the item is written
// (from any thread), and the requests a choice sends.
#include "Support/PresetBytes.h"
#include "Support/PresetEngine.h"
#include "Support/WindowTestSupport.h"

#include "Audio/CAudioParamRegistry.h"
#include "Audio/CAudioPresetBank.h"
#include "Core/CMemoryReader.h"
#include "Core/CThread.h"
#include "UI/CDynListPresets.h"
#include "UI/CStdEventBridge.h"
#include "UI/CUIEventBridge.h"

#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <string>
#include <vector>

namespace tarn::test {
namespace {

using Bank = PresetBank;

// Banks A (two presets, one of them needing a side-chain) and B (one preset).
std::vector<Bank> twoBanks() {
    return {{"A", {presetStream("818w:One", {}), sideChainPreset("818w:Side")}}, {"B", {presetStream("Plain", {})}}};
}

// Writes the bytes under "shared-banks", the item that openPresets names as the list's store-name,
// so every write here is a write of the item the list reads and listens to.
void store(const PresetBytes &bytes) {
    CMemoryBlock block;
    block.assign(bytes.data(), static_cast<int32_t>(bytes.size()));
    CLocalData::get()->write("shared-banks", block, nullptr, CApplicationData::kTypeList);
}

// Asks the list for one list id through refreshList, which fills the cache entry for that id as it
// produces the texts, and turns the texts into std::string so whole lists compare with EXPECT_EQ.
std::vector<std::string> texts(CDynList *list, int32_t listId) {
    CStringList shown;
    list->refreshList(listId, shown);
    std::vector<std::string> out;
    for (const CString *text : shown)
        out.push_back(str(*text));
    return out;
}

// The engine of "plugin" with a master registry that has the factory bank file, so that the session bank
// holds its programs and the factory list its presets.
class DynListPresets : public PresetEngine {
protected:
    // Two storable number parameters, gain (0 to 10, default 1) and level (0 to 100, default 0),
    // both in the stored set; ASSERT_NO_FATAL_FAILURE stops the test here if the engine does not
    // start.
    void SetUp() override {
        InterfaceEngine::SetUp();
        auto number = [](const char *name, const char *max, const char *def) {
            return numberDefinition(name, "0", max, def, {{"is-storable", "true"}});
        };
        ASSERT_NO_FATAL_FAILURE(
            startPresetEngine({number("gain", "10", "1"), number("level", "100", "0")}, {"gain", "level"}));
    }

    // Releases an editor that a test left open and resets the pointer, so a test that released its
    // editor itself and set it to nullptr is not released a second time.
    void TearDown() override {
        if (editor != nullptr)
            releaseObject(editor);
        editor = nullptr;
        InterfaceEngine::TearDown();
    }

    // The editor as the product has it, with the list's attributes put in (an empty value drops one).
    std::string openPresets(Attrs changes = {}) {
        // Defaults give the bank level, the engine's registry, the stored item "shared-banks" and
        // the side-chain check, against which the side-chain preset of bank A reads as
        // unavailable.
        Attrs attrs = {{"is-show-banks", "true"},
                       {"param-registry", "plugin.param-registry"},
                       {"store-name", "shared-banks"},
                       {"interface-client", "ui.interface-client"},
                       {"is-check-routing-compatibility", "true"}};
        // Each change first removes every attribute of that name and then adds the new value only
        // when it is not empty: {"is-show-banks", ""} removes the bank level, {"is-sidechain",
        // "true"} adds an attribute that was not there.
        for (const auto &[name, value] : changes) {
            std::erase_if(attrs, [&](const auto &entry) { return entry.first == name; });
            if (!value.empty())
                attrs.push_back({name, value});
        }
        // When no editor root can be made, its error is returned at once and presets keeps its old
        // value.
        if (std::string e = newEditorRoot(editor, eventBridge); !e.empty())
            return e;
        TestElement description;
        // The interface client talks through a noting connector, whose recorded requests are what
        // activate returns.
        std::vector<TestElement> children = interfaceClient("test:noting-connector");
        children.push_back(element("ui:dynlist-presets", "presets", attrs));
        description.children.push_back(element("core:object", "ui", {}, std::move(children)));
        std::string result = errorMessage(loader.load(editor, description));
        // Stays null when loading failed or made no presets object; each test asserts on the load
        // result before it uses the pointer.
        presets = dynamic_cast<CDynListPresets *>(editor->findObject("ui.presets"));
        // Requests sent while the editor loads are dropped, so a test sees only what its own
        // choices send.
        CNotingConnector::sent().clear();
        return result;
    }

    // Sends "activate-preset" with the list id and index as integer parameters and returns the
    // requests recorded since. The event itself must succeed even for a choice that leads nowhere;
    // such a choice shows only as an empty result.
    std::vector<std::string> activate(int32_t listId, int32_t index) {
        CNotingConnector::sent().clear();
        CAttrMap params;
        params.findOrInsert("list-id")->value.setInt(listId);
        params.findOrInsert("index")->value.setInt(index);
        EXPECT_EQ(errorMessage(presets->runEvent("activate-preset", params)), "");
        return CNotingConnector::sent();
    }

    // The engine's registry, looked up again on each call, whose program count, names and current
    // program the session list is checked against.
    CAudioParamRegistry *registry() {
        return dynamic_cast<CAudioParamRegistry *>(root->findObject("plugin.param-registry"));
    }

    // Records what is posted through the editor's event bridge; the stored-item test reads these
    // posts.
    CRecordingBridge eventBridge;
    CObject *editor = nullptr;
    CDynListPresets *presets = nullptr;
};

TEST_F(DynListPresets, TheBankLevelListsSessionFactoryAndUserBanksWithTheirPresets) {
    store(storedList(twoBanks(), 2));
    ASSERT_EQ(openPresets(), "");
    ASSERT_NE(presets, nullptr);
    // The bank level is two fixed entries followed by the stored banks in their stored order.
    EXPECT_EQ(texts(presets, 0), (std::vector<std::string>{"Session Bank", "Factory ROM", "A", "B"}));
    // From the bank level, item i leads to list i + 1: item 3 (bank B) gives list 4, item 9 gives
    // 10 although no such bank exists, and INT32_MAX has no next id, so it gives -1 like a
    // negative index. The parent -1 gives 0 whatever the index, and a bank's list (3) has no
    // children.
    EXPECT_EQ(presets->getChildListId(-1, 7), 0);
    EXPECT_EQ(presets->getChildListId(0, 3), 4);
    EXPECT_EQ(presets->getChildListId(0, 9), 10) << "also past the bank list";
    EXPECT_EQ(presets->getChildListId(0, INT32_MAX), -1) << "no item leads past the last list id";
    EXPECT_EQ(presets->getChildListId(0, -1), -1);
    EXPECT_EQ(presets->getChildListId(3, 0), -1);

    // List 3 is bank A (bank-level item 2, plus one), shown with its prefixes cut. With the
    // side-chain check on and no side-chain in the routing, "Side" is shown as "(n/a) Side" and
    // its mark reads as unavailable.
    EXPECT_EQ(texts(presets, 3), (std::vector<std::string>{"One", "(n/a) Side"}));
    EXPECT_FALSE(presets->findItem(3, 0));
    EXPECT_TRUE(presets->findItem(3, 1)) << "the routing has no side-chain";
    EXPECT_EQ(texts(presets, 4), std::vector<std::string>{"Plain"});

    // List 5 would be bank-level item 4, and no bank is there. Such ids and larger ones give one
    // text naming the id, and that item is marked unavailable.
    for (int32_t listId : {5, 9, INT32_MAX}) {
        const std::string expected = "Invalid list identifier " + std::to_string(listId);
        EXPECT_EQ(texts(presets, listId), std::vector<std::string>{expected});
        EXPECT_TRUE(presets->findItem(listId, 0));
    }

    // The engine's lists, by their visible names.
    const int32_t programs = registry()->getProgramCount();
    // At least five programs are needed, because the next test chooses program 4.
    ASSERT_GE(programs, 5);
    const std::vector<std::string> session = texts(presets, 1);
    ASSERT_EQ(static_cast<int32_t>(session.size()), programs);
    for (int32_t i = 0; i < programs; ++i) {
        CString prefix, visible;
        // The session list shows each program's name as the visible part that splitPresetName
        // returns, in program order.
        splitPresetName(registry()->getProgramNameIndexed(i), prefix, visible);
        EXPECT_EQ(session[i], str(visible));
    }
    const std::vector<std::string> factory = texts(presets, 2);
    ASSERT_FALSE(factory.empty());
    // Factory names are shown with the "818w:" prefix cut off.
    for (const std::string &name : factory)
        EXPECT_EQ(name.find("818w:"), std::string::npos) << name;
    // Any negative list id, here -7, gives the same texts as list 1.
    EXPECT_EQ(texts(presets, -7), session) << "a negative list id reads as the session bank";
    // The session list reports the engine's current program as its active item; the bank level has
    // no active item and gives -1.
    EXPECT_EQ(presets->getActiveItem(1), registry()->getProgram());
    EXPECT_EQ(presets->getActiveItem(0), -1);
}

TEST_F(DynListPresets, AChoiceBecomesARequestOnlyForAnItemThatExists) {
    store(storedList(twoBanks(), 2));
    ASSERT_EQ(openPresets(), "");
    const int32_t programs = registry()->getProgramCount();
    const int32_t factory = static_cast<int32_t>(texts(presets, 2).size());

    // A session choice becomes a "set-current-program" request with the index, and the engine's
    // answer moves the registry's program to 4.
    EXPECT_EQ(activate(1, 4), std::vector<std::string>{"set-current-program 4"});
    EXPECT_EQ(registry()->getProgram(), 4);
    EXPECT_EQ(presets->getActiveItem(1), 4) << "the engine's answer moves the current program";

    // The last factory item, factory - 1, is still a valid choice and sends its index.
    EXPECT_EQ(activate(2, factory - 1),
              std::vector<std::string>{"activate-factory-preset " + std::to_string(factory - 1)});
    // Choices in a user bank, including the side-chain preset that reads as unavailable, send
    // "activate-preset -1".
    EXPECT_EQ(activate(3, 1), std::vector<std::string>{"activate-preset -1"});
    EXPECT_EQ(activate(4, 0), std::vector<std::string>{"activate-preset -1"});
    struct Case {
        int32_t listId, index;
    } nothing[] = {{1, programs}, {1, -1}, {2, factory}, {2, -1},        {0, 0},
                   {3, 2},        {3, -1}, {5, 0},       {INT32_MIN, 0}, {INT32_MAX, 0}};
    for (const Case &c : nothing)
        EXPECT_TRUE(activate(c.listId, c.index).empty()) << c.listId << "/" << c.index;
    EXPECT_EQ(registry()->getProgram(), 4);
}

TEST_F(DynListPresets, WithoutBankLevelListZeroIsTheFirstBankAndNotListeningSendsNothing) {
    store(storedList(twoBanks(), 2));
    // Without the bank level and with "is-sidechain" on, list 0 is bank A and "Side" loses its
    // "(n/a)" mark. The other ids give empty lists, and no item has children.
    ASSERT_EQ(openPresets({{"is-show-banks", ""}, {"is-sidechain", "true"}}), "");
    EXPECT_EQ(texts(presets, 0), (std::vector<std::string>{"One", "Side"}));
    EXPECT_TRUE(texts(presets, 1).empty());
    EXPECT_TRUE(texts(presets, 3).empty());
    EXPECT_EQ(presets->getChildListId(0, 1), -1);
    // Without the bank level every choice reads as a choice in bank A, so (7, 1) sends the same
    // request as (0, 1).
    EXPECT_EQ(activate(7, 1), std::vector<std::string>{"activate-preset -1"}) << "the list id does not count";
    releaseObject(editor);
    editor = nullptr;

    // This editor has the bank level again but no registry. No registry listener is registered
    // (-1), the session and factory lists are empty, the side-chain check marks "Side" again, and
    // a user-bank choice sends nothing.
    ASSERT_EQ(openPresets({{"param-registry", ""}}), "");
    EXPECT_EQ(presets->registryListenerId(), -1);
    EXPECT_TRUE(texts(presets, 1).empty());
    EXPECT_TRUE(texts(presets, 2).empty());
    EXPECT_EQ(texts(presets, 3), (std::vector<std::string>{"One", "(n/a) Side"}));
    EXPECT_TRUE(activate(3, 0).empty()) << "no engine to ask";
}

TEST_F(DynListPresets, WithoutStoredBanksTheListsAreEmpty) {
    // No stored item has been written in this test, so there are no user banks at all.
    ASSERT_EQ(openPresets({{"is-show-banks", ""}}), "");
    EXPECT_TRUE(texts(presets, 0).empty());
    EXPECT_EQ(presets->userBanks().count(), 0);
}

TEST_F(DynListPresets, ABankThatDoesNotReadIsDroppedWithTheRest) {
    std::vector<Bank> banks = twoBanks();
    banks.push_back({"C", {presetStream("Third", {})}});
    // The stored list declares three banks. Reading stops at the bank that does not read and drops
    // it and every bank after it, so A and B remain and list 5 has no bank.
    store(storedList(banks, 3, 3));
    ASSERT_EQ(openPresets(), "");
    EXPECT_EQ(texts(presets, 0), (std::vector<std::string>{"Session Bank", "Factory ROM", "A", "B"}));
    EXPECT_EQ(texts(presets, 5), std::vector<std::string>{"Invalid list identifier 5"});
    bool logged = false;
    // The failed read is logged with the list's source file in the line.
    for (const std::string &line : logLines)
        logged = logged || line.find("Sources/UI/CDynListPresets") != std::string::npos;
    EXPECT_TRUE(logged);

    // A count far beyond the bytes reads the banks there are, and no more.
    store(storedList(twoBanks(), 0xFFFFFFFFu));
    ASSERT_EQ(errorMessage(presets->runEvent("shared-banks-update")), "");
    EXPECT_EQ(presets->userBanks().count(), 2);
}

TEST_F(DynListPresets, AWriteOfTheStoredItemPostsTheReloadToTheEditorsThread) {
    store(storedList(twoBanks(), 2));
    ASSERT_EQ(openPresets(), "");
    // Posts made while the editor opened are dropped, so the write below must account for the only
    // one.
    eventBridge.posts.clear();
    // The write of the item does not reload the list; it posts one "shared-banks-update" event
    // through the editor's bridge, and the banks change only when that event runs.
    store(storedList({{"Only", {presetStream("X", {})}}}, 1));
    ASSERT_EQ(eventBridge.posts.size(), 1u);
    EXPECT_NE(eventBridge.posts[0].find("listener-proc=shared-banks-update"), std::string::npos);
    EXPECT_EQ(texts(presets, 0).size(), 4u) << "nothing changes before the event runs";
    ASSERT_EQ(errorMessage(presets->runEvent("shared-banks-update")), "");
    EXPECT_EQ(texts(presets, 0), (std::vector<std::string>{"Session Bank", "Factory ROM", "Only"}));
}

// Writes the stored banks from a thread of its own, `rounds` times.
class CBankWriter : public CThread {
public:
    // A thread that writes the stored item; the destructor stops the thread so it cannot outlive
    // the writer object.
    CBankWriter() : CThread("bank writer") {}
    ~CBankWriter() override { stopThread(); }
    // Each round stores a single bank named "T<i>" holding preset "P", and counts the round
    // afterwards in written, which the test thread reads while the rounds go on.
    CError *run() override {
        for (int i = 0; i < rounds; ++i) {
            store(storedList({{"T" + std::to_string(i), {presetStream("P", {})}}}, 1));
            ++written;
        }
        return nullptr;
    }
    int rounds = 1;
    std::atomic<int> written{0};
};

TEST_F(DynListPresets, AWriteFromAnotherThreadReloadsOnTheEditorsThreadAndMayMeetTheEditorClosing) {
    ensureWindowClasses();
    store(storedList(twoBanks(), 2));
    // Each editor is its own root with its own notify server and a ui:ui-event-bridge as the
    // list's parent. It has no registry, so only the fixed entries and the user banks are listed.
    auto open = [&] {
        CObject *bridged = new CObject();
        bridged->initRoot();
        bridged->setNotifyServer(new CNotifyServer());
        TestElement description;
        description.children.push_back(element(
            "ui:ui-event-bridge", "ui", {},
            {element("ui:dynlist-presets", "presets", {{"is-show-banks", "true"}, {"store-name", "shared-banks"}})}));
        EXPECT_EQ(errorMessage(loader.load(bridged, description)), "");
        return bridged;
    };
    CObject *bridged = open();
    auto *list = dynamic_cast<CDynListPresets *>(bridged->findObject("ui.presets"));
    auto *ui = dynamic_cast<CStdEventBridge *>(bridged->findObject("ui"));
    ASSERT_NE(list, nullptr);
    {
        // One write, after which the thread is stopped before the scope ends, so the write has
        // taken place before the list is read below.
        CBankWriter writer;
        ASSERT_EQ(errorMessage(writer.runThread(false)), "");
        writer.stopThread();
    }
    EXPECT_EQ(texts(list, 0).size(), 4u) << "the reload waits for the editor's thread";
    // Only once the messages are pumped and the bridge's queue is empty has the posted reload run;
    // the list then shows the single bank "T0".
    ASSERT_TRUE(pumpUntil([&] { return ui->getBridge()->queuedCount() == 0; }));
    EXPECT_EQ(texts(list, 0), (std::vector<std::string>{"Session Bank", "Factory ROM", "T0"}));
    releaseObject(bridged);

    // Writes keep coming while an editor closes.
    bridged = open();
    CBankWriter writer;
    writer.rounds = 200;
    ASSERT_EQ(errorMessage(writer.runThread(false)), "");
    // Waits until at least 20 rounds are done, so the editor below closes while the writes are
    // still going on.
    while (writer.written < 20)
        platform::waitForMessages(1);
    // The editor is released while the writer keeps storing, and the writer is stopped only
    // afterwards. Pending messages are pumped once the editor is gone, and the test expects every
    // one of the 200 rounds to complete.
    releaseObject(bridged);
    writer.stopThread();
    platform::pumpMessages();
    EXPECT_EQ(writer.written, 200);
}

} // namespace
} // namespace tarn::test
