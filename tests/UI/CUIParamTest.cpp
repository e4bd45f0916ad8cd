// UI parameters in their three modes against an engine in the same process: activity, reads and writes,
// number texts, edit gestures and their undo entries (reaching the host's begin and end of an edit),
// deferred delivery, group changes and group copies.
#include "UI/CUIParam.h"

#include "Support/UIParamEngine.h"

#include <gtest/gtest.h>

namespace tarn::test {
namespace {

using Names = std::vector<std::string>;

// The fixture opens one editor with the owner "knob" and five UI parameters. gain and level share
// the selector ui.groups, freq has only a bridge, and off uses gain's bridge with element -1.
// simple is in simple-attribute mode with a range of -2 to 4 and a default of "1.5". The owner log
// is cleared so each test sees only its own events.
class UIParam : public UIParamEngine {
protected:
    void SetUp() override {
        UIParamEngine::SetUp();
        ASSERT_EQ(openEditor({element("test:param-owner", "knob", {},
                                      {uiParam("gain", {{"bridge", "ui.gain"}, {"group-selector", "ui.groups"}}),
                                       uiParam("level", {{"bridge", "ui.level"}, {"group-selector", "ui.groups"}}),
                                       uiParam("freq", {{"bridge", "ui.freq"}}),
                                       uiParam("off", {{"bridge", "ui.gain"}, {"element", "-1"}}),
                                       uiParam("simple", {{"is-simple-attr", "true"},
                                                          {"simple-min-value", "-2"},
                                                          {"simple-max-value", "4"},
                                                          {"simple-def-value", "1.5"}})})}),
                  "");
        owner = ownerAt("ui.knob");
        gain = paramAt("ui.knob.gain");
        level = paramAt("ui.knob.level");
        freq = paramAt("ui.knob.freq");
        off = paramAt("ui.knob.off");
        simple = paramAt("ui.knob.simple");
        ASSERT_NE(owner, nullptr);
        ASSERT_NE(gain, nullptr);
        ASSERT_NE(simple, nullptr);
        owner->log.clear();
    }
    // What the owner heard of one UI parameter ("off" follows the same bridge as "gain").
    Names heard(const char *name) {
        // Matches the name as a whole space-separated word. A space is appended to each line so a
        // name at the end still matches: "change gain 0 1" matches "gain" but would not match
        // "gai". This filtering keeps gain's lines apart from those of off, which shares its
        // bridge.
        Names out;
        const std::string tag = std::string(" ") + name;
        for (const std::string &line : owner->log)
            if ((line + " ").find(tag + " ") != std::string::npos)
                out.push_back(line);
        return out;
    }
    CParamOwner *owner = nullptr;
    CUIParam *gain = nullptr;
    CUIParam *level = nullptr;
    CUIParam *freq = nullptr;
    CUIParam *off = nullptr;
    CUIParam *simple = nullptr;
};

// Accepted texts are an optional leading '-', digits, and at most one '.' or ',' separator. An
// exponent, a leading space, a '+', a second separator or a lone '-' all read as 0.0, and so does
// the empty text.
TEST(UIParamNumberText, ReadsSignDigitsAndOneSeparatorAndNothingElse) {
    const std::pair<const char *, double> cases[] = {
        {"0,5", 0.5}, {"-.25", -0.25}, {"12", 12.0},   {"3.", 3.0},    {"", 0.0},  {"1e3", 0.0},
        {" 1", 0.0},  {"+1", 0.0},     {"1.2.3", 0.0}, {"1,2.3", 0.0}, {"-", 0.0}, {"0.3333", 0.3333},
    };
    for (const auto &[text, expected] : cases)
        EXPECT_DOUBLE_EQ(CUIParam::readNumberText(CString(text)), expected) << text;
    CString wide(u"-2,75");
    EXPECT_DOUBLE_EQ(CUIParam::readNumberText(wide), -2.75) << "16-bit text";
}

TEST_F(UIParam, BridgeModeReadsTheElementOfTheCurrentGroup) {
    EXPECT_TRUE(gain->isActive());
    EXPECT_EQ(gain->getElementCount(), 1);
    EXPECT_EQ(gain->getElementSize(), 1);
    EXPECT_EQ(gain->getValue().value[0], 1.0);
    EXPECT_DOUBLE_EQ(gain->getNormalizedValue().value[0], 0.1);
    EXPECT_EQ(gain->getMaxValue(0), 10.0);
    CString text;
    gain->getValueText(0, text, 1);
    EXPECT_EQ(str(text), "1.0");
    EXPECT_DOUBLE_EQ(freq->getDisplayNumber(0.25, 0), 2500.0) << "2.5k";
    EXPECT_DOUBLE_EQ(freq->getDisplayNumber(0.0012, 0), 12.0);
}

// Element -1 leaves the parameter inactive, with zero elements and an all-zero value. Its setter
// leaves the engine's gain at 1.0, and its value text is emptied even when it started as "x".
TEST_F(UIParam, ANegativeElementMakesABridgeModeParameterInactive) {
    EXPECT_FALSE(off->isActive());
    const CUIParamValue v = off->getValue();
    for (double component : v.value)
        EXPECT_EQ(component, 0.0);
    EXPECT_EQ(off->getElementCount(), 0);
    CUIParamValue seven = record(7.0);
    off->setValue(0, &seven);
    EXPECT_EQ(engineValues("gain", 0), std::vector<double>{1.0});
    CString text("x");
    off->getValueText(0, text, 2);
    EXPECT_EQ(str(text), "");
}

// The value is stored as text rounded to four decimals, so 1/3 becomes "0.3333" and reads back as
// 0.3333. The normalized setter stores -0.25 itself as "-0.2500". The text "abc" is kept verbatim
// but reads as 0.0. A reset writes the default text "1.5" exactly as given.
TEST_F(UIParam, SimpleModeKeepsItsValueAsTextWithFourDecimals) {
    EXPECT_TRUE(simple->isActive());
    EXPECT_EQ(simple->getElementCount(), 1);
    EXPECT_EQ(simple->getMinValue(0), -2.0);
    EXPECT_EQ(simple->getMaxValue(0), 4.0);
    CUIParamValue third = record(1.0 / 3.0);
    simple->setValue(0, &third);
    EXPECT_EQ(str(simple->getAttrString("shared-attribute-value")), "0.3333");
    EXPECT_DOUBLE_EQ(simple->getValue().value[0], 0.3333);
    CUIParamValue negative = record(-0.25);
    simple->setNormalizedValue(0, &negative);
    EXPECT_EQ(str(simple->getValueTextRaw()), "-0.2500");
    simple->setValueText(0, CString("abc"));
    EXPECT_EQ(str(simple->getAttrString("shared-attribute-value")), "abc");
    EXPECT_EQ(simple->getValue().value[0], 0.0);
    simple->reset(0, false, false);
    EXPECT_EQ(str(simple->getValueTextRaw()), "1.5");
    EXPECT_EQ(owner->log.back(), "change simple 0 0") << "the reset ran the handler at once";
}

// The whole road of an edit: gesture, one undo entry, the host's begin and end of the edit.
TEST_F(UIParam, AGestureBecomesOneUndoEntryAndOneHostEdit) {
    // Two nested begins are opened. The inner endEdit only sends the host's begin, and the outer
    // endEdit submits one undo entry and the host's end. The normalized 0.6 arrives in the engine
    // as 6.0 against the maximum of 10.
    gain->beginEdit(false, -1, nullptr);
    gain->beginEdit(false, -1, nullptr);
    CUIParamValue v = record(0.5);
    gain->setNormalizedValue(0, &v);
    v = record(0.6);
    gain->setNormalizedValue(0, &v);
    gain->endEdit();
    EXPECT_EQ(history(), Names{"Undo history start"}) << "the inner end submits nothing";
    EXPECT_EQ(host.log, Names{"begin plugin.modMain.gain 0 0"});
    gain->endEdit();
    EXPECT_EQ(history(), (Names{"Undo history start", "V Param change (1)"}));
    EXPECT_EQ(host.log, (Names{"begin plugin.modMain.gain 0 0", "end plugin.modMain.gain 0 0"}));
    EXPECT_DOUBLE_EQ(engineValues("gain", 0)[0], 6.0);
    EXPECT_EQ(heard("gain").back(), "change gain 0 1") << "the echo reached the owner";

    // A gesture with no setter inside it adds no undo entry.
    gain->beginEdit(false, -1, nullptr);
    gain->endEdit();
    EXPECT_EQ(history().size(), 2u) << "a gesture without setters records nothing";
}

TEST_F(UIParam, AnEndWithoutABeginIsIgnoredAndFinishEditClosesEveryLevel) {
    // An endEdit at nesting 0 leaves the nesting at 0 instead of going negative, and the following
    // gesture still records normally.
    gain->endEdit();
    EXPECT_EQ(gain->getEditNesting(), 0);
    gain->beginEdit(false, -1, nullptr);
    CUIParamValue v = record(2.0);
    gain->setValue(0, &v);
    gain->endEdit();
    EXPECT_EQ(history().back(), "V Param change (1)") << "the next gesture still records";

    // finishEdit closes both open levels at once and submits the single entry, which returns the
    // bridge's undoId to -1.
    gain->beginEdit(false, -1, nullptr);
    gain->beginEdit(false, -1, nullptr);
    v = record(3.0);
    gain->setValue(0, &v);
    gain->finishEdit();
    EXPECT_EQ(gain->getEditNesting(), 0);
    EXPECT_EQ(history().size(), 3u);
    EXPECT_EQ(gain->getBridge()->undoId, -1);
}

// Groups 0 and 2 appear in the entry title as "(1, 3)", that is, numbered from one.
TEST_F(UIParam, MultichangeGroupsTitleTheEntry) {
    CArray<int32_t> groups;
    groups.append(0);
    groups.append(2);
    gain->beginEdit(false, -1, &groups);
    CUIParamValue v = record(4.0);
    gain->setValue(0, &v);
    gain->endEdit();
    EXPECT_EQ(history().back(), "V Param change (1, 3)");
}

TEST_F(UIParam, DeferredChangesFlushAsRunsOrAsTheWholeParameter) {
    // A flush with nothing deferred delivers nothing at all.
    EXPECT_EQ(errorMessage(gain->flushChanges()), "");
    EXPECT_TRUE(owner->log.empty()) << "nothing deferred, nothing delivered";

    CUIParamValue ten[10];
    // Gives the parameter ten elements, with the final argument set to true, before deferral
    // starts.
    gain->setValues(0, 10, ten, true);
    owner->log.clear();
    gain->deferChanges();
    CUIParamValue values[3] = {record(0.1), record(0.2), record(0.3)};
    gain->setValues(3, 3, values, false);
    gain->setValue(9, &values[0]);
    EXPECT_TRUE(heard("gain").empty());
    ASSERT_EQ(errorMessage(gain->flushChanges()), "");
    // Elements 3 to 5 and element 9 are delivered as the runs "3 3" and "9 1".
    EXPECT_EQ(heard("gain"), (Names{"change gain 3 3", "change gain 9 1"}));

    owner->log.clear();
    gain->deferChanges();
    gain->setValue(4, &values[1]);
    ASSERT_EQ(errorMessage(selector->selectGroup(1)), "");
    ASSERT_EQ(errorMessage(gain->flushChanges()), "");
    // A group selected during deferral turns the flush into "0 0", a change of the whole
    // parameter.
    EXPECT_EQ(heard("gain").back(), "change gain 0 0") << "a group change makes the flush the whole parameter";
}

// The incoming changes 9/1, 3/2 and 5/1 form the set {3, 4, 5, 9}. It is delivered as the runs
// 3..5 (count 3) and 9 (count 1), lowest first.
TEST_F(UIParam, RunsOfTheChangedSetAreDeliveredLowestFirst) {
    gain->deferChanges();
    CAttrMap params;
    for (const auto &[first, count] : {std::pair{9, 1}, std::pair{3, 2}, std::pair{5, 1}}) {
        params.findOrInsert("group")->value.setInt(0);
        params.findOrInsert("element-offset")->value.setInt(first);
        params.findOrInsert("element-count")->value.setInt(count);
        ASSERT_EQ(errorMessage(gain->runEvent("param-change", params)), "");
    }
    ASSERT_EQ(errorMessage(gain->flushChanges()), "");
    EXPECT_EQ(owner->log, (Names{"change gain 3 3", "change gain 9 1"}));
}

// A deferred setValues with the final argument true flushes as "0 0". Its 0.1 and 0.2 reach the
// engine as 1.0 and 2.0.
TEST_F(UIParam, ADeferredReplacingChangeFlushesAsTheWholeParameter) {
    gain->deferChanges();
    CUIParamValue values[2] = {record(0.1), record(0.2)};
    gain->setValues(0, 2, values, true);
    ASSERT_EQ(errorMessage(gain->flushChanges()), "");
    EXPECT_EQ(heard("gain"), Names{"change gain 0 0"});
    EXPECT_EQ(engineValues("gain", 0), (std::vector<double>{1.0, 2.0}));
}

// A change for group 2 is delivered to level but not to gain. A change carrying group 9999 is
// delivered to gain.
TEST_F(UIParam, ChangesOfOtherGroupsAreIgnoredUnlessTheParameterHasOneGroup) {
    CAttrMap params;
    params.findOrInsert("group")->value.setInt(2);
    params.findOrInsert("element-offset")->value.setInt(0);
    params.findOrInsert("element-count")->value.setInt(1);
    ASSERT_EQ(errorMessage(gain->runEvent("param-change", params)), "");
    ASSERT_EQ(errorMessage(level->runEvent("param-change", params)), "");
    EXPECT_EQ(owner->log, Names{"change level 0 1"});
    params.findOrInsert("group")->value.setInt(9999);
    ASSERT_EQ(errorMessage(gain->runEvent("param-change", params)), "");
    EXPECT_EQ(owner->log.back(), "change gain 0 1");
}

// Selecting group 2 first delivers "change gain 0 0". Later writes and plain reads use group 2,
// while getValue(0, 0) still reads group 0's 1.0.
TEST_F(UIParam, AGroupChangeMovesReadsAndWritesToTheNewGroup) {
    ASSERT_EQ(errorMessage(selector->selectGroup(2)), "");
    EXPECT_EQ(gain->getGroup(), 2);
    EXPECT_EQ(heard("gain").front(), "change gain 0 0");
    CUIParamValue v = record(5.0);
    gain->setValue(0, &v);
    EXPECT_EQ(engineValues("gain", 2), std::vector<double>{5.0});
    EXPECT_EQ(gain->getValue().value[0], 5.0);
    EXPECT_EQ(gain->getValue(0, 0).value[0], 1.0);
}

// A negative current group (a group change that is not an index) never reaches the bridge's writes.
TEST_F(UIParam, ANegativeCurrentGroupWritesNothing) {
    // A group change whose "index" is the text "none" sets the current group to -1. Every setter,
    // the copy and the bridge-mode reset after it leave groups 0 and 1 untouched, and neither the
    // undo history nor the host log grows.
    CAttrMap params;
    params.findOrInsert("index")->value.setFromText(CString("none"));
    ASSERT_EQ(errorMessage(gain->runEvent("group-change", params)), "");
    ASSERT_EQ(gain->getGroup(), -1);
    CUIParamValue v = record(5.0);
    gain->beginEdit(false, -1, nullptr);
    gain->setValue(0, &v);
    gain->setNormalizedValue(0, &v);
    gain->setValues(0, 1, &v, true);
    gain->setValueText(0, CString("6"));
    gain->endEdit();
    gain->copyToGroup(1);
    gain->reset(0, true, false);
    EXPECT_EQ(engineValues("gain", 0), std::vector<double>{1.0});
    EXPECT_EQ(engineValues("gain", 1), std::vector<double>{});
    EXPECT_EQ(history(), Names{"Undo history start"});
    EXPECT_TRUE(host.log.empty());

    // The same event leaves level writing to group 0.
    ASSERT_EQ(errorMessage(level->runEvent("group-change", params)), "");
    v = record(40.0);
    level->setValue(0, &v);
    EXPECT_EQ(engineValues("level", 0), std::vector<double>{40.0}) << "a single-group parameter writes group 0";
}

// Copying to the current group adds no entry. Copying to group 2 adds one entry titled "(3)", and
// its third element is 0.4 arriving as 4.0.
TEST_F(UIParam, ACopyToAnotherGroupIsOneUndoEntryOfEveryElement) {
    CUIParamValue values[3] = {record(0.2), record(0.3), record(0.4)};
    gain->setValues(0, 3, values, true);
    gain->copyToGroup(0);
    EXPECT_EQ(history().size(), 1u) << "a copy to the current group does nothing";
    gain->copyToGroup(2);
    EXPECT_EQ(history().back(), "V Param change (3)");
    EXPECT_EQ(history().size(), 2u);
    const std::vector<double> copied = engineValues("gain", 2);
    ASSERT_EQ(copied.size(), 3u);
    EXPECT_DOUBLE_EQ(copied[2], 4.0);
}

// With its first argument true, reset returns the engine value to 1.0 and records "V Param reset
// (1)".
TEST_F(UIParam, ResetInBridgeModeGoesToTheEngine) {
    CUIParamValue v = record(5.0);
    gain->setValue(0, &v);
    gain->reset(0, true, false);
    EXPECT_EQ(engineValues("gain", 0), std::vector<double>{1.0});
    EXPECT_EQ(history().back(), "V Param reset (1)");
}

// A path to a missing object fails and keeps the previous bridge pointer, but that bridge no
// longer delivers to the parameter. A path to the selector fails and clears the bridge. The freq
// path succeeds, delivers "0 0" and reads 2500.
TEST_F(UIParam, ANewBridgePathThatLeadsNowhereKeepsThePreviousBridgeUnsubscribed) {
    CParamBridge *before = gain->getBridge();
    EXPECT_NE(errorMessage(gain->setAttr("bridge", CString("ui.nowhere"), true)), "");
    EXPECT_EQ(gain->getBridge(), before);
    owner->log.clear();
    CUIParamValue v = record(3.0);
    gain->setValue(0, &v);
    EXPECT_TRUE(heard("gain").empty()) << "no longer subscribed";

    EXPECT_NE(errorMessage(gain->setAttr("bridge", CString("ui.groups"), true)), "");
    EXPECT_EQ(gain->getBridge(), nullptr);
    ASSERT_EQ(errorMessage(gain->setAttr("bridge", CString("ui.freq"), true)), "");
    EXPECT_EQ(owner->log.back(), "change gain 0 0");
    EXPECT_EQ(gain->getValue().value[0], 2500.0);
}

} // namespace
} // namespace tarn::test

