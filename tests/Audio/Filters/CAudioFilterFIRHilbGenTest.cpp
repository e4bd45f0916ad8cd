/*
 * Checks the Hilbert FIR generator that the fixture loads from an "audio:fltgen-firhilb" element
 * and finds at "audio.flt.gen". Each test designs into a CAudioFilterCoeffList with makeInto, a
 * sample rate and a "length" value, then inspects the set count, the list's latency and the
 * numerator taps. The taps are checked against a closed form centred at index latency, for phase
 * and gain with that delay taken out, for lengths that span nothing, and for latencies summing
 * across designs in one list.
 */
#include "Audio/Filters/CAudioFilterFIRHilbGen.h"

#include "Support/FilterGenTestSupport.h"

#include <cmath>
#include <numbers>
#include <complex>
#include <limits>

namespace tarn::test {
namespace {

class FIRHilbGenTest : public FilterGenTree {
protected:
    void SetUp() override {
        FilterGenTree::SetUp();
        ASSERT_EQ(loadGenerator("audio:fltgen-firhilb"), "");
        generator = find<CAudioFilterFIRHilbGen>("audio.flt.gen");
        ASSERT_NE(generator, nullptr);
    }
    CAudioFilterFIRHilbGen *generator = nullptr;
};

// At 44100 Hz, rate × length / 2 = 2.205; the design's delay is 3, giving 2 × 3 + 1 = 7 taps,
// non-zero only at odd distances from the centre.
TEST_F(FIRHilbGenTest, SevenTapsAtATenthOfAMillisecond) {
    CAudioFilterCoeffList list;
    makeInto(*generator, list, 44100.0, {{"length", 0.0001}});
    ASSERT_EQ(list.sets.count(), 1);
    EXPECT_TRUE(list.sets[0]->isFIR());
    EXPECT_EQ(list.latency, 3);
    expectPrinted(numeratorOf(*list.sets[0]), {"0.033248", "0", "0.264928", "0", "-0.264928", "0", "-0.033248"});
}

TEST_F(FIRHilbGenTest, DelaysOfTheConfigurationThatRuns) {
    struct Case {
        double rate;
        int32_t delay, taps;
    };
    // In every row the delay is the next whole number above rate × length / 2, and taps = 2 ×
    // delay + 1: at 44100 Hz, 1103.007 gives 1104 and 2209 taps.
    const Case cases[] = {{44100.0, 1104, 2209}, {48000.0, 1201, 2403},  {88200.0, 2207, 4415},
                          {96000.0, 2402, 4805}, {176400.0, 4413, 8827}, {192000.0, 4803, 9607}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.rate);
        CAudioFilterCoeffList list;
        makeInto(*generator, list, c.rate, {{"length", 0.050023}});
        ASSERT_EQ(list.sets.count(), 1);
        const CAudioFilterCoeffSet &set = *list.sets[0];
        EXPECT_EQ(list.latency, c.delay);
        ASSERT_EQ(set.numerator.count(), c.taps);
        const int32_t e = c.delay;
        // x is the unrounded half-width in samples, not the delay; W = π / x puts the window's
        // zero at |k| = x.
        const double x = c.rate * 0.5 * 0.050023, W = 2 * std::numbers::pi / (2 * x);
        EXPECT_EQ(set.numerator[e], 0.0);
        for (int32_t j = 1; j <= e; ++j) {
            ASSERT_EQ(set.numerator[e + j], -set.numerator[e - j]) << j;
            if (j % 2 == 0) {
                ASSERT_EQ(set.numerator[e - j], 0.0) << j;
            } else {
                // The closed form: -2 / (k pi) times the window at k = -j. The recurrences drift as they run:
                // a few parts in 10^10 after the 4800 steps of 192 kHz.
                const double k = -j;
                const double window = 0.42 + 0.5 * std::cos(k * W) + 0.08 * std::cos(2 * k * W);
                ASSERT_NEAR(set.numerator[e - j], -2.0 / (k * std::numbers::pi) * window, 1e-9) << j;
                // For odd j, -2 / (kπ) with k = -j is positive, so each tap left of the centre
                // must be positive and, by the antisymmetry, each tap right of it negative.
                ASSERT_GT(set.numerator[e - j], 0.0) << j;
            }
        }
        // Next to the centre: 2 / pi times a window just under 1.
        EXPECT_NEAR(set.numerator[e - 1], 2 / std::numbers::pi, 1e-5);
        EXPECT_LT(set.numerator[e - 1], 2 / std::numbers::pi);
    }
}

TEST_F(FIRHilbGenTest, LeadsByAQuarterTurnAtUnityGain) {
    CAudioFilterCoeffList list;
    makeInto(*generator, list, 44100.0, {{"length", 0.050023}});
    ASSERT_EQ(list.sets.count(), 1);
    const CAudioFilterCoeffSet &set = *list.sets[0];
    const std::pair<double, double> cases[] = {{50.0, 0.003}, {1000.0, 0.002}, {10000.0, 0.002}, {20000.0, 0.002}};
    for (const auto &[freq, tolerance] : cases) {
        SCOPED_TRACE(freq);
        const double w = 2 * std::numbers::pi * freq / 44100.0;
        // The response with the delay of e samples taken out.
        const std::complex<double> h = responseAt(set, w) * std::polar(1.0, w * list.latency);
        EXPECT_NEAR(std::abs(h), 1.0, tolerance);
        // With h[e+j] = -h[e-j], the delay-free response is 2i Σ h[e-j] sin(wj), a purely
        // imaginary number; the test expects it to lie along +i, a phase of π/2.
        EXPECT_NEAR(std::arg(h), std::numbers::pi / 2, 1e-9);
    }
    const double w50 = 2 * std::numbers::pi * 50.0 / 44100.0;
    EXPECT_NEAR(std::abs(responseAt(set, w50)), 0.998, 0.0005);
}

TEST_F(FIRHilbGenTest, LengthsWithoutSpan) {
    const double cases[] = {0.0, -0.01, -1e300, std::numeric_limits<double>::quiet_NaN()};
    for (double length : cases) {
        SCOPED_TRACE(length);
        CAudioFilterCoeffList list;
        // Pre-set to 4 so the check shows such a design adds no latency rather than resetting it.
        list.latency = 4;
        makeInto(*generator, list, 44100.0, {{"length", length}});
        ASSERT_EQ(list.sets.count(), 1);
        EXPECT_EQ(numeratorOf(*list.sets[0]), std::vector<double>{0.0});
        EXPECT_EQ(list.latency, 4);
    }
    CAudioFilterCoeffList none;
    // Without a length value, no set is made and the latency stays at 0.
    makeInto(*generator, none, 44100.0, {{"freq", 0.05}});
    EXPECT_EQ(none.sets.count(), 0);
    EXPECT_EQ(none.latency, 0);
}

TEST_F(FIRHilbGenTest, TwoDesignsInOneListAddTheirDelays) {
    CAudioFilterCoeffList list;
    makeInto(*generator, list, 44100.0, {{"length", 0.0001}});
    makeInto(*generator, list, 48000.0, {{"length", 0.050023}});
    EXPECT_EQ(list.sets.count(), 2);
    // The latency of the 44100 Hz design, 3, plus that of the 48000 Hz one, 1201.
    EXPECT_EQ(list.latency, 3 + 1201);
}

} // namespace
} // namespace tarn::test
