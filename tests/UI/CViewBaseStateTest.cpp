// View states and their morphs on small compiled descriptions: colour states combine in name order, numeric
// attributes ease on the render clock driven by the window's "render", looks cross-fade, and the states'
// faults name their element.
#include "Support/ViewTree.h"

#include "UI/CViewState.h"
#include "UI/RenderClock.h"

#include <cmath>
#include <numbers>

namespace tarn::test {
namespace {

TestElement state(const char *name, Attrs attrs) {
    attrs.insert(attrs.begin(), {"state-name", name});
    return element("ui:view-state", name, std::move(attrs));
}

class ViewStates : public Views {
protected:
    void SetUp() override {
        Views::SetUp();
        setRenderClock(10.0);
    }
    void TearDown() override {
        setRenderClock(0.0);
        Views::TearDown();
    }
    // Loads one view "v" and names "ui" as the window, whose "render" then drives the morphs.
    std::string loadView(Attrs attrs, std::vector<TestElement> states) {
        std::string error = load({view("v", std::move(attrs), std::move(states))});
        if (error.empty())
            error = set("main", "window", "ui");
        return error;
    }
    void frame(double clock) {
        setRenderClock(clock);
        ASSERT_EQ(errorMessage(root->findObject("ui")->notify("render")), "");
    }
    CProbeView *v() { return at("main.v"); }
};

TEST_F(ViewStates, ColourStatesCombineInNameOrderAndASlashRestarts) {
    ASSERT_EQ(
        loadView({{"color-state", ""}}, {state("active", {{"state-attrs", "color-state"}, {"color-state", "Active"}}),
                                         state("hover", {{"state-attrs", "color-state"}, {"color-state", "Hover"}}),
                                         state("error", {{"state-attrs", "color-state"}, {"color-state", "Error"}}),
                                         state("reset", {{"state-attrs", "color-state"}, {"color-state", "/Hover"}})}),
        "");
    struct Case {
        const char *set;
        const char *unset;
        const char *colorState;
        const char *names;
    } cases[] = {
        {"active  hover ", "", "ActiveHover", "active hover"},
        {"error", "", "ActiveErrorHover", "active error hover"},
        // "reset" sorts after "error" and before nothing else: everything before it is dropped.
        {"reset", "hover", "Hover", "active error reset"},
        {"", "reset error active", "", ""},
    };
    for (const Case &c : cases) {
        ASSERT_EQ(errorMessage(v()->setState(c.set, false)), "");
        ASSERT_EQ(errorMessage(v()->unsetState(c.unset, false)), "");
        EXPECT_EQ(str(v()->targetLook().colorState), c.colorState) << c.set;
        EXPECT_EQ(str(v()->targetLook().names), c.names) << c.set;
    }
    // A text of two names is never an active name: toggling sets both, twice.
    ASSERT_EQ(errorMessage(v()->toggleState("active hover", false)), "");
    ASSERT_EQ(errorMessage(v()->toggleState("active hover", false)), "");
    EXPECT_TRUE(v()->isStateActive("active") && v()->isStateActive("hover"));
    ASSERT_EQ(errorMessage(v()->toggleState("hover", false)), "");
    EXPECT_FALSE(v()->isStateActive("hover"));
}

TEST_F(ViewStates, NumericMorphsEaseOnTheRenderClock) {
    ASSERT_EQ(
        loadView({{"opacity", "0.0"}, {"width", "0"}, {"placement", "top"}},
                 {state("shown",
                        {{"state-attrs", "opacity width"}, {"opacity", "1.0"}, {"width", "22"}, {"duration", "0.1"}})}),
        "");
    v()->commands.clear();
    ASSERT_EQ(errorMessage(v()->setState("shown", false)), "");
    EXPECT_EQ(v()->opacity(), 0.0);
    frame(10.025);
    // A quarter of the time: 22 x 0.5 x (1 - cos(pi / 4)); the layout cell rounds it.
    EXPECT_NEAR(v()->getAttrReal("width"), 3.2218, 1e-4);
    EXPECT_EQ(v()->viewArea()->cell(CViewArea::kWidth), 3.0f);
    frame(10.05);
    EXPECT_NEAR(v()->opacity(), 0.5, 1e-12);
    // Exactly at the end the target is written and the morph still runs; it ends at the next later frame.
    frame(10.1);
    EXPECT_EQ(v()->opacity(), 1.0);
    EXPECT_TRUE(v()->isMorphing());
    EXPECT_TRUE(v()->commands.empty());
    frame(10.2);
    EXPECT_FALSE(v()->isMorphing());
    EXPECT_EQ(v()->commands, std::vector<std::string>({"state-ready"}));
    // Unsubscribed: later frames reach nothing.
    frame(10.3);
    EXPECT_EQ(v()->commands.size(), 1u);
}

TEST_F(ViewStates, PercentMorphsWriteTheirTextAndMixedUnitsJump) {
    ASSERT_EQ(
        loadView(
            {{"width", "20%"}, {"height", "10"}, {"placement", "overlay"}},
            {state("wide", {{"state-attrs", "width height"}, {"width", "60%"}, {"height", "50%"}, {"duration", "1"}})}),
        "");
    ASSERT_EQ(errorMessage(v()->setState("wide", false)), "");
    EXPECT_EQ(str(v()->getAttrString("width")), "20.0000%");
    // A plain height towards a percentage is written at once.
    EXPECT_EQ(str(v()->getAttrString("height")), "50%");
    frame(10.5);
    EXPECT_EQ(str(v()->getAttrString("width")), "40.0000%");
}

TEST_F(ViewStates, LooksFadeAndSwitchOnlyAboveTheThreshold) {
    ASSERT_EQ(
        loadView({{"color-state", "Base"}},
                 {state("hover", {{"state-attrs", "color-state"}, {"color-state", "Hover"}, {"morph-duration", "1"}}),
                  state("active", {{"state-attrs", "color-state"}, {"color-state", "Active"}})}),
        "");
    ASSERT_EQ(errorMessage(v()->setState("hover", false)), "");
    EXPECT_TRUE(v()->isLookMorphing());
    EXPECT_EQ(str(v()->currentLook().colorState), "Base");
    EXPECT_EQ(str(v()->nextLook().colorState), "BaseHover");
    // The eased factor passes 0.95 at (asin(0.9) + pi / 2) / pi of the time.
    const double edge = (std::asin(0.9) + std::numbers::pi / 2) / std::numbers::pi;
    frame(10.0 + edge - 1e-4);
    EXPECT_LT(v()->lookMorphFactor(), 0.95);
    EXPECT_EQ(str(v()->currentLook().colorState), "Base");
    frame(10.0 + edge + 1e-4);
    EXPECT_EQ(str(v()->currentLook().colorState), "BaseHover");
    EXPECT_EQ(v()->lookMorphFactor(), 0.0);
    frame(11.0);
    EXPECT_FALSE(v()->isLookMorphing());
}

TEST_F(ViewStates, StateFaultsNameTheirElement) {
    struct Case {
        TestElement element;
        const char *message;
    } cases[] = {
        {state("s", {{"state-attrs", ""}}), "The state-attrs attribute is empty in main.v.s"},
        {state("s", {{"state-attrs", "opacity duration"}}),
         "Reserved attribute name specified in state-attrs in main.v.s"},
        {element("ui:view-state", "s", {{"state-attrs", "opacity"}}), "State name is empty."},
    };
    for (Case &c : cases) {
        EXPECT_EQ(load({view("v", {}, {c.element})}), c.message);
        TearDown();
        SetUp();
    }
    TestElement description;
    description.children.push_back(
        element("core:object", "holder", {}, {state("s", {{"state-attrs", "opacity"}, {"opacity", "1"}})}));
    EXPECT_EQ(errorMessage(loader.load(root, description)), "Parent object is not a view.");
}

TEST_F(ViewStates, UnsettingReturnsToTheBaseValuesWithTheViewsOwnDuration) {
    ASSERT_EQ(loadView({{"opacity", "0.0"}, {"duration", "0.5"}},
                       {state("show", {{"state-attrs", "opacity"}, {"opacity", "1.0"}, {"duration", "0"}})}),
              "");
    ASSERT_EQ(errorMessage(v()->setState("show", true)), "");
    EXPECT_EQ(v()->opacity(), 1.0);
    frame(10.1);
    ASSERT_EQ(errorMessage(v()->unsetState("show", false)), "");
    frame(10.35);
    EXPECT_NEAR(v()->opacity(), 0.5, 1e-12);
    frame(10.7);
    EXPECT_EQ(v()->opacity(), 0.0);
}

} // namespace
} // namespace tarn::test
