// Parameter-group controllers against an engine in the same process: a whole-group copy and reset of every
// listed bridge as one undo entry with its title, the group that follows the selector, the bridges taken
// over from an earlier controller, and the requests that do nothing.
#include "UI/Controls/CParamGroupController.h"

#include "Support/UIParamEngine.h"

#include <gtest/gtest.h>

namespace tarn::test {
namespace {

using Names = std::vector<std::string>;
using Values = std::vector<double>;

// Builds one child item with a single attribute: "bridge" names a parameter bridge to control,
// while "object" names an earlier controller whose bridges are taken over.
TestElement item(const char *attr, const char *path) { return element("core:object", "item", {{attr, path}}); }

// Every controller follows the selector ui.sel, and its title appears in parentheses in history
// entry names; an empty title leaves the parentheses out, as in "Group 1 to 3 copy".
TestElement controller(const char *name, const char *title, std::vector<TestElement> items) {
    return element("ui:param-group-controller", name,
                   {{"group-selector", "ui.sel"}, {"interface-client", "ui.interface-client"}, {"title", title}},
                   std::move(items));
}

class GroupController : public UIParamEngine {
protected:
    // Group 0 gets gain 5.0 and freq 4000.0 as the source values. The history is captured only
    // after these writes, so added() does not count them.
    void SetUp() override {
        UIParamEngine::SetUp();
        ASSERT_EQ(
            openEditor(
                {element("ui:param-group-selector", "sel", {{"interface-client", "ui.interface-client"}}),
                 controller("uistyle", "UI style", {item("bridge", "ui.gain")}),
                 controller("dedoz", "Dedoz model parameters", {item("bridge", "ui.gain"), item("bridge", "ui.freq")}),
                 // Taken over, own, undefined, not a bridge, nothing at all.
                 controller("params", "",
                            {item("object", "ui.uistyle"), item("bridge", "ui.freq"), item("bridge", "ui.none"),
                             item("bridge", "ui.interface-client"), element("core:object", "item")})}),
            "");
        sel = dynamic_cast<CParamGroupSelector *>(editor->findObject("ui.sel"));
        uistyle = at("uistyle");
        dedoz = at("dedoz");
        groups = at("params");
        ASSERT_NE(uistyle, nullptr);
        ASSERT_NE(groups, nullptr);
        bridgeAt("gain")->setValues(0, 0, record(5.0));
        bridgeAt("freq")->setValues(0, 0, record(4000.0));
        ASSERT_EQ(engineValues("gain", 0), Values{5.0});
        before = history();
    }
    CParamGroupController *at(const char *name) {
        return dynamic_cast<CParamGroupController *>(editor->findObject((std::string("ui.") + name).c_str()));
    }
    // The target goes in the "text" attribute as a 1-based group number, either alone or after
    // "name;". For example, "Side;3" targets group index 2, which the entry title shows as "to 3".
    static CError *copy(CParamGroupController *c, const char *text) {
        CAttrMap params;
        params.findOrInsert("text")->value.setFromText(CString(text));
        return c->runEvent("copy-group", params);
    }
    static CError *reset(CParamGroupController *c) { return c->runEvent("reset-group"); }
    // The history entries added since the set-up.
    Names added() {
        Names now = history();
        // The offset is capped at the current history length, so a history shorter than the
        // baseline gives an empty list instead of running past end().
        return Names(now.begin() + static_cast<std::ptrdiff_t>(std::min(before.size(), now.size())), now.end());
    }

