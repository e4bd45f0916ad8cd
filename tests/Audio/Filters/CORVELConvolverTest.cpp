/*
 * Tests a partitioned convolver: how it splits an impulse into stages, how block lengths are
 * clamped to a latency, and whether its output matches a plain delayed convolution. It also covers
 * priming from the first sample or from silence, the exact kernel sequences it queues, and whether
 * steady processing allocates nothing. Further tests cover reuse of transform set-ups, chunked
 * impulse upload and the time-domain direct form. The fixture builds each convolver on a fresh
 * context. run() pushes a signal through in cycled step lengths, and directConvolution() gives the
 * reference output that most tests compare against.
 */
#include "Audio/Filters/CORVELConvolver.h"

#include "Audio/CORVELContext.h"
#include "Audio/Filters/CORVELDirectFIRKernels.h"
#include "Audio/Filters/CORVELImpulseSource.h"
#include "Audio/Filters/CORVELRealDFTWorkspace.h"
#include "Support/ContextPtr.h"
#include "Support/DebugLogCapture.h"
#include "Support/KernelTrace.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace tarn {
namespace {

using test::ContextPtr;

// Lets ConvolverPtr own a convolver that create() hands back as a raw pointer, so every test
// releases it even when an assertion returns early.
struct ConvolverDeleter {
    void operator()(CORVELConvolver *convolver) const { delete convolver; }
};
using ConvolverPtr = std::unique_ptr<CORVELConvolver, ConvolverDeleter>;

// Partition length x count per stage, as the plans are usually written.
using Stages = std::vector<std::pair<int32_t, int32_t>>;

// Turns each plan entry's sizeIndex into a partition length by shifting 32. Index 0 gives 32, 1
// gives 64 and 4 gives 512. This lets the expected plans be written as length and count pairs.
Stages stagesOf(const CORVELConvolver::Plan &plan) {
    Stages stages;
    for (const CORVELConvolver::PlanEntry &e : plan)
        stages.push_back({32 << e.sizeIndex, e.partitions});
    return stages;
}

// Every expected plan covers at least the impulse. For 64 / 1000 that is 3*64 + 4*256 = 1216
// samples, for 512 / 48000 it is 1536 + 6144 + 40960 = 48640, and for 8192 / 200000 it is 8192 +
// 12*16384 = 204800. In each case the first stage's length equals the block length's latency.
TEST(CORVELConvolverPlanTest, PlansOfTheWorkedExamples) {
    struct Case {
        int32_t block;
        int32_t impulse;
        Stages stages;
    };
    const Case cases[] = {
        {64, 64, {{64, 1}}},
        {64, 65, {{64, 2}}},
        {64, 1000, {{64, 3}, {256, 4}}},
        {512, 48000, {{512, 3}, {2048, 3}, {8192, 5}}},
        {8192, 200000, {{8192, 1}, {16384, 12}}},
    };
    // The block and impulse lengths are streamed into the failure message, so a mismatch names its
    // case.
    for (const Case &c : cases) {
        CORVELConvolver::Plan plan;
        CORVELConvolver::plan(c.block, c.impulse, plan);
        EXPECT_EQ(stagesOf(plan), c.stages) << c.block << " / " << c.impulse;
    }
}

// The table shows latencyFor rounding a block length up to a power of two and clamping it to
// 32..16384. Anything up to 32 (including -5 and 0) gives 32, 33 gives 64, 8191 gives 8192, and
// anything past 16384 gives 16384.
TEST(CORVELConvolverPlanTest, BlockLengthsOutsideTheRangeAreClampedSoAPlanAlwaysExists) {
    struct Case {
        int32_t block;
        int32_t latency;
    };
    const Case cases[] = {{-5, 32},       {0, 32},        {1, 32},         {16, 32},     {17, 32},
                          {32, 32},       {33, 64},       {128, 128},      {8191, 8192}, {8192, 8192},
                          {16384, 16384}, {16385, 16384}, {1 << 30, 16384}};
    for (const Case &c : cases) {
        EXPECT_EQ(CORVELConvolver::latencyFor(c.block), c.latency) << c.block;
        // Impulse lengths of 1, 1000 and 300000 probe a single short stage, a mid-size plan and
        // one long enough to need the largest partitions.
        for (int32_t impulse : {1, 1000, 300000}) {
            CORVELConvolver::Plan plan;
            CORVELConvolver::plan(c.block, impulse, plan);
            ASSERT_FALSE(plan.isEmpty()) << c.block << " / " << impulse;
            // The first partition's length must equal the latency, because the output is delayed
            // by exactly one first-stage partition.
            EXPECT_EQ(32 << plan[0].sizeIndex, c.latency);
            // Sums length times count over all stages in 64 bits; with the 300000-sample impulse
            // the products at large sizes would be near int32 limits. The sum must reach the
            // impulse length so that no tap is left out.
            int64_t covered = 0;
            for (const auto &e : plan)
                covered += int64_t{32 << e.sizeIndex} * e.partitions;
            EXPECT_GE(covered, impulse);
        }
    }
    // A zero-length impulse is the one case that yields no stages at all.
    CORVELConvolver::Plan plan;
    CORVELConvolver::plan(64, 0, plan);
    EXPECT_TRUE(plan.isEmpty());
}

// Each test gets its own context, so buffer counts, set-up counts and statistics start from that
// context's initial state.
class ConvolverTest : public ::testing::Test {
protected:
    ContextPtr context{new CORVELContext()};

