/*
 * Checks the filtered-noise kernels. init takes a record holding a seed, an amplitude and a
 * cut-off, and sets up a table-driven uniform generator (97 entries on a 2^-24 grid plus carry
 * values). It also doubles the amplitude and derives a one-pole smoothing coefficient from the
 * cut-off and the rate. process then draws one uniform per sample, centres it, scales it and
 * smooths it, keeping all of its progress in the record. The tests cover the reference values, the
 * derived constants, seeding, bounds, chunking, and context kernels that run init and process on a
 * record buffer.
 */
#include "Audio/Filters/CORVELNoiseKernels.h"

#include "Audio/Filters/ORVELKernelHelpers.h"

#include "Audio/CORVELContext.h"
#include "Audio/Filters/CORVELKernelTable.h"
#include "Support/DebugLogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <numbers>
#include <random>
#include <vector>

using tarn::CORVELNoiseKernels;

namespace {

using Record = std::array<double, CORVELNoiseKernels::kRecordSize>;

Record makeRecord(std::int32_t seed, double amplitude, double cutoff, double rate) {
    Record r;
    // Every slot starts as NaN, so any field that init leaves unset shows up in the checks.
    r.fill(std::numeric_limits<double>::quiet_NaN());
    tarn::writeRecordInt32(r.data(), CORVELNoiseKernels::kSeed, seed);
    r[CORVELNoiseKernels::kAmplitude] = amplitude;
    r[CORVELNoiseKernels::kCutoff] = cutoff;
    CORVELNoiseKernels::init(r.data(), rate);
    return r;
}

std::vector<double> generate(Record &r, int count) {
    std::vector<double> y(count);
    CORVELNoiseKernels::process(y.data(), r.data(), count);
    return y;
}

// Seed whose two generator seeds are ij and kl.
constexpr std::int32_t seedOf(int ij, int kl) { return ij + 31329 * kl; }

} // namespace

// The generator's published check: seeds 1802 and 9373, after 20000 numbers the next six, times 2^24.
TEST(CORVELNoiseKernels, UniformSequenceMatchesTheGeneratorsReferenceValues) {
    const double rate = 48000;
    // A cut-off at half the rate gives d = 2 - cos(pi) = 3 and a coefficient of -2 + sqrt(8),
    // about 0.828, so the inversion below divides by a value well away from zero.
    Record r = makeRecord(seedOf(1802, 9373), 0.5, rate / 2, rate); // amplitude doubles to 1
    const double c = r[CORVELNoiseKernels::kFilterCoefficient];
    const std::vector<double> y = generate(r, 20006);
    // Undo the one-pole smoothing: state_n = state_{n-1} + (v - state_{n-1}) c with v = uni - 0.5; uni lies on a
    // grid of 2^-24, far coarser than the rounding of the inversion.
    const double expected[] = {6533892.0, 14220222.0, 7275067.0, 6172232.0, 8354498.0, 10633180.0};
    for (int m = 0; m < 6; ++m) {
        const int n = 20000 + m;
        // Solves state_n = state_{n-1} + (v - state_{n-1}) c for v. y[n] is the (n + 1)th output,
        // so m = 0 to 5 checks draws 20001 to 20006, the six after the first 20000.
        const double v = y[n - 1] + (y[n] - y[n - 1]) / c;
        // Adding 0.5 back gives the uniform, which is a multiple of 2^-24, so times 2^24 it rounds
        // to an exact integer.
        EXPECT_EQ(std::round((v + 0.5) * 16777216.0), expected[m]) << m;
    }
}

TEST(CORVELNoiseKernels, InitSetsTheGeneratorConstantsAndTheCutOffCoefficient) {
    // For 1000 Hz at 48000, cos(0.1309) is about 0.99144, so d is about 1.00856 and -0.00856 +
    // sqrt(0.0172) gives about 0.1225.
    Record r = makeRecord(seedOf(1802, 9373), 0.25, 1000, 48000);
    EXPECT_EQ(r[CORVELNoiseKernels::kCarry], 0.021602869033813477);
    EXPECT_EQ(r[CORVELNoiseKernels::kCarryStep], 0.45623308420181274);
    EXPECT_EQ(r[CORVELNoiseKernels::kCarryModulus], 0.9999998211860657);
    // Both table indices are int32 fields within the record; the second is read at offset 4 of the
    // same slot.
    EXPECT_EQ(tarn::readRecordInt32(r.data(), CORVELNoiseKernels::kIndices), 97);
    EXPECT_EQ(tarn::readRecordInt32(r.data(), CORVELNoiseKernels::kIndices, 4), 33);
    // init doubles the stored amplitude: 0.25 becomes 0.5.
    EXPECT_EQ(r[CORVELNoiseKernels::kAmplitude], 0.5);
    EXPECT_EQ(r[CORVELNoiseKernels::kFilterState], 0.0);
    // d = 2 - cos(2 pi 1000 / 48000); coefficient (1 - d) + sqrt(d^2 - 1)
    EXPECT_NEAR(r[CORVELNoiseKernels::kFilterCoefficient], 0.12253058771078568, 1e-15);
    for (int j = 0; j < 97; ++j) {
        const double u = r[CORVELNoiseKernels::kTable + j];
        ASSERT_GE(u, 0.0);
        ASSERT_LT(u, 1.0);
        // Each table entry must be a multiple of 2^-24 in [0, 1).
        ASSERT_EQ(u, std::ldexp(std::round(std::ldexp(u, 24)), -24)) << "24-bit entries";
    }
}

