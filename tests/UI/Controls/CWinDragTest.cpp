// Draggable window frames and the error window: their class tables, moving the window by the accumulated
// drag, windows that may not move, the drag ended by destruction, and the message put on the clipboard.
#include "UI/Controls/CWinDrag.h"
#include "UI/Controls/CWinErrorMessage.h"

#include "Support/WindowTree.h"

#include "Core/CSystem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace tarn::test {
namespace {

using WinDrags = WindowTrees;

// Lists attribute handlers, then event handlers, in the record's own order, so comparing two lists
// checks order as well as names.
std::vector<std::string> namesOf(const CObjectClass *record) {
    std::vector<std::string> names;
    for (const auto &node : record->attrHandlers)
        names.push_back("attr " + str(node.key));
    for (const auto &node : record->eventHandlers)
        names.push_back("event " + str(node.key));
    return names;
}

// The type must be registered, because the creator is dereferenced without a check.
const CObjectClass *classOf(const char *type) { return CClassRegistry::global().findCreator(type)->record; }

// A window-drag root "dlg" of 200 x 100 whose window stands at (300, 200).
TestElement dragRoot(const char *type, Attrs attrs) {
    // Caller attributes are appended after the size, and the test window child starts at (300,
    // 200).
    Attrs all = {{"is-root-view", "true"}, {"width", "200"}, {"height", "100"}};
    all.insert(all.end(), attrs.begin(), attrs.end());
    return element(type, "dlg", all, {testWindow({{"actual-x", "300"}, {"actual-y", "200"}})});
}

TEST_F(WinDrags, BothTypesAnswerTheFrameVocabularyAndTheErrorWindowCopies) {
    ASSERT_EQ(loadWindows({}), "");
    std::vector<std::string> frame = namesOf(classOf("ui:frame"));
    // Window-drag answers exactly the frame's handlers in the same order, and the error window
    // adds one, copy-to-clipboard.
    EXPECT_EQ(namesOf(classOf("ui:window-drag")), frame);
    std::vector<std::string> error = namesOf(classOf("ui:win-error-message"));
    ASSERT_EQ(error.size(), frame.size() + 1);
    EXPECT_NE(std::find(error.begin(), error.end(), "event copy-to-clipboard"), error.end());
}

TEST_F(WinDrags, DraggingMovesTheWindowByTheAccumulatedMovement) {
    ASSERT_EQ(loadWindows({dragRoot("ui:window-drag", {{"is-window-draggable", "true"}})}), "");
    auto *frame = dynamic_cast<CWinDrag *>(viewAt("dlg"));
    ASSERT_NE(frame, nullptr);
    CObject *window = root->findObject("dlg.win");
    CAttrMap params;
    moveCursor(shared(), 500, 500);
    // Pressed at (500, 500), each move places the window at its start plus the pointer's offset
    // from the press point: (515, 493) gives (315, 193) and (520, 495) gives (320, 195), not the
    // sum of the two steps.
    ASSERT_EQ(errorMessage(frame->runEvent("mouse-press", params)), "");
    EXPECT_TRUE(frame->isDragging());
    moveCursor(shared(), 515, 493);
    ASSERT_EQ(errorMessage(frame->runEvent("mouse-move", params)), "");
    EXPECT_EQ(std::vector<double>({window->getAttrReal("x"), window->getAttrReal("y")}),
              std::vector<double>({315, 193}));
    moveCursor(shared(), 520, 495);
    ASSERT_EQ(errorMessage(frame->runEvent("mouse-move", params)), "");
    EXPECT_EQ(std::vector<double>({window->getAttrReal("x"), window->getAttrReal("y")}),
              std::vector<double>({320, 195}));
    ASSERT_EQ(errorMessage(frame->runEvent("mouse-release", params)), "");
    EXPECT_FALSE(frame->isDragging());
    EXPECT_EQ(CTestWindow::constrainCount(), 1) << "released, the window is kept on its monitor";
    // Moves after the release leave the window where it is.
    moveCursor(shared(), 600, 600);
    ASSERT_EQ(errorMessage(frame->runEvent("mouse-move", params)), "");
    EXPECT_EQ(window->getAttrReal("x"), 320);
}

TEST_F(WinDrags, AWindowThatMayNotMoveStaysWhereItIs) {
    // With is-window-draggable false the press opens no drag, the window never gets an x
    // attribute, and it is not constrained.
    ASSERT_EQ(loadWindows({dragRoot("ui:window-drag", {{"is-window-draggable", "false"}})}), "");
    auto *frame = dynamic_cast<CWinDrag *>(viewAt("dlg"));
    CAttrMap params;
    ASSERT_EQ(errorMessage(frame->runEvent("mouse-press", params)), "");
    moveCursor(shared(), 40, 40);
    ASSERT_EQ(errorMessage(frame->runEvent("mouse-move", params)), "");
    ASSERT_EQ(errorMessage(frame->runEvent("mouse-release", params)), "");
    EXPECT_FALSE(frame->isDragging());
    EXPECT_FALSE(frame->dragInfo().isActive);
    EXPECT_FALSE(root->findObject("dlg.win")->hasAttr("x"));
    EXPECT_EQ(CTestWindow::constrainCount(), 0);
}

TEST_F(WinDrags, ReleasingAFrameDuringADragEndsTheDrag) {
    ASSERT_EQ(
        loadWindows({rootView("main", 400, 300, 0, 0), dragRoot("ui:window-drag", {{"is-window-draggable", "true"}})}),
        "");
    auto *frame = dynamic_cast<CWinDrag *>(viewAt("dlg"));
    CAttrMap params;
    ASSERT_EQ(errorMessage(frame->runEvent("mouse-press", params)), "");
    // The press registers the frame's drag tracker as a cursor-warp handler, and releasing the
    // frame must take it off that list.
    ASSERT_TRUE(shared()->hasWarpHandler(&frame->dragInfo()));
    releaseObject(frame);
    // The tracker is gone from the list: telling it would touch freed memory.
    shared()->tellCursorWarp();
    // Moving the cursor on the remaining view must still work, and only its window is left.
    viewAt("main")->setScreenCursorPos(CPoint{5, 5}, false);
    EXPECT_EQ(windowNames(), "main.win");
}

TEST_F(WinDrags, TheErrorWindowCopiesItsMessageUnchanged) {
    // The message is copied as given, tags and backslash included; an empty message then replaces
    // the earlier clipboard text with an empty string.
    ASSERT_EQ(loadWindows({dragRoot("ui:win-error-message", {{"title-message", "[B]Disk full[/B] at 'C:\\x'"}})}), "");
    ASSERT_EQ(errorMessage(viewAt("dlg")->runEvent("copy-to-clipboard")), "");
    CString text;
    getClipboardText(text);
    EXPECT_EQ(str(text), "[B]Disk full[/B] at 'C:\\x'");
    ASSERT_EQ(errorMessage(viewAt("dlg")->setAttr("title-message", "", true)), "");
    ASSERT_EQ(errorMessage(viewAt("dlg")->runEvent("copy-to-clipboard")), "");
    getClipboardText(text);
    EXPECT_EQ(str(text), "");
}

} // namespace
} // namespace tarn::test
