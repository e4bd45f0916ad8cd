/*
 * Checks that the audio process graph stops requesting memory once it has warmed up. A parameter
 * collector with one bound parameter is built in an object tree. A container, two gains and two
 * sinks then share one context, environment and collector through setUp. Each block of a cycle
 * writes a parameter change, feeds input, sets timed flags, and processes the container before
 * both sinks, so the sinks read what the gains produced in that same block. Four uncounted cycles
 * make every pool, slot and record; ten counted cycles must then add no pool requests, no block or
 * task allocations and no failures.
 */
#include "Audio/CAudioProcessBase.h"

#include "Audio/CAudioEnv.h"
#include "Audio/CAudioParam.h"
#include "Audio/CAudioParamChange.h"
#include "Audio/CAudioParamCollector.h"
#include "Audio/CAudioParamInfo.h"
#include "Audio/CORVELContext.h"
#include "Support/ObjectTreeFixture.h"
#include "Support/PoolRequestCount.h"
#include "Support/GraphTestProcesses.h"

#include <gtest/gtest.h>

#include <optional>

namespace tarn::test {
namespace {

// Adds nothing to the object tree fixture; the test only uses its root and its add helper to build
// the plugin objects.
class CAudioProcessBaseSteadyState : public ObjectTree {};

// A container forwarding its input to two gains of different latency; one sink sums them (the full step
// form, with alignment delays), the other takes them on two ports (the fast form, with delays); parameter
// events and timed flags cut the steps. Once every pool, slot and record has been made, processing a block
// allocates nothing (the events themselves are made by the writer, outside the counted span).
TEST_F(CAudioProcessBaseSteadyState, ProcessingBlocksAllocatesNothingOnceWarm) {
    CObject *plugin = add(root, "core:object", "plugin");
    CAudioEnv *env = dynamic_cast<CAudioEnv *>(add(plugin, "audio:audio-env", "audio-env"));
    auto *collector = dynamic_cast<CAudioParamCollector *>(add(plugin, "audio:param-collector", "param-collector"));
    // The collector is pointed at the environment and initialised before any parameter is acquired
    // from it; an error text from either step stops the test.
    ASSERT_EQ(errorMessage(collector->setAttr("env", "^audio-env", true)), "");
    ASSERT_EQ(errorMessage(collector->init()), "");
    CAudioParam *param = collector->acquireParam("plugin.level");
    // A one-element parameter ranging from -10 to 10 with a default of 1.0; the values written
    // later, 0 to 3 in steps of 0.5, stay inside that range.
    CAudioParamInfo info;
    info.elementSize = 1;
    info.name = "plugin.level";
    info.minValues.append(-10.0);
    info.maxValues.append(10.0);
    info.defaultGroups.appendNew()->append(1.0);
    param->setInfo(info, nullptr, {});
    env->active = 1;

    ContextPtr context(new CORVELContext());
    // Gives every process the same context, environment and collector through setUp and returns
    // the pointer, so each process is built in one expression.
    const auto make = [&](auto process) {
        CAudioProcessSetup setup;
        setup.owner.context = context.get();
        setup.owner.env = env;
        setup.owner.collector = collector;
        process->setUp(setup);
        return process;
    };
    ProcessPtr<ContainerProcess> container = make(ProcessPtr<ContainerProcess>(new ContainerProcess()));
    ProcessPtr<GainProcess> quiet = make(ProcessPtr<GainProcess>(new GainProcess(0.5, 0)));
    // The loud gain adds 100 samples of latency and the quiet one none, so both sinks must align
    // the two paths with delays, as the checks after warm-up confirm.
    ProcessPtr<GainProcess> loud = make(ProcessPtr<GainProcess>(new GainProcess(2.0, 100)));
    ProcessPtr<SinkProcess> summing = make(ProcessPtr<SinkProcess>(new SinkProcess()));
    ProcessPtr<SinkProcess> parallel = make(ProcessPtr<SinkProcess>(new SinkProcess()));
    summing->record = false;
    parallel->record = false;
    // One mask for each process bound to the parameter; the third belongs to the quiet gain.
    int32_t masks[3] = {};
    ASSERT_NE(summing->bindParam(CString("plugin.level"), &masks[0], false, false), nullptr);
    ASSERT_NE(parallel->bindParam(CString("plugin.level"), &masks[1], false, false), nullptr);
    ASSERT_NE(quiet->bindParam(CString("plugin.level"), &masks[2], false, false), nullptr);
    container->children = {quiet.get(), loud.get()};
    Feeder feeder(*context, container->addInputPort(0, 0, 0.0));
    // Both gains take the container's port 0. The summing sink receives both on its port 0, so one
    // port channel has two sources and is summed. The parallel sink takes them on ports 0 and 1,
    // keeping its fast path.
    ASSERT_EQ(container->addInputForward(0, quiet.get(), 0), nullptr);
    ASSERT_EQ(container->addInputForward(0, loud.get(), 0), nullptr);
    ASSERT_EQ(quiet->addLink(summing.get(), 0, 0), nullptr);
    ASSERT_EQ(loud->addLink(summing.get(), 0, 0), nullptr);
    ASSERT_EQ(quiet->addLink(parallel.get(), 0, 0), nullptr);
    ASSERT_EQ(loud->addLink(parallel.get(), 1, 0), nullptr);
    // Two channels keyed 0 and 1. Across these tests, each triple is read back as a channel's key,
    // group and latency.
    feeder.startSet({{0, 0, 0}, {1, 0, 0}});

    // Uneven sizes make steps of many lengths; one cycle is 512 + 100 + 333 + 64 + 17 + 512 = 1538
    // samples.
    const int32_t blocks[] = {512, 100, 333, 64, 17, 512};
    uint8_t flags[2] = {};
    double engineTime = 0.0;
    int32_t written = 0;
    int64_t allocations = 0;
    const auto cycle = [&](bool counted) {
        for (int32_t n : blocks) {
            // The writer's side: a change in the middle of the block, handed over at the block start.
            CAudioParamChange change;
            // Cycles through seven values while a cycle has six blocks, so a given block sees a
            // different value each cycle: written 0 gives 0.0, 6 gives 3.0, 7 gives 0.0 again.
            const double value = (written++ % 7) * 0.5;
            change.elementCount = 1;
            change.values = &value;
            param->valueSnapshot.copyShapeTo(change);
            CAudioParamChangeContext changeContext;
            // The change lands halfway through the block, e.g. 256 / 44100 s in for a 512-sample
            // block, so it cuts the block into two steps.
            changeContext.time = 0.5 * n / 44100.0;
            param->applyChange(change, nullptr, changeContext);
            collector->handOverChanges(engineTime);
            feeder.append(n, [](int32_t channel, int32_t i) { return channel + 0.001 * i; });
            // Counting starts only after the writer's change and the feeder's blocks have been
            // made, so only the processing itself is measured.
            std::optional<PoolRequestCount> count;
            if (counted)
                count.emplace();
            // The flags lie 30.5 and 7 periods past each sink's current time and cut its steps
            // there; in the 17-sample block the summing flag lies beyond the block's end.
            summing->addTimedFlag(summing->time() + 30.5 / 44100.0, &flags[0]);
            parallel->addTimedFlag(parallel->time() + 7.0 / 44100.0, &flags[1]);
            container->process();
            summing->process();
            parallel->process();
            if (count)
                allocations += count->requests();
            count.reset();
            engineTime += n / 44100.0;
        }
    };
    // Warm-up: these cycles may allocate freely while pools, slots, delays and event records grow
    // to their working size.
    for (int i = 0; i < 4; ++i)
        cycle(false);
    ASSERT_FALSE(summing->isFastPathValid());
    ASSERT_TRUE(parallel->isFastPathValid());
    ASSERT_EQ(summing->activeDelayCount(), 2);
    ASSERT_EQ(parallel->activeDelayCount(), 2);
    // A snapshot taken after warm-up, so the counted cycles are compared against it rather than
    // against zero.
    const CORVELContext::Statistics before = context->statistics();
    const int64_t seen = summing->samplesSeen;
    const int32_t updates = summing->updates;

    for (int i = 0; i < 10; ++i)
        cycle(true);

    EXPECT_EQ(allocations, 0);
    EXPECT_EQ(context->statistics().blockAllocations, before.blockAllocations);
    EXPECT_EQ(context->statistics().taskAllocations, before.taskAllocations);
    EXPECT_EQ(context->statistics().failedAcquisitions, 0);
    EXPECT_EQ(context->statistics().skippedTasks, 0);
    // Ten cycles of 1538 samples, 15380 in all: no sample is dropped or repeated however the steps
    // are cut.
    EXPECT_EQ(summing->samplesSeen - seen, 10 * (512 + 100 + 333 + 64 + 17 + 512));
    // Every block's event and flag made steps of their own.
    EXPECT_GE(summing->updates - updates, 2 * 60);
}

} // namespace
} // namespace tarn::test
