/*
 * Exercises CAudioParam through a recording collector and a recording host bridge. Each test
 * defines a parameter with setInfo and then drives it with applyChange, resets, restores, string
 * calls, saves and loads. It compares what the collector queued and was notified of, as flattened
 * by seen(), with the stored snapshots. Changes are built from the parameter's own value snapshot,
 * so they carry its current shape. Host reports are deferred on the setter's lock and checked for
 * count, value, and that the lock was already free when they arrived. Saved blocks are compared
 * byte for byte with layouts built by storedBlock, and damaged copies of such blocks must leave
 * every snapshot and the collector untouched.
 */
#include "Audio/CAudioParam.h"

#include <gtest/gtest.h>

#include "Audio/CAudioExtParamHostBridge.h"
#include "Audio/CAudioParamChange.h"
#include "Audio/CAudioParamCollectorBase.h"
#include "Audio/CAudioParamLock.h"
#include "Audio/CAudioParamNotification.h"
#include "Audio/CAudioParamUndoData.h"
#include "Core/CMemoryReader.h"
#include "Core/CMemoryWriteBuffer.h"
#include "Support/DebugLogCapture.h"
#include "Support/StreamTestSupport.h"

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace tarn {
namespace {

using Values = std::vector<double>;

// What the collector side saw of one change.
struct Seen {
    // Group as given in the change; a kAllGroups change appears as 9999 in the expectations below.
    int32_t group;
    int32_t first;
    int32_t count;
    bool replacing;
    // Raw values, kept for numeric changes only; they are cleared for text changes so that
    // comparisons rest on the texts.
    Values values;
    // Texts resolved from each key of a text change, in element order.
    std::vector<std::string> texts;
    bool operator==(const Seen &) const = default;
};

// Flattens a change into a comparable record. The loop covers elementCount times elementSize
// doubles. For a non-numeric data type, each double is turned into a key and resolved through the
// change's own dataSet, so the texts come from the item set the change carries.
Seen seen(const CAudioParamChange &change) {
    Seen s{change.group, change.firstElement, change.elementCount, change.isReplacing != 0, {}, {}};
    for (int32_t i = 0; i < change.elementCount * change.elementSize; ++i) {
        s.values.push_back(change.values[i]);
        if (change.dataType != 0) {
            int32_t key = 0;
            CAudioParamData::keyFromValue(change.values[i], key);
            s.texts.push_back(test::text(change.dataSet->getString(key)));
        }
    }
    // Keys from different item sets cannot be compared, so text changes are compared by their
    // texts alone.
    if (change.dataType != 0)
        s.values.clear();
    return s;
}

class CRecordingHost : public CAudioExtParamHostBridge {
public:
    // Runs when a deferred host report is delivered. Spawning and joining a thread keeps the check
    // synchronous: lockFree becomes true only if another thread could enter the parameter lock at
    // the moment of the report.
    void onExtParamChanged(int32_t hostIndex, double value) override {
        reports.push_back({hostIndex, value});
        if (param != nullptr) {
            // The parameter lock must be free by now: another thread can take it.
            std::thread other([this] {
                // Entering succeeds only when no thread holds the lock; the lock is left at once
                // so the test can continue.
                lockFree = param->lock.tryEnter();
                if (lockFree)
                    param->lock.leave();
            });
            other.join();
        }
    }
    // Each delivered report, as host index and value, in delivery order.
    std::vector<std::pair<int32_t, double>> reports;
    // When set, each report also probes this parameter's lock; when null, the report is only
    // recorded.
    CAudioParam *param = nullptr;
    bool lockFree = false;
};

// Stands in for the collector: records what the setter hands on, and plays a host-exposed parameter bound
// to element 0 of group 0 that defers host reports on the setter's lock.
class CRecordingCollector : public CAudioParamCollectorBase {
public:
    // Records every change handed on for queueing, together with the context time, so tests can
    // check that the time passes through unchanged.
    void queueParamChange(CAudioParam &, const CAudioParamChange &change,
                          const CAudioParamChangeContext &context) override {
        queued.push_back(seen(change));
        times.push_back(context.time);
    }
    void notifyParamChange(const CAudioParamNotification &notification) override {
        notified.push_back(seen(*notification.change));
        // The notification's payload must be the change's originator, and its key must be the
        // parameter's address.
        EXPECT_EQ(notification.payload, notification.change->originator);
        EXPECT_EQ(notification.key, static_cast<int64_t>(reinterpret_cast<intptr_t>(notification.param)));
        const CAudioParamChange &c = *notification.change;
        // Only numeric changes that reach element 0 of group 0, directly or through kAllGroups,
        // stand for the host-exposed element. Their first value is deferred on the notification's
        // lock under host index 3, so nothing reaches the host until that lock is left.
        if (host != nullptr && (c.group == 0 || c.group == CAudioParamChange::kAllGroups) && c.firstElement == 0 &&
            c.elementCount > 0 && c.dataType == 0)
            notification.lock->deferHostNotification(host, 3, c.values[0]);
    }
    std::vector<Seen> queued;
    std::vector<Seen> notified;
    std::vector<double> times;
    CAudioExtParamHostBridge *host = nullptr;
};

// A numeric description of element size 1 with the given default rows.
void describe(CAudioParamInfo &info, const char *name, std::vector<Values> rows, uint32_t dataType = 0) {
    info.elementSize = 1;
    info.dataType = dataType;
    info.name = name;
    // One minimum and one maximum, matching element size 1.
    info.minValues.append(dataType == 0 ? -100.0 : 0.0);
    info.maxValues.append(dataType == 0 ? 100.0 : 8388608.0);
    for (const Values &row : rows) {
        CAudioParamValueArray *array = info.defaultGroups.appendNew();
        for (double v : row)
            array->append(v);
    }
}

// Builds a text description. Each string is added to the description's item set, and the returned
// key, stored as a double, becomes a default value. Data type 1 marks the description as
// non-numeric for describe and seen.
void describeText(CAudioParamInfo &info, const char *name, std::vector<std::vector<const char *>> rows) {
    std::vector<Values> keys;
    for (const auto &row : rows) {
        keys.emplace_back();
        for (const char *t : row)
            keys.back().push_back(info.items.addString(t));
    }
    describe(info, name, keys, 1);
}

// Builds a change with the parameter's current shape; copyShapeTo includes the definition version,
// which a test can then alter. The change points into values, so the vector must outlive
// applyChange. An empty vector yields a null pointer with count 0.
CAudioParamChange changeOf(const CAudioParam &param, int32_t group, int32_t first, const Values &values,
                           bool replacing = false, const void *originator = nullptr) {
    CAudioParamChange change;
    param.valueSnapshot.copyShapeTo(change);
    change.group = group;
    change.firstElement = first;
    change.elementCount = static_cast<int32_t>(values.size());
    change.isReplacing = replacing;
    change.originator = originator;
    change.values = values.empty() ? nullptr : values.data();
    return change;
}

// Copies one group of a storage; a group without a values array yields an empty vector instead of
// a null dereference.
Values groupValues(const CAudioParamStorage &storage, int32_t g) {
    const double *v = storage.getValues(g);
    return v ? Values(v, v + storage.getElementCount(g) * storage.getElementSize()) : Values();
}

class RuntimeParam : public ::testing::Test {
protected:
    // The collector is attached before any definition, so the changes made by setInfo itself reach
    // it.
    void SetUp() override { param.setCollector(&collector, &fullName); }

    // Defines the parameter from the default rows, then clears what setInfo queued and notified,
    // so each test's records start with its own calls.
    void define(std::vector<Values> rows) {
        CAudioParamInfo info;
        describe(info, "plugin.p", rows);
        param.setInfo(info, nullptr, {});
        collector.queued.clear();
        collector.notified.clear();
    }

    CString fullName{"plugin.p"};
    CRecordingCollector collector;
    CAudioParam param;
};

TEST_F(RuntimeParam, AGapIsFilledIntoOneChange) {
    define({{10, 20}});
    Values v{7};
    // Group 1 is empty and the write targets element 2. Elements 0 and 1 are filled from the
    // common values 10 and 20, and the write is widened into one change that starts at 0 with
    // count 3.
    param.applyChange(changeOf(param, 1, 2, v), nullptr, {});
    Seen widened{1, 0, 3, false, {10, 20, 7}, {}};
    ASSERT_EQ(collector.queued.size(), 1u);
    EXPECT_EQ(collector.queued[0], widened);
    ASSERT_EQ(collector.notified.size(), 1u);
    EXPECT_EQ(collector.notified[0], widened);
    EXPECT_EQ(groupValues(param.valueSnapshot, 1), (Values{10, 20, 7}));

    // Beyond the common values the gap repeats common element 0.
    param.applyChange(changeOf(param, 2, 3, v), nullptr, {});
    // Group 2, element 3: elements 0 and 1 take 10 and 20, and element 2 lies beyond the two
    // common values, so it repeats element 0. The result is 10, 20, 10, 7.
    EXPECT_EQ(collector.queued.back(), (Seen{2, 0, 4, false, {10, 20, 10, 7}, {}}));

    // A change for every group is never widened.
    param.applyChange(changeOf(param, CAudioParamChange::kAllGroups, 5, v), nullptr, {});
    EXPECT_EQ(collector.queued.back(), (Seen{9999, 5, 1, false, {7}, {}}));
}

// A text written into a gap must bring its item along. The key comes from a separate item set, yet
// a later read of group 1 element 2 gives z through the parameter's own items.
TEST_F(RuntimeParam, AStringGapCarriesItsOwnItems) {
    CAudioParamInfo info;
    describeText(info, "plugin.p", {{"a", "b"}});
    param.setInfo(info, nullptr, {});
    CAudioParamData local;
    Values key{static_cast<double>(local.addString("z"))};
    CAudioParamChange change = changeOf(param, 1, 2, key);
    change.dataSet = &local;
    param.applyChange(change, nullptr, {});
    EXPECT_EQ(collector.notified.back(), (Seen{1, 0, 3, false, {}, {"a", "b", "z"}}));
    // Reads are taken under the parameter lock for the rest of the test.
    CAudioParamLock lock(param, nullptr);
    EXPECT_EQ(test::text(param.getString(1, 0)), "a");
    EXPECT_EQ(test::text(param.getString(1, 2)), "z");
    // Group 0 holds the defaults a and b. Group 4 does not exist, so reads fall back to the common
    // values: element 1 gives b, and element 9, past both common values, gives element 0, which is
    // a.
    EXPECT_EQ(test::text(param.getString(0, 1)), "b");
    EXPECT_EQ(test::text(param.getString(4, 1)), "b");
    EXPECT_EQ(test::text(param.getString(4, 9)), "a");
}

TEST_F(RuntimeParam, TwoWritesInOneOuterLockReachTheHostOnceWithTheLastValue) {
    define({{0}});
    CRecordingHost host;
    host.param = &param;
    collector.host = &host;
    {
        // Both writes pass this parameter's own outer lock, so their host reports are deferred
        // onto it and merged. Only leaving the outer lock delivers a report, once, carrying 2.5.
        CAudioParamLock outer(param, nullptr);
        Values first{1.5};
        Values second{2.5};
        param.applyChange(changeOf(param, 0, 0, first), &outer, {});
        param.applyChange(changeOf(param, 0, 0, second), &outer, {});
        EXPECT_TRUE(host.reports.empty());
    }
    // One report with host index 3 and the last value, delivered after the lock was released, as
    // lockFree shows.
    ASSERT_EQ(host.reports.size(), 1u);
    EXPECT_EQ(host.reports[0], (std::pair<int32_t, double>{3, 2.5}));
    EXPECT_TRUE(host.lockFree);

    // Without an outer lock every write is its own outermost lock.
    Values third{3.5};
    // With no outer lock, the write's own lock is the outermost one and reports as soon as it is
    // left.
    param.applyChange(changeOf(param, 0, 0, third), nullptr, {});
    EXPECT_EQ(host.reports.size(), 2u);
}

TEST_F(RuntimeParam, ALockOnAnotherParameterIsNotJoined) {
    define({{0}});
    CAudioParam other;
    CRecordingHost host;
    collector.host = &host;
    {
        // The lock belongs to another parameter, so the write takes its own lock and reports on
        // leaving it, before foreign goes out of scope.
        CAudioParamLock foreign(other, nullptr);
        Values v{4};
        param.applyChange(changeOf(param, 0, 0, v), &foreign, {});
        EXPECT_EQ(host.reports.size(), 1u);
    }
    EXPECT_EQ(host.reports.size(), 1u);
}

TEST_F(RuntimeParam, ChangesOfAnotherShapeAreAnnouncedButNotStored) {
    define({{1, 2}});
    Values v{9};
    CAudioParamChange change = changeOf(param, 0, 0, v, true);
    // Bumping the definition version makes the change's shape differ from the stored one. The
    // change is still queued and notified, but the snapshot keeps 1 and 2.
    change.definitionVersion += 1;
    param.applyChange(change, nullptr, {});
    EXPECT_EQ(groupValues(param.valueSnapshot, 0), (Values{1, 2}));
    EXPECT_EQ(collector.queued.size(), 1u);
    EXPECT_EQ(collector.notified.size(), 1u);
}

TEST_F(RuntimeParam, DefinitionAndRedefinition) {
    CAudioParamInfo info;
    describe(info, "plugin.p", {{1, 2, 3}, {4}, {5, 6}});
    CAudioParamUndoData undo;
    CAudioParamChangeContext context;
    context.undo = &undo;
    context.time = 0.25;
    // Defining records no undo even when given an undo context. It queues three changes, the first
    // for kAllGroups, all carrying the context time 0.25.
    param.setInfo(info, nullptr, context);
    EXPECT_EQ(param.info.defined, 1);
    EXPECT_EQ(param.info.definitionVersion, 1u);
    EXPECT_EQ(param.valueSnapshot.getDefinitionVersion(), 1u);
    // Values and defaults both start from the rows, and each group keeps its own length.
    for (const CAudioParamStorage *s : {&param.valueSnapshot, &param.defaultSnapshot}) {
        ASSERT_EQ(s->getGroupCount(), 3);
        EXPECT_EQ(groupValues(*s, 0), (Values{1, 2, 3}));
        EXPECT_EQ(groupValues(*s, 1), (Values{4}));
        EXPECT_EQ(groupValues(*s, 2), (Values{5, 6}));
        EXPECT_EQ(s->getDefaultCount(), 3);
    }
    EXPECT_EQ(undo.params.count(), 0);
    EXPECT_EQ(collector.queued.size(), 3u);
    EXPECT_EQ(collector.queued[0].group, 9999);
    EXPECT_EQ(collector.times, (std::vector<double>{0.25, 0.25, 0.25}));

    // The same name, element size and data type: nothing changes, not even the version.
    CAudioParamInfo same;
    // Only name, element size and data type decide a redefinition: the different default row is
    // ignored, and the values stay 1, 2, 3.
    describe(same, "plugin.p", {{42}});
    param.setInfo(same, nullptr, {});
    EXPECT_EQ(param.info.definitionVersion, 1u);
    EXPECT_EQ(groupValues(param.valueSnapshot, 0), (Values{1, 2, 3}));

    CAudioParamInfo renamed;
    describe(renamed, "plugin.q", {{42}});
    // A new name counts as a redefinition. The version goes to 2, and both snapshots are rebuilt
    // from the new single default row.
    param.setInfo(renamed, nullptr, {});
    EXPECT_EQ(param.info.definitionVersion, 2u);
    EXPECT_EQ(param.valueSnapshot.getGroupCount(), 1);
    EXPECT_EQ(groupValues(param.valueSnapshot, 0), (Values{42}));
    EXPECT_EQ(param.defaultSnapshot.getDefinitionVersion(), 2u);
}

TEST_F(RuntimeParam, UndoKeepsTheFirstBeforeAndTheLastAfter) {
    define({{1, 2}});
    CAudioParamUndoData undo("step");
    CAudioParamChangeContext context;
    context.undo = &undo;
    Values a{5};
    Values b{6, 7, 8};
    // Three writes land in one undo step. The entry for group 0 keeps the before-values of the
    // first write, 1 and 2, and the after-values of the last write to group 0, which replaced the
    // group with 6, 7, 8.
    param.applyChange(changeOf(param, 0, 0, a), nullptr, context);
    param.applyChange(changeOf(param, 0, 0, b, true), nullptr, context);
    // A kAllGroups write gets its own entry under 9999; both of its counts stay 0 here.
    param.applyChange(changeOf(param, CAudioParamChange::kAllGroups, 0, a), nullptr, context);
    CAudioParamUndoParam *record = undo.findParam("plugin.p");
    ASSERT_NE(record, nullptr);
    ASSERT_EQ(record->entries.count(), 2);
    CAudioParamUndoEntry *entry = record->findEntry(0);
    EXPECT_EQ(entry->beforeCount, 2);
    EXPECT_EQ(Values(entry->beforeValues.begin(), entry->beforeValues.end()), (Values{1, 2}));
    EXPECT_EQ(entry->afterCount, 3);
    EXPECT_EQ(Values(entry->afterValues.begin(), entry->afterValues.end()), (Values{6, 7, 8}));
    CAudioParamUndoEntry *all = record->findEntry(9999);
    ASSERT_NE(all, nullptr);
    EXPECT_EQ(all->beforeCount, 0);
    EXPECT_EQ(all->afterCount, 0);

    // A redefinition between before and after leaves the after-values as they were.
    CAudioParamInfo info;
    describe(info, "plugin.other", {{3}});
    param.setInfo(info, nullptr, {});
    // After the redefinition under another name, recording the after-state for the old name leaves
    // the entry's three after-values untouched.
    undo.recordAfter("plugin.p", 0, param.valueSnapshot, false);
    EXPECT_EQ(entry->afterCount, 3);

    CAudioParam disabled;
    CAudioParamInfo off;
    describe(off, "plugin.off", {{0}});
    // With undo disabled, the write adds no record, and the step still holds only the one
    // parameter record.
    off.isUndoDisabled = 1;
    disabled.setInfo(off, nullptr, {});
    disabled.applyChange(changeOf(disabled, 0, 0, a), nullptr, context);
    EXPECT_EQ(undo.findParam(""), nullptr);
    EXPECT_EQ(undo.params.count(), 1);
}

TEST_F(RuntimeParam, StringUndoEntriesOwnTheirItems) {
    CAudioParamInfo info;
    describeText(info, "plugin.p", {{"old"}});
    param.setInfo(info, nullptr, {});
    CAudioParamUndoData undo;
    // Two text writes in one step. Before is the defined text old and after is the last write,
    // two; the entry's own item set holds just those two texts, without one.
    param.setString(0, 0, "one", nullptr, &undo, nullptr);
    param.setString(0, 0, "two", nullptr, &undo, nullptr);
    CAudioParamUndoEntry *entry = undo.findParam("plugin.p")->findEntry(0);
    ASSERT_EQ(entry->beforeCount, 1);
    ASSERT_EQ(entry->afterCount, 1);
    EXPECT_EQ(test::text(entry->dataSet.getString(static_cast<int32_t>(entry->beforeValues[0]))), "old");
    EXPECT_EQ(test::text(entry->dataSet.getString(static_cast<int32_t>(entry->afterValues[0]))), "two");
    EXPECT_EQ(entry->dataSet.count(), 2);
}

TEST_F(RuntimeParam, StringsAndUserPresetNames) {
    CAudioParam presetName;
    CAudioParamInfo nameInfo;
    describeText(nameInfo, "plugin.preset-name", {{"Default"}});
    presetName.setInfo(nameInfo, nullptr, {});
    define({{0}});
    // Adding the same preset-name parameter twice registers it once.
    param.addPresetNameParam(&presetName);
    param.addPresetNameParam(&presetName);
    EXPECT_EQ(param.presetNameParams.count(), 1);

    CRecordingCollector nameCollector;
    CString nameKey("plugin.preset-name");
    presetName.setCollector(&nameCollector, &nameKey);
    // The call writes User into the registered preset-name parameter and notifies that parameter's
    // collector. Repeating it leaves the text as it is and notifies nothing.
    param.setUserPresetName(0, nullptr);
    ASSERT_EQ(nameCollector.notified.size(), 1u);
    EXPECT_EQ(nameCollector.notified[0].texts, std::vector<std::string>{"User"});
    param.setUserPresetName(0, nullptr);
    EXPECT_EQ(nameCollector.notified.size(), 1u);
    {
        CAudioParamLock lock(presetName, nullptr);
        EXPECT_EQ(test::text(presetName.getString(0, 0)), "User");
    }

    // A numeric parameter takes no text and gives none.
    param.setString(0, 0, "x", nullptr, nullptr, nullptr);
    EXPECT_TRUE(collector.notified.empty());
    CAudioParamLock lock(param, nullptr);
    EXPECT_TRUE(param.getString(0, 0).isEmpty());
}

TEST_F(RuntimeParam, Resets) {
    define({{1}});
    Values three{7, 8, 9};
    // Writing three elements to group 2 grows the group count to 3 and leaves group 1 empty.
    param.applyChange(changeOf(param, 2, 0, three), nullptr, {});
    // Resetting everything restores group 0 to its default and empties groups 1 and 2, but keeps
    // the group count at 3.
    param.resetValues(-1, -1, nullptr, {}, false);
    EXPECT_EQ(param.valueSnapshot.getGroupCount(), 3);
    EXPECT_EQ(groupValues(param.valueSnapshot, 0), (Values{1}));
    EXPECT_EQ(param.valueSnapshot.getElementCount(1), 0);
    EXPECT_EQ(param.valueSnapshot.getElementCount(2), 0);

    // Element 3 of a group holding 1 element: elements 1 and 2 from the common values, then element 3, as
    // three changes.
    collector.queued.clear();
    // Group 0 holds one element and element 3 is asked for. Elements 1, 2 and 3 are each reset
    // from the common value 1 as separate changes, leaving four 1s.
    param.resetValues(0, 3, nullptr, {}, false);
    ASSERT_EQ(collector.queued.size(), 3u);
    EXPECT_EQ(collector.queued[0], (Seen{0, 1, 1, false, {1}, {}}));
    EXPECT_EQ(collector.queued[1], (Seen{0, 2, 1, false, {1}, {}}));
    EXPECT_EQ(collector.queued[2], (Seen{0, 3, 1, false, {1}, {}}));
    EXPECT_EQ(groupValues(param.valueSnapshot, 0), (Values{1, 1, 1, 1}));

    collector.queued.clear();
    // Group 7 lies beyond the three groups, so the reset does nothing.
    param.resetValues(7, -1, nullptr, {}, false);
    EXPECT_TRUE(collector.queued.empty());
    CAudioParam undefined;
    // A parameter with no definition and no collector takes a full reset; the test only requires
    // that the call returns.
    undefined.resetValues(-1, -1, nullptr, {}, false);
}

TEST_F(RuntimeParam, RestoringDefaults) {
    define({{1, 2}});
    Values v{5, 6, 7};
    param.applyChange(changeOf(param, 1, 0, v), nullptr, {});
    // Captures the debug log so the rejected case below can be checked.
    test::DebugLogCapture log;
    struct Case {
        int32_t group;
        int32_t element;
        Seen expected;
    } cases[] = {
        {9999, -1, {9999, 0, 2, true, {1, 2}, {}}}, {1, -1, {1, 0, 0, true, {}, {}}},
        {0, -1, {0, 0, 2, true, {1, 2}, {}}},       {9999, 2, {9999, 0, 3, true, {1, 2, 1}, {}}},
        {9999, 0, {9999, 0, 1, true, {1}, {}}},     {1, 4, {1, 0, 5, false, {1, 1, 1, 1, 1}, {}}},
    };
    // Cases run in order on shared state, starting from common values 1, 2. All groups are
    // restored, then group 1 is emptied because it has no default, then group 0 is restored.
    // Element 2 for all groups gives 1, 2, 1. Element 0 for all groups replaces with the single
    // value 1, shrinking the common values to one element. Group 1 element 4 then fills elements 0
    // to 4 with 1, without replacing.
    for (const Case &c : cases) {
        collector.queued.clear();
        param.restoreDefaults(c.group, c.element, false, nullptr, {});
        ASSERT_EQ(collector.queued.size(), 1u) << c.group << "/" << c.element;
        EXPECT_EQ(collector.queued[0], c.expected) << c.group << "/" << c.element;
    }
    collector.queued.clear();
    // Element 5 for all groups exceeds the single common element left, so nothing is queued and
    // the log reports expected 1. Earlier, element 2 was accepted while two common elements
    // existed.
    param.restoreDefaults(9999, 5, false, nullptr, {});
    EXPECT_TRUE(collector.queued.empty());
    ASSERT_FALSE(log.lines().empty());
    EXPECT_EQ(log.lines().back(), "Unexpected Element 5 (expected 1), param 'plugin.p'.");
}

// Builds the expected saved block. It holds a 32-bit little-endian name length and the name bytes,
// then the header words 1, 1, 0 and the group count. Then, for each group, its element count
// followed by each value as the 8 bytes of its double, least significant first.
test::Bytes storedBlock(const char *name, uint32_t groups, std::vector<Values> values) {
    test::Bytes b;
    auto put = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    put(static_cast<uint32_t>(std::strlen(name)));
    b.insert(b.end(), name, name + std::strlen(name));
    put(1), put(1), put(0), put(groups);
    for (const Values &g : values) {
        put(static_cast<uint32_t>(g.size()));
        for (double v : g) {
            uint64_t bits;
            std::memcpy(&bits, &v, 8);
            for (int i = 0; i < 8; ++i)
                b.push_back(static_cast<uint8_t>(bits >> (8 * i)));
        }
    }
    return b;
}

// Wraps bytes in a memory block for loadValues.
CMemoryBlock blockOf(const test::Bytes &bytes) {
    CMemoryBlock block;
    block.assign(bytes.data(), static_cast<int32_t>(bytes.size()));
    return block;
}

TEST_F(RuntimeParam, SavedValuesLoadBack) {
    define({{1, 2}});
    Values v{50, 60};
    param.applyChange(changeOf(param, 1, 0, v), nullptr, {});
    CMemoryBlock block;
    // In these three calls, the last argument matches the number of leading characters dropped
    // from plugin.p: 7 leaves p, 8 leaves nothing, and 0 keeps the whole name. Group -1 saves both
    // groups, while a group number saves just that one with a group count of 1.
    param.saveValues(block, nullptr, -1, 7);
    test::Bytes bytes = test::contents(block);
    EXPECT_EQ(bytes, storedBlock("p", 2, {{1, 2}, {50, 60}}));
    param.saveValues(block, nullptr, 1, 8);
    EXPECT_EQ(test::contents(block), storedBlock("", 1, {{50, 60}}));
    param.saveValues(block, nullptr, 0, 0);
    EXPECT_EQ(test::contents(block), storedBlock("plugin.p", 1, {{1, 2}}));

    CAudioParam copy;
    CRecordingCollector copyCollector;
    CString copyName("plugin.p");
    copy.setCollector(&copyCollector, &copyName);
    CAudioParamInfo info;
    describe(info, "plugin.p", {{0}});
    copy.setInfo(info, nullptr, {});
    copyCollector.notified.clear();
    CAudioParamUndoData undo;
    CAudioParamChangeContext context;
    context.undo = &undo;
    // The stored name p differs from the parameter's name, yet loading succeeds; a null result
    // means no error. Group -1 loads all groups, replacing them.
    ASSERT_EQ(copy.loadValues(blockOf(bytes), nullptr, false, context, -1, -1, true), nullptr);
    EXPECT_EQ(groupValues(copy.valueSnapshot, 0), (Values{1, 2}));
    EXPECT_EQ(groupValues(copy.valueSnapshot, 1), (Values{50, 60}));
    ASSERT_EQ(copyCollector.notified.size(), 2u);
    EXPECT_EQ(copyCollector.notified[1], (Seen{1, 0, 2, true, {50, 60}, {}}));
    // Group 1 did not exist in the copy, so its undo entry has no before-values and two
    // after-values.
    CAudioParamUndoEntry *added = undo.findParam("plugin.p")->findEntry(1);
    EXPECT_EQ(added->beforeCount, 0);
    EXPECT_EQ(added->afterCount, 2);

    // A block with fewer groups empties the rest, and says so.
    copyCollector.notified.clear();
    // The block holds one group, so group 1 is emptied by a replacing change of count 0, and the
    // undo entry's after-count drops to 0.
    ASSERT_EQ(copy.loadValues(blockOf(storedBlock("x", 1, {{3}})), nullptr, false, context, -1, -1, true), nullptr);
    EXPECT_EQ(copy.valueSnapshot.getGroupCount(), 1);
    ASSERT_EQ(copyCollector.notified.size(), 2u);
    EXPECT_EQ(copyCollector.notified[1], (Seen{1, 0, 0, true, {}, {}}));
    EXPECT_EQ(undo.findParam("plugin.p")->findEntry(1)->afterCount, 0);

    // Values outside the range are clamped.
    ASSERT_EQ(copy.loadValues(blockOf(storedBlock("x", 1, {{300}})), nullptr, false, {}, 0, -1, true), nullptr);
    // 300 lies above the maximum of 100 set by describe, so group 0 holds 100.
    EXPECT_EQ(groupValues(copy.valueSnapshot, 0), (Values{100}));
}

TEST_F(RuntimeParam, LoadingOneElement) {
    define({{1, 2}});
    test::DebugLogCapture log;
    // Element 2 for all groups, with common values 1, 2, takes the block's first value 9. The
    // result is one replacing change of 1, 2, 9.
    ASSERT_EQ(param.loadValues(blockOf(storedBlock("x", 1, {{9, 8}})), nullptr, false, {}, 9999, 2, true), nullptr);
    EXPECT_EQ(collector.queued.back(), (Seen{9999, 0, 3, true, {1, 2, 9}, {}}));
    collector.queued.clear();
    // Element 5 is beyond the three common elements, so the load is refused with a log line and no
    // change, though no error is returned.
    ASSERT_EQ(param.loadValues(blockOf(storedBlock("x", 1, {{9}})), nullptr, false, {}, 9999, 5, true), nullptr);
    EXPECT_TRUE(collector.queued.empty());
    EXPECT_EQ(log.lines().back(), "Unexpected LoadElement 5 (expected 3), param 'plugin.p'.");

    // Group 0 element 1 with the last argument false gives a single non-replacing change of value
    // 4.
    ASSERT_EQ(param.loadValues(blockOf(storedBlock("x", 1, {{4}})), nullptr, false, {}, 0, 1, false), nullptr);
    EXPECT_EQ(collector.queued.back(), (Seen{0, 1, 1, false, {4}, {}}));
    // A block without values restores the defaults instead.
    ASSERT_EQ(param.loadValues(blockOf(storedBlock("x", 1, {{}})), nullptr, false, {}, 0, -1, true), nullptr);
    // The restored values 1, 2, 9 include the 9 that was loaded into the common values above.
    EXPECT_EQ(collector.queued.back(), (Seen{0, 0, 3, true, {1, 2, 9}, {}}));

    // With the third argument true, the load goes into the defaults snapshot, so group 0 of the
    // defaults becomes -5.
    ASSERT_EQ(param.loadValues(blockOf(storedBlock("x", 1, {{-5}})), nullptr, true, {}, -1, -1, true), nullptr);
    EXPECT_EQ(groupValues(param.defaultSnapshot, 0), (Values{-5}));
}

TEST_F(RuntimeParam, ADamagedBlockChangesNothing) {
    define({{1, 2}});
    Values v{5};
    param.applyChange(changeOf(param, 1, 0, v), nullptr, {});
    collector.queued.clear();
    collector.notified.clear();
    // Three damaged variants of a valid three-group block. cut loses the last two bytes of the
    // final double. noName declares a 9-byte name but carries one byte. wrongType sets byte 13
    // from 0 to 1; that byte is the start of the third header word, after the 4-byte length, the
    // 1-byte name and two header words.
    test::Bytes good = storedBlock("x", 3, {{7}, {8}, {9}});
    test::Bytes cut(good.begin(), good.end() - 2);
    test::Bytes noName{9, 0, 0, 0, 'a'};
    test::Bytes wrongType = good;
    wrongType[1 + 4 + 8] = 1;
    for (const test::Bytes *bytes : {&cut, &noName, &wrongType}) {
        CAudioParamUndoData undo;
        CAudioParamChangeContext context;
        context.undo = &undo;
        // Each variant must fail both for all groups and for group 0, and the last error entry
        // must contain the source path checked below.
        for (int32_t group : {-1, 0}) {
            CError *error = param.loadValues(blockOf(*bytes), nullptr, false, context, group, -1, true);
            ASSERT_NE(error, nullptr);
            std::vector<std::string> entries = test::entries(error);
            EXPECT_NE(entries.back().find("Sources/Audio/CAudioParam( "), std::string::npos);
        }
        // Loading into the defaults fails as well, and no variant leaves any undo record.
        CError *error = param.loadValues(blockOf(*bytes), nullptr, true, context, -1, -1, true);
        ASSERT_NE(error, nullptr);
        delete error;
        EXPECT_EQ(undo.params.count(), 0);
    }
    // After all nine failed loads, the values, the defaults and the collector are exactly as they
    // were before the loop.
    EXPECT_EQ(param.valueSnapshot.getGroupCount(), 2);
    EXPECT_EQ(groupValues(param.valueSnapshot, 0), (Values{1, 2}));
    EXPECT_EQ(groupValues(param.valueSnapshot, 1), (Values{5}));
    EXPECT_EQ(groupValues(param.defaultSnapshot, 0), (Values{1, 2}));
    EXPECT_TRUE(collector.queued.empty());
    EXPECT_TRUE(collector.notified.empty());
}

// Run under ThreadSanitizer with the other suites whose names end in "Threads".
using RuntimeParamThreads = RuntimeParam;

// Two threads each run 200 iterations. Each iteration holds one outer lock across two writes and
// reads the group while still holding it, so it must see exactly its own pair. Two threads times
// 200 iterations times 2 writes gives 800 queued changes.
TEST_F(RuntimeParamThreads, ConcurrentWritersSerialise) {
    define({{0}});
    CRecordingHost host;
    std::atomic<int> done{0};
    auto writer = [&](double base) {
        for (int i = 0; i < 200; ++i) {
            CAudioParamLock outer(param, nullptr);
            Values first{base + i};
            param.applyChange(changeOf(param, 0, 0, first), &outer, {});
            Values second{base + i + 0.5};
            param.applyChange(changeOf(param, 0, 1, second), &outer, {});
            EXPECT_EQ(groupValues(param.valueSnapshot, 0), (Values{base + i, base + i + 0.5}));
        }
        ++done;
    };
    std::thread a(writer, 1000.0);
    std::thread b(writer, 2000.0);
    a.join();
    b.join();
    EXPECT_EQ(done.load(), 2);
    EXPECT_EQ(collector.queued.size(), 800u);
}

} // namespace
} // namespace tarn
