// The preset manager window against the engine of the test process, scratch settings stores and headless
// editor roots: the lists and buttons it shows, the commands on banks and presets, preset and bank files
// (written in one step, refused when damaged or foreign), the stored user banks shared by every window and
// kept safe when damaged, and the stored default preset.
#include "Support/DeliveringBridge.h"
#include "Support/PresetBytes.h"
#include "Support/PresetEngine.h"
#include "Support/ViewTree.h"
#include "Support/WindowTestSupport.h"

#include "Audio/CAudioParamRegistry.h"
#include "Audio/CAudioPresetBank.h"
#include "Core/CFileWriter.h"
#include "Core/CMemoryReader.h"
#include "Platform/FileDialog.h"
#include "UI/CFileDialog.h"
#include "UI/CPluginControl.h"
#include "UI/CPresetManager.h"
#include "UI/CTextView.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace tarn::test {
namespace {

namespace fs = std::filesystem;

using Bank = PresetBank;

// The window's error events; open makes each one ping a recorder of the same name, and shownErrors
// reads those pings back from the object log.
const char *const kErrorEvents[] = {"error-bank-load", "error-bank-save", "error-preset-load", "error-preset-save",
                                    "error-preset-type"};

// Copies the bytes into a new memory block, for writing a store item directly.
CMemoryBlock block(const PresetBytes &bytes) {
    CMemoryBlock out;
    out.assign(bytes.data(), static_cast<int32_t>(bytes.size()));
    return out;
}

// A file of one compressed block around the bytes, as the framework writes it.
void writeBlockFile(const fs::path &path, const PresetBytes &bytes, uint32_t id) {
    CFileWriter writer;
    // ASSERT in a void helper only returns from the helper, so the calling test goes on after a
    // failure here.
    ASSERT_EQ(errorMessage(writer.open(CString(path.u16string().c_str()), 0, false)), "");
    ASSERT_EQ(errorMessage(writer.writeCompressedData(block(bytes), id)), "");
    ASSERT_EQ(errorMessage(writer.close()), "");
}

// Reads the whole file; a missing file gives an empty vector, as the unopened stream yields no
// characters.
std::vector<uint8_t> fileBytes(const fs::path &path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeRawFile(const fs::path &path, const std::vector<uint8_t> &bytes) {
    // Creates the parent folders first, so a store file can be written before any store has made
    // its folder.
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// User banks A (three presets, the second needing a side-chain) and B (one preset without a prefix).
std::vector<Bank> twoBanks() {
    // B's preset has no "prefix:" part, which makes the rename test's result start with a bare
    // colon.
    return {{"A", {presetStream("818w:One", {}), sideChainPreset("818w:Side"), presetStream("818w:Three", {})}},
            {"B", {presetStream("Plain", {})}}};
}

// Fixture on the preset engine: each window opened is kept in windows with its root and its own
// delivering bridge until closed, and the scratch folder files holds the files the dialogs pick.
class PresetManagerTest : public PresetEngine {
protected:
    struct Window {
        CObject *root = nullptr;
        // Held through unique_ptr so the bridge, handed to the root by reference at open, keeps
        // its address when windows grows and moves its elements.
        std::unique_ptr<CDeliveringBridge> bridge;
    };

    void SetUp() override {
        // The base setup here is InterfaceEngine's; the preset engine is started below with this
        // file's own parameter.
        InterfaceEngine::SetUp();
        registerViewTestTypes();
        // Cleared so the log holds nothing from setup when the tests read it.
        objectLog().clear();
        // One storable number parameter "gain", and a project object whose "app-name-concat" the
        // manager's filename prefix reads, giving "Emberline_" before proposed file names.
        ASSERT_NO_FATAL_FAILURE(
            startPresetEngine({numberDefinition("gain", "0", "10", "1", {{"is-storable", "true"}})}, {"gain"},
                              {element("core:object", "project", {{"app-name-concat", "Emberline"}})}));
        // The folder for files the tests write and the dialogs return, inside the scratch area of
        // the stores.
        files = stores->scratch() / "files";
        fs::create_directories(files);
    }

    void TearDown() override {
        // Closing from the front until none is left releases each window's root while its bridge
        // still exists.
        while (!windows.empty())
            close(0);
        // Switches the scripted file dialog off again, as the save test turns it on.
        platform::setFileDialogScript(false);
        InterfaceEngine::TearDown();
    }

    static TestElement listPane(const char *name, std::vector<const char *> buttons, const char *canRename,
                                const char *maxLength) {
        // A pane named banks or presets: a frame with the value list and the text view showing it,
        // then a view per button name; the manager finds them by paths such as
        // "c.banks.frame.list".
        std::vector<TestElement> buttonViews;
        for (const char *button : buttons)
            buttonViews.push_back(element("ui:view", button));
        // The text view asks the manager through the named event before opening an edit box, which
        // is how bank-can-rename and preset-can-rename take part.
        return element("ui:view", name, {},
                       {element("ui:view", "frame", {},
                                {element("ui:value-list-manual", "values"),
                                 element("ui:textview", "list",
                                         {{"text-source", "^values"},
                                          {"is-paragraph-selectable", "true"},
                                          {"is-read-only", "true"},
                                          {"no-items-title", "(empty)"},
                                          {"allow-no-paragraphs", "true"},
                                          {"max-paragraph-length", maxLength},
                                          {"editbox-can-rename-event", canRename},
                                          {"editbox-can-rename-target", "ui.presets"}})}),
                        element("ui:view", "buttons", {}, std::move(buttonViews))});
    }

    // An editor root with its own connector, client and event bridge, a plug-in control and the preset
    // manager "ui.presets" as the product describes it (an empty value drops an attribute). Each error event
    // of the window pings the recorder of its name under "ui".
    CPresetManager *open(Attrs changes = {}) {
        // Defaults as the product sets them; "is-global-data" false keeps the banks in the product
        // store where storeBanks writes, and the filename prefix expands to "Emberline_".
        Attrs attrs = {{"is-root-view", "true"},
                       {"width", "400"},
                       {"height", "300"},
                       {"bank-list-path", "c.banks.frame.list"},
                       {"preset-list-path", "c.presets.frame.list"},
                       {"bank-buttons-path", "c.banks.buttons"},
                       {"preset-buttons-path", "c.presets.buttons"},
                       {"interface-client", "ui.interface-client"},
                       {"param-registry", "plugin.param-registry"},
                       {"store-name", "shared-banks"},
                       {"is-global-data", "false"},
                       {"is-check-routing-compatibility", "true"},
                       {"defpresetname", "Preset"},
                       {"defbankname", "Bank"},
                       {"filename-prefix", "{/shared::project app-name-concat}_"}};
        // Each change replaces the attribute of that name; an empty value only removes it, e.g.
        // {"param-registry", ""} for a window that does not listen.
        for (const auto &[name, value] : changes) {
            std::erase_if(attrs, [&](const auto &entry) { return entry.first == name; });
            if (!value.empty())
                attrs.push_back({name, value});
        }
        Window window;
        window.bridge = std::make_unique<CDeliveringBridge>();
        // The root takes the window's own bridge, so what it posts waits there until deliver.
        EXPECT_EQ(newEditorRoot(window.root, *window.bridge), "");
        // The client with a noting connector, so this window's messages join the shared record
        // takeSent reads.
        std::vector<TestElement> children = interfaceClient("test:noting-connector");
        children.push_back(element("test:dynamic-palette", "palette"));
        children.push_back(element("ui:window-shared-data", "window-shared-data"));
        // Each window has its own plug-in control, so every editor listens twice and takes the
        // default preset through its control.
        children.push_back(
            element("ui:plugin-control", "plugin-control",
                    {{"interface-client", "ui.interface-client"}, {"param-registry", "plugin.param-registry"}}));
        // The content's paths match the path attributes; bank names may be 15 characters long in
        // the list and preset names 28.
        std::vector<TestElement> content = {
            element("ui:view", "c", {},
                    {listPane("banks", {"add", "delete", "load", "save"}, "bank-can-rename", "15"),
                     listPane("presets", {"add", "delete", "replace", "load", "save", "activate", "set-default"},
                              "preset-can-rename", "28")})};
        // For each error event a view command inside the manager runs "ping" on the recorder
        // "ui.<event>", which logs it under the event's name.
        for (const char *event : kErrorEvents) {
            children.push_back(element("test:recorder", event));
            content.push_back(element(
                "ui:view-command", event,
                {{"on-event", event}, {"run-event", "ping"}, {"run-event-target", std::string("ui.") + event}}));
        }
        children.push_back(element("ui:preset-manager", "presets", attrs, std::move(content)));
        TestElement description;
        description.children.push_back(element("core:object", "ui", {}, std::move(children)));
        // A load error fails the test, but the root is still kept in windows so it is released at
        // teardown.
        EXPECT_EQ(errorMessage(loader.load(window.root, description)), "");
        // Null when the load made no preset manager.
        auto *manager = dynamic_cast<CPresetManager *>(window.root->findObject("ui.presets"));
        windows.push_back(std::move(window));
        // Cleared after the load, so shownErrors sees only what later commands cause.
        objectLog().clear();
        return manager;
    }

    void close(size_t index) {
        // Releases the root before erasing its Window, whose bridge the root has used until then.
        releaseObject(windows[index].root);
        windows.erase(windows.begin() + static_cast<std::ptrdiff_t>(index));
    }

    // Delivers what every window's event bridge holds, as the editor thread would later.
    void deliver() {
        // A window's bridge is delivered to its own root only.
        for (Window &window : windows)
            EXPECT_EQ(window.bridge->deliver(window.root), "");
    }

    std::string run(CPresetManager *manager, const char *event, Attrs params = {}) {
        CAttrMap map;
        // Each parameter is set from its text, so "true" and "1" both reach the event as given.
        for (const auto &[name, value] : params)
            map.findOrInsert(CString(name.c_str()))->value.setFromText(CString(value.c_str()));
        return errorMessage(manager->runEvent(CString(event), map));
    }

    // The dialog's result for a file in the scratch folder "files".
    std::string perform(CPresetManager *manager, const char *event, const std::string &fileName) {
        // The folder ends with "/", so the event joins it with the file name; an empty file name
        // stands for a dialog closed without a choice.
        std::string folder = str(CString((files.u16string() + u"/").c_str()));
        return run(manager, event, {{"path", folder}, {"filename", fileName}});
    }

    // The error events that ran since the last call.
    static std::vector<std::string> shownErrors() {
        std::vector<std::string> shown;
        // A ping is logged as "<name>:ping"; e.g. "error-bank-load:ping" gives "error-bank-load",
        // and a bare ":ping" is skipped by the length test.
        for (const std::string &line : objectLog())
            if (line.size() > 5 && line.compare(line.size() - 5, 5, ":ping") == 0)
                shown.push_back(line.substr(0, line.size() - 5));
        // Cleared so each call returns only the errors since the previous one.
        objectLog().clear();
        return shown;
    }

    static std::vector<std::string> texts(CTextView *list) {
        std::vector<std::string> out;
        // With the no-items title shown, the list reads as empty rather than as the title's text.
        if (list->isNoItemsTitleShown())
            return out;
        for (int32_t i = 0; i < list->wrapper()->paragraphCount(); ++i)
            out.push_back(str(list->wrapper()->getParagraph(i).text));
        return out;
    }

    // Sets the paragraph without running any event, so the preset list does not follow on its own.
    static void select(CTextView *list, int32_t paragraph) { list->wrapper()->setSelectedParagraph(paragraph); }

    // Selects a bank paragraph as the user would: the preset list follows.
    void selectBank(CPresetManager *manager, int32_t paragraph) {
        // After selecting, "preset-update" refills the preset list for the new bank.
        select(manager->bankList(), paragraph);
        EXPECT_EQ(run(manager, "preset-update"), "");
    }

    static std::vector<std::string> names(const CAudioPresetBank *bank) {
        std::vector<std::string> out;
        for (const CAudioPreset *preset : bank->presets)
            out.push_back(str(preset->name));
        return out;
    }

    static std::vector<std::string> bankNames(CPresetManager *manager) {
        std::vector<std::string> out;
        for (const CAudioPresetBank *bank : manager->userBanks())
            out.push_back(str(bank->name));
        return out;
    }

    // The names of the registry and preset messages sent since the last call.
    static std::vector<std::string> takeSent() {
        // Unlike the plug-in control test, whole messages are kept with their arguments, and
        // program and bank messages count as well, e.g. "set-current-program 4".
        std::vector<std::string> out;
        for (const std::string &message : CNotingConnector::sent()) {
            const std::string name = message.substr(0, message.find(' '));
            if (name.find("registry") != std::string::npos || name.find("preset") != std::string::npos ||
                name.find("program") != std::string::npos || name.find("bank") != std::string::npos)
                out.push_back(message);
        }
        CNotingConnector::sent().clear();
        return out;
    }

    static void storeBanks(const PresetBytes &bytes) {
        // Writes the shared bank list straight into the product store, where the manager reads it
        // at open.
        CLocalData::get()->write("shared-banks", block(bytes), nullptr, CApplicationData::kTypeList);
    }

    fs::path storeFile(const char *name = "shared-banks") const {
        // The item's file in the product store's user folder; "shared-banks.damaged" beside it is
        // the kept copy of a damaged item.
        return stores->userFolder(str(CLocalData::get()->getStoreFolder()).c_str()) / name;
    }

    CAudioParamRegistry *registry() {
        // The engine's registry, for the current program and its program names.
        return dynamic_cast<CAudioParamRegistry *>(root->findObject("plugin.param-registry"));
    }

    // Windows in opening order; close(0) takes the oldest.
    std::vector<Window> windows;
    fs::path files;
};

TEST_F(PresetManagerTest, AFreshWindowShowsTheSessionBankWithTheArrowOnTheCurrentProgram) {
    storeBanks(storedList(twoBanks()));
    CPresetManager *manager = open();
    ASSERT_NE(manager, nullptr);
    // Two fixed entries precede the user banks: paragraph 0 is the Session Bank, 1 the Factory
    // ROM, so user bank A is 2 and B is 3.
    EXPECT_EQ(texts(manager->bankList()), (std::vector<std::string>{"Session Bank", "Factory ROM", "A", "B"}));
    EXPECT_EQ(manager->bankList()->wrapper()->selectedParagraph(), 0) << "no selection becomes the Session Bank";
    const std::vector<std::string> programs = texts(manager->presetList());
    // The Session Bank lists the registry's programs, eight here, each by the visible part of its
    // name without the prefix.
    ASSERT_EQ(programs.size(), 8u);
    for (int32_t i = 0; i < 8; ++i) {
        CString prefix, visible;
        splitPresetName(registry()->getProgramNameIndexed(i), prefix, visible);
        EXPECT_EQ(programs[i], str(visible));
    }
    // The active paragraph follows the registry's current program.
    EXPECT_EQ(manager->presetList()->wrapper()->activeParagraph(), 0);
    EXPECT_EQ(str(manager->registryId()), "818w");

    selectBank(manager, 1);
    EXPECT_FALSE(texts(manager->presetList()).empty());
    EXPECT_EQ(manager->presetList()->wrapper()->activeParagraph(), -1) << "the factory bank has no current preset";
    selectBank(manager, 2);
    // "(n/a)" marks the preset that needs a side-chain.
    EXPECT_EQ(texts(manager->presetList()), (std::vector<std::string>{"One", "(n/a) Side", "Three"}))
        << "the routing has no side-chain";
    selectBank(manager, 3);
    EXPECT_EQ(texts(manager->presetList()), std::vector<std::string>{"Plain"});
}

TEST_F(PresetManagerTest, TheButtonsFollowTheSelection) {
    storeBanks(storedList({{"A", {presetStream("818w:One", {})}}, {"Empty", {}}}));
    // Paths below the manager's "c" view, in the order the digits of each case follow.
    const char *const buttons[] = {"banks.buttons.add",        "banks.buttons.delete",       "banks.buttons.load",
                                   "banks.buttons.save",       "presets.buttons.add",        "presets.buttons.delete",
                                   "presets.buttons.replace",  "presets.buttons.load",       "presets.buttons.save",
                                   "presets.buttons.activate", "presets.buttons.set-default"};
    struct Case {
        const char *what;
        const char *registry;
        int32_t bank;
        // Enabled, in the order of `buttons`.
        const char *enabled;
    };
    // Read "10110001111" for the Session Bank: bank add on, delete off, load and save on; preset
    // add, delete and replace off; preset load, save, activate and set-default on.
    const Case cases[] = {
        {"Session Bank", "plugin.param-registry", 0, "10110001111"},
        {"Factory ROM", "plugin.param-registry", 1, "10110000111"},
        {"user bank with a preset", "plugin.param-registry", 2, "11111111111"},
        {"empty user bank", "plugin.param-registry", 3, "11111001000"},
        {"Session Bank, not listening", "", 0, "10110000000"},
        {"Factory ROM, not listening", "", 1, "10110000000"},
    };
    for (const Case &c : cases) {
        // Each case opens a window of its own and closes it at the end, so the window is always
        // index 0.
        CPresetManager *manager = open({{"param-registry", c.registry}});
        selectBank(manager, c.bank);
        std::string enabled;
        for (const char *button : buttons) {
            auto *view = dynamic_cast<CView *>(manager->findObject(CString((std::string(".c.") + button).c_str())));
            ASSERT_NE(view, nullptr) << button;
            enabled += view->isDisabled() ? '0' : '1';
        }
        EXPECT_EQ(enabled, c.enabled) << c.what;
        // Without a registry the preset list shows its no-items title, the Session Bank included.
        if (*c.registry == '\0') {
            EXPECT_TRUE(manager->presetList()->isNoItemsTitleShown()) << c.what;
        }
        close(0);
    }
}

TEST_F(PresetManagerTest, ABankAddedOnTheFactoryRomBecomesTheFirstUserBankWithItsEditBox) {
    storeBanks(storedList(twoBanks()));
    CPresetManager *manager = open();
    CPresetManager *other = open();
    // Paragraph 1 is the Factory ROM; inserting there puts the new bank first among the user
    // banks, at paragraph 2.
    selectBank(manager, 1);
    ASSERT_EQ(run(manager, "bank-add", {{"is-insert", "true"}}), "");
    EXPECT_EQ(bankNames(manager), (std::vector<std::string>{"Bank", "A", "B"}));
    EXPECT_EQ(manager->bankList()->wrapper()->selectedParagraph(), 2);
    // The list changes only once the store's notification is delivered.
    EXPECT_FALSE(manager->bankList()->isEditBoxPending()) << "not before the store's notification";
    deliver();
    EXPECT_EQ(texts(manager->bankList()), (std::vector<std::string>{"Session Bank", "Factory ROM", "Bank", "A", "B"}));
    EXPECT_EQ(manager->bankList()->wrapper()->selectedParagraph(), 2);
    EXPECT_TRUE(manager->bankList()->isEditBoxPending()) << "asked through bank-can-rename";
    EXPECT_EQ(manager->bankList()->editBoxRequestParagraph(), -1);
    EXPECT_TRUE(manager->presetList()->isNoItemsTitleShown());
    // The other window follows the store and opens no edit box.
    EXPECT_EQ(bankNames(other), (std::vector<std::string>{"Bank", "A", "B"}));
    // Five paragraphs: the two fixed entries and three user banks.
    EXPECT_EQ(texts(other->bankList()).size(), 5u);
    EXPECT_FALSE(other->bankList()->isEditBoxPending());

    // Appended without "is-insert", with the same name; on a user bank "is-insert" goes before it.
    ASSERT_EQ(run(manager, "bank-add"), "");
    // Paragraph 3 is A, user bank 1, so the insert puts the new bank at index 1, paragraph 3,
    // between the first "Bank" and A.
    selectBank(manager, 3);
    ASSERT_EQ(run(manager, "bank-add", {{"is-insert", "1"}}), "");
    EXPECT_EQ(bankNames(manager), (std::vector<std::string>{"Bank", "Bank", "A", "B", "Bank"}));
    EXPECT_EQ(manager->bankList()->wrapper()->selectedParagraph(), 3);
}

TEST_F(PresetManagerTest, BankCommandsOnTheSessionBankAndFactoryRomChangeNothing) {
    storeBanks(storedList(twoBanks()));
    CPresetManager *manager = open();
    for (int32_t bank : {0, 1}) {
        selectBank(manager, bank);
        // Editing a fixed entry's text and running the bank commands on it leaves the user banks
        // as they were.
        manager->bankList()->wrapper()->setParagraphText(bank, "Renamed");
        for (const char *event : {"bank-rename", "bank-can-rename", "bank-delete"})
            EXPECT_EQ(run(manager, event), "") << event;
        EXPECT_FALSE(manager->bankList()->isEditBoxPending());
        EXPECT_EQ(bankNames(manager), (std::vector<std::string>{"A", "B"}));
    }
    // Paragraph 3 is B, renamed from the edited paragraph text.
    selectBank(manager, 3);
    manager->bankList()->wrapper()->setParagraphText(3, "Mine");
    ASSERT_EQ(run(manager, "bank-rename"), "");
    EXPECT_EQ(bankNames(manager), (std::vector<std::string>{"A", "Mine"}));
    // Deleting the last bank moves the selection to the bank before it.
    ASSERT_EQ(run(manager, "bank-delete"), "");
    deliver();
    EXPECT_EQ(bankNames(manager), std::vector<std::string>{"A"});
    EXPECT_EQ(manager->bankList()->wrapper()->selectedParagraph(), 2) << "the new last bank";
}

TEST_F(PresetManagerTest, AnAddedPresetTakesTheSelectedPlaceAndAReplacedOneKeepsItsName) {
    storeBanks(storedList(twoBanks()));
    CPresetManager *manager = open();
    // Paragraph 2 is A and preset 2 is Three, so the insert lands at index 2, before Three.
    selectBank(manager, 2);
    select(manager->presetList(), 2);
    takeSent();
    ASSERT_EQ(run(manager, "preset-add", {{"is-insert", "true"}}), "");
    // The new preset's state is asked of the engine with a request-preset message.
    EXPECT_EQ(takeSent().front().substr(0, 15), "request-preset ");
    EXPECT_EQ(manager->pendingRequestCount(), 0) << "the engine answered at once";
    // The name joins the registry prefix and "defpresetname": "818w" and "Preset" give
    // "818w:Preset".
    EXPECT_EQ(names(manager->userBanks()[0]),
              (std::vector<std::string>{"818w:One", "818w:Side", "818w:Preset", "818w:Three"}));
    EXPECT_FALSE(manager->userBanks()[0]->at(2)->entries.isEmpty()) << "the engine's state";
    EXPECT_EQ(manager->presetList()->wrapper()->selectedParagraph(), 2);
    deliver();
    EXPECT_EQ(texts(manager->presetList()), (std::vector<std::string>{"One", "(n/a) Side", "Preset", "Three"}));
    EXPECT_TRUE(manager->presetList()->isEditBoxPending());

    // Without "is-insert" the preset goes to the end, paragraph 4, and is selected there.
    ASSERT_EQ(run(manager, "preset-add"), "");
    deliver();
    EXPECT_EQ(names(manager->userBanks()[0]).back(), "818w:Preset");
    EXPECT_EQ(manager->presetList()->wrapper()->selectedParagraph(), 4);

    select(manager->presetList(), 1);
    // Replace keeps the name "818w:Side" but takes the engine's state, which no longer needs a
    // side-chain.
    ASSERT_EQ(run(manager, "preset-replace"), "");
    deliver();
    EXPECT_EQ(names(manager->userBanks()[0]),
              (std::vector<std::string>{"818w:One", "818w:Side", "818w:Preset", "818w:Three", "818w:Preset"}));
    EXPECT_EQ(texts(manager->presetList())[1], "Side") << "the engine's state needs no side-chain";
    EXPECT_EQ(manager->presetList()->wrapper()->selectedParagraph(), 1);
}

TEST_F(PresetManagerTest, PresetsAreAddedOnlyToUserBanksOfAReportedRegistry) {
    storeBanks(storedList(twoBanks()));
    CPresetManager *manager = open();
    for (int32_t bank : {0, 1}) {
        // Bank 0 is the Session Bank, bank 1 the Factory ROM; neither takes an added or replaced
        // preset.
        selectBank(manager, bank);
        takeSent();
        EXPECT_EQ(run(manager, "preset-add"), "");
        EXPECT_EQ(run(manager, "preset-replace"), "");
        EXPECT_TRUE(takeSent().empty()) << bank;
    }
    close(0);
    // Reopened without a registry, the window has no engine to ask for a preset's state.
    manager = open({{"param-registry", ""}});
    selectBank(manager, 2);
    takeSent();
    EXPECT_EQ(run(manager, "preset-add"), "");
    EXPECT_TRUE(takeSent().empty()) << "not listening";
    EXPECT_EQ(names(manager->userBanks()[0]).size(), 3u);
}

TEST_F(PresetManagerTest, RenamingKeepsThePrefixOrGivesAnEmptyOne) {
    storeBanks(storedList(twoBanks()));
    CPresetManager *manager = open();
    // Paragraph 3 is B, whose preset "Plain" has no prefix, so the new name gets an empty one:
    // ":Renamed".
    selectBank(manager, 3);
    select(manager->presetList(), 0);
    manager->presetList()->wrapper()->setParagraphText(0, "Renamed");
    ASSERT_EQ(run(manager, "preset-rename"), "");
    EXPECT_EQ(names(manager->userBanks()[1]), std::vector<std::string>{":Renamed"});

    selectBank(manager, 2);
    select(manager->presetList(), 1);
    // The "(n/a) " marker typed into the text is kept as part of the name.
    manager->presetList()->wrapper()->setParagraphText(1, "(n/a) Side 2");
    ASSERT_EQ(run(manager, "preset-rename"), "");
    EXPECT_EQ(names(manager->userBanks()[0])[1], "818w:(n/a) Side 2") << "the edited text as it stands";

    // A session program is renamed by the engine; a factory preset not at all.
    selectBank(manager, 0);
    // Program 3 of the Session Bank is renamed by a message to the engine, not in any bank.
    select(manager->presetList(), 3);
    manager->presetList()->wrapper()->setParagraphText(3, "Live");
    takeSent();
    ASSERT_EQ(run(manager, "preset-rename"), "");
    EXPECT_EQ(takeSent(), std::vector<std::string>{"rename-preset 3"});
    selectBank(manager, 1);
    // A factory preset opens no edit box, and its rename sends nothing.
    ASSERT_EQ(run(manager, "preset-can-rename"), "");
    EXPECT_FALSE(manager->presetList()->isEditBoxPending());
    ASSERT_EQ(run(manager, "preset-rename"), "");
    EXPECT_TRUE(takeSent().empty());
}

TEST_F(PresetManagerTest, ActivatingSendsTheSelectionOrTheStoredPreset) {
    storeBanks(storedList(twoBanks()));
    CPresetManager *manager = open();
    struct Case {
        int32_t bank, preset;
        std::vector<std::string> sent;
    };
    // Session: the program by index; factory: the preset by index; user bank: the stored preset is
    // sent with index -1.
    const Case cases[] = {
        {0, 4, {"set-current-program 4"}},
        {1, 2, {"activate-factory-preset 2"}},
        {2, 0, {"activate-preset -1"}},
    };
    for (const Case &c : cases) {
        selectBank(manager, c.bank);
        select(manager->presetList(), c.preset);
        takeSent();
        ASSERT_EQ(run(manager, "preset-activate"), "");
        EXPECT_EQ(takeSent(), c.sent) << c.bank;
    }
    // Only the session case moved the registry's program, to 4.
    EXPECT_EQ(registry()->getProgram(), 4);
}

TEST_F(PresetManagerTest, ABankFileGoesBelowTheSelectedUserBank) {
    // Four empty user banks; paragraph 4 is U2, user bank 2.
    storeBanks(storedList({{"U0", {}}, {"U1", {}}, {"U2", {}}, {"U3", {}}}));
    writeBlockFile(files / "in.cbf", bankStream({"Loaded", {presetStream("818w:X", {}), presetStream("818w:Y", {})}}),
                   CAudioPresetBank::kBlockId);
    CPresetManager *manager = open();
    selectBank(manager, 4);
    // The loaded bank goes below U2, at user index 3, paragraph 5, and is selected.
    ASSERT_EQ(perform(manager, "perform-bank-load", "in.cbf"), "");
    EXPECT_EQ(bankNames(manager), (std::vector<std::string>{"U0", "U1", "U2", "Loaded", "U3"}));
    EXPECT_EQ(manager->bankList()->wrapper()->selectedParagraph(), 5);
    EXPECT_EQ(names(manager->userBanks()[3]), (std::vector<std::string>{"818w:X", "818w:Y"}));

    // On the Factory ROM the loaded bank becomes the first user bank, paragraph 2.
    selectBank(manager, 1);
    ASSERT_EQ(perform(manager, "perform-bank-load", "in.cbf"), "");
    EXPECT_EQ(str(manager->userBanks()[0]->name), "Loaded");
    EXPECT_EQ(manager->bankList()->wrapper()->selectedParagraph(), 2);
    EXPECT_TRUE(shownErrors().empty());
    // An empty file name loads nothing, leaving six banks: four stored and two loaded.
    EXPECT_EQ(perform(manager, "perform-bank-load", ""), "") << "no file chosen";
    EXPECT_EQ(manager->userBanks().count(), 6);
}

TEST_F(PresetManagerTest, APickedFileThatIsForeignDamagedOrHugeIsRefusedWithTheLoadMessage) {
    storeBanks(storedList(twoBanks()));
    // A block header declaring a size far beyond anything, and a bank claiming 2^32 - 1 presets.
    std::vector<uint8_t> huge = {'a', 'b', 'n', 'k', 0xF0, 0xFF, 0xFF, 0xFF};
    // Running sums a and b modulo 65521 over the four size bytes, packed as b << 16 | a in the
    // Adler-32 form and appended low byte first.
    const uint32_t check = [] {
        const uint8_t size[] = {0xF0, 0xFF, 0xFF, 0xFF};
        uint32_t a = 1, b = 0;
        for (uint8_t byte : size) {
            a = (a + byte) % 65521;
            b = (b + a) % 65521;
        }
        return (b << 16) | a;
    }();
    for (int i = 0; i < 4; ++i)
        huge.push_back(static_cast<uint8_t>(check >> (8 * i)));
    // Sixty-four filler bytes follow the header, far fewer than the size claims.
    huge.resize(huge.size() + 64, 0x55);
    writeRawFile(files / "huge.cbf", huge);
    // The same header with other first four bytes, as a preset file.
    std::vector<uint8_t> hugePreset = huge;
    std::copy_n("aprs", 4, hugePreset.begin());
    writeRawFile(files / "huge.cpf", hugePreset);
    // A bank name and a preset count of 0xFFFFFFFF with no presets after it.
    PresetBytes manyPresets;
    putText(manyPresets, "Many");
    put32(manyPresets, 0xFFFFFFFFu);
    writeBlockFile(files / "many.cbf", manyPresets, CAudioPresetBank::kBlockId);
    // One preset with another registry prefix among two good ones refuses the whole bank.
    writeBlockFile(
        files / "foreign.cbf",
        bankStream({"Mixed", {presetStream("818w:A", {}), presetStream("9zz:B", {}), presetStream("818w:C", {})}}),
        CAudioPresetBank::kBlockId);
    writeBlockFile(files / "foreign.cpf", presetStream("9zz:B", {}), CApplicationData::kTypePreset);
    // A preset block in a bank file, and an empty file, are refused by bank load too.
    writeBlockFile(files / "preset.cbf", presetStream("818w:B", {}), CApplicationData::kTypePreset);
    writeRawFile(files / "empty.cbf", {});

    CPresetManager *manager = open();
    selectBank(manager, 2);
    struct Case {
        const char *event, *file, *shown;
    };
    const Case cases[] = {
        {"perform-bank-load", "huge.cbf", "error-bank-load"},
        {"perform-bank-load", "many.cbf", "error-bank-load"},
        {"perform-bank-load", "foreign.cbf", "error-bank-load"},
        {"perform-bank-load", "preset.cbf", "error-bank-load"},
        {"perform-bank-load", "empty.cbf", "error-bank-load"},
        {"perform-bank-load", "missing.cbf", "error-bank-load"},
        {"perform-preset-load", "huge.cpf", "error-preset-load"},
        {"perform-preset-load", "foreign.cpf", "error-preset-load"},
        {"perform-preset-load", "many.cbf", "error-preset-load"},
    };
    // Each refused file shows only its load error and leaves both banks and A's three presets as
    // they were.
    for (const Case &c : cases) {
        EXPECT_EQ(perform(manager, c.event, c.file), "") << c.file;
        EXPECT_EQ(shownErrors(), std::vector<std::string>{c.shown}) << c.file;
        EXPECT_EQ(bankNames(manager), (std::vector<std::string>{"A", "B"})) << c.file;
        EXPECT_EQ(names(manager->userBanks()[0]).size(), 3u) << c.file;
    }
}

TEST_F(PresetManagerTest, APresetFileGoesBelowTheSelectedPresetOrIntoTheSession) {
    storeBanks(storedList({{"A", {presetStream("818w:One", {}), presetStream("818w:Two", {})}}, {"Empty", {}}}));
    writeBlockFile(files / "in.cpf", presetStream("818w:Loaded", {}), CApplicationData::kTypePreset);
    CPresetManager *manager = open();
    selectBank(manager, 2);
    // Preset 0 of A is selected, so the loaded preset goes after it, at index 1.
    select(manager->presetList(), 0);
    ASSERT_EQ(perform(manager, "perform-preset-load", "in.cpf"), "");
    EXPECT_EQ(names(manager->userBanks()[0]), (std::vector<std::string>{"818w:One", "818w:Loaded", "818w:Two"}));
    EXPECT_EQ(manager->presetList()->wrapper()->selectedParagraph(), 1);
    selectBank(manager, 3);
    ASSERT_EQ(perform(manager, "perform-preset-load", "in.cpf"), "");
    EXPECT_EQ(names(manager->userBanks()[1]), std::vector<std::string>{"818w:Loaded"}) << "an empty bank: at 0";

    selectBank(manager, 1);
    takeSent();
    // On the Factory ROM nothing is stored or sent.
    ASSERT_EQ(perform(manager, "perform-preset-load", "in.cpf"), "");
    EXPECT_TRUE(takeSent().empty()) << "the Factory ROM takes nothing";
    selectBank(manager, 0);
    // On the Session Bank the preset is sent to the engine as activate-preset with index -1.
    ASSERT_EQ(perform(manager, "perform-preset-load", "in.cpf"), "");
    EXPECT_EQ(takeSent(), std::vector<std::string>{"activate-preset -1"});
    EXPECT_TRUE(shownErrors().empty());
}

TEST_F(PresetManagerTest, SavingProposesTheProductNameAndWritesOneBlock) {
    // The file dialog is set up and switched to scripted answers; each command below takes the
    // answer pushed just before it.
    ASSERT_EQ(errorMessage(fileDialog.init("Tarnwell Preset Manager Test ")), "");
    platform::setFileDialogScript(true);
    // A preset name with a colon and a tab in its visible part, to show how proposed names are
    // cleaned.
    storeBanks(storedList({{"Bank", {presetStream("818w:Lead: 1\tx", {})}}}));
    CPresetManager *manager = open();
    selectBank(manager, 2);
    select(manager->presetList(), 0);
    struct Case {
        const char *command, *proposed, *file;
        uint8_t first[4];
    };
    // Bank: prefix plus bank name, "Emberline_Bank". Preset: prefix plus the visible name "Lead:
    // 1\tx" with colon and tab made blanks, "Emberline_Lead  1 x"; the file chosen has another
    // name.
    const Case cases[] = {
        {"bank-save", "Emberline_Bank", "Emberline_Bank.cbf", {0x61, 0x62, 0x6E, 0x6B}},
        {"preset-save", "Emberline_Lead  1 x", "Emberline_Lead.cpf", {0x61, 0x70, 0x72, 0x73}},
    };
    for (const Case &c : cases) {
        platform::FileDialogAnswer answer;
        answer.outcome = platform::FileDialogOutcome::chosen;
        answer.text = (files / c.file).u16string();
        platform::pushFileDialogAnswer(answer);
        ASSERT_EQ(run(manager, c.command), "");
        // The dialog answers later; pumping ends once no request is left.
        ASSERT_TRUE(pumpUntil([] { return fileDialog.pendingCount() == 0; }));
        platform::FileDialogShown shown;
        ASSERT_TRUE(platform::lastFileDialogShown(shown));
        std::string proposed(shown.fileName.begin(), shown.fileName.end());
        EXPECT_EQ(proposed, c.proposed) << "':' and control characters become blanks";
        // The file is written only when the posted event is delivered.
        deliver();
        const std::vector<uint8_t> bytes = fileBytes(files / c.file);
        // At least twelve bytes, whose first four must match the expected ones.
        ASSERT_GE(bytes.size(), 12u) << c.file;
        EXPECT_TRUE(std::equal(c.first, c.first + 4, bytes.begin())) << c.file;
    }
    CAudioPresetBank saved;
    // Read back, the saved bank holds the preset under its full, uncleaned name.
    ASSERT_EQ(errorMessage(saved.loadResource(CString((files / "Emberline_Bank.cbf").u16string().c_str()))), "");
    EXPECT_EQ(names(&saved), std::vector<std::string>{"818w:Lead: 1\tx"});
    EXPECT_TRUE(shownErrors().empty());
    for (const auto &entry : fs::directory_iterator(files))
        EXPECT_EQ(entry.path().filename().string().find(".~tmp"), std::string::npos) << "no temporary file left";
}

TEST_F(PresetManagerTest, SessionAndFactoryFilesAreWrittenWhenTheEngineAnswers) {
    // No stored banks; only the Session Bank and the Factory ROM are used.
    CPresetManager *manager = open();
    struct Case {
        int32_t bank;
        const char *event, *file;
        uint32_t id;
    };
    const Case cases[] = {
        {0, "perform-bank-save", "session.cbf", CAudioPresetBank::kBlockId},
        {1, "perform-bank-save", "factory.cbf", CAudioPresetBank::kBlockId},
        {0, "perform-preset-save", "program.cpf", CApplicationData::kTypePreset},
        {1, "perform-preset-save", "factory.cpf", CApplicationData::kTypePreset},
    };
    for (const Case &c : cases) {
        selectBank(manager, c.bank);
        // Preset 1 is selected in each case, so the preset saves take that program or factory
        // preset.
        select(manager->presetList(), 1);
        ASSERT_EQ(perform(manager, c.event, c.file), "");
        // The engine answered the request at once, so the file is already written.
        EXPECT_EQ(manager->pendingRequestCount(), 0) << c.file;
        CResourceReader reader;
        ASSERT_EQ(errorMessage(reader.open(CString((files / c.file).u16string().c_str()))), "") << c.file;
        CMemoryBlock payload;
        // The file holds a compressed block with the id its kind uses.
        EXPECT_EQ(errorMessage(reader.readCompressedData(payload, c.id)), "") << c.file;
    }
    EXPECT_TRUE(shownErrors().empty());
}

TEST_F(PresetManagerTest, AFailedSaveShowsItsMessageAndLeavesTheFormerFileAsItWas) {
    storeBanks(storedList({{"Big", {presetStream("818w:Big", {})}}}));
    CPresetManager *manager = open();
    selectBank(manager, 2);
    select(manager->presetList(), 0);
    // More than a compressed block may hold (and than the block's size field may honestly claim).
    manager->userBanks()[0]->at(0)->acquireEntry("gain").allocate((256 << 20) + 16);
    // Prior content that must stay byte for byte after a failed save.
    const std::vector<uint8_t> former = {'o', 'l', 'd', 0, 1, 2, 3};
    struct Case {
        const char *event, *file, *shown;
    };
    const Case cases[] = {
        {"perform-bank-save", "kept.cbf", "error-bank-save"},
        {"perform-preset-save", "kept.cpf", "error-preset-save"},
    };
    for (const Case &c : cases) {
        writeRawFile(files / c.file, former);
        ASSERT_EQ(perform(manager, c.event, c.file), "");
        EXPECT_EQ(shownErrors(), std::vector<std::string>{c.shown}) << c.file;
        // The failed save leaves the former bytes untouched.
        EXPECT_EQ(fileBytes(files / c.file), former) << c.file;
    }
    // A folder that cannot be written fails the same way.
    EXPECT_EQ(run(manager, "perform-bank-save",
                  {{"path", str(CString(files.u16string().c_str())) + "/no/such/"}, {"filename", "x.cbf"}}),
              "");
    EXPECT_EQ(shownErrors(), std::vector<std::string>{"error-bank-save"});
    // Only the two kept files remain: nothing else was left behind by the failed saves.
    std::vector<std::string> left;
    for (const auto &entry : fs::directory_iterator(files))
        left.push_back(entry.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"kept.cbf", "kept.cpf"}));
}

TEST_F(PresetManagerTest, ADamagedStoreCostsNoBanksAndIsKeptAsideBeforeTheFirstWrite) {
    // Three banks, the last one cut short.
    PresetBytes damaged =
        storedList({{"A", {presetStream("818w:One", {})}}, {"B", {}}, {"C", {presetStream("818w:Two", {})}}});
    // Three bytes off the end damage bank C, while A and B stay readable.
    damaged.resize(damaged.size() - 3);
    fs::create_directories(storeFile().parent_path());
    // The damaged list is put in a valid block file at the store's own path, without going through
    // the store's write.
    writeBlockFile(storeFile(), damaged, CApplicationData::kTypeList);
    const std::vector<uint8_t> damagedFile = fileBytes(storeFile());

    CPresetManager *manager = open();
    EXPECT_EQ(bankNames(manager), (std::vector<std::string>{"A", "B"})) << "start-up takes the intact banks";
    CPresetManager *other = open();
    EXPECT_FALSE(fs::exists(storeFile("shared-banks.damaged"))) << "nothing written yet";

    // The first write copies the file as found to "shared-banks.damaged" before replacing it.
    ASSERT_EQ(run(manager, "bank-add"), "");
    EXPECT_EQ(fileBytes(storeFile("shared-banks.damaged")), damagedFile);
    deliver();
    EXPECT_EQ(bankNames(other), (std::vector<std::string>{"A", "B", "Bank"}));
    // The second window's first write finds the item mended: the kept copy stays the damaged one.
    ASSERT_EQ(run(other, "bank-add"), "");
    EXPECT_EQ(fileBytes(storeFile("shared-banks.damaged")), damagedFile);

    // A damaged write from elsewhere reaches the windows as a refresh: the banks shown stay.
    deliver();
    PresetBytes cut = storedList({{"X", {}}});
    cut.resize(cut.size() - 2);
    // A damaged list written through the store, as another editor might write it.
    storeBanks(cut);
    deliver();
    // Both windows keep the four banks; the other shows six paragraphs, the two fixed and the four
    // banks.
    EXPECT_EQ(bankNames(manager), (std::vector<std::string>{"A", "B", "Bank", "Bank"}));
    EXPECT_EQ(texts(other->bankList()).size(), 6u);
}

TEST_F(PresetManagerTest, AStoreThatIsNoBlockIsKeptAsideAndAMissingOneIsNot) {
    // Bytes that form no block at all.
    const std::vector<uint8_t> garbage = {'n', 'o', 't', ' ', 'a', ' ', 'b', 'l', 'o', 'c', 'k'};
    writeRawFile(storeFile(), garbage);
    CPresetManager *manager = open();
    EXPECT_TRUE(manager->userBanks().isEmpty());
    ASSERT_EQ(run(manager, "bank-add"), "");
    // The first write keeps the unreadable file aside.
    EXPECT_EQ(fileBytes(storeFile("shared-banks.damaged")), garbage);
    close(0);

    // With both files gone the store starts missing, and a missing item is not kept aside.
    fs::remove(storeFile("shared-banks.damaged"));
    fs::remove(storeFile());
    manager = open();
    ASSERT_EQ(run(manager, "bank-add"), "");
    EXPECT_FALSE(fs::exists(storeFile("shared-banks.damaged")));
}

// How many of the messages begin with the prefix.
int64_t countStartingWith(const std::vector<std::string> &messages, const std::string &prefix) {
    // rfind from position 0 tests only whether the message starts with the prefix.
    return std::count_if(messages.begin(), messages.end(),
                         [&](const std::string &m) { return m.rfind(prefix, 0) == 0; });
}

TEST_F(PresetManagerTest, TheDefaultPresetGoesToTheProductStoreAndReachesEveryEditor) {
    storeBanks(storedList(twoBanks()));
    // The same banks are in the global store too, for the window opened with "is-global-data".
    CGlobalData::get()->write("shared-banks", block(storedList(twoBanks())), nullptr, CApplicationData::kTypeList);
    takeSent();
    CPresetManager *manager = open({{"is-global-data", "true"}});
    open();
    std::vector<std::string> opened = takeSent();
    EXPECT_EQ(countStartingWith(opened, "listen-registry"), 4) << "the control and the window of each editor";
    EXPECT_EQ(countStartingWith(opened, "set-default-preset"), 0) << "nothing stored";

    selectBank(manager, 2);
    select(manager->presetList(), 0);
    // Sets preset One of bank A as the default.
    ASSERT_EQ(run(manager, "preset-set-default"), "");
    CMemoryBlock stored;
    // The global store holds no default.
    CGlobalData::get()->read("default-preset", stored, CApplicationData::kTypePreset, true);
    EXPECT_TRUE(stored.isEmpty()) << "\"is-global-data\" moves only the banks";
    // The product store holds the default as a preset that loads on its own.
    CLocalData::get()->read("default-preset", stored, CApplicationData::kTypePreset, false);
    CAudioPreset preset;
    CMemoryReader reader(stored.data(), stored.size());
    ASSERT_EQ(errorMessage(preset.load(reader)), "");
    EXPECT_EQ(str(preset.name), "818w:One");
    EXPECT_TRUE(takeSent().empty()) << "one event later";
    // Delivering the posted event pushes the default to each editor's control.
    deliver();
    const std::vector<std::string> pushed = takeSent();
    EXPECT_EQ(countStartingWith(pushed, "set-default-preset"), 2) << "the control of each editor";

    // A session program is stored when the engine's answer arrives.
    selectBank(manager, 0);
    // Program 2 of the Session Bank is asked of the engine, which answers at once, so it is stored
    // before the call returns.
    select(manager->presetList(), 2);
    ASSERT_EQ(run(manager, "preset-set-default"), "");
    EXPECT_EQ(manager->pendingRequestCount(), 0);
    CLocalData::get()->read("default-preset", stored, CApplicationData::kTypePreset, false);
    CMemoryReader again(stored.data(), stored.size());
    ASSERT_EQ(errorMessage(preset.load(again)), "");
    EXPECT_EQ(str(preset.name), str(registry()->getProgramNameIndexed(2)));

    // Delivers and drops the pushes of that write, so only the closing messages are counted.
    deliver();
    takeSent();
    // Closing each window sends one unlisten for each of the four listeners.
    while (!windows.empty())
        close(0);
    std::vector<std::string> closed = takeSent();
    EXPECT_EQ(countStartingWith(closed, "unlisten-registry"), 4) << "once per listener";
}

// Built by hand, with no list panes and a preset-list-path that names nothing.
TEST_F(PresetManagerTest, WithoutAPresetListTheWindowDoesNotOpen) {
    Window window;
    window.bridge = std::make_unique<CDeliveringBridge>();
    ASSERT_EQ(newEditorRoot(window.root, *window.bridge), "");
    TestElement description;
    description.children.push_back(element(
        "core:object", "ui", {},
        {element("test:dynamic-palette", "palette"), element("ui:window-shared-data", "window-shared-data"),
         element("ui:preset-manager", "presets",
                 {{"is-root-view", "true"}, {"width", "10"}, {"height", "10"}, {"preset-list-path", "nothing"}})}));
    EXPECT_EQ(errorMessage(loader.load(window.root, description)), "No preset list view found.");
    // The root is kept in windows all the same, so TearDown releases it.
    windows.push_back(std::move(window));
}

} // namespace
} // namespace tarn::test
