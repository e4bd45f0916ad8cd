/*
 * Tests the per-parameter event queue and the collector that carries parameter changes from
 * editor-side writes to audio-side listeners. The queue tests feed numeric and string changes
 * through mergeChange, fall back to addChange when a merge is refused, and compare the resulting
 * events through the Ev projection. The fixture tests define parameters in a collector and write
 * through CAudioParam::applyChange. They then call handOverChanges to move pending events onto
 * listener queues, where Listener::step applies those due before a given time to its own storage.
 * While env->active is 0, writes merge into pending events; once it is 1, each write in these
 * tests stays its own event.
 */
#include "Audio/CAudioParamEvent.h"

#include "Audio/CAudioEnv.h"
#include "Audio/CAudioParam.h"
#include "Audio/CAudioParamCollector.h"
#include "Audio/CAudioParamEventQueue.h"
#include "Audio/CAudioParamLock.h"
#include "Audio/CAudioParamProcessListener.h"
#include "Support/ObjectTreeFixture.h"
#include "Support/DebugLogCapture.h"

#include <atomic>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

namespace tarn::test {
namespace {

using Values = std::vector<double>;

// One event as the tests compare it.
struct Ev {
    int32_t group;
    int32_t first;
    int32_t count;
    // Compared as a bool because evOf turns isReplacing into one with != 0.
    bool replacing;
    Values values; // numeric values, or for string data the texts' first characters as codes
    // Defaults to 0 so that expected events written with five fields match events queued at time
    // 0.
    double time = 0.0;
    bool operator==(const Ev &) const = default;
};

// Lets gtest print a mismatching Ev as {g<group> [first+count) R t<time> : values}, with R shown
// only for replacing events.
std::ostream &operator<<(std::ostream &out, const Ev &e) {
    out << "{g" << e.group << " [" << e.first << "+" << e.count << ")" << (e.replacing ? " R" : "") << " t" << e.time
        << " :";
    for (double v : e.values)
        out << ' ' << v;
    return out << '}';
}

// Reads elementCount * elementSize values from the change. For dataType 0 each value is taken as
// it stands. Otherwise each value must convert to a key of the event's own data set, and the first
// character code of that string is recorded, or 0 for an empty string. It also checks that an
// event without values has a null values pointer, and that the change's dataSet is the event's own
// data rather than the set the writer passed in.
Ev evOf(const CAudioParamEvent &event) {
    const CAudioParamChange &c = event.change;
    Ev e{c.group, c.firstElement, c.elementCount, c.isReplacing != 0, {}, event.time};
    // A zero or negative count reads nothing; for example, count 3 with element size 1 reads three
    // values.
    const int32_t n = c.elementCount > 0 ? c.elementCount * c.elementSize : 0;
    for (int32_t i = 0; i < n; ++i) {
        if (c.dataType == 0) {
            e.values.push_back(c.values[i]);
        } else {
            int32_t key = 0;
            EXPECT_TRUE(CAudioParamData::keyFromValue(c.values[i], key));
            const CString &text = event.data.getString(key);
            e.values.push_back(text.length() > 0 ? text.charAt(0) : 0);
        }
    }
    if (n == 0) {
        EXPECT_EQ(c.values, nullptr);
    }
    EXPECT_EQ(c.dataSet, &event.data);
    return e;
}

// Walks the node list from head to tail and projects each event in queue order, leaving the queue
// as it is.
std::vector<Ev> eventsOf(const CAudioParamEventQueue &queue) {
    std::vector<Ev> out;
    for (const CAudioParamEventQueue::Node *node = queue.head; node != nullptr; node = node->next)
        out.push_back(evOf(*node->event));
    return out;
}

// A numeric change of element size 1 and definition version 1.
CAudioParamChange numeric(int32_t group, int32_t first, const Values &values, bool replacing = false) {
    CAudioParamChange c;
    c.group = group;
    c.firstElement = first;
    c.elementCount = static_cast<int32_t>(values.size());
    c.isReplacing = replacing;
    c.elementSize = 1;
    c.definitionVersion = 1;
    // An empty vector gives a null pointer, which is what evOf expects of events without values.
    c.values = values.empty() ? nullptr : values.data();
    return c;
}

TEST(ParamEventQueue, ChangesMergeIntoTheLatestEventOfTheirParameterGroupAndTime) {
    // One write; version goes into definitionVersion, and a differing version keeps a change from
    // merging, as the "another shape" case shows.
    struct Step {
        int32_t group;
        int32_t first;
        Values values;
        bool replacing = false;
        double time = 0.0;
        uint32_t version = 1;
    };
    struct Case {
        const char *what;
        std::vector<Step> steps;
        std::vector<Ev> expected;
    };
    // kAllGroups changes never merge with each other, and such an event also stops a later
    // single-group change from merging into an earlier event of that group.
    const int32_t all = CAudioParamChange::kAllGroups;
    // Worked merge: an event over elements 2..4 holding 3,4,5 and a change at 1 holding 1,2 give
    // one event from element 1 of four elements, 1,2,4,5, with the overlap taking the new values.
    // A replacing change cuts the event at its own end, so 1,2,3,4 with a replacing 8 at element 1
    // give 1,8. Times 0 and 1e-16 lie within 2^-52 and merge.
    const Case cases[] = {
        {"touching runs join", {{0, 0, {1, 2}}, {0, 2, {3, 4}}}, {{0, 0, 4, false, {1, 2, 3, 4}}}},
        {"a gap keeps two events",
         {{0, 0, {1, 2}}, {0, 3, {4, 5}}},
         {{0, 0, 2, false, {1, 2}}, {0, 3, 2, false, {4, 5}}}},
        {"a replacing change over the start replaces the event",
         {{0, 1, {1, 2, 3, 4}}, {0, 0, {7, 8, 9}, true}},
         {{0, 0, 3, true, {7, 8, 9}}}},
        {"a change inside the event overwrites it",
         {{0, 0, {1, 2, 3, 4}}, {0, 1, {8}}},
         {{0, 0, 4, false, {1, 8, 3, 4}}}},
        {"a replacing change inside the event cuts it",
         {{0, 0, {1, 2, 3, 4}}, {0, 1, {8}, true}},
         {{0, 0, 2, true, {1, 8}}}},
        {"a change that runs on grows the event",
         {{0, 0, {1, 2}}, {0, 1, {8, 9, 10}}},
         {{0, 0, 4, false, {1, 8, 9, 10}}}},
        {"a change before the event that touches it",
         {{0, 2, {3, 4}}, {0, 0, {1, 2}}},
         {{0, 0, 4, false, {1, 2, 3, 4}}}},
        {"a change before the event that overlaps it",
         {{0, 2, {3, 4, 5}}, {0, 1, {1, 2}}},
         {{0, 1, 4, false, {1, 2, 4, 5}}}},
        {"a change that covers the event", {{0, 1, {3}, true}, {0, 0, {1, 2, 3}}}, {{0, 0, 3, true, {1, 2, 3}}}},
        {"a change well before the event",
         {{0, 3, {3}}, {0, 0, {1, 2}}},
         {{0, 3, 1, false, {3}}, {0, 0, 2, false, {1, 2}}}},
        {"other groups do not merge", {{0, 0, {1}}, {1, 1, {2}}}, {{0, 0, 1, false, {1}}, {1, 1, 1, false, {2}}}},
        {"other times do not merge",
         {{0, 0, {1}}, {0, 1, {2}, false, 0.5}},
         {{0, 0, 1, false, {1}}, {0, 1, 1, false, {2}, 0.5}}},
        {"times within 2^-52 merge", {{0, 0, {1}, false, 0.0}, {0, 1, {2}, false, 1e-16}}, {{0, 0, 2, false, {1, 2}}}},
        {"another shape does not merge",
         {{0, 0, {1}}, {0, 1, {2}, false, 0.0, 2}},
         {{0, 0, 1, false, {1}}, {0, 1, 1, false, {2}}}},
        {"a change for every group never merges",
         {{all, 0, {1}}, {all, 0, {2}}},
         {{all, 0, 1, false, {1}}, {all, 0, 1, false, {2}}}},
        {"an event for every group stands between",
         {{2, 0, {1}}, {all, 0, {5}}, {2, 1, {2}}},
         {{2, 0, 1, false, {1}}, {all, 0, 1, false, {5}}, {2, 1, 1, false, {2}}}},
        {"an empty change makes an event without values", {{0, 0, {}, true}}, {{0, 0, 0, true, {}}}},
        {"an empty run merges into the event", {{0, 0, {1, 2}}, {0, 2, {}, true}}, {{0, 0, 2, true, {1, 2}}}},
        {"long runs leave the inline values",
         {{0, 0, Values(15, 1.0)}, {0, 15, {2, 3}}, {0, 0, {9}}},
         {{0, 0, 17, false,
           [] {
               // The last case's result: fifteen ones with the first overwritten by 9, then 2 and
               // 3 appended, seventeen values in all.
               Values v(15, 1.0);
               v[0] = 9;
               v.push_back(2);
               v.push_back(3);
               return v;
           }()}}},
    };
    // other is a second parameter whose event sits at the head of every queue built below.
    CAudioParam param, other;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        CAudioParamEventQueue queue;
        // An event of another parameter in between changes nothing.
        Values x{42};
        // Added first and never merged with, so each case also checks that merging looks past
        // events of another parameter.
        queue.addChange(&other, numeric(0, 0, x), 0.0);
        for (const Step &s : c.steps) {
            CAudioParamChange change = numeric(s.group, s.first, s.values, s.replacing);
            change.definitionVersion = s.version;
            // mergeChange returns false when the change cannot join an existing event; only then
            // is a new event added.
            if (!queue.mergeChange(&param, change, s.time)) {
                ASSERT_NE(queue.addChange(&param, change, s.time), nullptr);
            }
        }
        // The foreign event must still be first, so the merges neither reordered nor removed it.
        ASSERT_EQ(queue.popFront()->param, &other);
        queue.releaseAll();
        // The queue is now empty again: rebuild it without the foreign event to compare.
        for (const Step &s : c.steps) {
            CAudioParamChange change = numeric(s.group, s.first, s.values, s.replacing);
            change.definitionVersion = s.version;
            // The rebuilt queue holds only param's events, so the comparison needs no foreign
            // entry.
            if (!queue.mergeChange(&param, change, s.time))
                queue.addChange(&param, change, s.time);
        }
        EXPECT_EQ(eventsOf(queue), c.expected);
    }
}

// String changes carry keys into a data set. Each case checks that the merged event keeps exactly
// one string item per element, so items of elements that were overwritten or cut off are gone.
TEST(ParamEventQueue, AMergedStringEventHoldsOneItemPerElement) {
    CAudioParam param;
    CAudioParamData source;
    // Adds each text to the shared source data and returns the keys as the change's numeric
    // values.
    auto text = [&](const std::vector<const char *> &texts) {
        Values keys;
        for (const char *t : texts)
            keys.push_back(source.addString(t));
        return keys;
    };
    auto change = [&](int32_t first, const Values &keys, bool replacing) {
        CAudioParamChange c = numeric(0, first, keys, replacing);
        // A non-zero dataType makes the values be read as keys into dataSet, both here and in
        // evOf.
        c.dataType = 1;
        c.dataSet = &source;
        return c;
    };
    struct Step {
        int32_t first;
        std::vector<const char *> texts;
        bool replacing;
    };
    struct Case {
        std::vector<Step> steps;
        Values firstChars;
    };
    // Third case worked: a,b,c at elements 1..3 and x,y at 0..1 give x,y,b,c, because y overwrites
    // the a at element 1 and the run grows to start at 0.
    const Case cases[] = {
        {{{0, {"a", "b", "c"}, false}, {1, {"x"}, false}}, {'a', 'x', 'c'}},
        {{{0, {"a", "b", "c"}, false}, {1, {"x"}, true}}, {'a', 'x'}},
        {{{1, {"a", "b", "c"}, false}, {0, {"x", "y"}, false}}, {'x', 'y', 'b', 'c'}},
        {{{1, {"a", "b"}, false}, {0, {"x", "y", "z"}, false}}, {'x', 'y', 'z'}},
        {{{1, {"a", "b"}, false}, {0, {"x"}, true}}, {'x'}},
        {{{0, {"a"}, false}, {1, {"b", "c"}, false}, {0, {"x", "y", "z", "w"}, false}}, {'x', 'y', 'z', 'w'}},
    };
    for (const Case &c : cases) {
        CAudioParamEventQueue queue;
        for (const Step &s : c.steps) {
            Values keys = text(s.texts);
            CAudioParamChange ch = change(s.first, keys, s.replacing);
            if (!queue.mergeChange(&param, ch, 0.0))
                queue.addChange(&param, ch, 0.0);
        }
        // Every case ends in a single event, since all of its changes share group 0 and time 0 and
        // touch or overlap.
        ASSERT_EQ(queue.count(), 1);
        const CAudioParamEvent &event = *queue.front();
        EXPECT_EQ(evOf(event).values, c.firstChars);
        // One item per element, each under a key that an element holds.
        EXPECT_EQ(event.data.count(), event.change.elementCount);
        for (int32_t i = 0; i < event.change.elementCount; ++i) {
            int32_t key = 0;
            ASSERT_TRUE(CAudioParamData::keyFromValue(event.change.values[i], key));
            EXPECT_NE(event.data.findItem(key), nullptr);
        }
    }
}

// Values of a string change that are not keys of the source get no item of their own. NaN,
// infinity, a large negative number and a fraction each still convert to some key, but the event's
// data holds nothing under it.
TEST(ParamEventQueue, ValuesThatAreNoKeysGetAnEmptyItemOfTheirOwn) {
    CAudioParam param;
    CAudioParamData source;
    // The negated value lies far below the smallest 32-bit integer.
    const double big = 4294967296.0 * 4;
    Values keys{static_cast<double>(source.addString("a")), std::nan(""), INFINITY, -big, 2.5};
    CAudioParamChange c = numeric(0, 0, keys);
    c.dataType = 1;
    c.dataSet = &source;
    CAudioParamEventQueue queue;
    CAudioParamEvent *event = queue.addChange(&param, c, 0.0);
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(event->data.count(), 1) << "only the real key brings an item";
    // The real key's value, read back as an int, finds the copied string in the event's own data.
    EXPECT_EQ(str(event->data.getString(static_cast<int32_t>(event->change.values[0]))), "a");
    for (int i = 1; i < 5; ++i) {
        int32_t key = 0;
        ASSERT_TRUE(CAudioParamData::keyFromValue(event->change.values[i], key)) << i;
        EXPECT_EQ(event->data.findItem(key), nullptr) << i;
    }
}

TEST(ParamEventQueue, AFullQueueRefusesWithALogLineAndKeepsItsEvents) {
    DebugLogCapture capture;
    CAudioParam param;
    CAudioParamEventQueue queue(2); // blocks of 1 and 2 nodes
    Values v{1};
    // Three adds fill both blocks, 1 + 2 = 3 nodes, which is the capacity checked next.
    for (int i = 0; i < 3; ++i)
        ASSERT_NE(queue.addChange(&param, numeric(0, i * 2, v), 0.0), nullptr);
    EXPECT_EQ(queue.capacity, 3);
    // A fourth add finds no free node, returns null and logs one line.
    EXPECT_EQ(queue.addChange(&param, numeric(0, 9, v), 0.0), nullptr);
    CAudioParamEventQueue other;
    CAudioParamEvent *event = other.addChange(&param, numeric(1, 0, v), 0.0);
    // An append from another queue is refused in the same way and logs the second captured line.
    EXPECT_FALSE(queue.append(event));
    EXPECT_EQ(event->refCount.load(), 1) << "a refused append takes no reference";
    EXPECT_EQ(queue.count(), 3);
    EXPECT_EQ(capture.lines().size(), 2u);
    // Freed nodes are reused.
    queue.popFront()->release();
    EXPECT_TRUE(queue.append(event));
    // The successful append took one more reference: one is held by the other queue and one by
    // this queue.
    EXPECT_EQ(event->refCount.load(), 2);
    EXPECT_EQ(queue.blockCount, 2);
}

// Changes too large for a snapshot, changes without values and changes with element size 0 are
// each refused by addChange with one log line, and mergeChange refuses them too.
TEST(ParamEventQueue, ChangesBeyondTheSnapshotBoundsAreNotQueued) {
    DebugLogCapture capture;
    CAudioParam param;
    CAudioParamEventQueue queue;
    Values v{1};
    CAudioParamChange huge = numeric(0, 0, v);
    // 1 << 20 elements of 1 << 12 values each makes 2^32 values.
    huge.elementCount = 1 << 20;
    huge.elementSize = 1 << 12;
    CAudioParamChange noValues = numeric(0, 0, v);
    noValues.values = nullptr;
    CAudioParamChange noSize = numeric(0, 0, v);
    noSize.elementSize = 0;
    for (const CAudioParamChange &c : {huge, noValues, noSize})
        EXPECT_EQ(queue.addChange(&param, c, 0.0), nullptr);
    EXPECT_TRUE(queue.isEmpty());
    EXPECT_EQ(capture.lines().size(), 3u);
    // Nor are they merged.
    ASSERT_NE(queue.addChange(&param, numeric(0, 0, v), 0.0), nullptr);
    // Starting at element 1, the change would touch the existing event at element 0, which for a
    // normal change is a join.
    huge.firstElement = 1;
    EXPECT_FALSE(queue.mergeChange(&param, huge, 0.0));
    EXPECT_EQ(eventsOf(queue), (std::vector<Ev>{{0, 0, 1, false, {1}}}));
}

TEST(ParamEventQueue, AListenerPoolRefusesPastItsLastBlock) {
    DebugLogCapture capture;
    CAudioParamListenerList list;
    std::vector<CAudioParamProcessListener *> records;
    // Takes every record the pool can hold: kBlockSize records per block for kMaxBlocks blocks,
    // 512 in all per the next check.
    for (int i = 0; i < CAudioParamListenerList::kBlockSize * CAudioParamListenerList::kMaxBlocks; ++i) {
        records.push_back(list.add());
        ASSERT_NE(records.back(), nullptr);
    }
    EXPECT_EQ(list.capacity, 512);
    EXPECT_EQ(list.add(), nullptr);
    EXPECT_EQ(capture.lines().size(), 1u);
    // A second remove of the same record leaves the pool usable: the next add hands that record
    // back, and it becomes the list head.
    list.remove(records[100]);
    list.remove(records[100]);
    EXPECT_EQ(list.add(), records[100]);
    EXPECT_EQ(list.head, records[100]);
}

TEST(ParamEventQueue, ListenersMatchTheirGroupAndElement) {
    // group and element -1 in a listener mean any group or any element.
    struct Case {
        int32_t group, element;       // listener
        int32_t cGroup, first, count; // change
        bool replacing, singleGroup, singleElement;
        bool matches;
    };
    const int32_t all = CAudioParamChange::kAllGroups;
    // Elements match by the half-open run: element 2 misses [0,2) but meets [0,3). A replacing
    // change also reaches elements after its run, so [1,2) replacing meets element 2 but [1,6)
    // replacing misses element 0. A group-0 change flagged isSingleGroup meets a group-1 listener.
    // A change flagged isSingleElement at element 0 meets element 2, but one at element 1 does
    // not.
    const Case cases[] = {
        {1, 3, all, 9, 1, false, false, false, true}, {-1, -1, 4, 0, 1, false, false, false, true},
        {1, -1, 2, 0, 1, false, false, false, false}, {1, -1, 0, 0, 1, false, true, false, true},
        {1, 2, 1, 0, 2, false, false, false, false},  {1, 2, 1, 0, 3, false, false, false, true},
        {1, 2, 1, 1, 1, true, false, false, true},    {1, 0, 1, 1, 5, true, false, false, false},
        {1, 2, 1, 0, 1, false, false, true, true},    {1, 2, 1, 1, 1, false, false, true, false},
        {-1, 5, 3, 2, 4, false, false, false, true},  {-1, 6, 3, 2, 4, false, false, false, false},
    };
    for (const Case &c : cases) {
        // Value-initialised so the fields the case does not set are zero.
        CAudioParamProcessListener record{};
        record.group = c.group;
        record.element = c.element;
        CAudioParamChange change;
        change.group = c.cGroup;
        change.firstElement = c.first;
        change.elementCount = c.count;
        change.isReplacing = c.replacing;
        change.isSingleGroup = c.singleGroup;
        change.isSingleElement = c.singleElement;
        EXPECT_EQ(record.matches(change), c.matches) << "listener " << c.group << "/" << c.element << " change g"
                                                     << c.cGroup << " [" << c.first << "+" << c.count << ")";
    }
}

// A processing node's side of a parameter: its queue, its snapshot and its changed byte; each step applies
// the events that fall due before the step's end.
struct Listener {
    CAudioParamEventQueue queue;
    CAudioParamStorage storage;
    // Tests expect 1 after a hand-over or a late listen has delivered events to this listener;
    // step resets it to 0.
    uint8_t changed = 0;
    CAudioParamProcessListener *record = nullptr;

