#include "Audio/CAudioProcessBase.h"

#include "Audio/CORVELContext.h"
#include "Core/PoolAlloc.h"
#include "Support/GraphTestProcesses.h"

#include <gtest/gtest.h>

#include <atomic>

namespace tarn {
namespace {

using test::ContainerProcess;
using test::ContextPtr;
using test::Feeder;
using test::GainProcess;
using test::makeProcess;
using test::ProcessPtr;
using test::SinkProcess;

std::atomic<int64_t> g_allocations{0};
void countAllocation(uint64_t) { g_allocations.fetch_add(1, std::memory_order_relaxed); }

// A container forwarding its input to two gains of different latency; one sink sums them (the full step
// form, with an alignment delay), the other takes them on two ports (the fast form, with a delay); timed
// flags cut the steps. Once every pool, slot and record has been made, a block allocates nothing.
TEST(CAudioProcessBaseSteadyStateTest, ProcessingBlocksAllocatesNothingOnceWarm) {
    ContextPtr context(new CORVELContext());
    ProcessPtr<ContainerProcess> container = makeProcess<ContainerProcess>(*context);
    ProcessPtr<GainProcess> quiet = makeProcess<GainProcess>(*context, 0.5, 0);
    ProcessPtr<GainProcess> loud = makeProcess<GainProcess>(*context, 2.0, 100);
    ProcessPtr<SinkProcess> summing = makeProcess<SinkProcess>(*context);
    ProcessPtr<SinkProcess> parallel = makeProcess<SinkProcess>(*context);
    summing->record = false;
    parallel->record = false;
    container->children = {quiet.get(), loud.get()};
    Feeder feeder(*context, container->addInputPort(0, 0, 0.0));
    ASSERT_EQ(container->addInputForward(0, quiet.get(), 0), nullptr);
    ASSERT_EQ(container->addInputForward(0, loud.get(), 0), nullptr);
    ASSERT_EQ(quiet->addLink(summing.get(), 0, 0), nullptr);
    ASSERT_EQ(loud->addLink(summing.get(), 0, 0), nullptr);
    ASSERT_EQ(quiet->addLink(parallel.get(), 0, 0), nullptr);
    ASSERT_EQ(loud->addLink(parallel.get(), 1, 0), nullptr);
    feeder.startSet({{0, 0, 0}, {1, 0, 0}});

    const int32_t blocks[] = {512, 100, 333, 64, 17, 512};
    uint8_t flags[8] = {};
    const auto cycle = [&] {
        for (int32_t n : blocks) {
            summing->addTimedFlag(summing->time() + 30.5 / 44100.0, &flags[0]);
            parallel->addTimedFlag(parallel->time() + 7.0 / 44100.0, &flags[1]);
            feeder.append(n, [](int32_t channel, int32_t i) { return channel + 0.001 * i; });
            container->process();
            summing->process();
            parallel->process();
        }
    };
    for (int i = 0; i < 4; ++i) cycle();
    ASSERT_FALSE(summing->isFastPathValid());
    ASSERT_TRUE(parallel->isFastPathValid());
    ASSERT_EQ(summing->activeDelayCount(), 2);
    ASSERT_EQ(parallel->activeDelayCount(), 2);
    const CORVELContext::Statistics before = context->statistics();
    const int64_t seen = summing->samplesSeen;

    g_allocations = 0;
    setPoolAllocHook(&countAllocation);
    for (int i = 0; i < 10; ++i) cycle();
    setPoolAllocHook(nullptr);

    EXPECT_EQ(g_allocations.load(), 0);
    EXPECT_EQ(context->statistics().blockAllocations, before.blockAllocations);
    EXPECT_EQ(context->statistics().taskAllocations, before.taskAllocations);
    EXPECT_EQ(context->statistics().failedAcquisitions, 0);
    EXPECT_EQ(context->statistics().skippedTasks, 0);
    EXPECT_EQ(summing->samplesSeen - seen, 10 * (512 + 100 + 333 + 64 + 17 + 512));
}

} // namespace
} // namespace tarn