    CParamGroupSelector *sel = nullptr;
    CParamGroupController *uistyle = nullptr;
    CParamGroupController *dedoz = nullptr;
    CParamGroupController *groups = nullptr;
    Names before;
};

TEST_F(GroupController, ACopyWritesTheCurrentGroupIntoTheTargetAsOneTitledEntry) {
    ASSERT_EQ(errorMessage(copy(uistyle, "Side;3")), "");
    EXPECT_EQ(engineValues("gain", 2), Values{5.0});
    // uistyle lists only gain, so freq in group index 2 stays empty.
    EXPECT_EQ(engineValues("freq", 2), Values{}) << "not one of this controller's parameters";
    EXPECT_EQ(added(), Names{"Group 1 to 3 copy (UI style)"});

    ASSERT_EQ(errorMessage(copy(dedoz, "2")), "");
    EXPECT_EQ(engineValues("gain", 1), Values{5.0});
    EXPECT_EQ(engineValues("freq", 1), Values{4000.0});
    EXPECT_EQ(added().back(), "Group 1 to 2 copy (Dedoz model parameters)");
    EXPECT_EQ(added().size(), 2u) << "both parameters in one entry";
}

TEST_F(GroupController, ACopyWithoutATargetOtherThanTheCurrentGroupDoesNothing) {
    // "1" and "Main;1" name the current group. The others are empty, not a number, zero, negative,
    // missing the number, or followed by junk. Each returns no error and writes nothing.
    for (const char *text : {"1", "Main;1", "", "none", "0", "-2", "Side;", "3;x"}) {
        ASSERT_EQ(errorMessage(copy(groups, text)), "") << text;
        EXPECT_EQ(added(), Names{}) << text;
    }
    EXPECT_EQ(engineValues("gain", 1), Values{});
    EXPECT_EQ(engineValues("gain", 2), Values{});
}

TEST_F(GroupController, AResetReturnsTheCurrentGroupToItsDefaults) {
    ASSERT_EQ(errorMessage(reset(dedoz)), "");
    // 1.0 and 2500.0 are the engine's defaults for gain and freq.
    EXPECT_EQ(engineValues("gain", 0), Values{1.0});
    EXPECT_EQ(engineValues("freq", 0), Values{2500.0});
    EXPECT_EQ(added(), Names{"Dedoz model parameters (1) reset"});

    // Puts freq back to 4000 so the second reset has something to undo. The groups controller
    // reaches freq through its own bridge item.
    bridgeAt("freq")->setValues(0, 0, record(4000.0));
    ASSERT_EQ(errorMessage(reset(groups)), "");
    EXPECT_EQ(engineValues("freq", 0), Values{2500.0});
    EXPECT_EQ(added().back(), "Group 1 reset");
}

TEST_F(GroupController, TheCurrentGroupFollowsTheSelector) {
    EXPECT_EQ(uistyle->getCurrentGroup(), 0);
    // Selector index 1 moves every controller to group index 1, which titles show as "Group 2".
    // Copying to "x;1" then writes into index 0.
    ASSERT_EQ(errorMessage(sel->setGroupIndex(1)), "");
    EXPECT_EQ(uistyle->getCurrentGroup(), 1);
    EXPECT_EQ(groups->getCurrentGroup(), 1);
    bridgeAt("gain")->setValues(1, 0, record(7.0));
    ASSERT_EQ(errorMessage(copy(uistyle, "x;1")), "");
    EXPECT_EQ(engineValues("gain", 0), Values{7.0});
    EXPECT_EQ(added().back(), "Group 2 to 1 copy (UI style)");

    // A group-change event with no index returns the controller to group 0.
    CAttrMap none;
    ASSERT_EQ(errorMessage(uistyle->runEvent("group-change", none)), "");
    EXPECT_EQ(uistyle->getCurrentGroup(), 0);
}

TEST_F(GroupController, AnObjectItemTakesOverTheBridgesOfAnEarlierController) {
    // The five items yield four links. The first two resolve to gain, taken over from uistyle, and
    // then the controller's own freq. That is why a copy below moves both values.
    ASSERT_EQ(groups->getItemLinks().count(), 4);
    EXPECT_EQ(groups->getItemLinks()[0]->find(), bridgeAt("gain"));
    EXPECT_EQ(groups->getItemLinks()[1]->find(), bridgeAt("freq"));
    ASSERT_EQ(errorMessage(copy(groups, "3")), "");
    EXPECT_EQ(engineValues("gain", 2), Values{5.0});
    EXPECT_EQ(engineValues("freq", 2), Values{4000.0});
    EXPECT_EQ(added(), Names{"Group 1 to 3 copy"});
}

// A group change that names no group leaves the controller on a negative group: neither a copy from it nor
// a reset of it (which the engine would take as every group) goes out.
TEST_F(GroupController, ANegativeCurrentGroupNeitherCopiesNorResets) {
    // 8.0 in group index 1 reveals any copy or reset that goes out despite the negative group.
    bridgeAt("gain")->setValues(1, 0, record(8.0));
    CAttrMap params;
    params.findOrInsert("index")->value.setInt(-1);
    ASSERT_EQ(errorMessage(groups->runEvent("group-change", params)), "");
    ASSERT_EQ(groups->getCurrentGroup(), -1);
    ASSERT_EQ(errorMessage(copy(groups, "3")), "");
    ASSERT_EQ(errorMessage(reset(groups)), "");
    EXPECT_EQ(engineValues("gain", 0), Values{5.0});
    EXPECT_EQ(engineValues("gain", 1), Values{8.0});
    EXPECT_EQ(engineValues("gain", 2), Values{});
    EXPECT_EQ(added(), Names{});
}

} // namespace
} // namespace tarn::test
