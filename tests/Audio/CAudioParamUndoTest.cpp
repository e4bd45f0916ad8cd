/*
 * Tests the parameter undo history kept by CAudioParamUndo inside a real object tree. Each fixture
 * builds a plugin object holding an audio environment and a parameter collector, plus undo objects
 * of a test subclass that counts history notifications. Tests define parameters through the
 * collector, write them with applyChange inside an undo step, and hand the step to submitUndoData.
 * They then check step names, position, values and notification counts while moving with
 * setHistoryPos. The cases cover folding of continued steps, the bound on history length, steps
 * that change nothing, and copying and exchanging whole histories.
 */
#include "Audio/CAudioParamUndo.h"

#include "Audio/CAudioEnv.h"
#include "Audio/CAudioParam.h"
#include "Audio/CAudioParamChange.h"
#include "Audio/CAudioParamCollector.h"
#include "Audio/CAudioParamEventQueue.h"
#include "Audio/CAudioParamUndoData.h"
#include "Audio/CAudioParamUndoHistory.h"
#include "Support/ObjectTreeFixture.h"

#include <string>
#include <vector>

namespace tarn::test {
namespace {

using Values = std::vector<double>;

// The undo object as the engine side of the editor channel uses it, counting its history notifications.
class CCountingUndo : public CAudioParamUndo {
public:
    // Creator registered as test:param-undo, so the object tree can build the counting subclass by
    // class name.
    static CObject *create(CObjectClass *record) {
        auto *object = new CCountingUndo();
        object->setClassRecord(record);
        return object;
    }
    // Counts each history-change callback; tests compare counts before and after a call.
    void onHistoryChanged() override { ++notifications; }
    int notifications = 0;
};

class ParamUndo : public ObjectTree {
protected:
    void SetUp() override {
        ObjectTree::SetUp();
        CClassRegistry &registry = CClassRegistry::global();
        // The class registry is global and outlives a single test, so the creator is registered
        // only on first use.
        if (registry.findCreator("test:param-undo") == nullptr) {
            auto *record = new CObjectClass();
            CObject::buildAttrTable(record);
            EXPECT_EQ(CObject::registerCreator("test:param-undo", CCountingUndo::create, record), nullptr);
        }
        plugin = add(root, "core:object", "plugin");
        add(plugin, "audio:audio-env", "audio-env");
        // The collector gets its environment attribute set before init, and both calls must report
        // no error.
        collector = dynamic_cast<CAudioParamCollector *>(add(plugin, "audio:param-collector", "param-collector"));
        ASSERT_NE(collector, nullptr);
        ASSERT_EQ(errorMessage(collector->setAttr("env", "^audio-env", true)), "");
        ASSERT_EQ(errorMessage(collector->init()), "");
    }

    // Creates an undo object under the plugin. A null countMax leaves the bound attribute unset,
    // and the collector is attached after init.
    CCountingUndo *makeUndo(const char *countMax, const char *name = "interface-base") {
        auto *undo = dynamic_cast<CCountingUndo *>(add(plugin, "test:param-undo", name));
        EXPECT_NE(undo, nullptr);
        if (countMax != nullptr) {
            EXPECT_EQ(errorMessage(undo->setAttr("undo-count-max", countMax, true)), "");
        }
        EXPECT_EQ(errorMessage(undo->init()), "");
        undo->collector = collector;
        return undo;
    }

    // A numeric parameter of element size 1 whose default group 0 holds the values.
    CAudioParam *param(const char *name, const Values &defaults) {
        // The collector hands out the parameter by name. The description gives a range of -1000 to
        // 1000 and a single default group.
        CAudioParam *p = collector->acquireParam(name);
        CAudioParamInfo info;
        info.elementSize = 1;
        info.name = name;
        info.minValues.append(-1000.0);
        info.maxValues.append(1000.0);
        CAudioParamValueArray *row = info.defaultGroups.appendNew();
        for (double v : defaults)
            row->append(v);
        p->setInfo(info, nullptr, {});
        return p;
    }

