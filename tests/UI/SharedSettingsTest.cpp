// Settings shared by every editor of the process, end to end: an item written through one editor's shared
// attribute (or by a worker thread) lands as a file in its store's folder, is read back through the store's
// sources, and reaches the shared attributes of the other editors through each editor's own event bridge,
// its hidden window and its private message, once the editor's thread pumps its messages.
#include "Support/ObjectTreeFixture.h"
#include "Support/SharedTreeLoader.h"
#include "Support/ScratchStores.h"
#include "Support/WindowTree.h"
#include "Support/WindowTestSupport.h"

#include "Core/CApplicationData.h"
#include "Core/CFileReader.h"
#include "Core/CGlobalData.h"
#include "Core/CLocalData.h"
#include "Core/CMemoryReader.h"
#include "Core/CSharedAttribute.h"
#include "Core/CThread.h"
#include "Platform/ThreadId.h"
#include "UI/CStdEventBridge.h"
#include "UI/CUIEventBridge.h"

#include <filesystem>
#include <fstream>
#include <string>

namespace tarn::test {
namespace {

namespace fs = std::filesystem;

constexpr const char *kMakerFolder = "Tarnwell/Audio Plug-Ins/";
constexpr const char *kProductFolder = "Tarnwell/Audio Plug-Ins/Emberline/";

// One editor as the editor description builds it: a root with a notification server of its own, "ui" the
// tree's event bridge created on the calling thread, the maker-wide and product shared attributes below
// it, and a view that follows the colour scheme through a live reference. With hints, also the window shared
// data following the product setting "ui-show-hints", as the editor description binds it, and a window "main"
// with a status line "status" and a view "knob" with a hint.
class BridgedEditor {
public:
    explicit BridgedEditor(DescriptionLoader &loader, bool withHints = false) {
        root = new CObject();
        root->initRoot();
        root->setNotifyServer(new CNotifyServer());
        std::vector<TestElement> services = {
            element("core:object", "global-data", {{"is-global", "true"}},
                    {element("core:shared-attribute", "drag-precision",
                             {{"is-global", "true"}, {"attribute", "drag-precision"}, {"def-value", "0.8"}})}),
            element("core:object", "local-data", {{"is-global", "false"}},
                    {element("core:shared-attribute", "ui-color-scheme",
                             {{"is-global", "false"}, {"attribute", "palette-name"}, {"def-value", "Military"}})}),
            element("core:object", "view", {{"palette", "{*/ui.local-data.ui-color-scheme palette-name}"}})};
        if (withHints) {
            services[1].children.push_back(
                element("core:shared-attribute", "ui-show-hints",
                        {{"is-global", "false"}, {"attribute", "show-hints"}, {"def-value", "true"}}));
            services.push_back(element("test:dynamic-palette", "palette"));
            services.push_back(element("ui:window-shared-data", "window-shared-data",
                                       {{"is-show-hints", "{*/ui.local-data.ui-show-hints show-hints}"}}));
        }
        TestElement description;
        description.children.push_back(element("ui:ui-event-bridge", "ui", {}, std::move(services)));
        if (withHints)
            description.children.push_back(rootView("main", 400, 300, 100, 200, {{"window-status-path", "status"}},
                                                    {view("status"), view("knob", {{"hint", "Tube stage voltage."}})}));
        loadError = errorMessage(loader.load(root, description));
        ui = dynamic_cast<CStdEventBridge *>(root->findObject("ui"));
    }
    ~BridgedEditor() { releaseObject(root); }
    BridgedEditor(const BridgedEditor &) = delete;
    BridgedEditor &operator=(const BridgedEditor &) = delete;

    CSharedAttribute *shared(const char *path) { return dynamic_cast<CSharedAttribute *>(root->findObject(path)); }
    std::string attr(const char *path, const char *name) { return str(root->findObject(path)->getAttrString(name)); }
    std::string scheme() { return attr("ui.local-data.ui-color-scheme", "palette-name"); }
    std::string precision() { return attr("ui.global-data.drag-precision", "drag-precision"); }
    int32_t queued() { return ui->getBridge()->queuedCount(); }
    CWindowSharedData *windows() {
        return dynamic_cast<CWindowSharedData *>(root->findObject("ui.window-shared-data"));
    }
    // The pointer on the window's knob, as a move tells the shared data; what the status line shows then.
    std::string hintOverKnob() {
        EXPECT_EQ(errorMessage(windows()->setHintView(dynamic_cast<CView *>(root->findObject("main.knob")), nullptr)),
                  "");
        return attr("main.status", "title");
    }

