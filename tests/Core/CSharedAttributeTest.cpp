/*
 * Tests the shared attribute object, which mirrors one text item of the product-local or
 * maker-wide application data store into an attribute of its parent. Each Editor loads a
 * description tree into its own root. On load, each shared attribute reads its item, falls back to
 * def-value, and subscribes to the item. storeValue writes the item through the store, which posts
 * a change to every subscribed editor's event bridge. Attributes change only when the test pumps
 * that bridge, and stored items are read back from the scratch stores' folders.
 */
#include "Core/CSharedAttribute.h"

#include "Core/CApplicationData.h"
#include "Core/CClassRegistry.h"
#include "Core/CFileReader.h"
#include "Core/CGlobalData.h"
#include "Core/CLocalData.h"
#include "Core/CMemoryReader.h"
#include "Platform/ThreadId.h"

#include "Support/NotifyProbe.h"
#include "Support/SharedTreeLoader.h"
#include "Support/ScratchStores.h"

#include <filesystem>
#include <memory>

namespace tarn::test {
namespace {

namespace fs = std::filesystem;

// One editor: a root with its own notification server, "ui" owning an event bridge that the test pumps, the
// maker-wide and product shared attributes under "ui.global-data" and "ui.local-data", and a view that
// follows the colour scheme through a live reference.
class Editor {
public:
    // Builds the tree and records the load error text. Only then does it attach the bridge to "ui"
    // with the current thread's id; if "ui" was never created, no bridge is attached.
    explicit Editor(DescriptionLoader &loader, std::vector<TestElement> extraLocal = {}) {
        root = new CObject();
        root->initRoot();
        root->setNotifyServer(new CNotifyServer());
        std::vector<TestElement> local = {
            element("core:shared-attribute", "ui-color-scheme",
                    {{"is-global", "false"}, {"attribute", "palette-name"}, {"def-value", "Military"}}),
            element("core:shared-attribute", "ui-scale",
                    {{"is-global", "false"}, {"attribute", "scale"}, {"def-value", "1.0"}}),
        };
        // Extra shared attributes go after the two standard ones, all under "ui.local-data".
        for (TestElement &e : extraLocal)
            local.push_back(std::move(e));
        TestElement description;
        // The view's palette follows the colour-scheme attribute through the braced reference, so
        // it changes whenever that attribute does.
        description.children.push_back(
            element("core:object", "ui", {},
                    {element("core:object", "global-data", {{"is-global", "true"}},
                             {element("core:shared-attribute", "drag-precision",
                                      {{"is-global", "true"}, {"attribute", "drag-precision"}, {"def-value", "0.8"}})}),
                     element("core:object", "local-data", {{"is-global", "false"}}, std::move(local)),
                     element("core:object", "view", {{"palette", "{*/ui.local-data.ui-color-scheme palette-name}"}})}));
        // An empty loadError means the whole tree loaded.
        loadError = errorMessage(loader.load(root, description));
        ui = root->findObject("ui");
        if (ui != nullptr)
            ui->setEventBridge(&bridge, platform::currentThreadId());
    }
    ~Editor() { release(); }

    void release() {
        if (root != nullptr)
            releaseObject(root);
        // Setting root to null lets a test release an editor early without the destructor
        // releasing it a second time.
        root = nullptr;
    }

    // dynamic_cast yields null when the object at the path is not a shared attribute.
    CSharedAttribute *shared(const char *path) { return dynamic_cast<CSharedAttribute *>(root->findObject(path)); }
    std::string attr(const char *path, const char *name) { return str(root->findObject(path)->getAttrString(name)); }
    // Delivers the queued events to "ui"; the tests expect the returned list to be empty.
    std::vector<std::string> pump() { return bridge.pump(ui); }

    CQueueBridge bridge;
    CObject *root = nullptr;
    CObject *ui = nullptr;
    std::string loadError;
};

class SharedAttributeTest : public ObjectTree {
protected:
    void SetUp() override {
        ObjectTree::SetUp();
        ensureProbeTypes();
    }

