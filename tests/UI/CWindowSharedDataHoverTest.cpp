// Hover and hint through the window manager: who gets mouse-enter, mouse-exit and mouse-top-exit on each
// hover change, requests made from inside hover events, released and disabled views, and the hint shown in
// a window's status object.
#include "UI/CWindowSharedData.h"

#include "Support/WindowTree.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarn::test {
namespace {

std::vector<std::string> &hoverLog() {
    static std::vector<std::string> log;
    return log;
}

// Logs its hover and focus events as "<event> <name>". With "redirect" its mouse-enter asks for that view to be
// hovered instead; with "fail-enter" its mouse-enter fails.
class CHoverView : public CView {
public:
    static CObject *create(CObjectClass *record) {
        auto *view = new CHoverView();
        view->setClassRecord(record);
        return view;
    }
    CError *onMouseEnter() override {
        hoverLog().push_back("enter " + str(getFullName()));
        if (getAttrBool("fail-enter"))
            return addError(nullptr, "tests/UI/Hover", 1, emptyString, "@tarnstr_Hover_enter_Fail enter failed");
        if (hasAttr("redirect"))
            return windowSharedData().find()->setHoverView(
                dynamic_cast<CView *>(findObject(getAttrString("redirect"))));
        return CView::onMouseEnter();
    }
    CError *onMouseExit() override {
        hoverLog().push_back("exit " + str(getFullName()));
        return CView::onMouseExit();
    }
    CError *onFocus(CAttrMap &params) override {
        hoverLog().push_back("focus " + str(getFullName()) +
                             " tab=" + std::to_string(params.find("is-tab")->value.getInt()) +
                             " hook=" + CTestWindow::hookHolder());
        if (getAttrBool("fail-focus"))
            return addError(nullptr, "tests/UI/Hover", 2, emptyString, "@tarnstr_Hover_focus_Fail focus failed");
        if (hasAttr("refocus"))
            return windowSharedData().find()->setKeyFocusView(nullptr, nullptr, false);
        return nullptr;
    }
    CError *onBlur() override {
        hoverLog().push_back("blur " + str(getFullName()));
        if (getAttrBool("fail-blur"))
            return addError(nullptr, "tests/UI/Hover", 3, emptyString, "@tarnstr_Hover_blur_Fail blur failed");
        return nullptr;
    }
    CError *onMouseTopExit() override {
        hoverLog().push_back("top-exit " + str(getFullName()));
        return nullptr;
    }
};

TestElement hv(const char *name, Attrs attrs = {}, std::vector<TestElement> children = {}) {
    return element("test:hover-view", name, std::move(attrs), std::move(children));
}

class Hover : public WindowTrees {
protected:
    void SetUp() override {
        WindowTrees::SetUp();
        static const bool registered = [] {
            auto *record = new CObjectClass();
            CView::buildAttrTable(record);
            EXPECT_EQ(CObject::registerCreator("test:hover-view", CHoverView::create, record), nullptr);
            return true;
        }();
        (void)registered;
        hoverLog().clear();
    }
    std::vector<std::string> hover(const char *path) {
        hoverLog().clear();
        EXPECT_EQ(errorMessage(shared()->setHoverView(path == nullptr ? nullptr : viewAt(path))), "") << path;
        return hoverLog();
    }
    std::string chain() {
        std::string text;
        for (const CString *name : shared()->hoverChain())
            text += (text.empty() ? "" : " ") + str(*name);
        return text;
    }
    std::string loadHoverTree(Attrs mainAttrs = {}) {
        Attrs attrs = {{"is-root-view", "true"}, {"width", "400"}, {"height", "300"}};
        attrs.insert(attrs.end(), mainAttrs.begin(), mainAttrs.end());
        return loadWindows({hv("main", attrs,
                               {hv("a", {{"hint", "Gain"}}, {hv("b"), hv("r", {{"redirect", "main.c"}})}), hv("c"),
                                hv("d", {{"is-disabled", "true"}}), hv("bad", {{"fail-enter", "true"}}),
                                view("window-status"), testWindow(), hv("f1", {{"is-focusable", "true"}}),
                                hv("f2", {{"is-focusable", "true"}, {"refocus", "1"}}),
                                hv("f3", {{"is-focusable", "true"}, {"fail-blur", "true"}}),
                                hv("f4", {{"is-focusable", "true"}, {"fail-focus", "true"}}),
                                hv("off", {{"is-focusable", "true"}, {"is-disabled", "true"}})}),
                            rootView("dlg", 100, 100, 0, 0, {{"window-status-path", "status"}},
                                     {view("status"), hv("x", {{"hint", "Dialog"}})})});
    }
    // What the main window's and the dialog's status lines show, as "main|dialog" (the main window's status
    // object at "window-status").
    std::string statusLines() {
        return str(root->findObject("main.window-status")->getAttrString("title")) + "|" +
               str(root->findObject("dlg.status")->getAttrString("title"));
    }
    std::vector<std::string> focus(const char *window, const char *path, bool isTab = false, const char *error = "") {
        hoverLog().clear();
        EXPECT_EQ(errorMessage(shared()->setKeyFocusView(window == nullptr ? nullptr : root->findObject(window),
                                                         path == nullptr ? nullptr : viewAt(path), isTab)),
                  error)
            << path;
        return hoverLog();
    }
};

TEST_F(Hover, EachChangeEntersTheNewViewsExitsTheOldAndTopExitsTheAncestors) {
    ASSERT_EQ(loadHoverTree(), "");
    using V = std::vector<std::string>;
    EXPECT_EQ(hover("main.a.b"),
              V({"enter main.a.b", "enter main.a", "enter main", "top-exit main.a", "top-exit main"}));
    EXPECT_EQ(chain(), "main.a.b main.a main");
    EXPECT_EQ(hover("main.a.b"), V());
    // Child to parent: the parent stays hovered and is the hovered view itself now.
    EXPECT_EQ(hover("main.a"), V({"exit main.a.b", "top-exit main"}));
    EXPECT_EQ(hover("main"), V({"exit main.a"}));
    EXPECT_EQ(hover("main.a.b"), V({"enter main.a.b", "enter main.a", "top-exit main.a", "top-exit main"}));
    // A disabled view gets no mouse-enter, but leaves with mouse-exit.
    EXPECT_EQ(hover("main.d"), V({"exit main.a.b", "exit main.a", "top-exit main"}));
    EXPECT_EQ(chain(), "main.d main");
    EXPECT_EQ(hover("main.c"), V({"exit main.d", "enter main.c", "top-exit main"}));
    EXPECT_EQ(hover(nullptr), V({"exit main.c", "exit main"}));
    EXPECT_EQ(chain(), "");
    EXPECT_EQ(hover(nullptr), V());
}

TEST_F(Hover, ARequestFromInsideAHoverEventIsReplayedAfterwards) {
    ASSERT_EQ(loadHoverTree(), "");
    using V = std::vector<std::string>;
    EXPECT_EQ(hover("main.a.r"), V({"enter main.a.r", "enter main.a", "enter main", "top-exit main.a", "top-exit main",
                                    "exit main.a.r", "exit main.a", "enter main.c", "top-exit main"}));
    EXPECT_EQ(chain(), "main.c main");
}

TEST_F(Hover, AReleasedHoveredViewReadsAsNone) {
    ASSERT_EQ(loadHoverTree(), "");
    hover("main.a.b");
    releaseObject(root->findObject("main.a.b"));
    EXPECT_EQ(hover(nullptr), std::vector<std::string>());
    EXPECT_EQ(chain(), "main.a.b main.a main");
    EXPECT_EQ(hover("main.c"), std::vector<std::string>({"exit main.a", "enter main.c", "top-exit main"}));
}

TEST_F(Hover, AFailingEventStopsTheRestButTheChainIsNew) {
    ASSERT_EQ(loadHoverTree(), "");
    hover("main.c");
    hoverLog().clear();
    EXPECT_EQ(errorMessage(shared()->setHoverView(viewAt("main.bad"))), "enter failed");
    EXPECT_EQ(hoverLog(), std::vector<std::string>({"exit main.c", "enter main.bad"}));
    EXPECT_EQ(chain(), "main.bad main");
    EXPECT_EQ(hover("main.c"), std::vector<std::string>({"exit main.bad", "enter main.c", "top-exit main"}));
}

TEST_F(Hover, KeyFocusMovesWithTheKeyboardHook) {
    ASSERT_EQ(loadHoverTree(), "");
    using V = std::vector<std::string>;
    EXPECT_EQ(focus("main.win", "main.f1", true), V({"focus main.f1 tab=1 hook=main.win"}));
    EXPECT_EQ(shared()->getKeyFocusView(), viewAt("main.f1"));
    EXPECT_EQ(focus("main.win", "main.f1"), V());
    // A view that cannot take focus only takes it away.
    EXPECT_EQ(focus("main.win", "main.c"), V({"blur main.f1"}));
    EXPECT_EQ(CTestWindow::hookHolder(), "");
    EXPECT_EQ(shared()->getKeyFocusView(), nullptr);
    EXPECT_EQ(focus("main.win", "main.off"), V());
    // Another window's view takes the hook over.
    EXPECT_EQ(focus("main.win", "main.f1"), V({"focus main.f1 tab=0 hook=main.win"}));
    EXPECT_EQ(focus("dlg.win", "main.f2"), V({"blur main.f1", "focus main.f2 tab=0 hook=dlg.win"}))
        << "a request from inside focus is ignored";
    EXPECT_EQ(shared()->getKeyFocusView(), viewAt("main.f2"));
    EXPECT_EQ(focus(nullptr, nullptr), V({"blur main.f2"}));
    EXPECT_EQ(CTestWindow::hookHolder(), "");
}

TEST_F(Hover, AFailingBlurKeepsTheFocusAndAFailingFocusKeepsTheNewView) {
    ASSERT_EQ(loadHoverTree(), "");
    using V = std::vector<std::string>;
    focus("main.win", "main.f3");
    EXPECT_EQ(focus("main.win", "main.f1", false, "blur failed"), V({"blur main.f3"}));
    EXPECT_EQ(shared()->getKeyFocusView(), viewAt("main.f3"));
    EXPECT_EQ(CTestWindow::hookHolder(), "main.win");
    ASSERT_EQ(errorMessage(viewAt("main.f3")->setAttr("fail-blur", "false", true)), "");
    EXPECT_EQ(focus("dlg.win", "main.f4", false, "focus failed"),
              V({"blur main.f3", "focus main.f4 tab=0 hook=dlg.win"}));
    EXPECT_EQ(shared()->getKeyFocusView(), viewAt("main.f4"));
    // The hook and the recorded focus window agree after the failing focus: clearing the focus gives the hook
    // back from the dialog's window, which holds it, instead of leaving it there to swallow keys.
    EXPECT_EQ(CTestWindow::hookHolder(), "dlg.win");
    EXPECT_EQ(focus(nullptr, nullptr), V({"blur main.f4"}));
    EXPECT_EQ(CTestWindow::hookHolder(), "");
    // Failing again, then moving on: the old window gives its hook back before the new one takes it.
    EXPECT_EQ(focus("dlg.win", "main.f4", false, "focus failed"), V({"focus main.f4 tab=0 hook=dlg.win"}));
    EXPECT_EQ(focus("main.win", "main.f1"), V({"blur main.f4", "focus main.f1 tab=0 hook=main.win"}));
    EXPECT_EQ(CTestWindow::hookHolder(), "main.win");
}

// The focus view released while it holds the focus: clearing the focus sends no blur, and its window still
// gives the keyboard hook back.
TEST_F(Hover, AReleasedFocusViewsWindowStillGivesTheHookBack) {
    ASSERT_EQ(loadHoverTree(), "");
    using V = std::vector<std::string>;
    EXPECT_EQ(focus("dlg.win", "main.f1"), V({"focus main.f1 tab=0 hook=dlg.win"}));
    releaseObject(root->findObject("main.f1"));
    EXPECT_EQ(focus(nullptr, nullptr), V());
    EXPECT_EQ(CTestWindow::hookHolder(), "");
}

TEST_F(Hover, HintsGoToTheWindowsStatusObjectUnlessTheyAreOff) {
    ASSERT_EQ(loadHoverTree({{"window-status-path", "window-status"}}), "");
    CObject *status = root->findObject("main.window-status");
    ASSERT_EQ(errorMessage(shared()->setHintView(viewAt("main.a.b"), nullptr)), "");
    EXPECT_EQ(str(status->getAttrString("title")), "Gain") << "the nearest ancestor's hint";
    ASSERT_EQ(errorMessage(shared()->setHintView(viewAt("main.c"), nullptr)), "");
    EXPECT_EQ(str(status->getAttrString("title")), "");
    ASSERT_EQ(errorMessage(shared()->setAttr("is-show-hints", "false", true)), "");
    ASSERT_EQ(errorMessage(shared()->setHintView(viewAt("main.a"), nullptr)), "");
    EXPECT_EQ(str(status->getAttrString("title")), "");
    ASSERT_EQ(errorMessage(shared()->setAttr("is-show-hints", "true", true)), "");
    ASSERT_EQ(errorMessage(shared()->setHintView(viewAt("main.a"), root->findObject("main.win"))), "");
    EXPECT_EQ(str(status->getAttrString("title")), "Gain");
    // The same view again changes nothing; none clears the text in the window used last.
    ASSERT_EQ(errorMessage(status->setAttr("title", "kept", true)), "");
    ASSERT_EQ(errorMessage(shared()->setHintView(viewAt("main.a"), nullptr)), "");
    EXPECT_EQ(str(status->getAttrString("title")), "kept");
    ASSERT_EQ(errorMessage(shared()->setHintView(nullptr, nullptr)), "");
    EXPECT_EQ(str(status->getAttrString("title")), "");
}

// Hints turned off while a line shows one: that line is emptied at once, and no line shows a hint while they are
// off, whatever the pointer does. Turned on again, the next move shows the hint of the view under the pointer,
// the one shown before the switch included (the pointer still on the "show hints" box).
TEST_F(Hover, TurningHintsOffEmptiesTheLineThatShowsOneUntilTheyAreOnAgain) {
    ASSERT_EQ(loadHoverTree({{"window-status-path", "window-status"}}), "");
    const auto showHints = [&](const char *value) {
        ASSERT_EQ(errorMessage(shared()->setAttr("is-show-hints", value, true)), "");
    };
    ASSERT_EQ(errorMessage(shared()->setHintView(viewAt("dlg.x"), nullptr)), "");
    ASSERT_EQ(statusLines(), "|Dialog");
    showHints("false");
    EXPECT_EQ(statusLines(), "|") << "the line showing the hint as hints go off";
    // Moves, jumps between the windows, leaves: nothing shows.
    struct Step {
        const char *view;
        const char *window;
    };
    for (const Step step : {Step{"dlg.x", nullptr}, Step{"main.a.b", nullptr}, Step{nullptr, "main.win"},
                            Step{"dlg.x", "dlg.win"}, Step{nullptr, "dlg.win"}, Step{nullptr, nullptr}}) {
        ASSERT_EQ(errorMessage(shared()->setHintView(step.view == nullptr ? nullptr : viewAt(step.view),
                                                     step.window == nullptr ? nullptr : root->findObject(step.window))),
                  "");
        EXPECT_EQ(statusLines(), "|") << (step.view == nullptr ? "none" : step.view);
    }
    // Off again while off writes nothing.
    ASSERT_EQ(errorMessage(root->findObject("dlg.status")->setAttr("title", "kept", true)), "");
    showHints("false");
    EXPECT_EQ(statusLines(), "|kept");
    ASSERT_EQ(errorMessage(root->findObject("dlg.status")->setAttr("title", "", true)), "");

    showHints("true");
    EXPECT_EQ(statusLines(), "|") << "on again: nothing until the next move";
    ASSERT_EQ(errorMessage(shared()->setHintView(viewAt("dlg.x"), nullptr)), "");
    EXPECT_EQ(statusLines(), "|Dialog") << "the view under the pointer when hints went off";
    ASSERT_EQ(errorMessage(shared()->setHintView(viewAt("main.a.b"), nullptr)), "");
    EXPECT_EQ(statusLines(), "Gain|");
    // Off while the main window's line shows the hint, then its leave with hints on again.
    showHints("false");
    EXPECT_EQ(statusLines(), "|");
    showHints("true");
    ASSERT_EQ(errorMessage(shared()->setHintView(nullptr, root->findObject("main.win"))), "");
    EXPECT_EQ(statusLines(), "|");
}

// One status line at a time shows a hint. The hint moving to a view of another window empties the line of the
// window it leaves; the leave of a window whose line shows no hint (told late, after the next window's first
// move) takes nothing from the other; none with no window given empties the line that shows it.
TEST_F(Hover, OneStatusLineAtATimeShowsAHint) {
    ASSERT_EQ(loadHoverTree({{"window-status-path", "window-status"}}), "");
    ASSERT_EQ(errorMessage(shared()->setHintView(viewAt("main.a"), nullptr)), "");
    EXPECT_EQ(statusLines(), "Gain|");
    ASSERT_EQ(errorMessage(shared()->setHintView(viewAt("dlg.x"), nullptr)), "");
    EXPECT_EQ(statusLines(), "|Dialog");
    // The main window's late leave, then the dialog's own.
    ASSERT_EQ(errorMessage(shared()->setHintView(nullptr, root->findObject("main.win"))), "");
    EXPECT_EQ(statusLines(), "|Dialog");
    ASSERT_EQ(errorMessage(shared()->setHintView(nullptr, root->findObject("dlg.win"))), "");
    EXPECT_EQ(statusLines(), "|");
    // Back in the main window; the dialog told its leave in time, before the move.
    ASSERT_EQ(errorMessage(shared()->setHintView(viewAt("main.a.b"), nullptr)), "");
    EXPECT_EQ(statusLines(), "Gain|");
    ASSERT_EQ(errorMessage(shared()->setHintView(nullptr, nullptr)), "");
    EXPECT_EQ(statusLines(), "|");
}

TEST_F(Hover, AWindowWithoutItsStatusObjectIsAnError) {
    ASSERT_EQ(loadHoverTree({{"window-status-path", "no-status"}}), "");
    EXPECT_EQ(errorMessage(shared()->setHintView(viewAt("main.a"), nullptr)), "Unable to find window status object.");
}

} // namespace
} // namespace tarn::test