namespace tarn::test {
namespace {

// There is no shared SetUp: each test below opens its own editor.
class UIParamShared : public UIParamEngine {};

// Shared-attribute mode: the value comes back through the shared attribute, which the live reference copies
// into "shared-attribute-value".
TEST_F(UIParamShared, WritesGoToTheSharedAttributeAndReturnThroughItsValue) {
    // The owner first hears "registered p" and then "active p". The minimum and maximum both read
    // 0.0, and the value starts at the shared attribute's def-value of 0.8.
    ASSERT_EQ(openEditor({element("core:shared-attribute", "precision",
                                  {{"is-global", "false"}, {"attribute", "precision"}, {"def-value", "0.8"}}),
                          element("test:param-owner", "knob", {},
                                  {uiParam("p", {{"shared-attribute", "ui.precision"},
                                                 {"shared-attribute-value", "{*/ui.precision precision}"}})})}),
              "");
    CParamOwner *owner = ownerAt("ui.knob");
    CUIParam *p = paramAt("ui.knob.p");
    CObject *shared = editor->findObject("ui.precision");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(owner->log.front(), "registered p");
    EXPECT_EQ(owner->log[1], "active p");
    EXPECT_TRUE(p->isActive());
    EXPECT_EQ(p->getElementCount(), 1);
    EXPECT_EQ(p->getElementSize(), 1);
    EXPECT_EQ(p->getMinValue(0), 0.0);
    EXPECT_EQ(p->getMaxValue(0), 0.0);
    EXPECT_DOUBLE_EQ(p->getValue().value[0], 0.8);

    owner->log.clear();
    CUIParamValue half = record(0.5);
    // The written 0.5 shows up as "0.5000" only after the shared attribute's "update" event has
    // run.
    p->setValue(0, &half);
    ASSERT_EQ(errorMessage(shared->runEvent("update")), "");
    EXPECT_EQ(str(p->getValueTextRaw()), "0.5000");
    EXPECT_EQ(owner->log, Names{"change p 0 0"});

    // The reset comes back through the same update as the def-value text "0.8".
    p->reset(0, false, false);
    ASSERT_EQ(errorMessage(shared->runEvent("update")), "");
    EXPECT_EQ(str(p->getValueTextRaw()), "0.8") << "the shared attribute's def-value";
}

TEST_F(UIParamShared, ASharedAttributePathToAnotherClassFailsTheLoad) {
    // Loading fails with this exact message, which names the path.
    const std::string message =
        openEditor({element("test:param-owner", "knob", {}, {uiParam("p", {{"shared-attribute", "ui.gain"}})})});
    EXPECT_EQ(message, "Invalid parameter shared attribute 'ui.gain'.");
}

} // namespace
} // namespace tarn::test
