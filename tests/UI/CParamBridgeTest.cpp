// Parameter bridges against an engine in the same process: subscription and echo, the element address rule
// (with snapshots that hold nothing), widened sends, text entry, group copies, undo records and resets.
#include "UI/CParamBridge.h"

#include "Audio/CAudioParamChange.h"
#include "Support/UIParamEngine.h"

#include <gtest/gtest.h>

namespace tarn::test {
namespace {

using Names = std::vector<std::string>;

// Opens an editor with one watcher element over the test parameter owner and fetches three
// bridges: gain and level for known parameters, and none for a path the engine does not know.
class ParamBridge : public UIParamEngine {
protected:
    void SetUp() override {
        UIParamEngine::SetUp();
        ASSERT_EQ(openEditor({element("test:param-owner", "watcher")}), "");
        gain = bridgeAt("gain");
        level = bridgeAt("level");
        none = bridgeAt("none");
        ASSERT_NE(gain, nullptr);
        ASSERT_NE(level, nullptr);
        ASSERT_NE(none, nullptr);
    }
    // Reads component 0 of the given group and element.
    double value(CParamBridge *b, int32_t group, int32_t element) {
        CUIParamValue out;
        b->getValues(group, element, out);
        return out.value[0];
    }
    CParamBridge *gain = nullptr;
    CParamBridge *level = nullptr;
    CParamBridge *none = nullptr;
};

TEST_F(ParamBridge, ABridgeOfAKnownParameterIsDefinedAndReadsTheEnginesValues) {
    // A listenerId other than -1 shows the bridge subscribed to the engine.
    EXPECT_TRUE(gain->isDefined());
    EXPECT_NE(gain->listenerId, -1);
    EXPECT_EQ(gain->getElementSize(), 1);
    EXPECT_EQ(gain->getElementCount(0), 1);
    EXPECT_EQ(value(gain, 0, 0), 1.0);
    EXPECT_EQ(value(gain, 2, 0), 1.0) << "a group without own values reads the shared block";
    // Both fit a range of 0 to 10: 1.0 is a tenth of it and 5.0 its midpoint.
    EXPECT_DOUBLE_EQ(gain->getNormalizedComponent(0, 0), 0.1);
    EXPECT_DOUBLE_EQ(gain->toPlainValue(0.5, 0), 5.0);
    CString text;
    // 0.25 is 2.5 in plain units; two digits give 2.50, and a negative digit count gives no
    // decimals, so 2.5 shows as 3.
    EXPECT_EQ(str(gain->formatNormalizedValue(text, 0.25, 0, 2)), "2.50");
    EXPECT_EQ(str(gain->formatNormalizedValue(text, 0.25, 0, -1)), "3") << "digits below 1 become 0";
}

TEST_F(ParamBridge, ABridgeOfAnUnknownPathStaysUndefinedAndSendsNothing) {
    EXPECT_FALSE(none->isDefined());
    // Without a parameter it reads the midpoint for normalized values, 0 for plain ones, and an
    // empty text in place of the earlier x.
    EXPECT_EQ(none->getNormalizedComponent(0, 0), 0.5);
    EXPECT_EQ(none->toPlainValue(0.7, 0), 0.0);
    CString text("x");
    EXPECT_EQ(str(none->formatNormalizedValue(text, 0.5, 0, 2)), "");
    // Writes and edit records are ignored: no undo id is taken and the value read stays 0.
    none->setValues(0, 0, record(3.0));
    none->beginChange(0, false, -1, nullptr);
    EXPECT_EQ(none->undoId, -1);
    EXPECT_EQ(value(none, 0, 0), 0.0);
}

// Reads of a snapshot without values, of a negative element and of a component beyond the element all give
// zeros and empty texts.
TEST_F(ParamBridge, ReadsWithoutStoredValuesOrOutsideTheElementGiveZerosAndEmptyTexts) {
    struct Case {
        const char *name;
        CParamBridge *bridge;
        int32_t group;
        int32_t element;
        int32_t component;
    };
    // Clearing level's stored values stands for a snapshot with nothing in it.
    level->paramValues.clear();
    CParamBridge *empty = level;
    const Case cases[] = {
        {"undefined bridge", none, 0, 0, 0},
        {"shared block emptied", empty, 0, 0, 0},
        {"negative element", gain, 0, -1, 0},
        {"negative element, shared block", gain, -1, -3, 0},
        {"component beyond the element", gain, 0, 0, 1},
    };
    for (const Case &c : cases) {
        CUIParamValue out = record(42.0);
        c.bridge->getValues(c.group, c.element, out);
        // Only component 0 checks the value: the last case reads element 0, which exists and holds
        // 1.0; only its component 1 is out of range.
        if (c.component == 0) {
            EXPECT_EQ(out.value[0], 0.0) << c.name;
        }
        // Each text starts as x, so an empty result shows that formatValue cleared it.
        CString text("x");
        c.bridge->formatValue(c.group, c.element, c.component, text, 2);
        EXPECT_EQ(str(text), "") << c.name;
        EXPECT_EQ(c.bridge->getComponent(c.element, c.component), 0.0) << c.name;
    }
}

TEST_F(ParamBridge, SettingAnElementBeyondTheGroupSendsTheGapFromTheSharedBlock) {
    // Group 0 holds one element; writing element 3 sends four, with elements 1 and 2 filled from
    // the shared block's 1.0.
    gain->setValues(0, 3, record(7.0));
    EXPECT_EQ(engineValues("gain", 0), (std::vector<double>{1.0, 1.0, 1.0, 7.0}));
    EXPECT_EQ(gain->getElementCount(0), 4) << "the echo reached the bridge";
    EXPECT_EQ(value(gain, 0, 3), 7.0);
    EXPECT_TRUE(gain->isChanged);
}

TEST_F(ParamBridge, ASingleGroupParameterWritesAndReadsGroupZero) {
    // Level has a single group: a write to group 2 lands in group 0, and a read of group 5 reads
    // group 0.
    level->setValues(2, 0, record(30.0));
    EXPECT_EQ(engineValues("level", 0), std::vector<double>{30.0});
    EXPECT_EQ(value(level, 5, 0), 30.0);
    level->copyGroup(0, 1, -1);
    EXPECT_EQ(engineValues("level", 1), std::vector<double>{}) << "a single-group parameter copies nothing";
}

TEST_F(ParamBridge, ValueTextsGoThroughTheConverterAndBadTextsChangeNothing) {
    // 5 goes through the parameter's converter. abc does not parse and leaves 5, as does a text
    // aimed at component 1, past the one-component element.
    gain->setValueText(0, 0, 0, CString("5"));
    EXPECT_EQ(value(gain, 0, 0), 5.0);
    gain->setValueText(0, 0, 0, CString("abc"));
    EXPECT_EQ(value(gain, 0, 0), 5.0);
    gain->setValueText(0, 0, 1, CString("2"));
    EXPECT_EQ(value(gain, 0, 0), 5.0) << "a component beyond the element";
}

TEST_F(ParamBridge, AGroupCopyReplacesTheTargetWithTheSourcesOwnElements) {
    // Group 0 now holds 1.0 and 4.0; the copy gives group 2 exactly those two elements.
    gain->setValues(0, 1, record(4.0));
    gain->copyGroup(0, 2, -1);
    EXPECT_EQ(engineValues("gain", 2), (std::vector<double>{1.0, 4.0}));
    // A negative target group and a negative write group both leave the engine unchanged.
    gain->copyGroup(0, -1, -1);
    gain->setValues(-1, 0, record(9.0));
    EXPECT_EQ(engineValues("gain", 0), (std::vector<double>{1.0, 4.0})) << "negative groups are never written";
}

TEST_F(ParamBridge, EditRecordsAreTitledWithTheNameAndTheGroups) {
    CArray<int32_t> groups;
    groups.append(0);
    groups.append(2);
    // Titles count groups from 1: group 1 alone gives (2), and groups 0 and 2 give (1, 3). Level
    // has a single group, so its title shows no group.
    gain->beginChange(1, false, -1, &groups);
    const int32_t first = gain->undoId;
    ASSERT_NE(first, -1);
    // A second beginChange while a record is open removes the first record and opens a new one,
    // leaving exactly one open.
    gain->beginChange(1, false, -1, nullptr);
    EXPECT_NE(gain->undoId, first);
    EXPECT_EQ(client->openUndoDataCount(), 1) << "the earlier record was removed";
    gain->setValues(1, 0, record(2.0));
    // Submitting closes the record and clears undoId to -1.
    gain->submitUndo();
    EXPECT_EQ(gain->undoId, -1);
    level->beginChange(0, false, -1, nullptr);
    level->setValues(0, 0, record(3.0));
    level->submitUndo();
    EXPECT_EQ(history(), (Names{"Undo history start", "V Param change (2)", "Level change"}));

    gain->beginChange(0, false, -1, &groups);
    gain->setValues(0, 0, record(3.0));
    gain->submitUndo();
    EXPECT_EQ(history().back(), "V Param change (1, 3)");
}

TEST_F(ParamBridge, AdoptingTheHeldRecordKeepsItAndMinusOneForgetsWithoutRemoving) {
    gain->beginChange(0, false, -1, nullptr);
    const int32_t held = gain->undoId;
    gain->setValues(0, 0, record(6.0));
    // The held id is the bridge's own, so adopting it keeps the record open and counted once.
    gain->setUndoId(held);
    EXPECT_EQ(gain->undoId, held);
    EXPECT_EQ(client->openUndoDataCount(), 1);
    EXPECT_TRUE(gain->isChanged) << "nothing was adopted";
    gain->submitUndo();
    EXPECT_EQ(history().back(), "V Param change (1)");

    const int32_t other = client->createUndoData(CString("Other"), false, 0);
    // Adopting another id and then -1 drops only the bridge's reference; the other record stays
    // open and is removed by hand below.
    gain->setUndoId(other);
    gain->setUndoId(-1);
    EXPECT_EQ(gain->undoId, -1);
    EXPECT_EQ(client->openUndoDataCount(), 1) << "-1 tells the engine nothing";
    client->removeUndoData(other);
}

TEST_F(ParamBridge, ResetsWithAndWithoutRecords) {
    // Groups 0 and 1 are moved off the default 1.0 so the resets have something to change.
    gain->setValues(0, 0, record(5.0));
    gain->setValues(1, 0, record(6.0));
    // A reset with no parameters restores group 0 and makes no record: the history still holds
    // only its start entry.
    ASSERT_EQ(errorMessage(gain->runEvent("reset")), "");
    EXPECT_EQ(engineValues("gain", 0), std::vector<double>{1.0});
    EXPECT_EQ(history().size(), 1u) << "no record without do-create-undo";

    CAttrMap params;
    params.findOrInsert("group")->value.setInt(-1);
    params.findOrInsert("do-create-undo")->value.setBool(true);
    // Group -1 with do-create-undo resets all groups, group 1 included, under one record whose
    // title has no group numbers.
    ASSERT_EQ(errorMessage(gain->runEvent("reset", params)), "");
    EXPECT_EQ(history().back(), "V Param reset");
    EXPECT_EQ(value(gain, 1, 0), 1.0);

    gain->setValues(2, 0, record(8.0));
    // A direct reset of group 2 with a record gives a title with group 3, counted from 1, and
    // leaves no open id.
    gain->reset(2, 0, -1, true, false);
    EXPECT_EQ(history().back(), "V Param reset (3)");
    EXPECT_EQ(gain->undoId, -1);
}

// A reset into an open edit record submits that record; the bridge holds no id afterwards, so later changes
// go into no closed record.
TEST_F(ParamBridge, AResetIntoAnOpenRecordSubmitsItAndForgetsIt) {
    // Away from the default first: a step that ends where it began would leave no entry.
    gain->setValues(0, 0, record(3.0));
    gain->beginChange(0, false, -1, nullptr);
    gain->setValues(0, 0, record(5.0));
    // The reset lands inside the open change record, so the entry keeps the change title while the
    // value ends at the default 1.0.
    gain->reset(0, 0, -1, true, false);
    EXPECT_EQ(gain->undoId, -1);
    EXPECT_EQ(history().back(), "V Param change (1)");
    EXPECT_EQ(engineValues("gain", 0), std::vector<double>{1.0});
    const size_t entries = history().size();
    // With no id held, this change and submit add no entry and leave no open record.
    gain->setValues(0, 0, record(4.0));
    gain->submitUndo();
    EXPECT_EQ(history().size(), entries) << "nothing was recorded after the submit";
    EXPECT_EQ(client->openUndoDataCount(), 0);
}

TEST_F(ParamBridge, AnUndoIdTextIsReadAsAnIntegerAndAnythingElseIsNoRecord) {
    const int32_t open = client->createUndoData(CString("Outer"), false, 0);
    CAttrMap params;
    // The id is given as hexadecimal text with a 0x prefix and still parses as the open record's
    // integer.
    params.findOrInsert("undo-id")->value.setFromText(CString("0x") + CString::fromInt(open, 0, 16));
    params.findOrInsert("group")->value.setInt(0);
    gain->setValues(0, 0, record(3.0));
    ASSERT_EQ(errorMessage(gain->runEvent("reset", params)), "");
    // The reset went into the Outer record, so submitting it makes Outer the last entry.
    client->submitUndoData(open, emptyString);
    EXPECT_EQ(history().back(), "Outer");

    CAttrMap bad;
    bad.findOrInsert("undo-id")->value.setFromText(CString("x1"));
    bad.findOrInsert("do-create-undo")->value.setBool(true);
    // Moved off the default again so the reset has a change to record.
    gain->setValues(0, 0, record(3.0));
    ASSERT_EQ(errorMessage(gain->runEvent("reset", bad)), "");
    EXPECT_EQ(history().back(), "V Param reset (1)") << "not a number: a record of its own";
}

TEST_F(ParamBridge, AChangeOfAnotherShapeIsDropped) {
    CAudioParamChange change;
    gain->paramValues.copyShapeTo(change);
    // A definition version different from the bridge's gives the change another shape.
    change.definitionVersion += 1;
    const double v = 9.0;
    change.group = 0;
    change.elementCount = 1;
    change.values = &v;
    // The change is dropped: group 0 still reads the default 1.0, not 9.0.
    gain->onParamValue(change);
    EXPECT_EQ(value(gain, 0, 0), 1.0);
}

TEST_F(ParamBridge, ANewPathListensAgainAndAnEmptyOneLeavesItUndefined) {
    // A known path gives the bridge a parameter and its value; an unknown path afterwards leaves
    // it undefined again.
    ASSERT_EQ(errorMessage(none->setAttr("param", CString("plugin.modMain.freq"), true)), "");
    EXPECT_TRUE(none->isDefined());
    EXPECT_EQ(value(none, 0, 0), 2500.0);
    ASSERT_EQ(errorMessage(none->setAttr("param", CString("plugin.modMain.nothing"), true)), "");
    EXPECT_FALSE(none->isDefined());
}

} // namespace
} // namespace tarn::test
