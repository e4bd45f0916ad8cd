/*
 * Tests the VST editor wrapper. It checks the rectangle before and after opening, and the building
 * of a UI tree from an embedded "UserInterface.xml" resource, including finding its window
 * renderer. It also checks that idle and wheel calls reach that renderer only while the editor is
 * open, and which failures are reported through showFatalError. A fake renderer counts the
 * forwarded calls and an editor subclass records the shown errors. The fixture swaps in its own
 * application object and resource index for each test and restores the earlier ones afterwards.
 */
#include "Audio/VST/CAudioWrapperVSTEditor.h"

#include "Core/CApplication.h"
#include "Core/CResourceReader.h"
#include "Support/ObjectTreeFixture.h"
#include "Support/SharedTreeLoader.h"
#include "UI/CHostDrivenView.h"

#include <string>
#include <vector>

namespace tarn::test {
namespace {

// Stands in for the window renderer: counts the host's idle calls and keeps the wheel directions.
class CTestHostView : public CObject, public CHostDrivenView {
public:
    // Factory for the registry: makes the view and attaches the class record it was registered
    // with.
    static CObject *create(CObjectClass *record) {
        auto *object = new CTestHostView();
        object->setClassRecord(record);
        return object;
    }
    void onHostIdle() override { ++idles; }
    bool onHostWheel(bool negative) override {
        // Only the direction is kept; returning true is why the editor's onWheel answers true
        // while open.
        wheel.push_back(negative ? -1 : 1);
        return true;
    }
    int idles = 0;
    std::vector<int> wheel;
};

// Keeps the errors that would be shown to the user.
class CTestEditor : public CAudioWrapperVSTEditor {
public:
    using CAudioWrapperVSTEditor::CAudioWrapperVSTEditor;
    std::vector<std::string> shown;

protected:
    // Keeps the message instead of showing it, so tests can count and compare errors.
    void showFatalError(CError *error) override { shown.push_back(errorMessage(error)); }
};

// A resource as the build lays it out: u32 little-endian length, then the bytes.
std::vector<uint8_t> blob(const std::vector<uint8_t> &content) {
    std::vector<uint8_t> b(4);
    const auto n = static_cast<uint32_t>(content.size());
    for (int i = 0; i < 4; ++i)
        b[i] = static_cast<uint8_t>(n >> (8 * i));
    b.insert(b.end(), content.begin(), content.end());
    return b;
}

class EditorObject : public ObjectTree {
protected:
    void SetUp() override {
        ObjectTree::SetUp();
        CClassRegistry &registry = CClassRegistry::global();
        // The registry is global and outlives each test, so the type is registered only the first
        // time.
        if (registry.findCreator("test:host-view") == nullptr) {
            auto *record = new CObjectClass();
            CObject::buildAttrTable(record);
            // Registration answers null on success.
            ASSERT_EQ(CObject::registerCreator("test:host-view", CTestHostView::create, record), nullptr);
        }
        // Records whether an index already existed, so TearDown can rebuild the default one.
        hadIndex = CResourceReader::indexCount() > 0;
        savedApplication = application;
        // The editor reads the global application pointer; each test gets its own object.
        application = &app;
    }
    void TearDown() override {
        application = savedApplication;
        CResourceReader::clearIndex();
        if (hadIndex)
            CResourceReader::buildIndex();
        ObjectTree::TearDown();
    }

    // "UserInterface.xml" with a window renderer of that type (none for an empty tag).
    void provideDescription(const char *rendererTag) {
        TestElement description;
        TestElement window = element("core:object", "main-window");
        // An empty tag leaves the window without a renderer.
        if (*rendererTag != 0)
            window.children.push_back(element(rendererTag, "window-renderer"));
        description.children.push_back(element("core:object", "ui", {}, {window}));
        resource = blob(compileDescription(description));
        // The table ends with a null entry and points into resource; both are members, so they
        // stay alive after the index is built.
        table = {{resource.data(), "UserInterface.xml"}, {nullptr, nullptr}};
        CResourceReader::clearIndex();
        CResourceReader::buildIndex(table.data());
    }