TEST(CORVELNoiseKernels, SequencesRepeatPerSeedAndInvalidSeedsFallBackToTheDefaults) {
    Record a = makeRecord(12345, 1, 3000, 44100), b = makeRecord(12345, 1, 3000, 44100);
    const std::vector<double> ya = generate(a, 5000);
    EXPECT_EQ(ya, generate(b, 5000));
    Record c = makeRecord(12346, 1, 3000, 44100);
    EXPECT_NE(ya, generate(c, 5000));

    Record def = makeRecord(seedOf(1802, 9373), 1, 3000, 44100);
    const std::vector<double> yd = generate(def, 3000);
    // Negative seeds, the most negative int32 among them, must give exactly the output of the 1802
    // and 9373 pair.
    for (std::int32_t seed : {-1, -31329, std::numeric_limits<std::int32_t>::min()}) {
        Record n = makeRecord(seed, 1, 3000, 44100);
        EXPECT_EQ(generate(n, 3000), yd) << seed;
    }
    Record zero = makeRecord(0, 1, 3000, 44100); // ij = kl = 0 is a valid seed pair
    EXPECT_NE(generate(zero, 3000), yd);
}

TEST(CORVELNoiseKernels, OutputIsCentredAndBoundedByTheAmplitude) {
    Record r = makeRecord(777, 0.1, 20000, 44100);
    const std::vector<double> y = generate(r, 100000);
    double sum = 0;
    for (double v : y) {
        // Amplitude 0.1 doubles to 0.2 and the centred uniform lies in [-0.5, 0.5), so each raw
        // value is within 0.1. The coefficient here is about 0.826, which mixes old state and new
        // value, so the output keeps that bound.
        ASSERT_LE(std::fabs(v), 0.1);
        sum += v;
    }
    // Over 100000 samples the centred draws average out close to zero.
    EXPECT_NEAR(sum / y.size(), 0.0, 1e-3);
}

TEST(CORVELNoiseKernels, OneBlockAndIrregularChunksGiveTheSameOutput) {
    // b copies the record before a is used, so both start from identical bits.
    Record a = makeRecord(4242, 1, 500, 96000), b = a;
    const std::vector<double> whole = generate(a, 3000);
    std::vector<double> split(3000);
    std::mt19937 rng(1);
    std::uniform_int_distribution<int> len(1, 123);
    int pos = 0;
    while (pos < 3000) {
        const int n = std::min(len(rng), 3000 - pos);
        CORVELNoiseKernels::process(split.data() + pos, b.data(), n);
        pos += n;
    }
    EXPECT_EQ(split, whole);
    CORVELNoiseKernels::process(split.data(), b.data(), 0);
    // A zero-count call must change nothing. The comparison is bytewise so that slots holding NaN,
    // or int32 fields, still count as equal when their bits match.
    for (int i = 0; i < CORVELNoiseKernels::kRecordSize; ++i)
        EXPECT_EQ(std::memcmp(&a[i], &b[i], 8), 0) << i;
}

TEST(CORVELNoiseKernels, KernelsAreInTheTableAndRunTheArrayRoutinesOnAContext) {
    EXPECT_EQ(tarn::ORVEL_fltnoisei.bufferCount, 1u);
    EXPECT_EQ(tarn::ORVEL_fltnoisei.outputMask, 0x1u);
    EXPECT_EQ(tarn::ORVEL_fltnoise.bufferCount, 2u);
    EXPECT_EQ(tarn::ORVEL_fltnoise.outputMask, 0x3u);
    EXPECT_EQ(tarn::CORVELKernelTable::global().find("ORVEL_fltnoisei"), &tarn::ORVEL_fltnoisei);
    EXPECT_EQ(tarn::CORVELKernelTable::global().find("ORVEL_fltnoise"), &tarn::ORVEL_fltnoise);

    Record r = makeRecord(99, 0.3, 2000, 44100);
    const std::vector<double> expect = generate(r, 700);

    std::unique_ptr<tarn::CORVELContext> context(new tarn::CORVELContext());
    const int32_t record = context->acquireBuffer(CORVELNoiseKernels::kRecordBytes);
    const int32_t out = context->acquireBuffer(700 * 8);
    double *p = context->bufferSamples(record);
    tarn::writeRecordInt32(p, CORVELNoiseKernels::kSeed, 99);
    p[CORVELNoiseKernels::kAmplitude] = 0.3;
    p[CORVELNoiseKernels::kCutoff] = 2000;
    // The init kernel takes the rate as its numeric argument with a count of 0 and works on the
    // record buffer. The two process calls of 300 and 400 samples continue the same record, and
    // the second writes 300 samples further into the output.
    context->queueKernel(tarn::ORVEL_fltnoisei, 0, 44100, record);
    context->queueKernel(tarn::ORVEL_fltnoise, 300, 0, out, record);
    context->queueKernel(tarn::ORVEL_fltnoise, 400, 0, tarn::orvelOffsetHandle(out, 300 * 8), record);
    const double *y = context->bufferSamples(out);
    EXPECT_EQ(std::vector<double>(y, y + 700), expect);
}
