/*
 * Tests how audio processes receive parameter changes as timed events. The fixture places a plugin
 * object with an audio environment and a parameter collector in an object tree, defines numeric
 * parameters and binds them to sink processes. Each test writes changes with a time, hands them
 * over with handOverChanges, feeds input through a Feeder and runs process(). watch records the
 * sample position, bound value and mask of each update that had a change, and the tests check
 * where steps are cut, how the input latency shifts events and which group bits are marked. They
 * also cover event reference counts when a process is destroyed, and how long remap names last.
 */
#include "Audio/CAudioProcessBase.h"

#include "Audio/CAudioEnv.h"
#include "Audio/CAudioParam.h"
#include "Audio/CAudioParamCollector.h"
#include "Audio/CAudioParamEvent.h"
#include "Audio/CAudioParamInfo.h"
#include "Audio/CORVELContext.h"
#include "Support/ObjectTreeFixture.h"
#include "Support/GraphTestProcesses.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace tarn::test {
namespace {

// Sample rate for turning event times in seconds into sample positions, for example 0.01 s is 441
// samples.
constexpr double kRate = 44100.0;

// A plug-in's environment and collector in an object tree, a kernel context, and sinks bound to parameters.
class ProcessEvents : public ObjectTree {
protected:
    void SetUp() override {
        ObjectTree::SetUp();
        plugin = add(root, "core:object", "plugin");
        env = dynamic_cast<CAudioEnv *>(add(plugin, "audio:audio-env", "audio-env"));
        collector = dynamic_cast<CAudioParamCollector *>(add(plugin, "audio:param-collector", "param-collector"));
        ASSERT_NE(collector, nullptr);
        // The collector's env attribute points at the sibling audio-env object, and it is set
        // before init().
        ASSERT_EQ(errorMessage(collector->setAttr("env", "^audio-env", true)), "");
        ASSERT_EQ(errorMessage(collector->init()), "");
        // Each test gets a fresh kernel context, which every sink made by makeSink shares.
        context.reset(new CORVELContext());
    }

    // A numeric parameter of element size 1 with the given default rows.
    CAudioParam *define(const char *name, std::vector<std::vector<double>> rows) {
        // Each row of defaults becomes one group of the parameter, and every value is bounded by
        // -1000 and 1000.
        CAudioParam *param = collector->acquireParam(name);
        CAudioParamInfo info;
        info.elementSize = 1;
        info.name = name;
        info.minValues.append(-1000.0);
        info.maxValues.append(1000.0);
        for (const std::vector<double> &row : rows) {
            CAudioParamValueArray *array = info.defaultGroups.appendNew();
            for (double v : row)
                array->append(v);
        }
        param->setInfo(info, nullptr, {});
        return param;
    }

    // Writes values from element 0 of a group, at a time after the next hand-over's block start.
    void write(CAudioParam *param, int32_t group, std::vector<double> values, double time) {
        CAudioParamChange change;
        change.group = group;
        change.elementCount = static_cast<int32_t>(values.size());
        change.values = values.data();
        // The shape comes from the parameter's current snapshot. change.values points into the
        // local vector, which stays alive until applyChange returns.
        param->valueSnapshot.copyShapeTo(change);
        CAudioParamChangeContext changeContext;
        // The time is in seconds and sets when the change falls due after the next hand-over.
        changeContext.time = time;
        param->applyChange(change, nullptr, changeContext);
    }

    ProcessPtr<SinkProcess> makeSink(int32_t groupIndex = 0, bool timeShift = false) {
        ProcessPtr<SinkProcess> sink(new SinkProcess());
        CAudioProcessSetup setup;
        // Every sink shares the fixture's context, environment and collector. groupIndex chooses
        // the group it listens to, and useTimeShift delays its events by its input latency.
        setup.owner.context = context.get();
        setup.owner.env = env;
        setup.owner.collector = collector;
        setup.groupIndex = groupIndex;
        setup.useTimeShift = timeShift;
        sink->setUp(setup);
        return sink;
    }