    // Uploads the impulse and builds a convolver at the given block length. It records a test
    // failure, rather than aborting, if upload or creation returns an error, so the returned
    // pointer may be null and callers check it. directTapLimit defaults to the library's own
    // limit; tests pass 0 to force the transform stages.
    ConvolverPtr make(int32_t block, const std::vector<double> &impulse,
                      int32_t directTapLimit = CORVELConvolver::kDirectTapLimit) {
        CORVELImpulseSource source;
        EXPECT_EQ(source.upload(context.get(), impulse.data(), int32_t(impulse.size())), nullptr);
        CORVELConvolver *convolver = nullptr;
        CError *error = CORVELConvolver::create(&convolver, context.get(), block, true, source, directTapLimit);
        EXPECT_EQ(error, nullptr);
        // The error object belongs to the caller, so it is deleted here whether or not creation
        // succeeded.
        delete error;
        return ConvolverPtr(convolver);
    }

    // Runs the signal through the convolver in steps of the given lengths (cycled) and returns the output.
    std::vector<double> run(CORVELConvolver &convolver, const std::vector<double> &signal,
                            const std::vector<int32_t> &steps) {
        // Output has the same length as the signal; each step writes its n samples at the same
        // offset it read from.
        std::vector<double> out(signal.size());
        size_t done = 0;
        for (size_t s = 0; done < signal.size(); ++s) {
            // The last step is cut to what remains. A 1000-sample signal in steps {37, 101, 5}
            // runs 37, 101, 5, 37, ... and ends on whatever is left.
            const int32_t n = int32_t(std::min<size_t>(steps[s % steps.size()], signal.size() - done));
            // Fresh input and output buffers are acquired per step, sized at 8 per sample, and
            // released right after. This keeps the pool's in-use count unchanged across a call.
            int32_t in = context->acquireBuffer(8 * n), o = context->acquireBuffer(8 * n);
            std::copy(signal.begin() + done, signal.begin() + done + n, context->bufferSamples(in));
            // The output is read back right after queueBlock, so the test relies on the output
            // buffer holding the finished samples once the call returns.
            convolver.queueBlock(in, o, n);
            std::copy(context->bufferSamples(o), context->bufferSamples(o) + n, out.begin() + done);
            context->releaseBuffer(in);
            context->releaseBuffer(o);
            done += n;
        }
        return out;
    }
};

// y[t] = sum h[m] x[t - delay - m], with x equal to its first sample before time 0 (or 0 with silentBefore).
std::vector<double> directConvolution(const std::vector<double> &h, const std::vector<double> &x, int32_t delay,
                                      bool silentBefore = false) {
    // Reference for every equivalence test: a brute-force O(N*M) sum with the convolver's latency
    // as the delay.
    std::vector<double> y(x.size());
    // With delay 64, output t = 10 and tap m = 0 give k = -54. That sample lies before the stream,
    // so it reads x[0] (the convolver's default priming) or 0.0 under silentBefore.
    const double before = silentBefore ? 0.0 : x[0];
    for (size_t t = 0; t < x.size(); ++t) {
        double sum = 0.0;
        for (size_t m = 0; m < h.size(); ++m) {
            const int64_t k = int64_t(t) - delay - int64_t(m);
            sum += h[m] * (k < 0 ? before : x[size_t(k)]);
        }
        y[t] = sum;
    }
    return y;
}

// Largest magnitude in the vector, used to scale tolerances to the size of the expected output.
double maxAbs(const std::vector<double> &v) {
    double m = 0.0;
    for (double x : v)
        m = std::max(m, std::abs(x));
    return m;
}

// Random impulses and signals across many block lengths and step patterns. Steps that are shorter
// than, longer than or misaligned with the block (such as {37, 101, 5} or {1000} at block 256)
// check that buffering across block boundaries is invisible in the output.
TEST_F(ConvolverTest, EqualsDirectConvolutionDelayedByTheFirstPartition) {
    std::mt19937 rng(2024);
    std::uniform_real_distribution<double> dist(-1.0, 1.0);
    struct Case {
        int32_t block;
        int32_t impulse;
        std::vector<int32_t> steps;
    };
    const Case cases[] = {
        {64, 64, {64}},     {64, 65, {64}},          {64, 1000, {64}},   {64, 1000, {37, 101, 5}},
        {17, 1, {17, 3}},   {32, 300, {1, 31, 64}},  {100, 2000, {100}}, {128, 5000, {128, 333}},
        {512, 3000, {512}}, {512, 9000, {700, 256}}, {256, 257, {1000}}, {40, 4100, {13}},
    };
    for (const Case &c : cases) {
        // The signal outlasts the impulse by three latencies plus 700 samples, so the tail of the
        // longest stage is exercised. For 64 / 1000 that is 1000 + 192 + 700 = 1892 samples.
        std::vector<double> h(c.impulse), x(c.impulse + 3 * CORVELConvolver::latencyFor(c.block) + 700);
        for (double &v : h)
            v = dist(rng);
        for (double &v : x)
            v = dist(rng);
        ConvolverPtr convolver = make(c.block, h);
        ASSERT_NE(convolver, nullptr);
        const std::vector<double> y = run(*convolver, x, c.steps);
        const std::vector<double> expected = directConvolution(h, x, convolver->latency());
        // Rounding error grows with the output's size and roughly with the square root of the tap
        // count. For 1000 taps and an output peak of 20 the bound is about 1e-12 * 21 * 31.6 * 10,
        // roughly 6.6e-9.
        const double tolerance = 1e-12 * (1.0 + maxAbs(expected)) * std::sqrt(double(c.impulse) + 1.0) * 10;
        for (size_t t = 0; t < y.size(); ++t)
            ASSERT_NEAR(y[t], expected[t], tolerance) << "block " << c.block << " impulse " << c.impulse << " t " << t;
    }
}

// Because priming holds the first input sample for all time before the stream, a constant input of
// 0.75 must give 0.75 times the sum of the taps from sample 0. No ramp-up is allowed at any block
// length.
TEST_F(ConvolverTest, ConstantInputGivesAConstantOutputFromTheFirstSample) {
    std::mt19937 rng(8);
    std::uniform_real_distribution<double> dist(-1.0, 1.0);
    for (int32_t block : {32, 64, 512}) {
        std::vector<double> h(2500);
        double sum = 0.0;
        for (double &v : h)
            sum += (v = dist(rng));
        ConvolverPtr convolver = make(block, h);
        const std::vector<double> y = run(*convolver, std::vector<double>(6000, 0.75), {block});
        for (size_t t = 0; t < y.size(); ++t)
            ASSERT_NEAR(y[t], 0.75 * sum, 1e-11) << block << " t " << t;
    }
}

// Noise is played first so that every stage holds unrelated history. After requestInput the next
// block must be treated as a fresh stream start, so constant -0.5 input gives -0.5 times the tap
// sum from the first output sample.
TEST_F(ConvolverTest, RequestedInputPrimesEveryStageAgain) {
    std::vector<double> h(700);
    double sum = 0.0;
    for (size_t i = 0; i < h.size(); ++i)
        sum += (h[i] = std::cos(0.01 * double(i)) / 100.0);
    ConvolverPtr convolver = make(64, h);
    std::vector<double> noise(1000);
    for (size_t i = 0; i < noise.size(); ++i)
        noise[i] = std::sin(double(i * i));
    run(*convolver, noise, {64});
    convolver->requestInput();
    // A step of 48 is not the block length of 64, so the re-priming must also work when the first
    // new block is partial.
    const std::vector<double> y = run(*convolver, std::vector<double>(2000, -0.5), {48});
    for (size_t t = 0; t < y.size(); ++t)
        ASSERT_NEAR(y[t], -0.5 * sum, 1e-12) << t;
}

// With silent priming the convolver behaves as if the input before time 0 were zero, matching
// directConvolution with silentBefore.
TEST_F(ConvolverTest, SilentPrimingStartsFromNothingAtFirstAndAfterRequestedInput) {
    std::mt19937 rng(77);
    std::uniform_real_distribution<double> dist(-1.0, 1.0);
    struct Case {
        int32_t block;
        int32_t impulse;
        std::vector<int32_t> steps;
    };
    // One stage, two stages, several partitions per stage, steps across block boundaries.
    for (const Case &c :
         {Case{64, 64, {64}}, Case{64, 1000, {64}}, Case{32, 300, {1, 31, 64}}, Case{128, 5000, {128, 333}}}) {
        std::vector<double> h(c.impulse);
        for (double &v : h)
            v = dist(rng);
        ConvolverPtr convolver = make(c.block, h);
        ASSERT_NE(convolver, nullptr);
        // The setting must reach every stage, not just the convolver, which is checked stage by
        // stage below.
        convolver->setSilentPriming(true);
        ASSERT_TRUE(convolver->primesFromSilence());
        for (int32_t k = 0; k < convolver->stageCount(); ++k)
            ASSERT_TRUE(convolver->stage(k)->primesFromSilence());
        std::vector<double> x(c.impulse + 2 * CORVELConvolver::latencyFor(c.block) + 500);
        // The input is offset to about 0.5 so that a wrongly primed history (holding the first
        // sample instead of zero) would visibly change the output.
        for (double &v : x)
            v = 0.5 + 0.25 * dist(rng);
        const std::vector<double> expected = directConvolution(h, x, convolver->latency(), true);
        const double tolerance = 1e-12 * (1.0 + maxAbs(expected)) * std::sqrt(double(c.impulse) + 1.0) * 10;
        // The first stream, then again after a history of other samples: the same output from silence.
        for (int round = 0; round < 2; ++round) {
            // Round 1 first plays 3000 samples of -0.9 and then requests input. The following
            // stream must still match output computed from silence, so no old history can leak
            // through.
            if (round == 1) {
                run(*convolver, std::vector<double>(3000, -0.9), c.steps);
                convolver->requestInput();
            }
            const std::vector<double> y = run(*convolver, x, c.steps);
            for (size_t t = 0; t < y.size(); ++t)
                ASSERT_NEAR(y[t], expected[t], tolerance)
                    << "block " << c.block << " impulse " << c.impulse << " round " << round << " t " << t;
        }
    }
}

// Uses 65 taps at block 64 with the direct limit at 0, giving one transform stage of two 64-sample
// partitions. The trace checks each kernel queued for the first block and then for the second.
TEST_F(ConvolverTest, KernelTraceOfOneBlockOfATwoPartitionStage) {
    ConvolverPtr convolver = make(64, std::vector<double>(65, 0.5), 0);
    ASSERT_EQ(convolver->stageCount(), 1);
    int32_t in = context->acquireBuffer(8 * 64), out = context->acquireBuffer(8 * 64);
    std::fill_n(context->bufferSamples(in), 64, 1.0);
    test::KernelTrace trace(*context);
    convolver->queueBlock(in, out, 64);
    const std::vector<std::string> expected = {
        "ORVEL_mulc",      "ORVEL_mul2",     "ORVEL_filld",    "ORVEL_filld",    // priming
        "ORVEL_copy",      "ORVEL_copy",                                         // the block
        "ORVEL_rdftfring", "ORVEL_convmult", "ORVEL_convmult", "ORVEL_mul2addi", // full frame
        "ORVEL_rdfti",                                                           // next output block
    };
    EXPECT_EQ(trace.names(), expected);
    // The block goes into the first half of the input ring, whose other half the priming filled; the frame is
    // transformed from the ring with that half first.
    const test::RecordedKernel acquire = trace.kernels()[4];
    const test::RecordedKernel frame = trace.kernels()[6];
    EXPECT_EQ(acquire.intArg, 64);
    EXPECT_EQ(acquire.handles[1], in);
    // The copy's destination is the frame's source, so the block lands at the start of the ring.
    EXPECT_EQ(acquire.handles[0], frame.handles[1]);
    // The second fill during priming writes the ring's upper half, 8*64 past its start, from the
    // same input buffer.
    EXPECT_EQ(trace.kernels()[2].handles[0], orvelOffsetHandle(frame.handles[1], 8 * 64));
    EXPECT_EQ(trace.kernels()[2].handles[1], in);
    // The frame is two partitions of 64, so 128 samples.
    EXPECT_EQ(frame.intArg, 128);
    EXPECT_EQ(frame.realArg, 0.0);
    EXPECT_EQ(trace.kernels()[0].realArg, 128.0);
    EXPECT_EQ(trace.kernels()[7].intArg, 65 | (6 << 24));
    EXPECT_EQ(trace.kernels()[7].realArg, 0.0);
    EXPECT_EQ(trace.kernels()[7].handles[1], frame.handles[0]);
    // The second copy, kernel 5, writes into the caller's output buffer.
    EXPECT_EQ(trace.kernels()[5].handles[0], out);
    // The second block multiplies and adds into the accumulator that was not played yet; its input goes into
    // the ring's other half, which comes first in its frame.
    trace.clear();
    convolver->queueBlock(in, out, 64);
    const std::vector<std::string> second = {"ORVEL_copy",        "ORVEL_copy",     "ORVEL_rdftfring",
                                             "ORVEL_convmultadd", "ORVEL_convmult", "ORVEL_rdfti"};
    EXPECT_EQ(trace.names(), second);
    // The second block's copy targets the ring's upper half. The transform still reads from the
    // ring start but with realArg 1.0 instead of 0.0.
    EXPECT_EQ(trace.kernels()[0].handles[0], orvelOffsetHandle(frame.handles[1], 8 * 64));
    EXPECT_EQ(trace.kernels()[2].handles[1], frame.handles[1]);
    EXPECT_EQ(trace.kernels()[2].realArg, 1.0);
}

// The plan for 17651 taps at block 128 is 3*128 + 3*512 + 3*2048 + 2*8192 = 24448 samples. Only
// stages with at least kRingPartitions partitions use the ring, so the last, two-partition stage
// must not.
TEST_F(ConvolverTest, StagesOfThreeOrMorePartitionsMultiplyInOneRing) {
    std::vector<double> h(17651);
    double sum = 0.0;
    for (size_t i = 0; i < h.size(); ++i)
        sum += (h[i] = std::sin(0.37 * double(i)) / (1.0 + 0.01 * double(i)));
    ConvolverPtr convolver = make(128, h);
    const std::vector<std::pair<int32_t, int32_t>> stages = {{128, 3}, {512, 3}, {2048, 3}, {8192, 2}};
    ASSERT_EQ(convolver->stageCount(), int32_t(stages.size()));
    for (int32_t k = 0; k < convolver->stageCount(); ++k) {
        const CORVELConvolverStage *stage = convolver->stage(k);
        EXPECT_EQ(stage->partitionLength(), stages[k].first);
        EXPECT_EQ(stage->partitionCount(), stages[k].second);
        EXPECT_EQ(stage->usesRing(), stages[k].second >= CORVELConvolverStage::kRingPartitions) << k;
    }
    // Primed from the first sample, through every ring slot several times, and again after requested input.
    for (double level : {0.75, -0.25}) {
        // 40000 samples in steps of 128, 77 and 500 take each ring through its slots several
        // times. requestInput after the first level makes the -0.25 pass a fresh, primed stream.
        const std::vector<double> y = run(*convolver, std::vector<double>(40000, level), {128, 77, 500});
        for (size_t t = 0; t < y.size(); ++t)
            ASSERT_NEAR(y[t], level * sum, 1e-10) << level << " t " << t;
        convolver->requestInput();
    }
}

// A warm-up run lets lazy set-ups, nodes and buffers be made first. Then a longer run must leave
// block and task allocations, buffers in use, per-stage node counts and transform set-ups all
// unchanged.
TEST_F(ConvolverTest, SteadyProcessingAllocatesNothing) {
    std::vector<double> h(5000, 0.001);
    ConvolverPtr convolver = make(128, h);
    // The warm-up uses the largest step as well, so that the test's own buffers have grown already.
    std::vector<double> x(3000, 0.25);
    // The warm-up uses the same step cycle, including 500, as the measured run. Any buffer size
    // the steps need has then been seen before the snapshot.
    run(*convolver, x, {128, 77, 500});
    CORVELRealDFTWorkspace *workspace = CORVELRealDFTWorkspace::get(context.get());
    const CORVELContext::Statistics before = context->statistics();
    std::vector<int32_t> nodes;
    for (int32_t k = 0; k < convolver->stageCount(); ++k)
        nodes.push_back(convolver->stage(k)->nodesMade());
    const int32_t setups = workspace->setupsMade();
    run(*convolver, std::vector<double>(20000, -0.1), {128, 77, 500});
    EXPECT_EQ(context->statistics().blockAllocations, before.blockAllocations);
    EXPECT_EQ(context->statistics().taskAllocations, before.taskAllocations);
    EXPECT_EQ(context->statistics().buffersInUse, before.buffersInUse);
    for (int32_t k = 0; k < convolver->stageCount(); ++k)
        EXPECT_EQ(convolver->stage(k)->nodesMade(), nodes[k]);
    EXPECT_EQ(workspace->setupsMade(), setups);
}

// Block 64 with 1000 taps plans stages of 64 and 256, so two transform set-ups are made. A second
// convolver of the same shape must make none, taking the ones the first gave back.
TEST_F(ConvolverTest, RebuildingTheSameShapeReusesTheSetUpsAndFreesEverything) {
    const int32_t idle = context->statistics().buffersInUse;
    std::vector<double> h(1000, 0.01);
    ConvolverPtr first = make(64, h);
    CORVELRealDFTWorkspace *workspace = CORVELRealDFTWorkspace::get(context.get());
    const int32_t made = workspace->setupsMade();
    EXPECT_EQ(made, 2);
    first.reset();
    ConvolverPtr second = make(64, h);
    EXPECT_EQ(workspace->setupsMade(), made);
    // Each kept set-up is counted as holding two buffers, the same 2-per-set-up count the pool
    // exhaustion test uses.
    second.reset();
    // Only the recycled set-ups' buffers remain in use.
    EXPECT_EQ(context->statistics().buffersInUse, idle + 2 * 2);
}

// An impulse built from four chunks of 7, 100, 3 and 190 samples (total 300) must convolve like
// the same impulse uploaded at once, to within 1e-13.
TEST_F(ConvolverTest, ChunkedImpulseEqualsOneChunk) {
    std::vector<double> h(300);
    for (size_t i = 0; i < h.size(); ++i)
        h[i] = 1.0 / double(i + 1);
    ConvolverPtr whole = make(64, h);
    CORVELImpulseSource source;
    const int32_t sizes[] = {7, 100, 3, 190};
    int32_t at = 0;
    for (int32_t n : sizes) {
        // Each chunk sits two samples into its buffer and is referenced through a 16-byte offset
        // handle, which checks that appendChunk honours offsets.
        int32_t buffer = context->acquireBuffer(8 * (n + 2));
        std::copy_n(h.begin() + at, n, context->bufferSamples(buffer) + 2);
        ASSERT_EQ(source.appendChunk(context.get(), orvelOffsetHandle(buffer, 16), n), nullptr);
        // The buffer is released right after appending. The reference count test below shows the
        // source takes its own reference, so the samples stay valid.
        context->releaseBuffer(buffer);
        at += n;
    }
    EXPECT_EQ(source.length(), 300);
    CORVELConvolver *pieces = nullptr;
    ASSERT_EQ(CORVELConvolver::create(&pieces, context.get(), 64, true, source), nullptr);
    ConvolverPtr chunked(pieces);
    std::vector<double> x(1500);
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = std::sin(0.3 * double(i)) + (i % 17 == 0 ? 1.0 : 0.0);
    const std::vector<double> a = run(*whole, x, {64}), b = run(*chunked, x, {64});
    for (size_t t = 0; t < a.size(); ++t)
        ASSERT_NEAR(a[t], b[t], 1e-13) << t;
}

// The refused cases check each bound: no buffer, too many samples, running past the end from an
// offset, a negative count, and spans whose last samples lie beyond what a handle's offset can
// address (65537 from 0, or 65536 from one sample in).
TEST_F(ConvolverTest, ChunksStayInsideTheirBuffersAndTheHandleRange) {
    CORVELImpulseSource source;
    int32_t small = context->acquireBuffer(8 * 10);
    int32_t big = context->acquireBuffer(8 * 70000);
    struct Case {
        int32_t handle;
        int32_t count;
    };
    const Case refused[] = {
        {kORVELNoBuffer, 1},               // no buffer
        {small, 11},                       // past the buffer's end
        {orvelOffsetHandle(small, 8), 10}, // past the end from an offset
        {small, -1},                       // negative count
        {big, 65537},                      // last samples beyond the offsets a handle can carry
        {orvelOffsetHandle(big, 8), 65536},
    };
    for (const Case &c : refused) {
        CError *error = source.appendChunk(context.get(), c.handle, c.count);
        EXPECT_NE(error, nullptr) << c.count;
        delete error;
    }
    // Refused chunks must leave the source unchanged.
    EXPECT_EQ(source.length(), 0);
    // 65536 samples from offset 0 is the largest span accepted; with the 10 from small the length
    // is 65546.
    EXPECT_EQ(source.appendChunk(context.get(), big, 65536), nullptr);
    EXPECT_EQ(source.appendChunk(context.get(), small, 10), nullptr);
    EXPECT_EQ(source.length(), 65546);
    // The appended chunk holds a second reference to big, which clear() drops again.
    EXPECT_EQ(context->referenceCount(big), 2);
    source.clear();
    EXPECT_EQ(context->referenceCount(big), 1);
}

// A 70001-sample impulse cannot fit in one handle's reach, so upload must split it into exactly
// two chunks. Taps at 65535, 65536 and 65537 straddle the split.
TEST_F(ConvolverTest, LongImpulseIsUploadedInChunksAndConvolvedWhole) {
    // A sparse impulse longer than one handle can reach, with taps on both sides of the chunk border.
    const int32_t length = 70001;
    std::vector<double> h(length, 0.0);
    const std::pair<int32_t, double> taps[] = {{0, 0.5},      {1, -0.25},    {9000, 0.125}, {65535, 1.0},
                                               {65536, -2.0}, {65537, 0.75}, {70000, 0.375}};
    for (auto &[at, v] : taps)
        h[at] = v;
    CORVELImpulseSource source;
    ASSERT_EQ(source.upload(context.get(), h.data(), length), nullptr);
    int32_t chunks = 0;
    for (const CORVELImpulseChunk *c = source.firstChunk(); c != nullptr; c = c->next) {
        EXPECT_LE(c->count, CORVELImpulseSource::kMaxChunkSamples);
        ++chunks;
    }
    EXPECT_EQ(chunks, 2);
    CORVELConvolver *made = nullptr;
    ASSERT_EQ(CORVELConvolver::create(&made, context.get(), 4096, true, source), nullptr);
    ConvolverPtr convolver(made);
    // The source is cleared before running, so the convolver must not need it after creation.
    source.clear();
    // Long enough to pass the latest tap (70000) plus the 4096-sample delay, with some output left
    // over.
    std::vector<double> x(length + 4096 + 3000);
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = std::sin(0.001 * double(i * 7 % 1000)) + 0.2;
    const std::vector<double> y = run(*convolver, x, {4096});
    for (size_t t = 0; t < y.size(); t += 1) {
        double expected = 0.0;
        for (auto &[at, v] : taps) {
            // Only the seven nonzero taps contribute. The delay is 4096 because latencyFor(4096)
            // is 4096, and samples before time 0 read x[0] as in directConvolution.
            const int64_t k = int64_t(t) - 4096 - at;
            expected += v * (k < 0 ? x[0] : x[size_t(k)]);
        }
        ASSERT_NEAR(y[t], expected, 1e-9) << t;
    }
}

// An empty source still yields a convolver with the block's latency. Its output is written with
// zeros, overwriting the 9.0 filler.
TEST_F(ConvolverTest, EmptyImpulseGivesNoStagesAndASilentBlock) {
    CORVELImpulseSource empty;
    CORVELConvolver *made = nullptr;
    ASSERT_EQ(CORVELConvolver::create(&made, context.get(), 128, true, empty), nullptr);
    ConvolverPtr convolver(made);
    EXPECT_EQ(convolver->stageCount(), 0);
    EXPECT_EQ(convolver->latency(), 128);
    int32_t in = context->acquireBuffer(8 * 50), out = context->acquireBuffer(8 * 50);
    std::fill_n(context->bufferSamples(in), 50, 1.0);
    std::fill_n(context->bufferSamples(out), 50, 9.0);
    convolver->queueBlock(in, out, 50);
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(context->bufferSamples(out)[i], 0.0);
}

// Block 4 is raised to a block length of 17 and a latency of 32, with exactly one log line. Output
// must still equal the three-tap convolution delayed by 32.
TEST_F(ConvolverTest, ClampedBlockLengthIsLoggedAndStillConvolves) {
    test::DebugLogCapture log;
    std::vector<double> h = {1.0, 0.5, 0.25};
    ConvolverPtr convolver = make(4, h);
    ASSERT_NE(convolver, nullptr);
    EXPECT_EQ(convolver->blockLength(), 17);
    EXPECT_EQ(convolver->latency(), 32);
    ASSERT_EQ(log.lines().size(), 1u);
    std::vector<double> x(200);
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = double(i % 5);
    const std::vector<double> y = run(*convolver, x, {4});
    const std::vector<double> expected = directConvolution(h, x, 32);
    for (size_t t = 0; t < y.size(); ++t)
        ASSERT_NEAR(y[t], expected[t], 1e-12) << t;
}

// Fills the context's pool until only six slots are free, so creation runs out of buffers part
// way. It must fail with an error and set the out-pointer to null.
TEST_F(ConvolverTest, ExhaustedPoolFailsCreationCleanly) {
    std::vector<double> h(1000, 0.1);
    CORVELImpulseSource source;
    ASSERT_EQ(source.upload(context.get(), h.data(), 1000), nullptr);
    // Leave only a few slots free.
    std::vector<int32_t> held;
    while (context->statistics().buffersInUse < CORVELContext::kSlotCount - 6)
        held.push_back(context->acquireBuffer(8));
    const int32_t inUse = context->statistics().buffersInUse;
    test::DebugLogCapture log;
    // The out-pointer starts as an unrelated non-null address, so the test can see that create()
    // overwrites it on failure.
    CORVELConvolver *made = reinterpret_cast<CORVELConvolver *>(&held);
    CError *error = CORVELConvolver::create(&made, context.get(), 64, true, source);
    EXPECT_NE(error, nullptr);
    EXPECT_EQ(made, nullptr);
    delete error;
    // Everything taken was given back, apart from the set-ups kept for reuse.
    CORVELRealDFTWorkspace *workspace = CORVELRealDFTWorkspace::get(context.get());
    // Set-ups made before the failure may stay in the workspace's free lists. Each counts as two
    // buffers, summed over every transform order.
    int32_t kept = 0;
    for (int32_t order = CORVELRealDFTWorkspace::kMinOrder; order <= CORVELRealDFTWorkspace::kMaxOrder; ++order)
        kept += 2 * workspace->freeSetups(order);
    EXPECT_EQ(context->statistics().buffersInUse, inUse + kept);
    // The held buffers go back so the fixture's context is torn down with its pool restored.
    for (int32_t h2 : held)
        context->releaseBuffer(h2);
}

// The direct form is chosen only when the tap count is at most the given limit and at most
// kMaxTaps; a limit of 0 always gives transform stages. Either way the latency matches
// latencyFor(block), checked at blocks 17, 128 and 16384.
TEST_F(ConvolverTest, ShortImpulsesRunInTheTimeDomainAtTheSameLatency) {
    struct Case {
        int32_t taps;
        int32_t limit;
        bool direct;
    };
    const int32_t d = CORVELConvolver::kDirectTapLimit;
    const Case cases[] = {
        {1, d, true},
        {d - 1, d, true},
        {d, d, true},
        {d + 1, d, false},
        {d, 0, false},
        {CORVELDirectFIRKernels::kMaxTaps, 1 << 20, true},
        {CORVELDirectFIRKernels::kMaxTaps + 1, 1 << 20, false},
    };
    for (const Case &c : cases) {
        for (int32_t block : {17, 128, 16384}) {
            ConvolverPtr convolver = make(block, std::vector<double>(c.taps, 0.01), c.limit);
            ASSERT_NE(convolver, nullptr);
            EXPECT_EQ(convolver->isDirect(), c.direct) << c.taps << " / " << c.limit;
            EXPECT_EQ(convolver->stageCount() == 0, c.direct) << c.taps << " / " << c.limit;
            EXPECT_EQ(convolver->currentPlan().isEmpty(), c.direct) << c.taps << " / " << c.limit;
            EXPECT_EQ(convolver->latency(), CORVELConvolver::latencyFor(block));
            if (c.direct) {
                // The direct stage carries the same latency and the full tap count.
                EXPECT_EQ(convolver->directStage()->latency(), convolver->latency());
                EXPECT_EQ(convolver->directStage()->taps(), c.taps);
            }
        }
    }
}

// The time-domain form against the transform stages on the same impulse: random blocks of any length (one
// sample, odd lengths, longer than a kernel call takes), both primings, input requested again mid-stream,
// and zero-stuffed input.
TEST_F(ConvolverTest, DirectFormEqualsTheTransformStages) {
    std::mt19937 rng(4646);
    std::uniform_real_distribution<double> dist(-1.0, 1.0);
    const int32_t d = CORVELConvolver::kDirectTapLimit;
    const int32_t tapCounts[] = {1, 2, 3, 7, 30, d / 2 + 1, d - 1, d, d + 1, 2 * d + 3};
    const int32_t blocks[] = {17, 128, 1000};
    for (int32_t taps : tapCounts) {
        for (int32_t block : blocks) {
            for (bool silent : {false, true}) {
                std::vector<double> h(taps);
                for (double &v : h)
                    v = dist(rng);
                // The same impulse is built twice, once allowed up to kMaxTaps direct taps and
                // once forced onto transform stages.
                ConvolverPtr direct = make(block, h, CORVELDirectFIRKernels::kMaxTaps);
                ConvolverPtr fft = make(block, h, 0);
                ASSERT_TRUE(direct->isDirect());
                ASSERT_FALSE(fft->isDirect());
                direct->setSilentPriming(silent);
                fft->setSilentPriming(silent);
                EXPECT_EQ(direct->directStage()->primesFromSilence(), silent);
                std::uniform_int_distribution<int32_t> stepOf(1, 3 * block);
                // Step 1 and a step just past two direct-stage chunks are always present. Six
                // random steps of 1 to 3*block follow.
                std::vector<int32_t> steps = {1, 2 * CORVELConvolverDirectStage::kMaxChunk + 7};
                for (int k = 0; k < 6; ++k)
                    steps.push_back(stepOf(rng));
                // Zero-stuffed input (every odd sample zero) at block length 128.
                std::vector<double> x(6000);
                for (size_t t = 0; t < x.size(); ++t)
                    x[t] = block == 128 && t % 2 == 1 ? 0.0 : 0.3 + dist(rng);
                for (int round = 0; round < 2; ++round) {
                    const std::vector<double> a = run(*direct, x, steps), b = run(*fft, x, steps);
                    // The tolerance scales with the transform output's peak but, unlike the stage
                    // tests, not with the tap count, since these impulses are short.
                    const double tolerance = 1e-12 * (1.0 + maxAbs(b));
                    for (size_t t = 0; t < a.size(); ++t)
                        ASSERT_NEAR(a[t], b[t], tolerance) << "taps " << taps << " block " << block << " silent "
                                                           << silent << " round " << round << " t " << t;
                    // The first round checks the direct form against the definition as well.
                    if (round == 0) {
                        const std::vector<double> y = directConvolution(h, x, direct->latency(), silent);
                        for (size_t t = 0; t < a.size(); ++t)
                            ASSERT_NEAR(a[t], y[t], tolerance) << "taps " << taps << " block " << block << " t " << t;
                    }
                    // Rotating by three gives round 1 a different step pattern after the
                    // requestInput restart.
                    std::rotate(steps.begin(), steps.begin() + 3, steps.end());
                    direct->requestInput();
                    fft->requestInput();
                }
            }
        }
    }
}

// With 30 taps of 0.03 and constant 1.0 input every output is 0.9. The trace shows the priming
// fill of 128 + 30 - 1 samples followed by one direct kernel call over the 128-sample block.
TEST_F(ConvolverTest, DirectFormKernelsAndSteadyState) {
    std::vector<double> h(30, 0.03);
    ConvolverPtr convolver = make(128, h);
    ASSERT_TRUE(convolver->isDirect());
    const int32_t chunk = CORVELConvolverDirectStage::kMaxChunk;
    int32_t in = context->acquireBuffer(8 * 3 * chunk), out = context->acquireBuffer(8 * 3 * chunk);
    std::fill_n(context->bufferSamples(in), 3 * chunk, 1.0);
    test::KernelTrace trace(*context);
    // Primed from the first sample, then one kernel call per chunk.
    convolver->queueBlock(in, out, 128);
    EXPECT_EQ(trace.names(), (std::vector<std::string>{"ORVEL_filld", "ORVEL_firdirect"}));
    EXPECT_EQ(trace.kernels()[0].intArg, 128 + 30 - 1);
    EXPECT_EQ(trace.kernels()[1].intArg, 128);
    EXPECT_EQ(trace.kernels()[1].realArg, 30.0 + 65536.0 * (128 + 30 - 1));
    EXPECT_EQ(trace.kernels()[1].handles[0], out);
    EXPECT_EQ(trace.kernels()[1].handles[2], in);
    trace.clear();
    // A block of 2*chunk + 1 splits into two full chunks and a one-sample remainder. Before the
    // second chunk, a copy of 128 + 30 - 1 samples moves the window's last samples to the front.
    convolver->queueBlock(in, out, 2 * chunk + 1);
    // The window fills up on the second chunk: its last samples move to the front first.
    EXPECT_EQ(trace.names(),
              (std::vector<std::string>{"ORVEL_firdirect", "ORVEL_copy", "ORVEL_firdirect", "ORVEL_firdirect"}));
    EXPECT_EQ(trace.kernels()[0].intArg, chunk);
    EXPECT_EQ(trace.kernels()[1].intArg, 128 + 30 - 1);
    EXPECT_EQ(trace.kernels()[3].intArg, 1);
    for (int i = 0; i < 2 * chunk + 1; ++i)
        ASSERT_NEAR(context->bufferSamples(out)[i], 0.9, 1e-14) << i;
    // Warm blocks take no buffer, no block and no task.
    const CORVELContext::Statistics before = context->statistics();
    // Twenty blocks each at several lengths, including 1 and three chunks, must not change block,
    // task or buffer counts.
    for (int32_t n : {128, 77, 500, 1, 3 * chunk})
        for (int k = 0; k < 20; ++k)
            convolver->queueBlock(in, out, n);
    EXPECT_EQ(context->statistics().blockAllocations, before.blockAllocations);
    EXPECT_EQ(context->statistics().taskAllocations, before.taskAllocations);
    EXPECT_EQ(context->statistics().buffersInUse, before.buffersInUse);
    context->releaseBuffer(in);
    context->releaseBuffer(out);
}

// Two direct convolvers of one impulse over the same blocks (odd and even lengths, one past two chunks), one
// computing every output and one a kept set per block: the kept outputs carry the same bits, the others are 0.0,
// and the windows stay in step (the next block agrees too). Odd-and-first runs the first output through the
// full kernel and the rest through the even one.
TEST_F(ConvolverTest, TheDirectFormComputesTheKeptOutputsWithTheFullFormsBits) {
    using Stage = CORVELConvolverDirectStage;
    std::mt19937_64 rng(53);
    std::uniform_real_distribution<double> dist(-1.0, 1.0);
    std::vector<double> h(54);
    for (double &v : h)
        v = dist(rng);
    // full computes every output of each block; kept gets the same blocks with a keep mode. Both
    // see identical input in the same order, so their windows must stay in step from block to
    // block.
    ConvolverPtr full = make(128, h), kept = make(128, h);
    ASSERT_TRUE(full->isDirect() && kept->isDirect());
    const int32_t chunk = Stage::kMaxChunk;
    const int32_t in = context->acquireBuffer(8 * 3 * chunk), a = context->acquireBuffer(8 * 3 * chunk),
                  b = context->acquireBuffer(8 * 3 * chunk);
    const int32_t keeps[] = {Stage::kKeepEven, Stage::kKeepOdd, Stage::kKeepOddAndFirst};
    // The lengths cover one sample, even and odd sizes, and 2*chunk + 1, which crosses two chunk
    // boundaries.
    const int32_t lengths[] = {1, 2, 17, 128, 2 * chunk + 1, 1000, 3, 64};
    for (int32_t n : lengths) {
        for (int32_t keep : keeps) {
            for (int32_t i = 0; i < n; ++i)
                context->bufferSamples(in)[i] = dist(rng);
            std::fill_n(context->bufferSamples(b), n, 9.0);
            full->queueBlock(in, a, n);
            // The trace is started after full's call, so it records only kept's kernels.
            test::KernelTrace trace(*context);
            kept->queueBlock(in, b, n, keep);
            // Only the odd-and-first block's first kernel computes every output, and that for one sample.
            const std::vector<test::RecordedKernel> &kernels = trace.kernels();
            for (size_t k = 0; k < kernels.size(); ++k) {
                // For odd-and-first, kernel 0 is the full direct kernel over one sample (output
                // 0). All other kernels, in every mode, must be something other than the full
                // direct kernel.
                if (keep == Stage::kKeepOddAndFirst && k == 0) {
                    EXPECT_EQ(kernels[k].name, "ORVEL_firdirect") << n;
                    EXPECT_EQ(kernels[k].intArg, 1) << n;
                } else {
                    EXPECT_NE(kernels[k].name, "ORVEL_firdirect") << n << " keep " << keep << " kernel " << k;
                }
            }
            for (int32_t i = 0; i < n; ++i) {
                // For n = 3: even keeps 0 and 2, odd keeps 1, and odd-and-first keeps 0 and 1.
                // Kept outputs must equal full's bit for bit, and the rest must be written as 0.0
                // over the 9.0 filler.
                const bool read =
                    keep == Stage::kKeepEven ? i % 2 == 0 : i % 2 == 1 || (keep == Stage::kKeepOddAndFirst && i == 0);
                ASSERT_EQ(context->bufferSamples(b)[i], read ? context->bufferSamples(a)[i] : 0.0)
                    << n << " keep " << keep << " i " << i;
            }
        }
    }
    context->releaseBuffer(in);
    context->releaseBuffer(a);
    context->releaseBuffer(b);
}

} // namespace
} // namespace tarn