    // Writes group g of the parameter (the group ends after the values), recorded in the step.
    static void write(CAudioParam *p, int32_t g, const Values &values, CAudioParamUndoData *step) {
        // describeChange fills the change's shape from the definition. With isReplacing set, the
        // group ends after the written values, so an empty vector empties the group.
        CAudioParamChange change;
        p->info.describeChange(change);
        change.group = g;
        change.elementCount = static_cast<int32_t>(values.size());
        change.isReplacing = 1;
        change.values = values.data();
        // Items come from the parameter's own value snapshot.
        change.dataSet = &p->valueSnapshot.getItems();
        CAudioParamChangeContext context;
        context.undo = step;
        p->applyChange(change, nullptr, context);
    }

    // Element size is 1, so the element count equals the value count; an empty group yields an
    // empty vector.
    static Values group(const CAudioParam *p, int32_t g) {
        const int32_t n = p->valueSnapshot.getElementCount(g);
        const double *v = p->valueSnapshot.getValues(g);
        return n > 0 ? Values(v, v + n) : Values();
    }

    // Allocates a step; tests never free a step after passing it to submitUndoData. In the tests
    // below, only mergeable steps sharing a merge id fold into the previous step.
    static CAudioParamUndoData *step(const char *label, bool mergeable = false, int32_t mergeId = -1) {
        auto *s = new CAudioParamUndoData(CString(label));
        s->isMergeable = mergeable;
        s->mergeId = mergeId;
        return s;
    }

    // Lists the history's step names, starting with the Undo history start entry, and optionally
    // returns the current position, where 0 stands before the first step.
    static std::vector<std::string> names(CAudioParamUndo &undo, int32_t *position = nullptr) {
        CStringList list;
        int32_t at = undo.getHistoryNames(list);
        if (position != nullptr)
            *position = at;
        std::vector<std::string> out;
        for (const CString *name : list)
            out.push_back(str(*name));
        return out;
    }

