/*
 * Tests the RBJ biquad generator: worked coefficient sets for a low-pass and a shelf, and the
 * response and kernel-set key of each type from 0 to 10. It also tests how the is-q and is-type2
 * flags turn bw into alpha, what is-inverted negates, and which missing values or frequencies make
 * a design append nothing. Each case loads one generator through make() into the FilterGenTree and
 * designs at 44.1 kHz. The section is then read back through numeratorOf, denominatorOf and
 * responseAt.
 */
#include "Audio/Filters/CAudioFilterRBJGen.h"

#include "Support/FilterGenTestSupport.h"

#include "Audio/CORVELContext.h"
#include "Audio/Filters/CORVELFilterWorkspace.h"

#include <cmath>
#include <numbers>
#include <memory>

namespace tarn::test {
namespace {

constexpr double kRate = 44100.0;

class RBJGenTest : public FilterGenTree {
protected:
    // A generator of the type with flags; null when the load fails.
    CAudioFilterRBJGen *make(const char *type, const char *isQ = "false", const char *isType2 = "false",
                             const char *isInverted = "false") {
        return makeGenerator<CAudioFilterRBJGen>(
            "audio:fltgen-rbj", {{"type", type}, {"is-q", isQ}, {"is-type2", isType2}, {"is-inverted", isInverted}});
    }
};

TEST_F(RBJGenTest, WorkedDesigns) {
    struct Case {
        const char *type;
        double freq, gain, bw;
        std::vector<const char *> numerator, denominator;
        int32_t key;
    };
    // A 1 kHz low-pass at bw 1 lands on key 12, and a 143 Hz type-7 shelf with gain 2 lands on key
    // 11. Neither adds latency.
    const Case cases[] = {
        {"0", 1000.0, 1.0, 1.0, {"0.00482327", "0.00964654", "0.00482327"}, {"-1.88478", "0.904074"}, 12},
        {"7", 143.0, 2.0, 3.1, {"1.00905", "-1.95621", "0.947735"}, {"-1.95636", "0.956642"}, 11},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.type);
        CAudioFilterRBJGen *generator = make(c.type);
        ASSERT_NE(generator, nullptr);
        auto context = std::make_unique<CORVELContext>();
        CAudioFilterCoeffList list;
        makeInto(*generator, list, kRate, {{"freq", c.freq}, {"gain", c.gain}, {"bw", c.bw}}, context.get());
        ASSERT_EQ(list.sets.count(), 1);
        expectPrinted(numeratorOf(*list.sets[0]), c.numerator);
        expectPrinted(denominatorOf(*list.sets[0]), c.denominator);
        EXPECT_EQ(list.sets[0]->kernelSet, CORVELFilterWorkspace::standardKernelSet(context.get(), c.key));
        EXPECT_EQ(list.latency, 0);
    }
}

// Every type against what its design promises, and the kernel set of its biquad kind.
TEST_F(RBJGenTest, EachTypeHasItsResponseAndKind) {
    const double freq = 3000.0, gain = 2.5, bw = 1.2;
    const double w0 = 2 * std::numbers::pi * freq / kRate;
    // alpha in the octave reading, the same form as the first case of BandwidthReadings. The
    // expected peaks of types 3 and 10 are built from it.
    const double alpha = std::sin(w0) * std::sinh(std::log(2.0) / 2 * bw * w0 / std::sin(w0));
    struct Point {
        double w;
        double magnitude;
    };
    struct Case {
        const char *type;
        int32_t key;
        std::vector<Point> points;
    };
    // Keys: 12 for the low-pass, 13 for the high-pass, 14 for both band-passes, 15 for the notch
    // and 11 for the rest. Type 3 peaks at sin w0 / (2 alpha) and type 10 at sin w0 / alpha, while
    // type 5 has unit magnitude at every tested point.
    const Case cases[] = {
        {"0", 12, {{0.0, 1.0}, {std::numbers::pi, 0.0}}},
        {"1", 13, {{0.0, 0.0}, {std::numbers::pi, 1.0}}},
        {"2", 14, {{0.0, 0.0}, {w0, 1.0}, {std::numbers::pi, 0.0}}},
        {"3", 14, {{0.0, 0.0}, {w0, std::sin(w0) / (2 * alpha)}}},
        {"4", 15, {{0.0, 1.0}, {w0, 0.0}, {std::numbers::pi, 1.0}}},
        {"5", 11, {{0.0, 1.0}, {0.3, 1.0}, {w0, 1.0}, {2.0, 1.0}}},
        {"6", 11, {{0.0, 1.0}, {w0, gain}, {std::numbers::pi, 1.0}}},
        {"7", 11, {{0.0, gain}, {std::numbers::pi, 1.0}}},
        {"8", 11, {{0.0, 1.0}, {std::numbers::pi, gain}}},
        {"10", 11, {{0.0, 1.0}, {w0, std::sin(w0) / alpha}, {std::numbers::pi, 1.0}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.type);
        CAudioFilterRBJGen *generator = make(c.type);
        ASSERT_NE(generator, nullptr);
        auto context = std::make_unique<CORVELContext>();
        CAudioFilterCoeffList list;
        makeInto(*generator, list, kRate, {{"freq", freq}, {"gain", gain}, {"bw", bw}}, context.get());
        ASSERT_EQ(list.sets.count(), 1);
        EXPECT_EQ(list.sets[0]->kernelSet, CORVELFilterWorkspace::standardKernelSet(context.get(), c.key));
        for (const Point &p : c.points)
            EXPECT_NEAR(std::abs(responseAt(*list.sets[0], p.w)), p.magnitude, 1e-9) << "at " << p.w;
    }
    // Type 10 is -1 at half the rate; type 9 is an all-pass with its pole radius taken from "bw".
    CAudioFilterRBJGen *resonance = make("10");
    CAudioFilterCoeffList list;
    makeInto(*resonance, list, kRate, {{"freq", freq}, {"gain", gain}, {"bw", bw}});
    EXPECT_NEAR(responseAt(*list.sets[0], std::numbers::pi).real(), -1.0, 1e-12);
    CAudioFilterRBJGen *allPass = make("9");
    CAudioFilterCoeffList radius;
    makeInto(*allPass, radius, kRate, {{"freq", freq}, {"gain", gain}, {"bw", 0.9}});
    ASSERT_EQ(radius.sets.count(), 1);
    // With bw 0.9 taken as the radius r, a2 = r^2 = 0.81 and a1 = -2 r cos w0. Unit magnitude at
    // each tested w confirms the all-pass.
    EXPECT_NEAR(radius.sets[0]->denominator[1], 0.81, 1e-15);
    EXPECT_NEAR(radius.sets[0]->denominator[0], -2 * 0.9 * std::cos(w0), 1e-15);
    for (double w : {0.0, 0.5, w0, 2.5, std::numbers::pi})
        EXPECT_NEAR(std::abs(responseAt(*radius.sets[0], w)), 1.0, 1e-12) << w;
}

// At gain 1 the shelf's numerator equals its denominator exactly (b0 = 1, b1 = a1, b2 = a2), so
// the section passes its input unchanged.
TEST_F(RBJGenTest, ShelvesAtUnityGainAreFlat) {
    for (const char *type : {"7", "8"}) {
        SCOPED_TRACE(type);
        CAudioFilterRBJGen *generator = make(type);
        CAudioFilterCoeffList list;
        makeInto(*generator, list, kRate, {{"freq", 500.0}, {"gain", 1.0}, {"bw", 2.0}});
        ASSERT_EQ(list.sets.count(), 1);
        const CAudioFilterCoeffSet &set = *list.sets[0];
        EXPECT_EQ(set.numerator[0], 1.0);
        EXPECT_EQ(set.numerator[1], set.denominator[0]);
        EXPECT_EQ(set.numerator[2], set.denominator[1]);
    }
}

// Type 2 at gain 1 is the 0 dB band-pass. is-q reads bw as Q, and is-type2 drops the w0 / sin w0
// factor from the octave reading.
TEST_F(RBJGenTest, BandwidthReadings) {
    const double freq = 2000.0, bw = 0.7;
    const double w0 = 2 * std::numbers::pi * freq / kRate;
    struct Case {
        const char *isQ, *isType2;
        double alpha;
    };
    const Case cases[] = {
        {"false", "false", std::sin(w0) * std::sinh(std::log(2.0) / 2 * bw * w0 / std::sin(w0))},
        {"false", "true", std::sin(w0) * std::sinh(std::log(2.0) / 2 * bw)},
        {"true", "false", std::sin(w0) / (2 * bw)},
        {"true", "true", std::sin(w0) / (2 * bw)}, // with is-q, is-type2 plays no part
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.isQ) + "/" + c.isType2);
        CAudioFilterRBJGen *generator = make("2", c.isQ, c.isType2);
        ASSERT_NE(generator, nullptr);
        CAudioFilterCoeffList list;
        makeInto(*generator, list, kRate, {{"freq", freq}, {"gain", 1.0}, {"bw", bw}});
        ASSERT_EQ(list.sets.count(), 1);
        // The 0 dB band-pass is alpha / (1 + alpha) in b0.
        EXPECT_NEAR(list.sets[0]->numerator[0], c.alpha / (1 + c.alpha), 1e-14);
    }
    // The shelf's beta follows the reading: with is-q it is sin w0 sqrt(A) / Q.
    CAudioFilterRBJGen *shelf = make("7", "true");
    CAudioFilterCoeffList list;
    makeInto(*shelf, list, kRate, {{"freq", freq}, {"gain", 4.0}, {"bw", bw}});
    ASSERT_EQ(list.sets.count(), 1);
    // Gain 4 gives A = 2, so A is the square root of the gain passed in.
    const double A = 2.0, c = std::cos(w0), beta = std::sin(w0) * std::sqrt(A) / bw;
    EXPECT_NEAR(list.sets[0]->numerator[0], A * (beta + (A + 1) - (A - 1) * c) / (beta + (A + 1) + (A - 1) * c), 1e-14);
}