    CObject *root = nullptr;
    CStdEventBridge *ui = nullptr;
    std::string loadError;
};

// Writes settings items from a thread of its own, as a worker of the library would.
class CSettingsWriter : public CThread {
public:
    CSettingsWriter() : CThread("settings writer") {}
    ~CSettingsWriter() override { stopThread(); }

    CError *run() override {
        threadId = platform::currentThreadId();
        CGlobalData::get()->writeString("drag-precision", "0.25", nullptr);
        CLocalData::get()->writeString("ui-color-scheme", "Red", nullptr);
        return nullptr;
    }

    uint32_t threadId = 0;
};

class SharedSettingsTest : public ObjectTree {
protected:
    void SetUp() override {
        ensureWindowClasses();
        ObjectTree::SetUp();
        registerWindowTestTypes();
    }

    // The first four bytes of a file as letters: the identifier of the compressed block it holds.
    static std::string blockIdOf(const fs::path &file) {
        std::ifstream in(file, std::ios::binary);
        std::string id(4, '\0');
        in.read(id.data(), 4);
        return in ? id : "<" + file.string() + " unreadable>";
    }

    // A text item file decoded as the stores keep it.
    static std::string storedText(const fs::path &file) {
        CFileReader reader;
        CError *error = reader.open(folderString(file), 0);
        CMemoryBlock block;
        if (error == nullptr)
            error = reader.readCompressedData(block, CApplicationData::kTypeText);
        std::string message = errorMessage(error);
        if (!message.empty())
            return "<" + message + ">";
        CMemoryReader text(block.data(), block.size());
        CString value;
        EXPECT_EQ(errorMessage(text.readString(value)), "");
        return str(value);
    }

