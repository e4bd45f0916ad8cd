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

// Logs its hover events as "<event> <name>". With "redirect" its mouse-enter asks for that view to be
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
            return windowSharedData().find()->setHoverView(dynamic_cast<CView *>(findObject(getAttrString("redirect"))));
        return CView::onMouseEnter();
    }
    CError *onMouseExit() override {
        hoverLog().push_back("exit " + str(getFullName()));
        return CView::onMouseExit();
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
                                view("window-status"), testWindow()})});
    }
};

TEST_F(Hover, EachChangeEntersTheNewViewsExitsTheOldAndTopExitsTheAncestors) {
    ASSERT_EQ(loadHoverTree(), "");
    using V = std::vector<std::string>;
    EXPECT_EQ(hover("main.a.b"), V({"enter main.a.b", "enter main.a", "enter main", "top-exit main.a", "top-exit main"}));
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

TEST_F(Hover, AWindowWithoutItsStatusObjectIsAnError) {
    ASSERT_EQ(loadHoverTree({{"window-status-path", "no-status"}}), "");
    EXPECT_EQ(errorMessage(shared()->setHintView(viewAt("main.a"), nullptr)), "Unable to find window status object.");
}

} // namespace
} // namespace tarn::test