    CObject *plugin = nullptr;
    CAudioParamCollector *collector = nullptr;
};

TEST_F(ParamUndo, InitReadsTheBoundOfTheHistoryWithAFloorOfFour) {
    struct Case {
        const char *text; // null: no attribute
        int32_t bound;
    } cases[] = {{nullptr, 4}, {"2", 4}, {"-7", 4}, {"many", 4}, {"4", 4}, {"32", 32}};
    int n = 0;
    // A bound below 4, a negative bound, text that is not a number, and no attribute at all each
    // give 4; 32 is taken as is.
    for (const Case &c : cases) {
        const std::string name = "undo" + std::to_string(n++);
        EXPECT_EQ(makeUndo(c.text, name.c_str())->getUndoCountMax(), c.bound) << (c.text ? c.text : "(none)");
    }
}

TEST_F(ParamUndo, ContinuousEditsFoldIntoTheirFirstStep) {
    CCountingUndo *undo = makeUndo("32");
    CAudioParam *gain = param("plugin.gain", {1});
    // Three mergeable steps with merge id 7 on the same parameter and element count. The second
    // and third fold into the first, which keeps its label Gain and its before-value 1 and takes
    // the last after-value 4.
    for (double v : {2.0, 3.0, 4.0}) {
        CAudioParamUndoData *s = step(v == 2.0 ? "Gain" : "later", true, 7);
        write(gain, 0, {v}, s);
        undo->submitUndoData(s, false);
    }
    int32_t position = -1;
    EXPECT_EQ(names(*undo, &position), (std::vector<std::string>{"Undo history start", "Gain"}));
    EXPECT_EQ(position, 1);
    EXPECT_EQ(undo->notifications, 1) << "folding tells nobody";

    // Each position change notifies once: one notification for the first step plus two for the
    // moves, three in all.
    undo->setHistoryPos(0, true);
    EXPECT_EQ(group(gain, 0), Values{1});
    undo->setHistoryPos(1, true);
    EXPECT_EQ(group(gain, 0), Values{4});
    EXPECT_EQ(undo->notifications, 3);
}

TEST_F(ParamUndo, StepsThatDoNotContinueTheLastOneStandAlone) {
    struct Case {
        const char *what;
        bool mergeable;
        int32_t mergeId;
        bool otherParam;
        Values values;
    } cases[] = {
        {"another parameter", true, 7, true, {5}},
        {"another element count", true, 7, false, {5, 6}},
        {"another merge id", true, 8, false, {5}},
        {"not mergeable", false, 7, false, {5}},
    };
    int n = 0;
    // Each case breaks one condition for folding, so the second step stays a separate entry:
    // another parameter, another element count, another merge id, or a step not marked mergeable.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const std::string suffix = std::to_string(n++);
        CCountingUndo *undo = makeUndo("32", ("undo" + suffix).c_str());
        CAudioParam *gain = param(("plugin.gain" + suffix).c_str(), {1});
        CAudioParam *other = param(("plugin.other" + suffix).c_str(), {0});
        CAudioParamUndoData *first = step("first", true, 7);
        write(gain, 0, {2}, first);
        undo->submitUndoData(first, false);
        CAudioParamUndoData *second = step("second", c.mergeable, c.mergeId);
        write(c.otherParam ? other : gain, 0, c.values, second);
        undo->submitUndoData(second, false);
        EXPECT_EQ(names(*undo), (std::vector<std::string>{"Undo history start", "first", "second"}));
    }
}

TEST_F(ParamUndo, TheHistoryKeepsItsNewestStepsUpToTheBound) {
    for (const char *bound : {"2", "32"}) {
        SCOPED_TRACE(bound);
        CCountingUndo *undo = makeUndo(bound, (std::string("undo-") + bound).c_str());
        CAudioParam *gain = param((std::string("plugin.gain") + bound).c_str(), {0});
        const int32_t max = undo->getUndoCountMax();
        // Submits one more step than the bound. For the value 2 the floor of 4 applies, so five
        // steps go in and step 1 is dropped, leaving the start entry and steps 2 to 5 at position
        // 4.
        for (int32_t i = 1; i <= max + 1; ++i) {
            CAudioParamUndoData *s = step(("step " + std::to_string(i)).c_str());
            write(gain, 0, {double(i)}, s);
            undo->submitUndoData(s, false);
        }
        int32_t position = -1;
        std::vector<std::string> list = names(*undo, &position);
        ASSERT_EQ(list.size(), size_t(max) + 1);
        EXPECT_EQ(list[0], "Undo history start");
        EXPECT_EQ(list[1], "step 2") << "the oldest step went";
        EXPECT_EQ(list.back(), "step " + std::to_string(max + 1));
        EXPECT_EQ(position, max);

        // Undoing everything that is left reaches the state after the dropped step.
        undo->setHistoryPos(0, false);
        // Undoing all remaining steps lands on the dropped step's after-value 1, not on the
        // original 0.
        EXPECT_EQ(group(gain, 0), Values{1});
    }
}

TEST_F(ParamUndo, MovingThroughTheHistoryAppliesStepsOneByOne) {
    CCountingUndo *undo = makeUndo("32");
    CAudioParam *a = param("plugin.a", {1});
    CAudioParam *b = param("plugin.b", {10});
    CAudioParamUndoData *first = step("a to 2");
    write(a, 0, {2}, first);
    undo->submitUndoData(first, false);
    // One step holds writes to two parameters, with a written twice. Undo restores a's value from
    // before its first write, and redo restores its last, 4.
    CAudioParamUndoData *second = step("b to 20, a to 3");
    write(b, 0, {20}, second);
    write(a, 0, {3}, second);
    write(a, 0, {4}, second);
    undo->submitUndoData(second, false);
    const int before = undo->notifications;

    // Undoing both steps is a single move. It gives one notification, and the changes are queued
    // for the audio side, leaving pendingEvents set.
    undo->setHistoryPos(0, true);
    EXPECT_EQ(group(a, 0), Values{1});
    EXPECT_EQ(group(b, 0), Values{10});
    EXPECT_EQ(undo->notifications, before + 1) << "one notification for the whole move";
    EXPECT_NE(collector->pendingEvents, nullptr) << "the changes reach the audio side";

    undo->setHistoryPos(2, true);
    EXPECT_EQ(group(a, 0), Values{4});
    EXPECT_EQ(group(b, 0), Values{20});

    // An unchanged or invalid position does nothing and tells nobody.
    const int now = undo->notifications;
    // 2 is the current position, while -1 and 3 lie outside the start entry and the two steps.
    for (int32_t target : {2, -1, 3})
        undo->setHistoryPos(target, true);
    EXPECT_EQ(undo->notifications, now);
    EXPECT_EQ(group(a, 0), Values{4});

    // A new step after undoing drops the redo tail.
    undo->setHistoryPos(0, true);
    // After undoing to the start, submitting a new step drops both later steps.
    CAudioParamUndoData *third = step("b to 30");
    write(b, 0, {30}, third);
    undo->submitUndoData(third, false);
    int32_t position = -1;
    EXPECT_EQ(names(*undo, &position), (std::vector<std::string>{"Undo history start", "b to 30"}));
    EXPECT_EQ(position, 1);
}

TEST_F(ParamUndo, AGroupAddedByAStepIsEmptiedByItsUndo) {
    CCountingUndo *undo = makeUndo(nullptr);
    CAudioParam *a = param("plugin.a", {1});
    ASSERT_EQ(a->valueSnapshot.getGroupCount(), 1);
    CAudioParamUndoData *s = step("group 2");
    // Group 2 did not exist, so undo returns it to zero elements and redo restores 7, 8.
    write(a, 2, {7, 8}, s);
    undo->submitUndoData(s, false);
    ASSERT_EQ(group(a, 2), (Values{7, 8}));
    undo->setHistoryPos(0, false);
    EXPECT_EQ(a->valueSnapshot.getElementCount(2), 0);
    undo->setHistoryPos(1, false);
    EXPECT_EQ(group(a, 2), (Values{7, 8}));
}

TEST_F(ParamUndo, AStepThatRecordedNothingLeavesNoTrace) {
    CCountingUndo *undo = makeUndo(nullptr);
    // A step with no recorded writes is not added: there is no notification, and getHistory still
    // returns null.
    undo->submitUndoData(step("nothing"), false);
    EXPECT_EQ(names(*undo), std::vector<std::string>{"Undo history start"});
    EXPECT_EQ(undo->notifications, 0);
    EXPECT_EQ(undo->getHistory(), nullptr);
}

// A step whose writes leave every value as it found it changed nothing: no entry, no notification. One write
// that changes something keeps the whole step.
TEST_F(ParamUndo, AStepThatEndsWhereItBeganLeavesNoEntry) {
    struct Case {
        const char *what;
        std::vector<Values> gainWrites;
        std::vector<const char *> texts;
        bool kept;
        // Writes go to group 0 unless a case names group 2, which the parameter does not have.
        int32_t group = 0;
    } cases[] = {
        {"the value that is there", {{1}}, {}, false},
        {"away and back", {{2}, {5}, {1}}, {}, false},
        {"back within rounding", {{1.0 + 1e-13}}, {}, false},
        {"the same text under a new key", {}, {"Warm"}, false},
        {"another value", {{1.5}}, {}, true},
        {"a run grown by the common value", {{1, 1}}, {}, false},
        {"a run grown by another value", {{1, 2}}, {}, true},
        {"a group emptied where it held the common value", {{}}, {}, false},
        {"another text", {}, {"Cold"}, true},
        {"one of two parameters changed", {{1}}, {"Cold"}, true},
        {"the common value where no run was", {{1}}, {}, false, 2},
        {"two common values where no run was", {{1, 1}}, {}, false, 2},
        {"another value where no run was", {{1, 3}}, {}, true, 2},
    };
    int n = 0;
    // Each case gets a fresh undo object, a numeric gain with default 1, and a text parameter with
    // default Warm, so cases share no history. A step is kept only if some value differs at the
    // end. A difference of 1e-13, a run grown or filled by the common value 1, or the same text
    // under a new key all count as unchanged.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const std::string suffix = std::to_string(n++);
        CCountingUndo *undo = makeUndo(nullptr, ("undo" + suffix).c_str());
        CAudioParam *gain = param(("plugin.gain" + suffix).c_str(), {1});
        CAudioParam *name = collector->acquireParam(("plugin.name" + suffix).c_str());
        CAudioParamInfo info;
        info.elementSize = 1;
        info.dataType = CAudioParamInfo::kString;
        info.name = CString(("plugin.name" + suffix).c_str());
        info.defaultGroups.appendNew()->append(info.items.addString(CString("Warm")));
        name->setInfo(info, nullptr, {});

        CAudioParamUndoData *s = step("edit");
        for (const Values &values : c.gainWrites)
            write(gain, c.group, values, s);
        for (const char *text : c.texts)
            name->setString(0, 0, CString(text), nullptr, s, nullptr);
        // Every case recorded something, so a dropped step is due to the comparison and not to an
        // empty record.
        ASSERT_GT(s->countGroupRecords(), 0);
        undo->submitUndoData(s, false);
        EXPECT_EQ(names(*undo).size(), c.kept ? 2u : 1u);
        EXPECT_EQ(undo->notifications, c.kept ? 1 : 0);
    }
}