    CObject *plugin = nullptr;
    CAudioEnv *env = nullptr;
    CAudioParamCollector *collector = nullptr;
    ContextPtr context;
};

// When (in samples of the process clock) each update saw the bound value change.
struct Seen {
    std::vector<int32_t> at;
    std::vector<double> values;
    std::vector<int32_t> masks;
};

void watch(SinkProcess &sink, CAudioProcessParam *binding, int32_t &mask, Seen &seen) {
    // The lambda keeps references to mask and seen, so both must outlive the sink's updates.
    // Updates with a zero mask are not recorded.
    sink.onUpdate = [binding, &mask, &seen](SinkProcess &process) {
        if (mask == 0)
            return;
        // The process time is converted to the nearest sample with lround.
        seen.at.push_back(static_cast<int32_t>(std::lround(process.time() * kRate)));
        seen.values.push_back(binding->value(0, 0));
        seen.masks.push_back(mask);
    };
}

TEST_F(ProcessEvents, AnEventCutsTheStepSoThatItIsAppliedOnTheFirstSampleOfALaterStep) {
    struct Case {
        double periodsAhead;
        std::vector<int32_t> steps;
        std::vector<int32_t> appliedAt;
    };
    // The event is 1.5 samples ahead, so the 100-sample block is cut into steps of 2 and 98 and
    // the change applies at sample 2. At 1.4 it applies at 1. At 0.4 it lands on sample 0, and no
    // cut is needed.
    const Case cases[] = {
        {1.5, {2, 98}, {0, 2}},
        {1.4, {1, 99}, {0, 1}},
        {0.4, {100}, {0}},
        {60.0, {60, 40}, {0, 60}},
    };
    int n = 0;
    for (const Case &c : cases) {
        const std::string name = "plugin.p" + std::to_string(n++);
        CAudioParam *param = define(name.c_str(), {{1.0}});
        env->active = 1;
        ProcessPtr<SinkProcess> sink = makeSink();
        int32_t mask = 0;
        CAudioProcessParam *binding = sink->bindParam(CString(name.c_str()), &mask, false, false);
        ASSERT_NE(binding, nullptr);
        // The first hand-over delivers the definition, which applies at 0; the second hands over
        // the write.
        collector->handOverChanges(0.0);
        write(param, 0, {5.0}, c.periodsAhead / kRate);
        collector->handOverChanges(0.0);
        Seen seen;
        watch(*sink, binding, mask, seen);
        Feeder feeder(*context, sink->addInputPort(0, 0, 0.0));
        feeder.startSet({{0, 0, 0}});
        feeder.appendConstant(100, 1.0);
        sink->process();
        EXPECT_EQ(sink->steps, c.steps) << c.periodsAhead;
        EXPECT_EQ(seen.at, c.appliedAt) << c.periodsAhead;
        EXPECT_EQ(binding->value(0, 0), 5.0);
        EXPECT_FALSE(sink->eventsPending());
    }
}

TEST_F(ProcessEvents, WithTimeShiftEventsFallDueTheInputLatencyLater) {
    for (bool shift : {false, true}) {
        const char *name = shift ? "plugin.shifted" : "plugin.plain";
        CAudioParam *param = define(name, {{1.0}});
        env->active = 1;
        ProcessPtr<SinkProcess> sink = makeSink(0, shift);
        int32_t mask = 0;
        CAudioProcessParam *binding = sink->bindParam(CString(name), &mask, false, false);
        collector->handOverChanges(0.0);
        write(param, 0, {5.0}, 0.01);
        collector->handOverChanges(0.0);
        Seen seen;
        watch(*sink, binding, mask, seen);
        Feeder feeder(*context, sink->addInputPort(0, 0, 0.0));
        // The 441 here matches the 0.01 s latency shift the shifted sink reports (441 / 44100).
        feeder.startSet({{0, 0, 441}});
        feeder.appendConstant(2000, 1.0);
        sink->process();
        EXPECT_DOUBLE_EQ(sink->latencyShift(), shift ? 0.01 : 0.0);
        // The layout update at 0 with the definition (time 0), due before the first step and so the state the
        // process starts in; the write (0.01 s) 441 samples later with the time shift.
        EXPECT_EQ(seen.at, shift ? (std::vector<int32_t>{0, 882}) : (std::vector<int32_t>{0, 441})) << shift;
        EXPECT_EQ(seen.values.front(), 1.0);
        EXPECT_EQ(seen.values.back(), 5.0);
    }
}

TEST_F(ProcessEvents, ChangesDueBeforeTheFirstStepSinceCreationOrResetAreTheStateAProcessStartsIn) {
    CAudioParam *param = define("plugin.p", {{1.0}});
    env->active = 1;
    ProcessPtr<SinkProcess> sink = makeSink(0, true);
    int32_t mask = 0;
    CAudioProcessParam *binding = sink->bindParam(CString("plugin.p"), &mask, false, false);
    collector->handOverChanges(0.0);
    write(param, 0, {5.0}, 0.0);
    collector->handOverChanges(0.0);
    Seen seen;
    watch(*sink, binding, mask, seen);
    Feeder feeder(*context, sink->addInputPort(0, 0, 0.0));
    feeder.startSet({{0, 0, 441}});
    feeder.appendConstant(100, 1.0);
    sink->process();
    ASSERT_DOUBLE_EQ(sink->latencyShift(), 0.01);
    // The definition and the write reach the first step together, without the shift: the process never holds
    // the definition's value.
    EXPECT_EQ(seen.at, (std::vector<int32_t>{0}));
    EXPECT_EQ(seen.values, (std::vector<double>{5.0}));

    // Running, a change waits for the input it belongs to: handed over at sample 100, applied 441 later.
    write(param, 0, {6.0}, 0.0);
    collector->handOverChanges(100 / kRate);
    feeder.appendConstant(1000, 1.0);
    sink->process();
    // Handed over at sample 100, plus 441 of latency, the change applies at 541.
    EXPECT_EQ(seen.at, (std::vector<int32_t>{0, 541}));

    // After a reset the process starts again from silence: what is handed over before its next step is the
    // state it starts in.
    sink->reset();
    write(param, 0, {7.0}, 0.0);
    collector->handOverChanges(1100 / kRate);
    feeder.appendConstant(100, 1.0);
    sink->process();
    // After the reset the change applies at 1100, the hand-over position, with no latency added.
    EXPECT_EQ(seen.at, (std::vector<int32_t>{0, 541, 1100}));
    EXPECT_EQ(seen.values, (std::vector<double>{5.0, 6.0, 7.0}));
}

TEST_F(ProcessEvents, AChangeToTheValuesTheProcessHoldsMarksNothing) {
    CAudioParam *param = define("plugin.p", {{1.0}, {2.0}});
    env->active = 1;
    ProcessPtr<SinkProcess> sink = makeSink();
    int32_t mask = 0;
    CAudioProcessParam *binding = sink->bindParam(CString("plugin.p"), &mask, true, true);
    collector->handOverChanges(0.0);
    Seen seen;
    watch(*sink, binding, mask, seen);
    Feeder feeder(*context, sink->addInputPort(0, 0, 0.0));
    feeder.startSet({{0, 0, 0}});
    feeder.appendConstant(10, 1.0);
    sink->process();
    // Group 1 already holds 2.0 and group 0 holds 1.0, so only the last write, 3.0 to group 1,
    // changes a value. It applies 4 samples after the hand-over at 10, at sample 14.
    write(param, 1, {2.0}, 0.0);
    write(param, 0, {1.0}, 2 / kRate);
    write(param, 1, {3.0}, 4 / kRate);
    collector->handOverChanges(10 / kRate);
    feeder.appendConstant(10, 1.0);
    sink->process();
    // Only the layout and the one change of a value.
    EXPECT_EQ(seen.at, (std::vector<int32_t>{0, 14}));
    // The layout update marks every bit (-1), and the change marks bit 1 for group 1.
    EXPECT_EQ(seen.masks, (std::vector<int32_t>{-1, 1 << 1}));
    EXPECT_EQ(binding->snapshot.getValues(1)[0], 3.0);
}

TEST_F(ProcessEvents, ChangedGroupsAreMarkedByGroupModulo32AndAllForEveryGroup) {
    CAudioParam *param = define("plugin.p", {{1.0}});
    env->active = 1;
    ProcessPtr<SinkProcess> sink = makeSink();
    int32_t mask = 0;
    CAudioProcessParam *binding = sink->bindParam(CString("plugin.p"), &mask, true, true);
    collector->handOverChanges(0.0);
    // Group 33 marks bit 33 % 32 = 1. Its write applies at 10 and the group 2 write at 20.
    write(param, 33, {4.0}, 10 / kRate);
    write(param, 2, {6.0}, 20 / kRate);
    collector->handOverChanges(0.0);
    Seen seen;
    watch(*sink, binding, mask, seen);
    Feeder feeder(*context, sink->addInputPort(0, 0, 0.0));
    feeder.startSet({{0, 0, 0}});
    feeder.appendConstant(50, 1.0);
    sink->process();
    EXPECT_EQ(seen.at, (std::vector<int32_t>{0, 10, 20}));
    EXPECT_EQ(seen.masks, (std::vector<int32_t>{-1, 1 << 1, 1 << 2}));
    EXPECT_EQ(binding->snapshot.getValues(33)[0], 4.0);
    // The mask is zeroed after each update, so every recorded mask holds only that update's
    // changes.
    EXPECT_EQ(mask, 0); // cleared after each update
}

TEST_F(ProcessEvents, AProcessListensToItsGroupUnlessItTakesEveryGroup) {
    CAudioParam *param = define("plugin.p", {{1.0}, {2.0}, {3.0}});
    env->active = 1;
    // Both sinks are set to group 2. own gets only the group 2 change, but every, bound to take
    // every group, gets both.
    ProcessPtr<SinkProcess> own = makeSink(2);
    ProcessPtr<SinkProcess> every = makeSink(2);
    int32_t ownMask = 0, everyMask = 0;
    own->bindParam(CString("plugin.p"), &ownMask, false, false);
    every->bindParam(CString("plugin.p"), &everyMask, false, true);
    collector->handOverChanges(0.0);
    const int32_t ownBefore = own->queuedEventCount();
    const int32_t everyBefore = every->queuedEventCount();
    write(param, 1, {7.0}, 0.0);
    write(param, 2, {8.0}, 0.0);
    collector->handOverChanges(0.0);
    EXPECT_EQ(own->queuedEventCount() - ownBefore, 1);
    EXPECT_EQ(every->queuedEventCount() - everyBefore, 2);
}

TEST_F(ProcessEvents, DestroyingAProcessReleasesItsEventsAndUnlinksItsRegistrations) {
    CAudioParam *param = define("plugin.p", {{1.0}});
    env->active = 1;
    ProcessPtr<SinkProcess> first = makeSink();
    ProcessPtr<SinkProcess> second = makeSink();
    int32_t mask = 0;
    first->bindParam(CString("plugin.p"), &mask, false, false);
    CAudioProcessParam *kept = second->bindParam(CString("plugin.p"), &mask, false, false);
    // Binding the same parameter twice keeps the first binding.
    EXPECT_EQ(second->bindParam(CString("plugin.p"), nullptr, true, true), kept);
    collector->handOverChanges(0.0);
    write(param, 0, {9.0}, 0.0);
    collector->handOverChanges(0.0);
    CAudioParamEvent *event = param->handOverEvents.front();
    ASSERT_NE(event, nullptr);
    // The event is referenced by the parameter and by each of the two bound processes.
    EXPECT_EQ(event->refCount.load(), 3); // the parameter and the two processes
    first.reset();
    EXPECT_EQ(event->refCount.load(), 2);
    int listeners = 0;
    // Counts the parameter's process listeners; the destroyed process must have unlinked its own.
    for (CAudioParamProcessListener *l = param->processListeners.head; l != nullptr; l = l->next)
        ++listeners;
    EXPECT_EQ(listeners, 1);
    Feeder feeder(*context, second->addInputPort(0, 0, 0.0));
    feeder.startSet({{0, 0, 0}});
    feeder.appendConstant(10, 1.0);
    second->process();
    EXPECT_EQ(kept->value(0, 0), 9.0);
    // Once second has processed the event, only the parameter still holds it.
    EXPECT_EQ(event->refCount.load(), 1);
}

TEST_F(ProcessEvents, RemapNamesLiveAsLongAsTheProcessesThatEnteredThem) {
    ProcessPtr<SinkProcess> first = makeSink();
    ProcessPtr<SinkProcess> second = makeSink();
    first->registerRemap(CString("plugin.m.gain"), CString("plugin.gain-in"));
    // Both processes register the same remap, and the name stays remapped until the last of them
    // is destroyed.
    second->registerRemap(CString("plugin.m.gain"), CString("plugin.gain-in"));
    EXPECT_TRUE(collector->isRemapped(CString("plugin.m.gain")));
    // A binding follows the remapping.
    int32_t mask = 0;
    CAudioProcessParam *binding = first->bindParam(CString("plugin.m.gain"), &mask, false, false);
    // Binding through the remapped name binds the target parameter plugin.gain-in.
    EXPECT_EQ(binding->key, collector->findParam(CString("plugin.gain-in")));
    first.reset();
    EXPECT_TRUE(collector->isRemapped(CString("plugin.m.gain")));
    second.reset();
    EXPECT_EQ(collector->findRemap(CString("plugin.m.gain")), nullptr);
}

} // namespace
} // namespace tarn::test