// For types 0 to 10, is-inverted negates every numerator value of types 0 and 1 only. Every other
// numerator, and every denominator, must stay exactly equal.
TEST_F(RBJGenTest, InversionNegatesOnlyTheLowAndHighPassNumerators) {
    for (int type = 0; type <= 10; ++type) {
        const std::string text = std::to_string(type);
        SCOPED_TRACE(text);
        // Type 9 reads bw as a pole radius, so it gets 0.8 rather than 1.
        const DesignValues values{{"freq", 1500.0}, {"gain", 2.0}, {"bw", type == 9 ? 0.8 : 1.0}};
        CAudioFilterCoeffList plain, inverted;
        makeInto(*make(text.c_str()), plain, kRate, values);
        makeInto(*make(text.c_str(), "false", "false", "true"), inverted, kRate, values);
        ASSERT_EQ(plain.sets.count(), 1);
        ASSERT_EQ(inverted.sets.count(), 1);
        std::vector<double> expected = numeratorOf(*plain.sets[0]);
        if (type <= 1)
            for (double &b : expected)
                b = -b;
        EXPECT_EQ(numeratorOf(*inverted.sets[0]), expected);
        EXPECT_EQ(denominatorOf(*inverted.sets[0]), denominatorOf(*plain.sets[0]));
    }
}