// Continued steps that bring the value back to where the entry began (a wheel turned there and back) take the
// entry away again; the entries before it stay, and the next step stands on its own.
TEST_F(ParamUndo, ContinuedStepsThatComeBackTakeTheirEntryAway) {
    CCountingUndo *undo = makeUndo("32");
    CAudioParam *gain = param("plugin.gain", {1});
    CAudioParamUndoData *before = step("Before");
    write(gain, 0, {3}, before);
    undo->submitUndoData(before, false);
    // Before sets 3, then wheel steps go 4, 5, 4, 3 and fold into one entry. Its after-value 3
    // equals its before-value 3, so the entry is taken away. That gives three notifications:
    // Before added, Wheel added, Wheel removed.
    for (double v : {4.0, 5.0, 4.0, 3.0}) {
        CAudioParamUndoData *s = step("Wheel", true, 7);
        write(gain, 0, {v}, s);
        undo->submitUndoData(s, false);
    }
    int32_t position = -1;
    EXPECT_EQ(names(*undo, &position), (std::vector<std::string>{"Undo history start", "Before"}));
    EXPECT_EQ(position, 1);
    EXPECT_EQ(undo->notifications, 3) << "the entry came and went";
    // Although it shares the merge id, this step stands alone after the removal and gets its own
    // entry.
    CAudioParamUndoData *next = step("Wheel", true, 7);
    write(gain, 0, {6}, next);
    undo->submitUndoData(next, false);
    EXPECT_EQ(names(*undo), (std::vector<std::string>{"Undo history start", "Before", "Wheel"}));
    undo->setHistoryPos(1, false);
    EXPECT_EQ(group(gain, 0), Values{3});
    undo->setHistoryPos(0, false);
    EXPECT_EQ(group(gain, 0), Values{1});
}