    CApplication app;
    CApplication *savedApplication = nullptr;
    bool hadIndex = false;
    std::vector<uint8_t> resource;
    std::vector<CEmbeddedResource> table;
};

TEST_F(EditorObject, TheRectangleIsTheWindowSizeBeforeOpeningAndFollowsTheHost) {
    CTestEditor editor(594, 215);
    const CEditorRect *rect = nullptr;
    // getRect hands out the editor's own rectangle, so later size changes show through the same
    // pointer.
    EXPECT_TRUE(editor.getRect(&rect));
    ASSERT_EQ(rect, &editor.getRect());
    EXPECT_EQ(rect->top, 0);
    EXPECT_EQ(rect->left, 0);
    EXPECT_EQ(rect->right, 594);
    EXPECT_EQ(rect->bottom, 215);
    editor.setSize(800, 300);
    EXPECT_EQ(rect->right, 800);
    EXPECT_EQ(rect->bottom, 300);
    EXPECT_FALSE(editor.isOpen());
}

TEST_F(EditorObject, OpensOnceWithItsRendererAndAgainAfterClosing) {
    provideDescription("test:host-view");
    CObject *engine = root;
    CTestEditor editor(594, 215);
    editor.setEngineRoot(engine);
    int window = 0;

    editor.idle();
    // Before open there is no renderer, so idle does nothing and the wheel is not handled.
    EXPECT_FALSE(editor.onWheel(1.0f)) << "no renderer before open";

    ASSERT_TRUE(editor.open(&window));
    EXPECT_TRUE(editor.isOpen());
    EXPECT_EQ(editor.getSystemWindow(), &window);
    CObject *first = editor.getEditorRoot();
    ASSERT_NE(first, nullptr);
    auto *view = dynamic_cast<CTestHostView *>(first->findObject("ui.main-window.window-renderer"));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(static_cast<CHostDrivenView *>(view), editor.getWindowRenderer());

    // The tree reaches the engine through the slot the pointer names.
    CAttrValue *slot = first->findAttr("BaseConnectorRootPtr");
    ASSERT_NE(slot, nullptr);
    // The slot holds a pointer to the engine root set earlier.
    EXPECT_EQ(*static_cast<CObject **>(slot->getPointer()), engine);
    ASSERT_NE(first->findAttr("ParentWindow"), nullptr);
    EXPECT_EQ(first->findAttr("ParentWindow")->getPointer(), &window);
    EXPECT_EQ(attr(first, "plugin-tech"), "VST PlugIn Technology by Steinberg");

    editor.idle();
    EXPECT_EQ(view->idles, 1);
    EXPECT_TRUE(editor.onWheel(-3.0f));
    EXPECT_TRUE(editor.onWheel(0.0f)) << "a distance of 0 counts as a positive turn";
    // A negative distance gives -1, while zero and positive distances give 1.
    EXPECT_EQ(view->wheel, (std::vector<int>{-1, 1}));

    EXPECT_FALSE(editor.open(&window)) << "an open editor refuses a second open";
    EXPECT_EQ(editor.getEditorRoot(), first);

    editor.close();
    EXPECT_FALSE(editor.isOpen());
    EXPECT_EQ(editor.getEditorRoot(), nullptr);
    EXPECT_EQ(editor.getWindowRenderer(), nullptr);
    editor.idle();
    EXPECT_FALSE(editor.onWheel(1.0f));
    // A second close on a closed editor is harmless.
    editor.close();

    ASSERT_TRUE(editor.open(&window)) << "a closed editor opens again with a fresh tree";
    EXPECT_NE(editor.getEditorRoot(), nullptr);
    EXPECT_TRUE(editor.shown.empty());
    // The destructor releases the tree that is still open.
}

TEST_F(EditorObject, ADescriptionWithoutItsRendererLeavesTheEditorClosedWithoutAMessage) {
    // Neither an empty window nor one whose renderer is a plain object yields a renderer, so open
    // fails without showing an error.
    for (const char *tag : {"", "core:object"}) {
        provideDescription(tag);
        CTestEditor editor(10, 10);
        int window = 0;
        EXPECT_FALSE(editor.open(&window)) << tag;
        EXPECT_EQ(editor.getEditorRoot(), nullptr);
        EXPECT_TRUE(editor.shown.empty());
        EXPECT_FALSE(editor.onWheel(1.0f));
    }
}

TEST_F(EditorObject, AMissingDescriptionOrApplicationIsShownAndAnswersFalse) {
    // With no resource index the description cannot be found, and the error is shown once.
    CResourceReader::clearIndex();
    CTestEditor editor(10, 10);
    int window = 0;
    EXPECT_FALSE(editor.open(&window));
    ASSERT_EQ(editor.shown.size(), 1u);
    EXPECT_EQ(editor.getEditorRoot(), nullptr);

    provideDescription("test:host-view");
    // Without an application, open reports this message.
    application = nullptr;
    EXPECT_FALSE(editor.open(&window));
    ASSERT_EQ(editor.shown.size(), 2u);
    EXPECT_EQ(editor.shown[1], "No application object.");
    application = &app;
    EXPECT_TRUE(editor.open(&window)) << "a failed open leaves nothing behind";
}

} // namespace
} // namespace tarn::test