    // Hands the record back to the collector through the static removeProcessListener when the
    // listener goes away.
    ~Listener() { CAudioParamCollector::removeProcessListener(record); }
    std::vector<Ev> pending() const { return eventsOf(queue); }
    // Applies due events to the storage in queue order and stops at the first event at or after
    // end, so an event exactly at end waits. For example, events at 1.5 stay through step(1.5) and
    // apply at step(1.6).
    void step(double end) {
        while (CAudioParamEvent *event = queue.front()) {
            if (!(event->time < end))
                break;
            storage.applyChange(event->change);
            // popFront hands back the queue's reference to the event, which release then drops.
            queue.popFront()->release();
        }
        changed = 0;
    }
};

// Reads group g as count times element size doubles; a group the storage lacks gives an empty
// vector.
Values groupValues(const CAudioParamStorage &storage, int32_t g) {
    const double *v = storage.getValues(g);
    return v != nullptr ? Values(v, v + storage.getElementCount(g) * storage.getElementSize()) : Values();
}

class ParamEvents : public ObjectTree {
protected:
    // Builds a plugin object holding an audio environment and a collector bound to it through the
    // ^audio-env path; the test stops early if the collector cannot be made or initialised.
    void SetUp() override {
        ObjectTree::SetUp();
        plugin = add(root, "core:object", "plugin");
        env = dynamic_cast<CAudioEnv *>(add(plugin, "audio:audio-env", "audio-env"));
        collector = dynamic_cast<CAudioParamCollector *>(add(plugin, "audio:param-collector", "param-collector"));
        ASSERT_NE(collector, nullptr);
        ASSERT_EQ(errorMessage(collector->setAttr("env", "^audio-env", true)), "");
        ASSERT_EQ(errorMessage(collector->init()), "");
    }
    // A numeric parameter of element size 1 with the given default rows, its definition handed over.
    CAudioParam *define(const char *name, std::vector<Values> rows) {
        // acquireParam returns the parameter of that name, and setInfo below gives it its
        // definition.
        CAudioParam *param = collector->acquireParam(name);
        CAudioParamInfo info;
        info.elementSize = 1;
        info.name = name;
        // One component range, -1000 to 1000, covers every value these tests write.
        info.minValues.append(-1000.0);
        info.maxValues.append(1000.0);
        for (const Values &row : rows) {
            CAudioParamValueArray *array = info.defaultGroups.appendNew();
            for (double v : row)
                array->append(v);
        }
        // The definition's default rows reach listeners and the audio snapshot only through later
        // hand-overs, as the late-listener test shows.
        param->setInfo(info, nullptr, {});
        return param;
    }