TEST_F(ParamUndo, HistoriesCanBeCopiedAndExchanged) {
    CCountingUndo *undo = makeUndo(nullptr);
    CAudioParam *a = param("plugin.a", {1});
    for (double v : {2.0, 3.0}) {
        CAudioParamUndoData *s = step(v == 2.0 ? "two" : "three");
        write(a, 0, {v}, s);
        undo->submitUndoData(s, false);
    }
    // At position 1, one step is undone but both steps are still kept for the copy.
    undo->setHistoryPos(1, false);
    CAudioParamUndoHistory *copy = undo->copyHistory();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->position, 1);
    ASSERT_EQ(copy->steps.count(), 2);
    EXPECT_EQ(str(copy->steps[1]->label), "three");

    // The copy stands on its own: it replays after the original is gone.
    delete undo->exchangeHistory(copy);
    // exchangeHistory installed the copy and returned the previous history, which was deleted
    // above; the copy still replays from position 0 to 2.
    EXPECT_EQ(names(*undo), (std::vector<std::string>{"Undo history start", "two", "three"}));
    undo->setHistoryPos(2, false);
    EXPECT_EQ(group(a, 0), Values{3});
    undo->setHistoryPos(0, false);
    EXPECT_EQ(group(a, 0), Values{1});
    // Exchanging with null hands the copy back, after which there is no history left to copy.
    EXPECT_EQ(undo->exchangeHistory(nullptr), copy);
    delete copy;
    EXPECT_EQ(undo->copyHistory(), nullptr);
}

} // namespace
} // namespace tarn::test
