/*
 * Checks the sine oscillator kernels. makeRecord puts frequency and amplitude into a parameter
 * record and calls init with the sample rate; process then writes samples and advances the state
 * kept in that record. The tests compare the output with a long double sine starting from phase
 * zero. They require chunked calls to match one whole call bit for bit. They also run the same
 * init-then-process pair through a context as the table kernels ORVEL_sinei and ORVEL_sine.
 */
#include "Audio/Filters/CORVELOscillatorKernels.h"

#include "Audio/CORVELContext.h"
#include "Audio/Filters/CORVELKernelTable.h"
#include "Support/DebugLogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <numbers>
#include <vector>

using tarn::CORVELOscillatorKernels;

namespace {

using Record = std::array<double, CORVELOscillatorKernels::kRecordSize>;

// Only frequency and amplitude are set before init; value-initialisation zeroes every other slot,
// so the starting state depends only on these two values, the rate and init.
Record makeRecord(double frequency, double amplitude, double rate) {
    Record r{};
    r[CORVELOscillatorKernels::kFrequency] = frequency;
    r[CORVELOscillatorKernels::kAmplitude] = amplitude;
    CORVELOscillatorKernels::init(r.data(), rate);
    return r;
}

} // namespace

TEST(CORVELOscillatorKernels, ProducesASineFromPhaseZero) {
    struct SCase {
        double frequency, amplitude, rate;
    } cases[] = {{1000, 1, 48000}, {440, 0.25, 44100}, {19000, 2, 44100}, {1, 0.5, 192000}};
    for (const SCase &k : cases) {
        Record r = makeRecord(k.frequency, k.amplitude, k.rate);
        std::vector<double> y(20000);
        CORVELOscillatorKernels::process(y.data(), r.data(), 20000);
        EXPECT_EQ(y[0], 0.0);
        for (int n = 0; n < 20000; ++n) {
            // The phase advances by 2π times frequency over rate per sample; for example 1000 Hz
            // at 48000 gives 2π/48 radians per sample.
            const long double ref =
                k.amplitude * std::sin(2 * std::numbers::pi_v<long double> * k.frequency * n / k.rate);
            // The recurrence accumulates rounding, most at low frequencies.
            ASSERT_NEAR(y[n], static_cast<double>(ref), 1e-8 * k.amplitude) << k.frequency << " at " << n;
        }
    }
}

TEST(CORVELOscillatorKernels, OneBlockAndIrregularChunksGiveTheSameOutput) {
    // b is a copy of the freshly initialised a, so both runs start from identical state.
    Record a = makeRecord(1234.5, 0.7, 44100), b = a;
    std::vector<double> whole(1000), split(1000);
    CORVELOscillatorKernels::process(whole.data(), a.data(), 1000);
    // The chunk sizes add up to exactly 1000 and include one-sample chunks.
    const int chunks[] = {1, 2, 3, 5, 8, 13, 21, 34, 55, 89, 144, 233, 392};
    int pos = 0;
    for (int n : chunks) {
        CORVELOscillatorKernels::process(split.data() + pos, b.data(), n);
        pos += n;
    }
    ASSERT_EQ(pos, 1000);
    EXPECT_EQ(split, whole);
    // Equal records afterwards show that all running state lives in the record and ends the same
    // however the work was split.
    EXPECT_EQ(a, b);
}

TEST(CORVELOscillatorKernels, KernelsAreInTheTableAndRunTheArrayRoutinesOnAContext) {
    EXPECT_EQ(tarn::ORVEL_sinei.bufferCount, 1u);
    EXPECT_EQ(tarn::ORVEL_sinei.outputMask, 0x1u);
    EXPECT_EQ(tarn::ORVEL_sine.bufferCount, 2u);
    EXPECT_EQ(tarn::ORVEL_sine.outputMask, 0x3u);
    EXPECT_EQ(tarn::CORVELKernelTable::global().find("ORVEL_sinei"), &tarn::ORVEL_sinei);
    EXPECT_EQ(tarn::CORVELKernelTable::global().find("ORVEL_sine"), &tarn::ORVEL_sine);

    Record r = makeRecord(997, 0.5, 48000);
    std::vector<double> expect(300);
    CORVELOscillatorKernels::process(expect.data(), r.data(), 300);

    std::unique_ptr<tarn::CORVELContext> context(new tarn::CORVELContext());
    // Sizes are in bytes at eight per double: six doubles for the record and 300 for the output.
    const int32_t record = context->acquireBuffer(6 * 8), out = context->acquireBuffer(300 * 8);
    double *p = context->bufferSamples(record);
    p[CORVELOscillatorKernels::kFrequency] = 997;
    p[CORVELOscillatorKernels::kAmplitude] = 0.5;
    // For ORVEL_sinei the count is 0 and the constant carries the sample rate; the record is its
    // only buffer and the one it writes.
    context->queueKernel(tarn::ORVEL_sinei, 0, 48000, record);
    // ORVEL_sine takes the output first and the record second; its mask 0x3 marks both as written.
    context->queueKernel(tarn::ORVEL_sine, 300, 0, out, record);
    const double *y = context->bufferSamples(out);
    // Results are read straight after queueing, so the test relies on the queued kernels having
    // run by then.
    EXPECT_EQ(std::vector<double>(y, y + 300), expect);
}
