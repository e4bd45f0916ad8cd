// Edit-gesture undo groups: one record shared by the bridges of a gesture, titled from the changed names and
// groups, removed when nothing changed, and the next record opened at every close.
#include "UI/CUIParamUndoGroup.h"

#include "Support/UIParamEngine.h"

#include <gtest/gtest.h>

namespace tarn::test {
namespace {

using Names = std::vector<std::string>;

// Fixture whose surface owner holds five UI parameters: gain and gain2 share the bridge "ui.gain"
// (gain2 on element 1), gain and freq also name the group selector "ui.groups", level has only a
// bridge, and simple is a simple attribute without a bridge.
class UIParamUndoGroup : public UIParamEngine {
protected:
    void SetUp() override {
        UIParamEngine::SetUp();
        // openEditor returns the load's error text, so an empty string means the editor and all
        // five parameters loaded.
        ASSERT_EQ(openEditor({element("test:param-owner", "surface", {},
                                      {uiParam("gain", {{"bridge", "ui.gain"}, {"group-selector", "ui.groups"}}),
                                       uiParam("gain2", {{"bridge", "ui.gain"}, {"element", "1"}}),
                                       uiParam("freq", {{"bridge", "ui.freq"}, {"group-selector", "ui.groups"}}),
                                       uiParam("level", {{"bridge", "ui.level"}}),
                                       uiParam("simple", {{"is-simple-attr", "true"}})})}),
                  "");
        gain = paramAt("ui.surface.gain");
        gain2 = paramAt("ui.surface.gain2");
        freq = paramAt("ui.surface.freq");
        level = paramAt("ui.surface.level");
        simple = paramAt("ui.surface.simple");
        ASSERT_NE(level, nullptr);
        // init returns -1 on failure; every test below depends on the group being bound to the
        // client.
        ASSERT_NE(group.init(client), -1);
    }
    // Writes v into element 0 of the parameter, which is the change the open gesture has to
    // capture.
    void set(CUIParam *p, double v) {
        CUIParamValue value = record(v);
        p->setValue(0, &value);
    }
    CUIParamUndoGroup group;
    CUIParam *gain = nullptr;
    CUIParam *gain2 = nullptr;
    CUIParam *freq = nullptr;
    CUIParam *level = nullptr;
    CUIParam *simple = nullptr;
};

// The values start at 2 and grow before each write, so the cases write 3; 4; 5 and 6; 7 and 8.
// Each write differs from the value before it, so no case ends as an empty gesture that
// commitTitled would remove.
TEST_F(UIParamUndoGroup, TitlesFollowTheChangedNamesAndGroups) {
    struct Case {
        const char *name;
        std::vector<CUIParam *> params;
        const char *title;
        const char *expected;
    };
    // With one changed name the entry takes that parameter's name and the given title is not
    // needed; with two names the title is used; untitled, the first added parameter names it
    // (freq, not gain). Only level, a single-group parameter, carries no group number.
    const Case cases[] = {
        {"one multi-group parameter", {gain}, "", "V Param change (1)"},
        {"single-group only", {level}, "", "Level change"},
        {"two in one group, titled", {gain, freq}, "Points move", "Points move (1)"},
        {"two in one group, untitled", {freq, gain}, "", "Freq change (1)"},
    };
    double v = 2.0;
    for (const Case &c : cases) {
        for (CUIParam *p : c.params)
            group.addParam(p);
        for (CUIParam *p : c.params)
            set(p, v += 1.0);
        group.commitTitled(CString(c.title));
        EXPECT_EQ(history().back(), c.expected) << c.name;
    }
}

TEST_F(UIParamUndoGroup, TwoGroupsEachWithOneChangeNameOnlyTheFirstGroup) {
    // Selecting group 2 puts gain's change in a different group from level's. The title then names
    // the lowest group's parameter, level, not gain, even though gain was added first.
    ASSERT_EQ(errorMessage(selector->selectGroup(2)), "");
    group.addParam(gain);
    set(gain, 4.0);
    group.addParam(level);
    set(level, 50.0);
    group.commitTitled(emptyString);
    EXPECT_EQ(history().back(), "Level change (1)") << "group 1 comes before group 3";
}

TEST_F(UIParamUndoGroup, AGestureWithoutChangesLeavesNoEntryAndTheListIsReleased) {
    group.addParam(gain);
    // Adding the same parameter a second time must not list it twice.
    group.addParam(gain);
    group.addParam(simple);
    EXPECT_EQ(group.paramCount(), 1) << "listed once; a parameter without a bridge is skipped";
    // Nothing was written, so the record is removed: history keeps only its start entry, the
    // bridge's undoId goes back to -1, the list is emptied and a fresh record is opened.
    group.commitTitled(emptyString);
    EXPECT_EQ(history(), Names{"Undo history start"});
    EXPECT_EQ(gain->getBridge()->undoId, -1);
    EXPECT_EQ(group.paramCount(), 0);
    EXPECT_EQ(base->openUndoDataCount(), 1) << "the next record is open";
}

TEST_F(UIParamUndoGroup, CancelDropsTheEntryButKeepsTheValues) {
    group.addParam(gain);
    set(gain, 7.0);
    // Cancel removes the record but does not undo the write, so the engine still holds 7.
    group.cancel();
    EXPECT_EQ(history(), Names{"Undo history start"});
    EXPECT_EQ(engineValues("gain", 0), std::vector<double>{7.0});
    EXPECT_EQ(gain->getBridge()->undoId, -1);
}

TEST_F(UIParamUndoGroup, CommitOpensAMergeableRecordSoRepeatedStepsFoldIntoOneEntry) {
    for (double v : {2.0, 3.0, 4.0}) {
        // commit() runs before each addParam, and the test shows that the three steps then merge:
        // history holds the start entry plus one change entry.
        group.commit();
        group.addParam(gain);
        set(gain, v);
        group.commitTitled(emptyString);
    }
    const Names names = history();
    EXPECT_EQ(names.back(), "V Param change (1)");
    EXPECT_EQ(names.size(), 2u) << "the three steps fold into one entry";
    EXPECT_EQ(base->openUndoDataCount(), 1);
}

// Two UI parameters of one bridge in one gesture: the second adoption finds the record already held and
// must not drop it.
TEST_F(UIParamUndoGroup, TwoParametersOfOneBridgeShareTheRecord) {
    group.addParam(gain);
    set(gain, 5.0);
    group.addParam(gain2);
    set(gain2, 6.0);
    // The given title is not used because both changes belong to one bridge and so to one changed
    // name.
    group.commitTitled(CString("Points move"));
    EXPECT_EQ(history().back(), "V Param change (1)");
    // Going back to the start entry restores gain's element 0 to 1.0, which shows gain's write was
    // recorded in the same entry as gain2's.
    client->setUndoHistoryPos(0);
    EXPECT_EQ(engineValues("gain", 0), std::vector<double>{1.0}) << "both changes were in the one entry";
}

} // namespace
} // namespace tarn::test