TEST_F(RBJGenTest, MissingValuesAndFrequenciesAboveHalfTheRateAppendNothing) {
    CAudioFilterRBJGen *lowPass = make("0");
    ASSERT_NE(lowPass, nullptr);
    const DesignValues cases[] = {
        {{"gain", 1.0}, {"bw", 1.0}},
        {{"freq", 1000.0}, {"bw", 1.0}}, // "gain" is needed even by the low-pass
        {{"freq", 1000.0}, {"gain", 1.0}},
        {{"freq", 22050.0001}, {"gain", 1.0}, {"bw", 1.0}},
        // At exactly half the rate the octave reading divides by a vanishing sin w0.
        {{"freq", 22050.0}, {"gain", 1.0}, {"bw", 1.0}},
    };
    // Every case must leave the list untouched: no set appended and latency still 3.
    for (const DesignValues &values : cases) {
        CAudioFilterCoeffList list;
        list.latency = 3;
        makeInto(*lowPass, list, kRate, values);
        EXPECT_EQ(list.sets.count(), 0);
        EXPECT_EQ(list.latency, 3);
    }
    // Read as Q, half the rate is designed: the cookbook's section at w0 = pi.
    CAudioFilterRBJGen *qLowPass = make("0", "true");
    CAudioFilterCoeffList list;
    // Here bw 0.7 is read as Q.
    makeInto(*qLowPass, list, kRate, {{"freq", 22050.0}, {"gain", 1.0}, {"bw", 0.7}});
    ASSERT_EQ(list.sets.count(), 1);
    EXPECT_NEAR(list.sets[0]->numerator[0], 1.0, 1e-12);
    EXPECT_NEAR(list.sets[0]->denominator[0], 2.0, 1e-12);
}

class RBJGenTypes : public GeneratorTypes<CAudioFilterRBJGen> {};

TEST_P(RBJGenTypes, TypesOutsideTheTableFailTheLoad) {
    // A generator that loads in these cases must report all three flags off.
    if (CAudioFilterRBJGen *generator = loadCase("audio:fltgen-rbj")) {
        EXPECT_FALSE(generator->isQ() || generator->isType2() || generator->isInverted());
    }
}

// Types 11 and -1 fail the load with the message shown, and 10 loads as type 10.
INSTANTIATE_TEST_SUITE_P(Types, RBJGenTypes,
                         ::testing::Values(TypeCase{"11", "Invalid filter type '11' specified.", 0},
                                           TypeCase{"-1", "Invalid filter type '-1' specified.", 0},
                                           TypeCase{"10", "", 10}, TypeCase{"lowpass", "", 0}), // not a number: type 0
                         typeCaseName);

} // namespace
} // namespace tarn::test