    ScratchStores stores;
    DescriptionLoader loader;
};

TEST_F(SharedSettingsTest, AWrittenItemReachesTheOtherEditorsThroughTheirEventBridges) {
    // The all-users folder holds the colour scheme, as a product store based there writes it.
    CAppDataBaseFolders allUsers;
    allUsers.user = folderString(stores.scratch() / "common");
    CLocalData machineWide;
    machineWide.setBaseFolders(&allUsers);
    machineWide.writeString("ui-color-scheme", "Sand", nullptr);
    ASSERT_EQ(storedText(stores.scratch() / "common" / kProductFolder / "ui-color-scheme"), "Sand");

    BridgedEditor first(loader), second(loader);
    ASSERT_EQ(first.loadError, "");
    ASSERT_EQ(second.loadError, "");
    ASSERT_NE(first.ui, nullptr);
    ASSERT_NE(second.ui, nullptr);
    ASSERT_NE(second.ui->getBridge()->getWindow(), nullptr);
    // No item in the user's folder: both read the all-users one.
    EXPECT_EQ(first.scheme(), "Sand");
    EXPECT_EQ(second.scheme(), "Sand");
    EXPECT_EQ(second.attr("ui.view", "palette"), "Sand");

    ASSERT_EQ(errorMessage(first.shared("ui.local-data.ui-color-scheme")->storeValue(CString("Blue"))), "");

    // The item is a compressed text block in the product folder under the user's folder.
    const fs::path item = stores.userFolder(kProductFolder) / "ui-color-scheme";
    EXPECT_EQ(blockIdOf(item), "dstr");
    EXPECT_EQ(storedText(item), "Blue");
    EXPECT_FALSE(fs::exists(stores.userFolder(kMakerFolder) / "ui-color-scheme"));
    // A store that has never seen the item finds the user's file ahead of the all-users one.
    CLocalData another;
    CAppDataBaseFolders folders = scratchBaseFolders(stores.scratch());
    another.setBaseFolders(&folders);
    EXPECT_EQ(str(another.readString("ui-color-scheme", "Military")), "Blue");

    // Each editor's bridge holds one event, and nothing has changed yet, the writer included.
    EXPECT_EQ(first.queued(), 1);
    EXPECT_EQ(second.queued(), 1);
    EXPECT_EQ(first.scheme(), "Sand");
    EXPECT_EQ(second.scheme(), "Sand");

    // The process store forgets what it cached: the updates read the item back from its file.
    CLocalData::get()->setBaseFolders(&folders);
    logLines.clear();
    ASSERT_TRUE(pumpUntil([&] { return first.queued() == 0 && second.queued() == 0; }));
    EXPECT_EQ(second.scheme(), "Blue");
    EXPECT_EQ(second.attr("ui.view", "palette"), "Blue");
    EXPECT_EQ(first.scheme(), "Blue");
    EXPECT_EQ(first.attr("ui.view", "palette"), "Blue");
    // The other items' attributes heard nothing.
    EXPECT_EQ(second.precision(), "0.8");
    EXPECT_TRUE(logLines.empty()) << logLines.front();
}

TEST_F(SharedSettingsTest, ItemsWrittenOnAWorkerThreadArriveOnTheEditorsThread) {
    BridgedEditor editor(loader);
    ASSERT_EQ(editor.loadError, "");
    ASSERT_NE(editor.ui, nullptr);
    EXPECT_EQ(editor.precision(), "0.8");
    EXPECT_EQ(editor.scheme(), "Military");

    CSettingsWriter writer;
    ASSERT_EQ(errorMessage(writer.runThread(false)), "");
    writer.stopThread();
    EXPECT_NE(writer.threadId, platform::currentThreadId());

    EXPECT_EQ(storedText(stores.userFolder(kMakerFolder) / "drag-precision"), "0.25");
    EXPECT_EQ(storedText(stores.userFolder(kProductFolder) / "ui-color-scheme"), "Red");
    // Both events wait for this thread.
    EXPECT_EQ(editor.queued(), 2);
    EXPECT_EQ(editor.precision(), "0.8");
    EXPECT_EQ(editor.scheme(), "Military");

    ASSERT_TRUE(pumpUntil([&] { return editor.queued() == 0; }));
    EXPECT_EQ(editor.precision(), "0.25");
    EXPECT_EQ(editor.scheme(), "Red");
    EXPECT_EQ(editor.attr("ui.view", "palette"), "Red");
}

// Hints switched off through one editor reach every editor of the process: each one's status line that shows a
// hint is emptied as its shared data hears the setting, and shows none while hints are off. On again, the next
// move shows the hint in each.
TEST_F(SharedSettingsTest, HintsSwitchedOffInOneEditorLeaveNoHintOnAnyEditorsStatusLine) {
    BridgedEditor first(loader, true), second(loader, true);
    ASSERT_EQ(first.loadError, "");
    ASSERT_EQ(second.loadError, "");
    ASSERT_NE(first.windows(), nullptr);
    ASSERT_NE(second.windows(), nullptr);
    ASSERT_EQ(first.hintOverKnob(), "Tube stage voltage.");
    ASSERT_EQ(second.hintOverKnob(), "Tube stage voltage.");

    ASSERT_EQ(errorMessage(first.shared("ui.local-data.ui-show-hints")->storeValue(CString("false"))), "");
    ASSERT_TRUE(pumpUntil([&] { return first.queued() == 0 && second.queued() == 0; }));
    for (BridgedEditor *editor : {&first, &second}) {
        EXPECT_FALSE(editor->windows()->isShowHints());
        EXPECT_EQ(editor->attr("main.status", "title"), "");
        EXPECT_EQ(editor->hintOverKnob(), "") << "a move while hints are off";
    }

    ASSERT_EQ(errorMessage(second.shared("ui.local-data.ui-show-hints")->storeValue(CString("true"))), "");
    ASSERT_TRUE(pumpUntil([&] { return first.queued() == 0 && second.queued() == 0; }));
    EXPECT_EQ(first.hintOverKnob(), "Tube stage voltage.");
    EXPECT_EQ(second.hintOverKnob(), "Tube stage voltage.");
}

} // namespace
} // namespace tarn::test
