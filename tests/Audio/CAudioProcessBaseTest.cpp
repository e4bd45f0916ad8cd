/*
 * Tests the audio process base. The cases cover how link queues feed input ports, and how several
 * sources on one port channel are summed by kernels four at a time. They also cover how channels
 * are laid out by key and group, how timed flags and unequal latencies cut steps and insert
 * delays, and how producers and containers hand blocks on. The last cases cover how full link
 * tables, forward tables, rings and an exhausted buffer pool fail. Each test builds its own
 * context and processes, drives them through Feeders that start block sets and append samples, and
 * processes producers before consumers. It then inspects steps, samples, kernel traces and context
 * statistics.
 */
#include "Audio/CAudioProcessBase.h"

#include "Audio/CORVELContext.h"
#include "Core/CError.h"
#include "Support/DebugLogCapture.h"
#include "Support/GraphTestProcesses.h"
#include "Support/KernelTrace.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace tarn {
namespace {

using test::ContainerProcess;
using test::ContextPtr;
using test::Feeder;
using test::GainProcess;
using test::makeProcess;
using test::PassProcess;
using test::ProcessPtr;
using test::SinkProcess;

// The rate a process reports before any link has supplied one.
constexpr double kRate = 44100.0;

// The Feeder passes a running sample index, so the ramp keeps rising across appends: index 127
// gives 128.
double ramp(int32_t, int32_t i) { return 1.0 + i; }

// --- summing ---

struct SumCase {
    // Number of links feeding the same port channel.
    int sources;
    // Whether the sink asks for the average instead of the plain sum.
    bool weighted;
    // Kernel names expected in the trace, in call order.
    std::vector<std::string> kernels;
    double lastConstant; // the real argument of the last kernel, when it takes one
};

TEST(CAudioProcessBaseTest, SeveralLinksIntoOnePortChannelAreSummedFourAtATime) {
    // Sources are summed four at a time, and each further kernel folds the running sum into three
    // more sources. For 8 sources that gives 4, then 4 + 3 = 7, then 7 + 1 = 8. A weighted sum
    // folds 1/n into the last add kernel, or into a separate ORVEL_mulc when the last kernel is
    // ORVEL_add4.
    const SumCase cases[] = {
        {2, false, {"ORVEL_add2"}, 0.0},
        {2, true, {"ORVEL_add2mul"}, 0.5},
        {3, false, {"ORVEL_add3"}, 0.0},
        {3, true, {"ORVEL_add3mul"}, 1.0 / 3},
        {4, false, {"ORVEL_add4"}, 0.0},
        {4, true, {"ORVEL_add4", "ORVEL_mulc"}, 0.25},
        {5, false, {"ORVEL_add4", "ORVEL_add2"}, 0.0},
        {5, true, {"ORVEL_add4", "ORVEL_add2mul"}, 0.2},
        {7, false, {"ORVEL_add4", "ORVEL_add4"}, 0.0},
        {7, true, {"ORVEL_add4", "ORVEL_add4", "ORVEL_mulc"}, 1.0 / 7},
        {8, false, {"ORVEL_add4", "ORVEL_add4", "ORVEL_add2"}, 0.0},
    };
    for (const SumCase &c : cases) {
        ContextPtr context(new CORVELContext());
        ProcessPtr<SinkProcess> sink = makeProcess<SinkProcess>(*context);
        sink->setWeightedInput(c.weighted);
        std::vector<Feeder> feeders;
        for (int k = 0; k < c.sources; ++k) {
            feeders.emplace_back(*context, sink->addInputPort(0, 0, 0.0));
            feeders.back().startSet({{0, 0, 0}});
            // Source k carries (k + 1) * 1000 + i, so every source differs and the expected sum
            // can be checked sample by sample.
            feeders.back().append(100, [k](int32_t, int32_t i) { return (k + 1) * 1000.0 + i; });
        }
        // Records only the kernels run after this point, so setting up the feeders does not show
        // up.
        test::KernelTrace trace(*context);
        sink->process();
        EXPECT_EQ(trace.names(), c.kernels) << c.sources << (c.weighted ? " weighted" : "");
        for (const test::RecordedKernel &k : trace.kernels())
            EXPECT_EQ(k.intArg, 100);
        if (c.lastConstant != 0.0) {
            EXPECT_DOUBLE_EQ(trace.kernels().back().realArg, c.lastConstant);
        }
        ASSERT_EQ(sink->steps, std::vector<int32_t>{100});
        const double n = c.sources;
        for (int32_t i = 0; i < 100; ++i) {
            // Sum over k of (k + 1) * 1000 + i: for n = 3 and i = 2 that is 6000 + 6 = 6006, or
            // 2002 weighted.
            const double sum = 1000.0 * n * (n + 1) / 2 + n * i;
            ASSERT_DOUBLE_EQ(sink->samples()[static_cast<size_t>(i)], c.weighted ? sum / n : sum);
        }
        // The temporaries and the sum are gone with the step, the blocks with their consumption.
        EXPECT_EQ(context->statistics().buffersInUse, 0) << c.sources;
    }
}

// With one source, the process reads the link's block directly: no kernel runs, each appended
// block becomes one step, and the layout is set once.
TEST(CAudioProcessBaseTest, ASingleSourceReachesTheProcessWithoutAnyKernelOrCopy) {
    ContextPtr context(new CORVELContext());
    ProcessPtr<SinkProcess> sink = makeProcess<SinkProcess>(*context);
    Feeder feeder(*context, sink->addInputPort(0, 0, 0.0));
    feeder.startSet({{0, 0, 0}, {1, 0, 0}});
    feeder.append(64, ramp);
    feeder.append(64, ramp);
    test::KernelTrace trace(*context);
    sink->process();
    EXPECT_TRUE(trace.kernels().empty());
    EXPECT_EQ(sink->steps, (std::vector<int32_t>{64, 64}));
    EXPECT_TRUE(sink->isFastPathValid());
    EXPECT_EQ(sink->samples(0, 1).size(), 128u);
    // Index 127 of the running ramp, from the second block: 1 + 127.
    EXPECT_EQ(sink->samples(0, 1)[127], 128.0);
    EXPECT_EQ(sink->layoutChanges, 1);
}

// --- input layout ---

TEST(CAudioProcessBaseTest, ALinkFromOutputPortOneReadsOnlyThatPortsChannels) {
    ContextPtr context(new CORVELContext());
    ProcessPtr<SinkProcess> sink = makeProcess<SinkProcess>(*context);
    // The second argument selects the producer's output port 1, which in this set holds the
    // channels keyed 16 and 17.
    Feeder feeder(*context, sink->addInputPort(0, 1, 0.0));
    feeder.startSet({{0, 0, 0}, {1, 0, 0}, {16, 0, 0}, {17, 0, 0}});
    // The generator's channel argument is the position in the set, so key 16 (third) carries 200 +
    // i and key 17 carries 300 + i.
    feeder.append(10, [](int32_t channel, int32_t i) { return channel * 100.0 + i; });
    sink->process();
    const CAudioProcessInput *port = sink->mainInput();
    ASSERT_EQ(port->channelCount, 2);
    EXPECT_EQ(port->channels[0].key, 0);
    // The port renumbers its two channels from 0 rather than keeping keys 16 and 17.
    EXPECT_EQ(port->channels[1].key, 1);
    EXPECT_EQ(sink->samples(0, 0)[3], 203.0); // the channel keyed 16
    EXPECT_EQ(sink->samples(0, 1)[3], 303.0); // the channel keyed 17
}

TEST(CAudioProcessBaseTest, ChannelsOfAnotherGroupAreLeftOutOfAPortChannel) {
    ContextPtr context(new CORVELContext());
    ProcessPtr<SinkProcess> sink = makeProcess<SinkProcess>(*context);
    Feeder first(*context, sink->addInputPort(0, 0, 0.0));
    Feeder second(*context, sink->addInputPort(0, 0, 0.0));
    first.startSet({{0, 3, 0}});
    second.startSet({{0, 4, 0}});
    first.appendConstant(32, 1.0);
    second.appendConstant(32, 2.0);
    test::KernelTrace trace(*context);
    // The port channel keeps group 3 with one source, so the group-4 link is not summed in and no
    // kernel runs.
    sink->process();
    EXPECT_TRUE(trace.kernels().empty());
    const CAudioProcessInput *port = sink->mainInput();
    ASSERT_EQ(port->channelCount, 1);
    EXPECT_EQ(port->channels[0].group, 3);
    EXPECT_EQ(port->channels[0].sourceCount, 1);
    EXPECT_EQ(sink->samples()[0], 1.0);
    // Both links were still consumed.
    EXPECT_EQ(context->statistics().buffersInUse, 0);
}

TEST(CAudioProcessBaseTest, TheFirstLinkSuppliesTheRateAndALiveEmptyLinkHoldsTheStep) {
    ContextPtr context(new CORVELContext());
    ProcessPtr<SinkProcess> sink = makeProcess<SinkProcess>(*context);
    // Before any link supplies a rate, the default rate and its period are reported.
    EXPECT_EQ(sink->sampleRate(), kRate);
    EXPECT_DOUBLE_EQ(sink->samplePeriod(), 1.0 / kRate);
    Feeder a(*context, sink->addInputPort(0, 0, 0.0));
    Feeder b(*context, sink->addInputPort(1, 0, 0.0));
    a.startSet({{0, 0, 0}}, 96000.0);
    b.startSet({{0, 0, 0}}, 96000.0);
    a.appendConstant(50, 1.0);
    // Link b is live but empty, so no step can be made although a holds 50 samples.
    sink->process(); // b has nothing yet
    EXPECT_TRUE(sink->steps.empty());
    b.appendConstant(30, 2.0);
    sink->process();
    // The step is as long as the shorter link: 30 samples, leaving 20 queued on a.
    EXPECT_EQ(sink->steps, std::vector<int32_t>{30});
    EXPECT_EQ(sink->sampleRate(), 96000.0);
    EXPECT_DOUBLE_EQ(sink->time(), 30 / 96000.0);
    b.appendConstant(40, 2.0);
    sink->process();
    // a's remaining 20 samples now limit the step, leaving 20 of b's 40 queued.
    EXPECT_EQ(sink->steps, (std::vector<int32_t>{30, 20}));
}

TEST(CAudioProcessBaseTest, ANewBlockSetWaitsBehindQueuedSamplesAndThenChangesTheLayout) {
    ContextPtr context(new CORVELContext());
    ProcessPtr<SinkProcess> sink = makeProcess<SinkProcess>(*context);
    CAudioLinkQueue *queue = sink->addInputPort(0, 0, 0.0);
    Feeder feeder(*context, queue);
    feeder.startSet({{0, 0, 10}});
    // An empty set is replaced by the next one.
    feeder.startSet({{0, 0, 20}});
    // The first set never received samples, so the second replaced it rather than queueing behind
    // it.
    EXPECT_EQ(queue->setCount(), 1);
    feeder.appendConstant(16, 1.0);
    feeder.startSet({{0, 0, 30}, {1, 0, 30}});
    EXPECT_EQ(queue->setCount(), 2);
    feeder.appendConstant(8, 2.0);
    sink->process();
    // The 16 samples of the one-channel set are processed before the two-channel set takes over;
    // each set brought a layout change.
    EXPECT_EQ(sink->steps, (std::vector<int32_t>{16, 8}));
    EXPECT_EQ(sink->layoutChanges, 2);
    EXPECT_EQ(sink->inputLatency(), 30);
    EXPECT_EQ(sink->mainInput()->channelCount, 2);
    // Only the current set is left once the old one is drained.
    EXPECT_EQ(queue->setCount(), 1);
    // A latency change alone is a layout change too.
    feeder.startSet({{0, 0, 45}, {1, 0, 45}});
    feeder.appendConstant(8, 3.0);
    sink->process();
    EXPECT_EQ(sink->layoutChanges, 3);
    EXPECT_EQ(sink->inputLatency(), 45);
}

TEST(CAudioProcessBaseTest, ADeadLinkIsDroppedAtTheNextLayoutUpdateAndAnUnpinnedPortGoes) {
    ContextPtr context(new CORVELContext());
    ProcessPtr<GainProcess> gain = makeProcess<GainProcess>(*context, 2.0);
    ProcessPtr<SinkProcess> sink = makeProcess<SinkProcess>(*context);
    Feeder input(*context, gain->addInputPort(0, 0, 0.0));
    Feeder direct(*context, sink->addInputPort(0, 0, 0.0));
    // The gain's output feeds the sink's port 1, next to the sink's direct port 0.
    ASSERT_EQ(gain->addLink(sink.get(), 1, 0), nullptr);
    input.startSet({{0, 0, 0}});
    direct.startSet({{0, 0, 0}});
    input.appendConstant(20, 1.0);
    direct.appendConstant(20, 5.0);
    gain->process();
    sink->process();
    ASSERT_EQ(sink->inputCount(), 2);
    // One input sample of 1.0 times the gain of 2.0.
    EXPECT_EQ(sink->samples(1, 0)[0], 2.0);
    gain->disconnect();
    EXPECT_EQ(gain->outputLinkCount(), 0);
    // Disconnecting the producer marks the consumer's link dead rather than removing it from the
    // consumer's port.
    EXPECT_FALSE(sink->findInput(1)->links[0]->alive);
    // The dead link does not hold the step; the port it leaves empty goes at the layout update.
    direct.appendConstant(20, 5.0);
    sink->process();
    EXPECT_EQ(sink->steps, (std::vector<int32_t>{20, 20}));
    EXPECT_EQ(sink->inputCount(), 1);
    EXPECT_EQ(sink->findInput(1), nullptr);
    EXPECT_TRUE(sink->isFastPathValid());
}

// A port linked from a clock one period ahead gets one inserted sample. That sample is a zero
// where other links on the channel already have samples queued; where the link is alone, it
// repeats the link's first sample.
TEST(CAudioProcessBaseTest, ClockOffsetsBecomeInsertedSamples) {
    ContextPtr context(new CORVELContext());
    ProcessPtr<SinkProcess> sink = makeProcess<SinkProcess>(*context);
    Feeder early(*context, sink->addInputPort(0, 0, 0.0));
    early.startSet({{0, 0, 0}});
    early.appendConstant(10, 1.0);
    // Linked from clocks one sample ahead: onto a channel that already has samples queued, and alone.
    Feeder late(*context, sink->addInputPort(0, 0, 1.0 / kRate));
    Feeder alone(*context, sink->addInputPort(1, 0, 1.0 / kRate));
    // Each of the two offset ports counts as a time-base change until the next process.
    EXPECT_EQ(sink->timeBaseChanges(), 2);
    late.startSet({{0, 0, 0}});
    alone.startSet({{0, 0, 0}});
    late.append(10, [](int32_t, int32_t i) { return 7.0 + i; });
    alone.append(10, [](int32_t, int32_t i) { return 7.0 + i; });
    test::KernelTrace trace(*context);
    sink->process();
    const auto fill0 = trace.named("ORVEL_fill0");
    const auto filld = trace.named("ORVEL_filld");
    ASSERT_EQ(fill0.size(), 1u);
    ASSERT_EQ(filld.size(), 1u);
    EXPECT_EQ(fill0[0].intArg, 1);
    EXPECT_EQ(filld[0].intArg, 1);
    EXPECT_EQ(sink->timeBaseChanges(), 0);
    // Port 0 sums the early link with the late one, which starts with an inserted zero.
    EXPECT_EQ(sink->samples(0, 0)[0], 1.0);
    // The early link's second sample, 1.0, plus the late link's first sample, 7.0.
    EXPECT_EQ(sink->samples(0, 0)[1], 8.0);
    // Port 1 starts with its first sample repeated.
    EXPECT_EQ(sink->samples(1, 0)[0], 7.0);
    EXPECT_EQ(sink->samples(1, 0)[1], 7.0);
    EXPECT_EQ(sink->samples(1, 0)[2], 8.0);
    // A clock difference below 2^-52 s counts nothing.
    sink->addInputPort(2, 0, sink->time() + 1e-17);
    EXPECT_EQ(sink->timeBaseChanges(), 0);
}

// --- step cutting ---

TEST(CAudioProcessBaseTest, ATimedFlagCutsTheStepSoThatItsTimeFallsOnAStepStart) {
    // A flag's time is rounded to the nearest sample and the step is cut there. For example, 1.5
    // periods gives a cut at 2, 1.4 gives a cut at 1, and 0.4 gives no cut (the flag fires at the
    // first step). A time past the 100-sample block leaves the flag pending.
    struct Case {
        double periodsAhead;
        std::vector<int32_t> steps;
    };
    const Case cases[] = {{1.5, {2, 98}}, {1.4, {1, 99}}, {0.4, {100}}, {37.0, {37, 63}}, {250.0, {100}}};
    for (const Case &c : cases) {
        ContextPtr context(new CORVELContext());
        ProcessPtr<SinkProcess> sink = makeProcess<SinkProcess>(*context);
        Feeder feeder(*context, sink->addInputPort(0, 0, 0.0));
        feeder.startSet({{0, 0, 0}});
        feeder.appendConstant(100, 1.0);
        uint8_t flag = 0;
        std::vector<int32_t> setAt;
        // Records, in samples, the process time of the first update that sees the flag set.
        sink->onUpdate = [&](SinkProcess &process) {
            if (flag != 0 && setAt.empty())
                setAt.push_back(static_cast<int32_t>(std::lround(process.time() * kRate)));
        };
        sink->addTimedFlag(c.periodsAhead / kRate, &flag);
        sink->process();
        EXPECT_EQ(sink->steps, c.steps) << c.periodsAhead;
        if (c.periodsAhead < 100) {
            EXPECT_EQ(flag, 1);
            ASSERT_EQ(setAt.size(), 1u);
            // Below one period the flag is seen at time 0; otherwise it is seen at the start of
            // the second step.
            EXPECT_EQ(setAt[0], c.periodsAhead < 1 ? 0 : c.steps[0]) << c.periodsAhead;
        } else {
            EXPECT_EQ(flag, 0);
            // A flag beyond the block stays queued for a later block.
            EXPECT_TRUE(sink->eventsPending());
        }
    }
}

// --- latency alignment ---

TEST(CAudioProcessBaseTest, ALowerLatencyChannelIsDelayedAndStartsWithItsFirstSampleHeld) {
    // Port 0 has one channel with latency 100 and one with 160; the lower one is delayed by 60 so
    // both report 160.
    ContextPtr context(new CORVELContext());
    ProcessPtr<SinkProcess> sink = makeProcess<SinkProcess>(*context);
    Feeder fast(*context, sink->addInputPort(0, 0, 0.0));
    Feeder slow(*context, sink->addInputPort(0, 0, 0.0));
    fast.startSet({{0, 0, 100}});
    slow.startSet({{1, 0, 160}});
    fast.append(256, [](int32_t, int32_t i) { return 5.0 + i; });
    slow.append(256, [](int32_t, int32_t i) { return -1.0 - i; });
    sink->process();
    ASSERT_EQ(sink->activeDelayCount(), 1);
    EXPECT_EQ(sink->activeDelay(0)->line.outputTap().delay, 60);
    EXPECT_EQ(sink->inputLatency(), 160);
    EXPECT_EQ(sink->mainInput()->channels[0].latency, 160);
    const std::vector<double> &delayed = sink->samples(0, 0);
    for (int i = 0; i < 60; ++i)
        ASSERT_EQ(delayed[static_cast<size_t>(i)], 5.0) << i;
    for (int i = 60; i < 256; ++i)
        ASSERT_EQ(delayed[static_cast<size_t>(i)], 5.0 + (i - 60)) << i;
    // The slower channel passes undelayed: -1 - 10.
    EXPECT_EQ(sink->samples(0, 1)[10], -11.0);
}

// Latencies 100 and 868 give a delay of 768 samples on port 0.
TEST(CAudioProcessBaseTest, AStepOf700SamplesRunsThroughTheDelayIn256256And188) {
    ContextPtr context(new CORVELContext());
    ProcessPtr<SinkProcess> sink = makeProcess<SinkProcess>(*context);
    Feeder fast(*context, sink->addInputPort(0, 0, 0.0));
    Feeder slow(*context, sink->addInputPort(1, 0, 0.0));
    fast.startSet({{0, 0, 100}});
    slow.startSet({{0, 0, 868}}); // a delay of 768 reads from 256 samples into its page
    fast.append(700, ramp);
    slow.append(700, ramp);
    test::KernelTrace trace(*context);
    sink->process();
    EXPECT_EQ(sink->steps, std::vector<int32_t>{700});
    std::vector<int32_t> chunks;
    // Single-sample copies are left out. The rest move the 700-sample step through the delay in
    // chunks of 256, 256 and 188, each length appearing twice.
    for (const test::RecordedKernel &k : trace.named("ORVEL_copy"))
        if (k.intArg != 1)
            chunks.push_back(k.intArg);
    EXPECT_EQ(chunks, (std::vector<int32_t>{256, 256, 256, 256, 188, 188}));
}

TEST(CAudioProcessBaseTest, ABlockSharedWithAnotherHolderIsDelayedIntoACopy) {
    ContextPtr context(new CORVELContext());
    ProcessPtr<SinkProcess> sink = makeProcess<SinkProcess>(*context);
    Feeder fast(*context, sink->addInputPort(0, 0, 0.0));
    Feeder slow(*context, sink->addInputPort(1, 0, 0.0));
    fast.startSet({{0, 0, 0}});
    slow.startSet({{0, 0, 3}});
    // A buffer of ten 8-byte samples that the test keeps holding, so the link is not its only
    // holder and the delay may not write into it.
    const int32_t shared = context->acquireBuffer(10 * 8);
    for (int i = 0; i < 10; ++i)
        context->bufferSamples(shared)[i] = i;
    fast.queue()->append(0, shared, 10);
    slow.appendConstant(6, 1.0);
    slow.appendConstant(4, 1.0);
    sink->process();
    EXPECT_EQ(sink->steps, (std::vector<int32_t>{6, 4}));
    // Port 0 is delayed by 3: its first sample, 0, is held three times, followed by the buffer's
    // samples, cut into steps of 6 and 4 by the other link.
    const std::vector<double> expected = {0, 0, 0, 0, 1, 2, 3, 4, 5, 6};
    EXPECT_EQ(sink->samples(0, 0), expected);
    // The other holder's samples are untouched.
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(context->bufferSamples(shared)[i], i);
    context->releaseBuffer(shared);
}

TEST(CAudioProcessBaseTest, ARisingInputLatencyCrossFadesTheDelayWhileAudioRuns) {
    ContextPtr context(new CORVELContext());
    ProcessPtr<SinkProcess> sink = makeProcess<SinkProcess>(*context);
    Feeder fast(*context, sink->addInputPort(0, 0, 0.0));
    Feeder slow(*context, sink->addInputPort(1, 0, 0.0));
    fast.startSet({{0, 0, 100}});
    slow.startSet({{0, 0, 160}});
    const auto x = [](int32_t i) { return std::sin(0.01 * i) + 0.001 * i; };
    fast.append(1000, [&](int32_t, int32_t i) { return x(i); });
    slow.appendConstant(1000, 0.0);
    sink->process();
    slow.startSet({{0, 0, 200}});
    fast.append(1000, [&](int32_t, int32_t i) { return x(i); });
    slow.appendConstant(1000, 0.0);
    sink->process();
    // Raising the slow latency from 160 to 200 raises the delay on port 0 from 60 to 100.
    EXPECT_EQ(sink->activeDelay(0)->line.outputTap().delay, 100);
    const std::vector<double> &y = sink->samples(0, 0);
    ASSERT_EQ(y.size(), 2000u);
    // Reading before the start of the stream yields the held first sample.
    const auto at = [&](int32_t n, int32_t d) { return n - d >= 0 ? x(n - d) : x(0); };
    for (int32_t n = 0; n < 2000; ++n) {
        double expected = at(n, 60);
        // A raised-cosine cross-fade over 512 samples from the new set's start. At n = 1000, c =
        // 0.5 and only the 60-sample delay is heard; at n = 1256 the two delays are weighted
        // equally; from 1512 on only the 100-sample delay is heard.
        if (n >= 1000 && n < 1512) {
            const double c = 0.5 * std::cos(std::numbers::pi * (n - 1000) / 512.0);
            expected = (0.5 - c) * at(n, 100) + (0.5 + c) * at(n, 60);
        } else if (n >= 1512) {
            expected = at(n, 100);
        }
        ASSERT_NEAR(y[static_cast<size_t>(n)], expected, 1e-9) << n;
    }
}

TEST(CAudioProcessBaseTest, EqualLatenciesNeedNoDelayAndAnUnneededDelayGoes) {
    ContextPtr context(new CORVELContext());
    ProcessPtr<SinkProcess> sink = makeProcess<SinkProcess>(*context);
    Feeder a(*context, sink->addInputPort(0, 0, 0.0));
    Feeder b(*context, sink->addInputPort(1, 0, 0.0));
    a.startSet({{0, 0, 50}});
    b.startSet({{0, 0, 50}});
    a.appendConstant(10, 1.0);
    b.appendConstant(10, 1.0);
    sink->process();
    EXPECT_EQ(sink->activeDelayCount(), 0);
    b.startSet({{0, 0, 80}});
    a.appendConstant(10, 1.0);
    b.appendConstant(10, 1.0);
    sink->process();
    // A latency difference of 30 makes a delay.
    EXPECT_EQ(sink->activeDelayCount(), 1);
    b.startSet({{0, 0, 50}});
    a.appendConstant(10, 1.0);
    b.appendConstant(10, 1.0);
    sink->process();
    // Once the latencies are equal again, the delay is removed and its buffers are returned.
    EXPECT_EQ(sink->activeDelayCount(), 0);
    EXPECT_EQ(context->statistics().buffersInUse, 0);
}

TEST(CAudioProcessBaseTest, ARateChangeClearsTheDelaysWithoutAFade) {
    ContextPtr context(new CORVELContext());
    ProcessPtr<SinkProcess> sink = makeProcess<SinkProcess>(*context);
    Feeder a(*context, sink->addInputPort(0, 0, 0.0));
    Feeder b(*context, sink->addInputPort(1, 0, 0.0));
    a.startSet({{0, 0, 0}});
    b.startSet({{0, 0, 20}});
    a.appendConstant(100, 1.0);
    b.appendConstant(100, 1.0);
    sink->process();
    a.startSet({{0, 0, 0}}, 48000.0);
    b.startSet({{0, 0, 30}}, 48000.0);
    a.append(100, ramp);
    b.appendConstant(100, 1.0);
    sink->process();
    // The new delay of 30 starts fresh rather than cross-fading from the old one of 20.
    EXPECT_FALSE(sink->activeDelay(0)->line.outputTap().crossFading);
    const std::vector<double> &y = sink->samples(0, 0);
    // Fresh again: 30 samples of the new stream's first sample (101), then the stream.
    for (int i = 0; i < 30; ++i)
        EXPECT_EQ(y[100 + static_cast<size_t>(i)], 101.0);
    // The ramp continues the feeder's running index, so the new stream starts at 101 and its first
    // real sample follows the 30 held ones.
    EXPECT_EQ(y[130], 101.0);
    EXPECT_EQ(y[131], 102.0);
}

// --- wiring ---

TEST(CAudioProcessBaseTest, AProducerHandsItsBlocksToEveryLinkByReference) {
    ContextPtr context(new CORVELContext());
    // A gain of 3.0 that adds 7 samples of latency.
    ProcessPtr<GainProcess> gain = makeProcess<GainProcess>(*context, 3.0, 7);
    ProcessPtr<SinkProcess> first = makeProcess<SinkProcess>(*context);
    ProcessPtr<SinkProcess> second = makeProcess<SinkProcess>(*context);
    Feeder feeder(*context, gain->addInputPort(0, 0, 0.0));
    ASSERT_EQ(gain->addLink(first.get(), 0, 0), nullptr);
    ASSERT_EQ(gain->addLink(second.get(), 0, 0), nullptr);
    feeder.startSet({{0, 2, 5}}, 48000.0);
    feeder.append(40, ramp);
    gain->process();
    EXPECT_EQ(gain->outputRate(), 44100.0); // the producer's own output rate
    first->process();
    second->process();
    // The last input sample, 40, times 3; both consumers read the same produced block.
    EXPECT_EQ(first->samples()[39], 120.0);
    EXPECT_EQ(second->samples()[39], 120.0);
    // The link's latency of 5 plus the gain's 7.
    EXPECT_EQ(first->inputLatency(), 12);
    EXPECT_EQ(first->mainInput()->channels[0].group, 2);
    EXPECT_EQ(context->statistics().buffersInUse, 0);
}

TEST(CAudioProcessBaseTest, AContainerHandsItsInputToChildrenAndPassesThroughWithoutOutputForwards) {
    ContextPtr context(new CORVELContext());
    ProcessPtr<ContainerProcess> container = makeProcess<ContainerProcess>(*context);
    ProcessPtr<GainProcess> child = makeProcess<GainProcess>(*context, 2.0);
    ProcessPtr<SinkProcess> sink = makeProcess<SinkProcess>(*context);
    container->children.push_back(child.get());
    Feeder feeder(*context, container->addInputPort(0, 0, 0.0));
    // Linked while the container has no output forward: its input passes straight to the sink.
    ASSERT_EQ(container->addLink(sink.get(), 0, 0), nullptr);
    ASSERT_EQ(container->addInputForward(0, child.get(), 0), nullptr);
    ASSERT_EQ(container->addOutputForward(child.get()), nullptr);
    // The output forward links the child's output to the sink the container was linked to, and the
    // container's pass-through forward is dropped.
    EXPECT_EQ(child->outputLinkCount(), 1);
    EXPECT_EQ(container->mainInput()->forwardCount, 1); // the pass-through went
    feeder.startSet({{0, 0, 0}, {1, 0, 0}});
    feeder.append(50, ramp);
    container->process();
    sink->process();
    // The last ramp sample, 50, doubled by the child.
    EXPECT_EQ(sink->samples(0, 1)[49], 100.0);
    // Without the output forward the container's input reaches the sink unchanged.
    container->removeOutputForward(child.get());
    EXPECT_EQ(child->outputLinkCount(), 0);
    // Now both the child and the pass-through to the sink forward port 0.
    EXPECT_EQ(container->mainInput()->forwardCount, 2);
    feeder.append(50, ramp);
    container->process();
    sink->process();
    EXPECT_EQ(sink->samples(0, 1).size(), 100u);
    // 50 + 50 samples; the second block arrives unchanged, ending at 100.
    EXPECT_EQ(sink->samples(0, 1)[99], 100.0);
    container->disconnect();
    EXPECT_EQ(container->mainInput()->forwardCount, 0);
    // Disconnecting clears the container's forwards and leaves the child's link from the container
    // dead.
    EXPECT_FALSE(child->mainInput()->links[0]->alive);
}

TEST(CAudioProcessBaseTest, AContainerForwardsEveryStepOfASummedInput) {
    ContextPtr context(new CORVELContext());
    ProcessPtr<ContainerProcess> container = makeProcess<ContainerProcess>(*context);
    ProcessPtr<SinkProcess> child = makeProcess<SinkProcess>(*context);
    container->children.push_back(child.get());
    Feeder a(*context, container->addInputPort(0, 0, 0.0));
    Feeder b(*context, container->addInputPort(0, 0, 0.0));
    ASSERT_EQ(container->addInputForward(0, child.get(), 0), nullptr);
    a.startSet({{0, 0, 0}});
    b.startSet({{0, 0, 0}});
    a.append(30, ramp);
    b.append(20, ramp);
    container->process();
    // The container's step is limited by b's 20 samples, and the child receives that step as its
    // own.
    EXPECT_EQ(child->steps, std::vector<int32_t>{20});
    b.append(10, ramp);
    container->process();
    EXPECT_EQ(child->steps, (std::vector<int32_t>{20, 10}));
    // Both links carry 26 at index 25, and the child sees their sum.
    EXPECT_EQ(child->samples()[25], 2.0 * 26.0);
    EXPECT_EQ(context->statistics().buffersInUse, 0);
}

// --- limits ---

TEST(CAudioProcessBaseTest, FullTablesAndRingsRefuseWithAnError) {
    // Clears the once-only fault reports, so this test's refusals are logged again.
    resetGraphFaultReports();
    test::DebugLogCapture log;
    ContextPtr context(new CORVELContext());
    ProcessPtr<GainProcess> gain = makeProcess<GainProcess>(*context);
    std::vector<ProcessPtr<SinkProcess>> sinks;
    for (int i = 0; i < CAudioProcessBase::kMaxOutputLinks; ++i) {
        sinks.push_back(makeProcess<SinkProcess>(*context));
        ASSERT_EQ(gain->addLink(sinks.back().get(), 0, 0), nullptr);
    }
    sinks.push_back(makeProcess<SinkProcess>(*context));
    CError *error = gain->addLink(sinks.back().get(), 0, 0);
    ASSERT_NE(error, nullptr);
    CString text;
    ASSERT_TRUE(getErrorText(error, text, false));
    // The refused link leaves the producer's table unchanged and adds no link on the sink's side.
    EXPECT_EQ(gain->outputLinkCount(), CAudioProcessBase::kMaxOutputLinks);
    EXPECT_TRUE(sinks.back()->mainInput()->links.isEmpty());

    ProcessPtr<ContainerProcess> container = makeProcess<ContainerProcess>(*context);
    std::vector<ProcessPtr<SinkProcess>> children;
    for (int i = 0; i < CAudioProcessInput::kMaxForwards; ++i) {
        children.push_back(makeProcess<SinkProcess>(*context));
        ASSERT_EQ(container->addInputForward(0, children.back().get(), 0), nullptr);
    }
    children.push_back(makeProcess<SinkProcess>(*context));
    error = container->addInputForward(0, children.back().get(), 0);
    ASSERT_NE(error, nullptr);
    delete error;
    // The refused forward leaves the extra child without a link.
    EXPECT_TRUE(children.back()->mainInput()->links.isEmpty());

    ProcessPtr<SinkProcess> sink = makeProcess<SinkProcess>(*context);
    Feeder feeder(*context, sink->addInputPort(0, 0, 0.0));
    feeder.startSet({{0, 0, 0}});
    for (int i = 0; i < 15; ++i)
        feeder.appendConstant(4, 1.0);
    // Each appended block holds one buffer; the ring takes 15 of them.
    EXPECT_EQ(context->statistics().buffersInUse, 15);
    feeder.appendConstant(4, 1.0); // a sixteenth block does not fit
    EXPECT_EQ(context->statistics().buffersInUse, 15);
    sink->process();
    // Only the 15 queued blocks of 4 samples reach the sink.
    EXPECT_EQ(sink->samples().size(), 60u);
    int logged = 0;
    for (const std::string &line : log.lines())
        logged += line.find("Audio graph") != std::string::npos;
    EXPECT_EQ(logged, 2); // the link table and the ring, each once
}

TEST(CAudioProcessBaseTest, APassThroughThatCannotComeBackIsLoggedWhereItWasRefused) {
    resetGraphFaultReports();
    test::DebugLogCapture log;
    ContextPtr context(new CORVELContext());
    ProcessPtr<ContainerProcess> container = makeProcess<ContainerProcess>(*context);
    std::vector<ProcessPtr<SinkProcess>> children;
    for (int i = 0; i < CAudioProcessInput::kMaxForwards; ++i) {
        children.push_back(makeProcess<SinkProcess>(*context));
        ASSERT_EQ(container->addInputForward(0, children.back().get(), 0), nullptr);
    }
    ProcessPtr<GainProcess> child = makeProcess<GainProcess>(*context);
    ProcessPtr<SinkProcess> sink = makeProcess<SinkProcess>(*context);
    // The output forward is added before the link, so linking the sink adds no pass-through to the
    // full port.
    ASSERT_EQ(container->addOutputForward(child.get()), nullptr);
    ASSERT_EQ(container->addLink(sink.get(), 0, 0), nullptr);
    ASSERT_TRUE(log.lines().empty());
    // Without its output forward the container would pass port 0 through to the sink, but the port is full.
    container->removeOutputForward(child.get());
    // Still 64 forwards: the pass-through was refused rather than replacing one of them.
    EXPECT_EQ(container->mainInput()->forwardCount, CAudioProcessInput::kMaxForwards);
    ASSERT_EQ(log.lines().size(), 2u);
    EXPECT_EQ(log.lines()[0], "An input port holds at most 64 forwards.");
    // The second log line starts with the source location.
    EXPECT_EQ(log.lines()[1].rfind("Sources/Audio/CAudioProcessBase( ", 0), 0u);
    EXPECT_EQ(log.lines()[1].find("( 0 )"), std::string::npos);
}

// --- an exhausted pool ---

TEST(CAudioProcessBaseTest, AnExhaustedPoolSilencesTheBlockAndTheGraphRunsOn) {
    struct Case {
        const char *name;
        // The slots that remain free after the hoarding loop below.
        int32_t slotsLeft; // free slots when the block starts
    } cases[] = {
        {"no slot: neither the sum nor the gain's output gets a buffer", 0},
        {"one slot: the sum gets it, the gain's output does not", 1},
    };
    for (const Case &c : cases) {
        test::DebugLogCapture log;
        ContextPtr context(new CORVELContext());
        ProcessPtr<GainProcess> first = makeProcess<GainProcess>(*context, 2.0);
        ProcessPtr<GainProcess> second = makeProcess<GainProcess>(*context, 1.0);
        ProcessPtr<SinkProcess> sink = makeProcess<SinkProcess>(*context);
        Feeder a(*context, first->addInputPort(0, 0, 0.0));
        Feeder b(*context, first->addInputPort(0, 0, 0.0));
        // The first gain sums two links, so it needs a buffer for the sum and another for its
        // output.
        ASSERT_EQ(first->addLink(second.get(), 0, 0), nullptr);
        ASSERT_EQ(second->addLink(sink.get(), 0, 0), nullptr);
        a.startSet({{0, 0, 0}});
        b.startSet({{0, 0, 0}});
        auto block = [&] {
            a.appendConstant(32, 1.0);
            b.appendConstant(32, 2.0);
        };
        auto run = [&] {
            first->process();
            second->process();
            sink->process();
        };
        block();
        run();

        // Every other slot is taken while the next block runs.
        block();
        std::vector<int32_t> hoard;
        // Takes slots until only c.slotsLeft remain free.
        while (CORVELContext::kSlotCount - context->statistics().buffersInUse > c.slotsLeft)
            hoard.push_back(context->acquireBuffer(8));
        run();
        for (int32_t h : hoard)
            context->releaseBuffer(h);
        // Whether no slot or one is left, some acquisition fails and some task is skipped.
        EXPECT_GE(context->statistics().failedAcquisitions, 1) << c.name;
        EXPECT_GE(context->statistics().skippedTasks, 1) << c.name;

        block();
        run();
        block();
        run();
        // The block without buffers is silence, in its place in time; the blocks around it are whole.
        ASSERT_EQ(sink->samples().size(), 4u * 32) << c.name;
        for (int32_t i = 0; i < 4 * 32; ++i)
            ASSERT_EQ(sink->samples()[static_cast<size_t>(i)], i / 32 == 1 ? 0.0 : 6.0) << c.name << " " << i;
        EXPECT_EQ(context->statistics().buffersInUse, 0) << c.name;

        // Each kind of failure is logged once.
        int exhausted = 0;
        int skipped = 0;
        for (const std::string &line : log.lines()) {
            exhausted += line.find("every buffer slot is in use") != std::string::npos;
            skipped += line.find("missing buffer") != std::string::npos;
        }
        EXPECT_EQ(exhausted, 1) << c.name;
        EXPECT_EQ(skipped, 1) << c.name;
    }
}

// --- reset ---

TEST(CAudioProcessBaseTest, ResetEmptiesTheLinksAndClearsTheDelays) {
    ContextPtr context(new CORVELContext());
    ProcessPtr<SinkProcess> sink = makeProcess<SinkProcess>(*context);
    CAudioLinkQueue *queue = sink->addInputPort(0, 0, 0.0);
    Feeder a(*context, queue);
    Feeder b(*context, sink->addInputPort(1, 0, 0.0));
    a.startSet({{0, 0, 0}});
    b.startSet({{0, 0, 10}});
    a.appendConstant(30, 1.0);
    // Port 1's latency of 10 puts a delay on port 0, and b's shorter block leaves 10 samples
    // queued on a.
    b.appendConstant(20, 1.0);
    sink->process();
    a.startSet({{0, 0, 0}});
    a.appendConstant(30, 1.0);
    // A second set is queued behind the partly consumed one.
    EXPECT_EQ(queue->setCount(), 2);
    sink->reset();
    // Reset drops the queued samples and old sets and leaves one set that counts as new.
    EXPECT_EQ(queue->setCount(), 1);
    EXPECT_TRUE(queue->isNewSet());
    EXPECT_TRUE(sink->activeDelay(0)->line.isFresh());
    // Only the delay's hold buffer is left.
    EXPECT_EQ(context->statistics().buffersInUse, 1);
}

} // namespace
} // namespace tarn