    void write(CAudioParam *param, int32_t group, int32_t first, Values values, CAudioParamChangeContext context = {},
               bool replacing = false) {
        CAudioParamChange change = numeric(group, first, values, replacing);
        // Takes the shape fields from the parameter's value snapshot, so numeric only has to
        // supply group, run and values.
        param->valueSnapshot.copyShapeTo(change);
        param->applyChange(change, nullptr, context);
    }

    void listen(Listener &l, CAudioParam *param, int32_t group, int32_t element) {
        // Registers the queue, storage and changed byte for the group and element; -1 means any.
        l.record = collector->addProcessListener(*param, &l.queue, &l.storage, &l.changed, group, element);
        ASSERT_NE(l.record, nullptr);
    }

    CObject *plugin = nullptr;
    CAudioEnv *env = nullptr;
    CAudioParamCollector *collector = nullptr;
};

TEST_F(ParamEvents, WhileSuspendedWritesMergeIntoOneEvent) {
    CAudioParam *p = define("plugin.p", {{0, 0, 0, 0}});
    Listener l;
    listen(l, p, -1, -1);
    // The first hand-over delivers the definition's initial events, and step(0.1) applies them, so
    // only the later writes stay pending.
    collector->handOverChanges(0.0);
    l.step(0.1);
    // With env->active at 0, 1,2 and then 3,4 join into four elements, and 5 then overwrites
    // element 0, giving 5,2,3,4 in one pending event.
    write(p, 0, 0, {1, 2});
    write(p, 0, 2, {3, 4});
    write(p, 0, 0, {5});
    ASSERT_NE(collector->pendingEvents, nullptr);
    EXPECT_EQ(eventsOf(*collector->pendingEvents), (std::vector<Ev>{{0, 0, 4, false, {5, 2, 3, 4}}}));
    // The hand-over at 2.0 moves the merged event to the listener with time 2.0, clears
    // pendingEvents and sets changed.
    collector->handOverChanges(2.0);
    EXPECT_EQ(collector->pendingEvents, nullptr);
    EXPECT_EQ(l.changed, 1);
    EXPECT_EQ(l.pending(), (std::vector<Ev>{{0, 0, 4, false, {5, 2, 3, 4}, 2.0}}));
}

TEST_F(ParamEvents, WhileRunningEveryWriteIsAnEventHandedOverInOrderAtTheBlockStart) {
    CAudioParam *p = define("plugin.p", {{0}});
    Listener l;
    listen(l, p, 0, 0);
    collector->handOverChanges(0.0);
    l.step(0.1);
    // With the environment active the writes are not merged, so ten writes leave ten pending
    // events.
    env->active = 1;
    for (int i = 1; i <= 10; ++i)
        write(p, 0, 0, {double(i)});
    EXPECT_EQ(collector->pendingEvents->count(), 10);
    collector->handOverChanges(1.5);
    std::vector<Ev> expected;
    for (int i = 1; i <= 10; ++i)
        expected.push_back({0, 0, 1, false, {double(i)}, 1.5});
    EXPECT_EQ(l.pending(), expected);
    // Each event is shared by the parameter and the listener, never copied.
    EXPECT_EQ(p->handOverEvents.front(), l.queue.front());
    EXPECT_EQ(l.queue.front()->refCount.load(), 2);
    l.step(1.5);
    EXPECT_EQ(l.pending().size(), 10u) << "events at the step's end wait";
    l.step(1.6);
    // Once all ten have applied in order, the storage holds the last written value, 10.
    EXPECT_EQ(groupValues(l.storage, 0), (Values{10}));
}

TEST_F(ParamEvents, AnEventTimeIsTheBlockStartPlusTheSettersTime) {
    CAudioParam *p = define("plugin.p", {{0}});
    collector->handOverChanges(0.0);
    env->active = 1;
    CAudioParamChangeContext context;
    context.time = 0.25;
    write(p, 0, 0, {1}, context);
    collector->handOverChanges(3.0);
    ASSERT_FALSE(p->handOverEvents.isEmpty());
    // Block start 3.0 plus context.time 0.25 gives 3.25.
    EXPECT_EQ(p->handOverEvents.front()->time, 3.25);
}

TEST_F(ParamEvents, ALateListenerStartsFromTheAudioSnapshotAtMinusOne) {
    CAudioParam *p = define("plugin.p", {{1, 2}, {3, 4}});
    collector->handOverChanges(0.0); // the definition's changes reach the parameter
    write(p, 1, 0, {7});
    collector->handOverChanges(1.0); // the definition is applied to the audio snapshot; the write is handed over
    ASSERT_EQ(p->audioSnapshot.getGroupCount(), 2);
    EXPECT_EQ(groupValues(p->audioSnapshot, 1), (Values{3, 4}));

    Listener l;
    listen(l, p, 1, -1);
    // A late listener gets a replacing event at -1.0 that rebuilds its group from the audio
    // snapshot (3,4), followed by the handed-over write at 1.0, and is marked changed at once.
    EXPECT_EQ(l.changed, 1);
    EXPECT_EQ(l.pending(), (std::vector<Ev>{{1, 0, 2, true, {3, 4}, -1.0}, {1, 0, 1, false, {7}, 1.0}}));
    EXPECT_EQ(l.queue.front()->change.originator, collector);
    EXPECT_EQ(l.storage.getDefaultCount(), 2) << "the listener's snapshot starts from the common values";
    l.step(0.5);
    // step(0.5) applies only the -1.0 event.
    EXPECT_EQ(groupValues(l.storage, 1), (Values{3, 4}));
    l.step(1.5);
    // step(1.5) also applies the write at 1.0, and 7 replaces element 0.
    EXPECT_EQ(groupValues(l.storage, 1), (Values{7, 4}));

    // A listener of every group gets one initial event per group.
    Listener all;
    listen(all, p, -1, -1);
    // Two groups give two initial events, plus the handed-over write to group 1, three in all.
    EXPECT_EQ(all.pending().size(), 3u);
    // A listener of a group the snapshot lacks gets only the hand-over's matching events.
    Listener absent;
    listen(absent, p, 5, -1);
    EXPECT_TRUE(absent.pending().empty());
}

TEST_F(ParamEvents, AHandOverWithoutPendingEventsChangesNothing) {
    CAudioParam *p = define("plugin.p", {{1}});
    collector->handOverChanges(0.0);
    // The first hand-over leaves the audio snapshot untouched; the definition's events wait on the
    // parameter.
    EXPECT_FALSE(p->audioSnapshot.isInitialised());
    const int32_t serial = collector->handOverSerial;
    collector->handOverChanges(1.0);
    collector->handOverChanges(2.0);
    // Hand-overs that find nothing pending leave the serial as it was.
    EXPECT_EQ(collector->handOverSerial, serial);
    EXPECT_FALSE(p->audioSnapshot.isInitialised()) << "the events wait for a hand-over that finds pending ones";
    EXPECT_EQ(p->handOverEvents.count(), 1);
    EXPECT_EQ(collector->touchedParams.count(), 1);
}

TEST_F(ParamEvents, AChangeNobodyListensToStillReachesTheAudioSnapshot) {
    CAudioParam *p = define("plugin.p", {{1}});
    CAudioParam *q = define("plugin.q", {{1}});
    collector->handOverChanges(0.0);
    write(p, 0, 0, {5});
    collector->handOverChanges(1.0);
    // The hand-over at 1.0 queued the 5 on p but applied only the definition, so the snapshot
    // still reads 1.
    EXPECT_EQ(groupValues(p->audioSnapshot, 0), (Values{1}));
    EXPECT_EQ(p->handOverEvents.count(), 1);
    write(q, 0, 0, {6});
    collector->handOverChanges(2.0);
    // The hand-over triggered by q's write applies p's waiting 5 as well.
    EXPECT_EQ(groupValues(p->audioSnapshot, 0), (Values{5}));
    EXPECT_TRUE(p->handOverEvents.isEmpty());
    // Once applied, p leaves touchedParams; only q, written since, is listed.
    EXPECT_EQ(collector->touchedParams.count(), 1);
    EXPECT_EQ(collector->touchedParams[0], q);
}

TEST_F(ParamEvents, ImmediateWritesReachTheListenersAtOnce) {
    CAudioParam *p = define("plugin.tempo", {{120}});
    Listener l;
    listen(l, p, 0, 0);
    collector->handOverChanges(0.0);
    l.step(0.1);
    CAudioParamChangeContext context;
    // immediate bypasses the pending queue: the event goes straight to the listeners, with
    // context.time as its time.
    context.immediate = 1;
    context.time = 4.0;
    write(p, 0, 0, {90}, context);
    EXPECT_EQ(collector->pendingEvents, nullptr);
    EXPECT_EQ(l.pending(), (std::vector<Ev>{{0, 0, 1, false, {90}, 4.0}}));
    // The next hand-over that finds pending events applies it to the audio snapshot.
    write(p, 0, 0, {100});
    collector->handOverChanges(5.0);
    // The next hand-over applies the 90 to the audio snapshot; the 100 written meanwhile is only
    // handed over, so it is not there yet.
    EXPECT_EQ(groupValues(p->audioSnapshot, 0), (Values{90}));
}

TEST_F(ParamEvents, PrivateQueuesAreHandedOverInOnePiece) {
    CAudioParam *p = define("plugin.p", {{0, 0}});
    CAudioParam *q = define("plugin.q", {{0}});
    collector->handOverChanges(0.0);

    // No pending queue: the private one becomes it.
    CAudioParamEventQueue *batch = new CAudioParamEventQueue();
    CAudioParamChangeContext context;
    // context.queue collects the writes in a queue the caller owns instead of the collector's
    // pending one.
    context.queue = batch;
    write(p, 0, 0, {1}, context);
    write(q, 0, 0, {2}, context);
    EXPECT_EQ(collector->pendingEvents, nullptr) << "a private queue keeps its events";
    CAudioParamEventQueue *taken = batch;
    // With no pending queue, queueEvents takes the whole batch and sets the caller's pointer to
    // null.
    collector->queueEvents(batch);
    EXPECT_EQ(batch, nullptr);
    EXPECT_EQ(collector->pendingEvents, taken);

    // Suspended, a second batch merges where it can.
    batch = new CAudioParamEventQueue();
    context.queue = batch;
    // Suspended: 3 at element 1 joins the pending group-0 event of p into 1,3, while group 1 gets
    // a new event after q's.
    write(p, 0, 1, {3}, context);
    write(p, 1, 0, {4}, context);
    // After a merge the caller still holds its batch and must delete it.
    collector->queueEvents(batch);
    ASSERT_NE(batch, nullptr);
    delete batch;
    EXPECT_EQ(eventsOf(*collector->pendingEvents),
              (std::vector<Ev>{{0, 0, 2, false, {1, 3}}, {0, 0, 1, false, {2}}, {1, 0, 1, false, {4}}}));

    // Running, it is appended as it stands.
    env->active = 1;
    batch = new CAudioParamEventQueue();
    context.queue = batch;
    write(p, 0, 1, {5}, context);
    collector->queueEvents(batch);
    ASSERT_NE(batch, nullptr);
    // Running: the batch's event is appended without a copy, so the batch and the pending queue
    // each hold a reference until the batch is deleted.
    EXPECT_EQ(batch->front()->refCount.load(), 2);
    delete batch;
    // Three earlier events plus the appended one.
    EXPECT_EQ(collector->pendingEvents->count(), 4);
    collector->handOverChanges(1.0);
    // Of the four pending events, three are p's: two for group 0 and one for group 1.
    EXPECT_EQ(p->handOverEvents.count(), 3);
}

TEST_F(ParamEvents, PendingEventsAreReleasedWithTheCollector) {
    CAudioParam *p = define("plugin.p", {{0}});
    write(p, 0, 0, {1});
    write(p, 1, 0, {2});
    EXPECT_NE(collector->pendingEvents, nullptr);
    // TearDown releases the tree; the sanitiser reports an event left behind or freed twice.
}

// The editor's thread writes while the audio thread hands over and applies the events; a third thread hands
// private batches over and drops its own references at the same time as the audio thread drops others.
using ParamEventThreads = ParamEvents;

TEST_F(ParamEventThreads, WritesFromOtherThreadsReachTheAudioSideInOrder) {
    CAudioParam *p = define("plugin.p", {{0, 0}});
    CAudioParam *q = define("plugin.q", {{0}});
    Listener lp, lq;
    // lp listens to any element of group 0 of p, and lq to every group of q.
    listen(lp, p, 0, -1);
    listen(lq, q, -1, -1);
    env->active = 1;
    constexpr int kWrites = 400;
    std::atomic<int> done{0};

    std::thread editor([&] {
        for (int i = 1; i <= kWrites; ++i)
            write(p, 0, i % 2, {double(i)});
        done.fetch_add(1);
    });
    std::thread presets([&] {
        for (int i = 1; i <= kWrites / 4; ++i) {
            CAudioParamEventQueue *batch = new CAudioParamEventQueue();
            CAudioParamChangeContext context;
            context.queue = batch;
            // Each batch holds one write and is queued and deleted at once, while the audio loop
            // hands over and releases events.
            write(q, 0, 0, {double(i)}, context);
            collector->queueEvents(batch);
            delete batch;
        }
        done.fetch_add(1);
    });
    double time = 0.0;
    // The audio loop: hand over, advance time by 0.01, then apply everything due before the new
    // time.
    while (done.load() < 2) {
        collector->handOverChanges(time);
        time += 0.01;
        lp.step(time);
        lq.step(time);
    }
    editor.join();
    presets.join();
    // Three more rounds after both threads finish hand over and apply whatever they queued last.
    for (int i = 0; i < 3; ++i) {
        collector->handOverChanges(time);
        time += 0.01;
        lp.step(time);
        lq.step(time);
    }
    EXPECT_EQ(groupValues(lp.storage, 0), (Values{kWrites, kWrites - 1}));
    EXPECT_EQ(groupValues(lq.storage, 0), (Values{kWrites / 4}));
}

} // namespace
} // namespace tarn::test
