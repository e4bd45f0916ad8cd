/*
 * Checks the windowed-sinc low-pass FIR generator loaded from an "audio:fltgen-firlp" element. The
 * fixture's design helper runs one design at 44100 Hz from "freq", "length" and optional "power"
 * values and returns the taps of its single set, reporting the list's latency through an optional
 * pointer. convolve gives the reference for the squaring that "power" asks for. The tests cover
 * the tap formula and half-width, symmetry, how power is rounded, half-widths under one sample,
 * and inputs that produce no set.
 */
#include "Audio/Filters/CAudioFilterFIRLPGen.h"

#include "Support/FilterGenTestSupport.h"

#include <cmath>
#include <numbers>
#include <numeric>

namespace tarn::test {
namespace {

constexpr double kRate = 44100.0;

class FIRLPGenTest : public FilterGenTree {
protected:
    void SetUp() override {
        FilterGenTree::SetUp();
        ASSERT_EQ(loadGenerator("audio:fltgen-firlp"), "");
        generator = find<CAudioFilterFIRLPGen>("audio.flt.gen");
        ASSERT_NE(generator, nullptr);
    }
    // The one set of a design, and the list's latency.
    std::vector<double> design(const DesignValues &values, int32_t *latency = nullptr) {
        CAudioFilterCoeffList list;
        makeInto(*generator, list, kRate, values);
        if (latency != nullptr)
            *latency = list.latency;
        if (list.sets.count() != 1) {
            ADD_FAILURE() << list.sets.count() << " sets";
            return {};
        }
        EXPECT_TRUE(list.sets[0]->isFIR());
        return numeratorOf(*list.sets[0]);
    }
    // Full linear convolution: every product a[i] × b[j] lands at i + j, giving a.size() +
    // b.size() - 1 values.
    static std::vector<double> convolve(const std::vector<double> &a, const std::vector<double> &b) {
        std::vector<double> out(a.size() + b.size() - 1, 0.0);
        for (size_t i = 0; i < a.size(); ++i)
            for (size_t j = 0; j < b.size(); ++j)
                out[i + j] += a[i] * b[j];
        return out;
    }
    CAudioFilterFIRLPGen *generator = nullptr;
};

// The resampler's two filters: tap counts, centres and latencies before and after the squaring.
TEST_F(FIRLPGenTest, SteepAndSoftConfigurations) {
    struct Case {
        const char *name;
        double freq, length;
        int32_t plainTaps;
        double centre;
        int32_t squaredTaps, latency;
    };
    // Half-width X = rate² × length / freq / 8, with 2 floor(X) + 1 taps: steep gives 44100 × 253
    // / (10788 × 8) ≈ 129.28, so 259 taps; soft gives 13.78, so 27. The centre is 2 freq / rate,
    // e.g. 21576 / 44100.
    const Case cases[] = {
        {"steep", 10788.0, 253.0 / 44100.0, 259, 0.4892517006802721, 518, 258},
        {"soft", 12000.0, 30.0 / 44100.0, 27, 0.54421768707483, 54, 26},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        int32_t plainLatency = 0, squaredLatency = 0;
        const std::vector<double> plain = design({{"freq", c.freq}, {"length", c.length}}, &plainLatency);
        ASSERT_EQ(static_cast<int32_t>(plain.size()), c.plainTaps);
        EXPECT_EQ(plainLatency, (c.plainTaps - 1) / 2);
        // The window comes from recurrences, which carry the last-bit differences of the runtime's sin and
        // cos seeds along: the centre is 2 freq / rate to a few units in the 15th digit.
        EXPECT_NEAR(plain[plainLatency], c.centre, 1e-14);
        EXPECT_NEAR(plain[plainLatency], 2 * c.freq / kRate, 1e-14);
        for (int32_t i = 0; i < plainLatency; ++i)
            ASSERT_NEAR(plain[i], plain[plain.size() - 1 - i], 1e-14) << i;

        const std::vector<double> squared =
            design({{"freq", c.freq}, {"length", c.length}, {"power", 1.0}}, &squaredLatency);
        // One squaring doubles the count: 2 × 259 = 518 taps, one more than the 517 of the full
        // convolution, and the latency doubles to 2 × 129 = 258.
        ASSERT_EQ(static_cast<int32_t>(squared.size()), c.squaredTaps);
        EXPECT_EQ(squaredLatency, c.latency);
        // The impulse convolved with itself; the last tap is zero up to rounding.
        const std::vector<double> expected = convolve(plain, plain);
        for (int32_t i = 0; i + 1 < c.squaredTaps; ++i)
            ASSERT_NEAR(squared[i], expected[i], 1e-14) << i;
        EXPECT_NEAR(squared.back(), 0.0, 1e-14);
    }
    // The window's taps are not normalised.
    const std::vector<double> steep = design({{"freq", 10788.0}, {"length", 253.0 / 44100.0}});
    EXPECT_TRUE(matchesPrinted(std::accumulate(steep.begin(), steep.end(), 0.0), "0.9999999"));
}

TEST_F(FIRLPGenTest, TapsFollowTheWindowedSinc) {
    const double freq = 5000.0, length = 0.004;
    int32_t latency = 0;
    const std::vector<double> taps = design({{"freq", freq}, {"length", length}}, &latency);
    // Here X = 1944810000 × 0.004 / 5000 / 8 ≈ 194.48, so 194 taps on each side of the centre and
    // 389 in all.
    const double X = kRate * kRate * length / freq * 0.125;
    const int32_t N = static_cast<int32_t>(std::floor(X));
    ASSERT_EQ(latency, N);
    ASSERT_EQ(static_cast<int32_t>(taps.size()), 2 * N + 1);
    // beta = π / X puts the window's zero at |n| = X, just beyond the outermost tap n = N.
    const double omega = 2 * std::numbers::pi * freq / kRate, beta = std::numbers::pi / X;
    for (int32_t n = -N; n <= N; ++n) {
        const double window = 0.42 + 0.5 * std::cos(beta * n) + 0.08 * std::cos(2 * beta * n);
        // At n = 0 the sinc takes its limit ω / π, which equals 2 freq / rate.
        const double sinc = n == 0 ? omega / std::numbers::pi : std::sin(omega * n) / (std::numbers::pi * n);
        ASSERT_NEAR(taps[n + N], sinc * window, 1e-13) << n;
    }
}

TEST_F(FIRLPGenTest, PowerIsRoundedHalfAwayFromZero) {
    const double freq = 12000.0, length = 30.0 / 44100.0;
    struct Case {
        const char *what;
        DesignValues values;
        int32_t taps, latency;
    };
    // 0.4 rounds to 0 and 0.5 to 1; -0.5 and -3 round to negative counts, which square nothing,
    // like 0. Each squaring doubles both taps and latency: 27, 54, 108 taps with latency 13, 26,
    // 52.
    const Case cases[] = {
        {"absent", {{"freq", freq}, {"length", length}}, 27, 13},
        {"0", {{"freq", freq}, {"length", length}, {"power", 0.0}}, 27, 13},
        {"0.4", {{"freq", freq}, {"length", length}, {"power", 0.4}}, 27, 13},
        {"-3", {{"freq", freq}, {"length", length}, {"power", -3.0}}, 27, 13},
        {"-0.5", {{"freq", freq}, {"length", length}, {"power", -0.5}}, 27, 13},
        {"0.5", {{"freq", freq}, {"length", length}, {"power", 0.5}}, 54, 26},
        {"2", {{"freq", freq}, {"length", length}, {"power", 2.0}}, 108, 52},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        int32_t latency = -1;
        EXPECT_EQ(static_cast<int32_t>(design(c.values, &latency).size()), c.taps);
        EXPECT_EQ(latency, c.latency);
    }
    // Two squarings: the impulse convolved with itself three times.
    const std::vector<double> plain = design({{"freq", freq}, {"length", length}});
    // Convolving four 27-tap copies gives 4 × 27 - 3 = 105 taps, three fewer than the design's
    // 108.
    const std::vector<double> twice = convolve(convolve(plain, plain), convolve(plain, plain));
    const std::vector<double> squared = design({{"freq", freq}, {"length", length}, {"power", 2.0}});
    for (size_t i = 0; i < twice.size(); ++i)
        ASSERT_NEAR(squared[i], twice[i], 1e-14) << i;
    // The three trailing taps beyond the convolution must be zero up to rounding.
    for (size_t i = twice.size(); i < squared.size(); ++i)
        EXPECT_NEAR(squared[i], 0.0, 1e-14) << i;
}

TEST_F(FIRLPGenTest, HalfWidthsBelowOneSampleAndMissingValues) {
    // X = 44100^2 * 1e-5 / 20000 / 8 = 0.12
    int32_t latency = -1;
    // With X = 0.12, floor(X) = 0 leaves one tap, the centre value 2 × 20000 / 44100 ≈ 0.907.
    const std::vector<double> one = design({{"freq", 20000.0}, {"length", 1e-5}}, &latency);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_NEAR(one[0], 2 * 20000.0 / kRate, 1e-15);
    EXPECT_EQ(latency, 0);
    // Squaring a single tap gives its square and one trailing zero, and the latency, 2 × 0, stays
    // 0.
    const std::vector<double> squared = design({{"freq", 20000.0}, {"length", 1e-5}, {"power", 1.0}}, &latency);
    ASSERT_EQ(squared.size(), 2u);
    EXPECT_NEAR(squared[0], one[0] * one[0], 1e-15);
    EXPECT_NEAR(squared[1], 0.0, 1e-15);
    EXPECT_EQ(latency, 0);
    // A length of 0 is the same single tap.
    EXPECT_EQ(design({{"freq", 20000.0}, {"length", 0.0}}).size(), 1u);

    // Each of these leaves the list untouched: a missing freq or length, a negative length, a zero
    // freq, or a length whose half-width (X ≈ 2.4e14 at 1000 Hz) is too large. Unlike the Hilbert
    // generator, a negative length here makes no set rather than a zero tap.
    const DesignValues unusable[] = {
        {{"length", 0.001}},
        {{"freq", 1000.0}},
        {{"freq", 1000.0}, {"length", -0.001}},
        {{"freq", 0.0}, {"length", 0.001}},
        {{"freq", 1000.0}, {"length", 1e9}}, // more taps than an array holds
    };
    for (const DesignValues &values : unusable) {
        CAudioFilterCoeffList list;
        list.latency = 2;
        makeInto(*generator, list, kRate, values);
        EXPECT_EQ(list.sets.count(), 0);
        EXPECT_EQ(list.latency, 2);
    }
}

} // namespace
} // namespace tarn::test
