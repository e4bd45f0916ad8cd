/*
 * Tests the one-pole generator's three types: low-pass (0), high-pass (1) and high-pass with gain
 * (2). Each design is made at 44.1 kHz, and the tests check its coefficients, kernel-set key and
 * magnitude through responseAt. They also cover a frequency of zero, a frequency above half the
 * rate, a missing frequency, and the load error for types outside the table.
 */
#include "Audio/Filters/CAudioFilterLPHP1Gen.h"

#include "Support/FilterGenTestSupport.h"

#include "Audio/CORVELContext.h"
#include "Audio/Filters/CORVELFilterWorkspace.h"

#include <cmath>
#include <numbers>
#include <memory>

namespace tarn::test {
namespace {

constexpr double kRate = 44100.0;

class LPHP1GenTest : public FilterGenTree {
protected:
    CAudioFilterLPHP1Gen *make(const char *type) {
        return makeGenerator<CAudioFilterLPHP1Gen>("audio:fltgen-lphp1", {{"type", type}});
    }
};

// At 7 Hz the high-pass is p(1 - z^-1)/(1 - p z^-1), with one value p = pole(w0). Its gain at half
// the rate, 2p/(1+p), stays just under 1.
TEST_F(LPHP1GenTest, TheDCFilterPoleAt7Hz) {
    CAudioFilterLPHP1Gen *hp = make("1");
    ASSERT_NE(hp, nullptr);
    CAudioFilterCoeffList list;
    makeInto(*hp, list, kRate, {{"freq", 7.0}});
    ASSERT_EQ(list.sets.count(), 1);
    expectPrinted(numeratorOf(*list.sets[0]), {"0.999003", "-0.999003"});
    expectPrinted(denominatorOf(*list.sets[0]), {"-0.999003"});
    const double p = list.sets[0]->numerator[0];
    EXPECT_EQ(list.sets[0]->numerator[1], -p);
    EXPECT_EQ(list.sets[0]->denominator[0], -p);
    EXPECT_EQ(p, CAudioFilterLPHP1Gen::pole(7.0 * 6.283185307179586 / kRate));
    EXPECT_NEAR(std::abs(responseAt(*list.sets[0], std::numbers::pi)), 2 * p / (1 + p), 1e-12);
    EXPECT_LT(2 * p / (1 + p), 1.0);
}

TEST_F(LPHP1GenTest, GainsAtZeroAndAtTheFrequency) {
    struct Case {
        const char *type;
        int32_t key;
        double atZero, atFrequency;
    };
    // The low-pass (key 9) has unit gain at DC and sqrt(0.5) at freq. The gain form (key 16)
    // blocks DC and reaches 0.7079457843841379 at freq, at every tested frequency.
    const Case cases[] = {
        {"0", 9, 1.0, std::sqrt(0.5)},
        {"2", 16, 0.0, 0.7079457843841379},
    };
    for (const Case &c : cases) {
        CAudioFilterLPHP1Gen *generator = make(c.type);
        ASSERT_NE(generator, nullptr);
        for (double freq : {7.0, 100.0, 1000.0, 8000.0, 20000.0}) {
            SCOPED_TRACE(std::string(c.type) + " at " + std::to_string(freq));
            auto context = std::make_unique<CORVELContext>();
            CAudioFilterCoeffList list;
            makeInto(*generator, list, kRate, {{"freq", freq}}, context.get());
            ASSERT_EQ(list.sets.count(), 1);
            const CAudioFilterCoeffSet &set = *list.sets[0];
            EXPECT_EQ(set.kernelSet, CORVELFilterWorkspace::standardKernelSet(context.get(), c.key));
            EXPECT_NEAR(std::abs(responseAt(set, 0.0)), c.atZero, 1e-12);
            EXPECT_NEAR(std::abs(responseAt(set, 2 * std::numbers::pi * freq / kRate)), c.atFrequency, 1e-9);
        }
    }
    // The high-pass and its gain form share the pole; the gain form is the high-pass times S.
    CAudioFilterCoeffList plain, scaled;
    makeInto(*make("1"), plain, kRate, {{"freq", 1000.0}});
    makeInto(*make("2"), scaled, kRate, {{"freq", 1000.0}});
    ASSERT_EQ(plain.sets.count(), 1);
    ASSERT_EQ(scaled.sets.count(), 1);
    EXPECT_EQ(denominatorOf(*scaled.sets[0]), denominatorOf(*plain.sets[0]));
    // S is the ratio of the two b1 values, and b0 must scale by the same S. S exceeding 1 shows
    // the gain form lifts the high-pass.
    const double S = scaled.sets[0]->numerator[1] / plain.sets[0]->numerator[1];
    EXPECT_NEAR(scaled.sets[0]->numerator[0], plain.sets[0]->numerator[0] * S, 1e-15);
    EXPECT_GT(S, 1.0);
}

TEST_F(LPHP1GenTest, EdgesOfTheFrequency) {
    // freq 0: cos w0 = 1, k = 1, g = 0, p = 1.
    CAudioFilterCoeffList low, high, gain, folded, missing;
    makeInto(*make("0"), low, kRate, {{"freq", 0.0}});
    ASSERT_EQ(low.sets.count(), 1);
    EXPECT_EQ(numeratorOf(*low.sets[0]), (std::vector<double>{0.0, 0.0}));
    EXPECT_EQ(denominatorOf(*low.sets[0]), std::vector<double>{-1.0});
    makeInto(*make("1"), high, kRate, {{"freq", 0.0}});
    ASSERT_EQ(high.sets.count(), 1);
    EXPECT_EQ(numeratorOf(*high.sets[0]), (std::vector<double>{1.0, -1.0}));
    // The gain form has no -3 dB point at 0 Hz (0 / 0): no section rather than one that puts out NaN.
    makeInto(*make("2"), gain, kRate, {{"freq", 0.0}});
    EXPECT_EQ(gain.sets.count(), 0);
    // Above half the rate nothing is rejected: the frequency folds back.
    CAudioFilterLPHP1Gen *lp = make("0");
    makeInto(*lp, folded, kRate, {{"freq", 30000.0}});
    ASSERT_EQ(folded.sets.count(), 1);
    CAudioFilterCoeffList mirror;
    // 30000 Hz and 44100 - 30000 = 14100 Hz have the same cos w0, so both designs get the same
    // pole.
    makeInto(*lp, mirror, kRate, {{"freq", kRate - 30000.0}});
    EXPECT_NEAR(folded.sets[0]->denominator[0], mirror.sets[0]->denominator[0], 1e-12);
    // With no freq value the design appends nothing and leaves latency at 0.
    makeInto(*lp, missing, kRate, {{"gain", 7.0}});
    EXPECT_EQ(missing.sets.count(), 0);
    EXPECT_EQ(missing.latency, 0);
}

class LPHP1GenTypes : public GeneratorTypes<CAudioFilterLPHP1Gen> {};

TEST_P(LPHP1GenTypes, TypesOutsideTheTableFailTheLoad) { loadCase("audio:fltgen-lphp1"); }

// Types 3 and -1 fail the load with the message shown. Type 2 loads as 2, and with no type given
// the type is 0.
INSTANTIATE_TEST_SUITE_P(Types, LPHP1GenTypes,
                         ::testing::Values(TypeCase{"3", "Invalid filter type '3' specified.", 0},
                                           TypeCase{"-1", "Invalid filter type '-1' specified.", 0},
                                           TypeCase{"2", "", 2}, TypeCase{nullptr, "", 0}),
                         typeCaseName);

} // namespace
} // namespace tarn::test
