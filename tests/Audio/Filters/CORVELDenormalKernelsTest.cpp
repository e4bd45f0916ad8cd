/*
 * Checks the denormal-guard kernels. noise writes plus or minus 1e-11 per sample, picked by bit 23
 * of a 32-bit generator that multiplies its state by 30013 and adds 30011. addNoise adds that same
 * value to an input sample. Both keep the generator in a word the caller owns, so successive calls
 * continue one sequence. The tests step a reference generator alongside the kernels, show that
 * chunking and in-place use change nothing, and run both kernels through a context whose 4-byte
 * state buffer carries the generator between queued calls.
 */
#include "Audio/Filters/CORVELDenormalKernels.h"

#include "Audio/CORVELContext.h"
#include "Audio/Filters/CORVELKernelTable.h"
#include "Support/DebugLogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

using tarn::CORVELDenormalKernels;

TEST(CORVELDenormalKernels, NoiseIsPlusOrMinusTheLevelByBit23OfTheGenerator) {
    std::uint32_t gen = 0, ref = 0;
    std::vector<double> y(5000);
    CORVELDenormalKernels::noise(y.data(), &gen, 5000);
    int positives = 0;
    for (double v : y) {
        ref = ref * 30013u + 30011u; // steps before the sample
        // The generator steps before each sample is read, so sample i uses the state after i + 1
        // steps, never the seed itself.
        ASSERT_EQ(v, (ref & 0x800000u) ? 1e-11 : -1e-11);
        positives += v > 0;
    }
    EXPECT_EQ(gen, ref);
    // Bit 23 comes out set for roughly half of the 5000 samples; the window of 2000 to 3000
    // positives leaves wide slack.
    EXPECT_GT(positives, 2000);
    EXPECT_LT(positives, 3000);
    // The first step from 0 gives 30011, bit 23 clear.
    std::uint32_t g = 0;
    double first = 0;
    CORVELDenormalKernels::noise(&first, &g, 1);
    EXPECT_EQ(first, -1e-11);
    EXPECT_EQ(g, 30011u);
}

TEST(CORVELDenormalKernels, AddNoiseShiftsEachSampleByTheLevel) {
    std::mt19937_64 rng(5);
    std::uniform_real_distribution<double> u(-1, 1);
    std::vector<double> x(3000), y(3000);
    for (double &v : x)
        v = u(rng);
    x[0] = 0.0;
    std::uint32_t gen = 0x12345678u, ref = gen;
    CORVELDenormalKernels::addNoise(y.data(), &gen, x.data(), 3000);
    for (int i = 0; i < 3000; ++i) {
        ref = CORVELDenormalKernels::step(ref);
        // With bit 23 set the mask is 8388608, and 8388608 times 2.38418579101563e-18 is about
        // 2e-11, so the output is x - 1e-11 + 2e-11; with it clear the output is x - 1e-11. The
        // exact expression fixes the rounding order, and x[0] = 0 covers a zero input.
        const double expect = (x[i] - 1e-11) + static_cast<double>(ref & 0x800000u) * 2.38418579101563e-18;
        ASSERT_EQ(y[i], expect) << i;
        ASSERT_NEAR(y[i] - x[i], (ref & 0x800000u) ? 1e-11 : -1e-11, 1e-16) << i;
    }
    EXPECT_EQ(gen, ref);
}

TEST(CORVELDenormalKernels, OneBlockAndIrregularChunksGiveTheSameOutputAndInPlaceWorks) {
    std::vector<double> x(777, 0.125), whole(777), split(777);
    std::uint32_t a = 99, b = 99, c = 99;
    CORVELDenormalKernels::addNoise(whole.data(), &a, x.data(), 777);
    int pos = 0;
    // Chunk lengths run 1, 2, 3, ... and the last is trimmed to what is left, so the generator
    // must carry across dozens of boundaries.
    for (int n = 1; pos < 777; ++n) {
        const int len = std::min(n, 777 - pos);
        CORVELDenormalKernels::addNoise(split.data() + pos, &b, x.data() + pos, len);
        pos += len;
    }
    EXPECT_EQ(split, whole);
    EXPECT_EQ(a, b);
    CORVELDenormalKernels::addNoise(x.data(), &c, x.data(), 777);
    EXPECT_EQ(x, whole);
    // Zero and negative counts must neither step the generator nor write any sample.
    CORVELDenormalKernels::addNoise(x.data(), &c, x.data(), 0);
    CORVELDenormalKernels::noise(x.data(), &c, -3);
    EXPECT_EQ(c, a);
    EXPECT_EQ(x, whole);
}

TEST(CORVELDenormalKernels, KernelsAreInTheTableAndCarryTheGeneratorInTheirBuffer) {
    EXPECT_EQ(tarn::ORVEL_denorm.bufferCount, 3u);
    EXPECT_EQ(tarn::ORVEL_denorm.outputMask, 0x3u);
    EXPECT_EQ(tarn::ORVEL_denormn.bufferCount, 2u);
    EXPECT_EQ(tarn::ORVEL_denormn.outputMask, 0x3u);
    EXPECT_EQ(tarn::CORVELKernelTable::global().find("ORVEL_denorm"), &tarn::ORVEL_denorm);
    EXPECT_EQ(tarn::CORVELKernelTable::global().find("ORVEL_denormn"), &tarn::ORVEL_denormn);

    std::uint32_t gen = 1234;
    std::vector<double> x(200, 0.5), expect(200), expectN(100);
    CORVELDenormalKernels::addNoise(expect.data(), &gen, x.data(), 200);
    CORVELDenormalKernels::noise(expectN.data(), &gen, 100);

    std::unique_ptr<tarn::CORVELContext> context(new tarn::CORVELContext());
    const int32_t state = context->acquireBuffer(4), in = context->acquireBuffer(200 * 8);
    const int32_t out = context->acquireBuffer(200 * 8), outN = context->acquireBuffer(100 * 8);
    const std::uint32_t seed = 1234;
    std::memcpy(context->bufferData(state), &seed, 4);
    std::copy(x.begin(), x.end(), context->bufferSamples(in));
    // Two addNoise runs of 150 and 50 samples, then a noise run of 100, share one state buffer, so
    // together they must match a single 200-sample addNoise followed by noise on the same
    // generator.
    context->queueKernel(tarn::ORVEL_denorm, 150, 0, out, state, in);
    context->queueKernel(tarn::ORVEL_denorm, 50, 0, tarn::orvelOffsetHandle(out, 150 * 8), state,
                         tarn::orvelOffsetHandle(in, 150 * 8));
    context->queueKernel(tarn::ORVEL_denormn, 100, 0, outN, state);
    const double *y = context->bufferSamples(out), *yn = context->bufferSamples(outN);
    EXPECT_EQ(std::vector<double>(y, y + 200), expect);
    EXPECT_EQ(std::vector<double>(yn, yn + 100), expectN);
    std::uint32_t after;
    std::memcpy(&after, context->bufferData(state), 4);
    EXPECT_EQ(after, gen);
}
