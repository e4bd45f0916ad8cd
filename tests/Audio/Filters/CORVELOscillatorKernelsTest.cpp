#include "Audio/Filters/CORVELOscillatorKernels.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <numbers>
#include <vector>

using tarn::CORVELOscillatorKernels;

namespace {

using Record = std::array<double, CORVELOscillatorKernels::kRecordSize>;

Record makeRecord(double frequency, double amplitude, double rate) {
    Record r{};
    r[CORVELOscillatorKernels::kFrequency] = frequency;
    r[CORVELOscillatorKernels::kAmplitude] = amplitude;
    CORVELOscillatorKernels::init(r.data(), rate);
    return r;
}

}  // namespace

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
            const long double ref =
                k.amplitude * std::sin(2 * std::numbers::pi_v<long double> * k.frequency * n / k.rate);
            // The recurrence accumulates rounding, most at low frequencies.
            ASSERT_NEAR(y[n], static_cast<double>(ref), 1e-8 * k.amplitude) << k.frequency << " at " << n;
        }
    }
}

TEST(CORVELOscillatorKernels, OneBlockAndIrregularChunksGiveTheSameOutput) {
    Record a = makeRecord(1234.5, 0.7, 44100), b = a;
    std::vector<double> whole(1000), split(1000);
    CORVELOscillatorKernels::process(whole.data(), a.data(), 1000);
    const int chunks[] = {1, 2, 3, 5, 8, 13, 21, 34, 55, 89, 144, 233, 392};
    int pos = 0;
    for (int n : chunks) {
        CORVELOscillatorKernels::process(split.data() + pos, b.data(), n);
        pos += n;
    }
    ASSERT_EQ(pos, 1000);
    EXPECT_EQ(split, whole);
    EXPECT_EQ(a, b);
}