    // A text item as the stores keep it.
    std::string storedText(const fs::path &file) {
        CFileReader reader;
        CError *error = reader.open(folderString(file), 0);
        CMemoryBlock block;
        // Items are stored as compressed blocks tagged with the text type, each holding one
        // string.
        if (error == nullptr)
            error = reader.readCompressedData(block, CApplicationData::kTypeText);
        std::string message = errorMessage(error);
        // Errors come back wrapped in angle brackets, so they can never equal an expected text.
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

TEST_F(SharedAttributeTest, BothSharedTypesAreInTheCompiledRegistry) {
    EXPECT_NE(CClassRegistry::global().findCreator("core:shared-attribute"), nullptr);
    EXPECT_NE(CClassRegistry::global().findCreator("core:attr-doubler"), nullptr);
    const CCreatorEntry *entry = CClassRegistry::global().findCreator("core:shared-attribute");
    EXPECT_NE(entry->record->findEvent("update"), nullptr);
    EXPECT_NE(entry->record->findEvent("release-child-bridged"), nullptr);
    // The shared-attribute type registers events but no attribute handlers.
    EXPECT_EQ(entry->record->attrHandlers.count(), 0);
}

TEST_F(SharedAttributeTest, InitialisationReadsTheItemOrTheDefault) {
    // The item is written before the editor loads, so initialisation finds it instead of the
    // default.
    CGlobalData::get()->writeString("drag-precision", "0.3", nullptr);
    Editor editor(loader);
    ASSERT_EQ(editor.loadError, "");
    // No item: the default; the item's name is the object's name.
    EXPECT_EQ(editor.attr("ui.local-data.ui-color-scheme", "palette-name"), "Military");
    EXPECT_EQ(editor.attr("ui.global-data.drag-precision", "drag-precision"), "0.3");
    CSharedAttribute *scheme = editor.shared("ui.local-data.ui-color-scheme");
    EXPECT_EQ(scheme->getStore(), CLocalData::get());
    EXPECT_EQ(str(scheme->getDataName()), "ui-color-scheme");
    EXPECT_EQ(editor.shared("ui.global-data.drag-precision")->getStore(), CGlobalData::get());
    // The live reference of the view has taken the attribute's value.
    EXPECT_EQ(editor.attr("ui.view", "palette"), "Military");
    // Subscribed to its item.
    CString name("ui-color-scheme");
    // Loading subscribed the attribute to its item, giving one subscriber for one editor.
    EXPECT_EQ(CLocalData::get()->subscriberCount(CLocalData::get()->getKey(&name)), 1);
}

TEST_F(SharedAttributeTest, DataNameChoosesTheItem) {
    CLocalData::get()->writeString("other-item", "from the other item", nullptr);
    // With data-name, the item is read under that name instead of the object's. Without def-value,
    // a missing item gives an empty text.
    Editor editor(loader, {element("core:shared-attribute", "named",
                                   {{"attribute", "text"}, {"data-name", "other-item"}, {"def-value", "none"}}),
                           element("core:shared-attribute", "no-default", {{"attribute", "text"}})});
    ASSERT_EQ(editor.loadError, "");
    EXPECT_EQ(editor.attr("ui.local-data.named", "text"), "from the other item");
    EXPECT_EQ(editor.attr("ui.local-data.no-default", "text"), "");
}

TEST_F(SharedAttributeTest, AStoredValueReachesEveryEditorAfterItsBridgeDelivers) {
    Editor first(loader), second(loader);
    ASSERT_EQ(first.loadError, "");
    ASSERT_EQ(second.loadError, "");

    // The store writes the item at once but only queues the change, one message per bridge, the
    // writer's included.
    EXPECT_EQ(first.shared("ui.local-data.ui-color-scheme")->storeValue(CString("Blue")), nullptr);
    // The item is a text block in the product folder.
    EXPECT_EQ(storedText(stores.userFolder("Tarnwell/Audio Plug-Ins/Emberline/") / "ui-color-scheme"), "Blue");
    // Nothing changes before the bridges deliver, the writer included.
    EXPECT_EQ(first.attr("ui.local-data.ui-color-scheme", "palette-name"), "Military");
    // Each editor's bridge holds exactly one queued change.
    EXPECT_EQ(first.bridge.queuedCount(), 1u);
    EXPECT_EQ(second.bridge.queuedCount(), 1u);

    // Pumping the second editor updates its attribute and, through the reference, its view. The
    // first editor keeps the old value until its own pump.
    EXPECT_EQ(second.pump(), std::vector<std::string>{});
    EXPECT_EQ(second.attr("ui.local-data.ui-color-scheme", "palette-name"), "Blue");
    EXPECT_EQ(second.attr("ui.view", "palette"), "Blue");
    EXPECT_EQ(first.attr("ui.local-data.ui-color-scheme", "palette-name"), "Military");
    EXPECT_EQ(first.pump(), std::vector<std::string>{});
    EXPECT_EQ(first.attr("ui.local-data.ui-color-scheme", "palette-name"), "Blue");
    EXPECT_EQ(first.attr("ui.view", "palette"), "Blue");

    // The same text again is written and posted again; other items' subscribers hear nothing.
    first.shared("ui.local-data.ui-color-scheme")->storeValue(CString("Blue"));
    // Storing the same text again still posts one change per bridge.
    EXPECT_EQ(first.bridge.queuedCount(), 1u);
    EXPECT_EQ(second.bridge.queuedCount(), 1u);
    first.pump();
    second.pump();
    // The global item lives in the maker folder rather than the product folder, and only
    // subscribers of that item get a message.
    first.shared("ui.global-data.drag-precision")->storeValue(CString("0.25"));
    EXPECT_EQ(storedText(stores.userFolder("Tarnwell/Audio Plug-Ins/") / "drag-precision"), "0.25");
    EXPECT_EQ(second.bridge.queuedCount(), 1u);
    // The queued message names the listening object by its path.
    EXPECT_EQ(second.bridge.queued()[0].find("listener=ui.global-data.drag-precision;") != std::string::npos, true);
    second.pump();
    EXPECT_EQ(second.attr("ui.global-data.drag-precision", "drag-precision"), "0.25");
}

TEST_F(SharedAttributeTest, AReleasedEditorHearsNothingMore) {
    Editor first(loader), second(loader);
    CString name("ui-color-scheme");
    int64_t key = CLocalData::get()->getKey(&name);
    // Two editors make two subscriptions to the same key.
    EXPECT_EQ(CLocalData::get()->subscriberCount(key), 2);
    // Releasing the tree removes its subscription, so the next store queues nothing on its bridge.
    second.release();
    EXPECT_EQ(CLocalData::get()->subscriberCount(key), 1);
    first.shared("ui.local-data.ui-color-scheme")->storeValue(CString("Red"));
    EXPECT_EQ(second.bridge.queuedCount(), 0u);
    first.pump();
    EXPECT_EQ(first.attr("ui.local-data.ui-color-scheme", "palette-name"), "Red");
}

TEST_F(SharedAttributeTest, WithoutAttributeNameInitialisationFails) {
    Editor editor(loader, {element("core:shared-attribute", "orphan", {{"def-value", "x"}})});
    // Initialisation fails before subscribing, so the orphan's item gets no subscriber.
    EXPECT_EQ(editor.loadError, "No attached attribute name specified.");
    // Nothing subscribed to its item.
    CString name("orphan");
    EXPECT_EQ(CLocalData::get()->subscriberCount(CLocalData::get()->getKey(&name)), 0);
}

TEST_F(SharedAttributeTest, TheNoAttributeErrorNamesItsObject) {
    TestElement description;
    description.children.push_back(element("core:shared-attribute", "orphan", {}));
    // The orphan is loaded straight under the fixture root, with no editor around it.
    std::vector<std::string> entries = errorEntries(loader.load(root, description));
    ASSERT_GE(entries.size(), 2u);
    EXPECT_EQ(entries[0], "No attached attribute name specified.");
    EXPECT_EQ(entries[1].rfind("Sources/Core/CSharedAttribute( ", 0), 0u);
    // The location entry ends with the object's name after " // ".
    EXPECT_NE(entries[1].find(" // orphan"), std::string::npos);
}

TEST_F(SharedAttributeTest, ItemTextIsTakenAsItStands) {
    // The stored text looks like a reference but is copied into the attribute literally.
    CLocalData::get()->writeString("ui-color-scheme", "{/ui.local-data.ui-scale scale}", nullptr);
    Editor editor(loader);
    EXPECT_EQ(editor.attr("ui.local-data.ui-color-scheme", "palette-name"), "{/ui.local-data.ui-scale scale}");
}

TEST_F(SharedAttributeTest, DamagedOrMistypedItemsGiveTheDefaultOrWhatCouldBeRead) {
    CMemoryBlock data;
    data.assign("\x05\0\0\0Blue", 8);
    CLocalData::get()->write("ui-color-scheme", data, nullptr, CApplicationData::kTypeData); // another type
    data.assign("\xFF\x00\x01\x00", 4);                                                      // a text too long
    CLocalData::get()->write("ui-scale", data, nullptr, CApplicationData::kTypeText);
    // Clearing the log first means the log lines found afterwards come from the damaged reads.
    logLines.clear();
    Editor editor(loader);
    ASSERT_EQ(editor.loadError, "");
    // An item of another type is ignored, and the default is used.
    EXPECT_EQ(editor.attr("ui.local-data.ui-color-scheme", "palette-name"), "Military");
    // The damaged text item still counts as present, so the attribute gets the empty text read
    // from it rather than the default.
    EXPECT_EQ(editor.attr("ui.local-data.ui-scale", "scale"), "");
    EXPECT_FALSE(logLines.empty());
}

TEST_F(SharedAttributeTest, AnUnusableStoreChangesNothing) {
    CAppDataBaseFolders none = scratchBaseFolders(stores.scratch());
    // With no user base folder, the local store has nowhere to write.
    none.user = CString();
    CLocalData::get()->setBaseFolders(&none);
    Editor editor(loader);
    editor.shared("ui.local-data.ui-color-scheme")->storeValue(CString("Green"));
    EXPECT_EQ(editor.bridge.queuedCount(), 0u);
    // No folder is created and no change is queued, so the attribute keeps its default.
    EXPECT_FALSE(fs::exists(stores.scratch() / "user"));
    EXPECT_EQ(editor.attr("ui.local-data.ui-color-scheme", "palette-name"), "Military");
}

TEST_F(SharedAttributeTest, AFailedFileWriteNotifiesNobodyButTheNextUpdateTakesTheText) {
    Editor editor(loader);
    // A directory now stands where the item file must go, so writing the file fails.
    fs::create_directories(stores.userFolder("Tarnwell/Audio Plug-Ins/Emberline/") / "ui-color-scheme" / "x");
    editor.shared("ui.local-data.ui-color-scheme")->storeValue(CString("Green"));
    EXPECT_EQ(editor.bridge.queuedCount(), 0u);
    EXPECT_EQ(editor.attr("ui.local-data.ui-color-scheme", "palette-name"), "Military");
    // Running update by hand takes the text "Green" that storeValue handed to the store, even
    // though the file write failed and nothing was posted.
    EXPECT_EQ(errorMessage(editor.shared("ui.local-data.ui-color-scheme")->runEvent("update")), "");
    EXPECT_EQ(editor.attr("ui.local-data.ui-color-scheme", "palette-name"), "Green");
}

} // namespace
} // namespace tarn::test
