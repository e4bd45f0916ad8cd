/*
 * Tests the zembra filter generator's six types. From freq, gain and bw at 44.1 kHz, each design
 * yields one second-order coefficient set or none. The fixture's helpers build a generator of a
 * given type inside a FilterGenTree, design a list, and measure a set's magnitude response at a
 * frequency. The tests check printed coefficients, the gains at DC, at the centre and at Nyquist,
 * the treatment of unity gain and of a quarter-rate centre, the cases that append nothing, finite
 * output for inputs outside the valid ranges, and which type values fail the load.
 */
#include "Audio/Filters/CAudioFilterZembraGen.h"

#include "Support/FilterGenTestSupport.h"

#include "Audio/CORVELContext.h"
#include "Audio/Filters/CORVELFilterWorkspace.h"

#include <cmath>
#include <numbers>
#include <memory>

namespace tarn::test {
namespace {

constexpr double kRate = 44100.0;

class ZembraGenTest : public FilterGenTree {
protected:
    // Builds a fresh generator on each call, passing the type as a string attribute.
    CAudioFilterZembraGen *make(int type) {
        return makeGenerator<CAudioFilterZembraGen>("audio:fltgen-zembra", {{"type", std::to_string(type)}});
    }
    // The one set of a design at 44.1 kHz (no set: an empty list).
    std::unique_ptr<CAudioFilterCoeffList> design(int type, double freq, double gain, double bw,
                                                  CORVELContext *context = nullptr) {
        auto list = std::make_unique<CAudioFilterCoeffList>();
        CAudioFilterZembraGen *generator = make(type);
        EXPECT_NE(generator, nullptr);
        // If the generator could not be built, the list stays empty, and the callers' set-count
        // assertions catch that.
        if (generator != nullptr)
            makeInto(*generator, *list, kRate, {{"freq", freq}, {"gain", gain}, {"bw", bw}}, context);
        return list;
    }
    static double gainAt(const CAudioFilterCoeffList &list, double freq) {
        // Magnitude of the first set's response at the angle 2π f / rate; for example, 1000 Hz
        // gives about 0.1425 rad. Callers assert that a set exists first, because an empty list
        // has no sets[0].
        return std::abs(responseAt(*list.sets[0], 2 * std::numbers::pi * freq / kRate));
    }
};

TEST_F(ZembraGenTest, WorkedDesigns) {
    struct Case {
        int type;
        std::vector<const char *> numerator, denominator;
    };
    const Case cases[] = {
        {1, {"1.0384967794", "-1.90647459807", "0.887472738691"}, {"-1.90499303496", "0.924487954977"}},
        {2, {"1.03513972686", "-1.91313097786", "0.897554236754"}, {"-1.91164424193", "0.931207227681"}},
        {5, {"0.0783226394428", "-0.0608460016541", "-0.0174766377887"}, {"-1.88481893913", "0.904102405316"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.type);
        // Each case gets its own context, and the kernel set is compared with the standard one for
        // that same context.
        auto context = std::make_unique<CORVELContext>();
        auto list = design(c.type, 1000.0, 2.0, 1.0, context.get());
        ASSERT_EQ(list->sets.count(), 1);
        expectPrinted(numeratorOf(*list->sets[0]), c.numerator);
        expectPrinted(denominatorOf(*list->sets[0]), c.denominator);
        EXPECT_EQ(list->sets[0]->kernelSet, CORVELFilterWorkspace::standardKernelSet(context.get(), 11));
        // These designs add no latency.
        EXPECT_EQ(list->latency, 0);
    }
}

// Every type at 1 kHz, gain 2, one octave: the gains it is matched to.
TEST_F(ZembraGenTest, GainsAtDCCentreAndNyquist) {
    struct Case {
        int type;
        double dc, centre;
        const char *nyquist; // as printed; null: not matched to a printed value
    };
    // Types 0 to 2 return 1 at DC and reach the gain at the centre. Type 3 has zero DC gain and
    // the gain at the centre. Types 4 and 5 have zero DC gain and unity gain at the centre. A
    // Nyquist value is given only for the first three types.
    const Case cases[] = {
        {0, 1.0, 2.0, "1.00077"}, {1, 1.0, 2.0, "1.00077"}, {2, 1.0, 2.0, "1.00077"},
        {3, 0.0, 2.0, nullptr},   {4, 0.0, 1.0, nullptr},   {5, 0.0, 1.0, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.type);
        auto list = design(c.type, 1000.0, 2.0, 1.0);
        ASSERT_EQ(list->sets.count(), 1);
        EXPECT_NEAR(gainAt(*list, 0.0), c.dc, 1e-12);
        EXPECT_NEAR(gainAt(*list, 1000.0), c.centre, 1e-9);
        if (c.nyquist != nullptr) {
            EXPECT_TRUE(matchesPrinted(gainAt(*list, kRate / 2), c.nyquist));
        }
        // The band-pass types peak at the centre.
        if (c.type >= 3) {
            // Both 900 Hz and 1100 Hz fall below the centre value, so the peak lies between them.
            EXPECT_LT(gainAt(*list, 900.0), c.centre);
            EXPECT_LT(gainAt(*list, 1100.0), c.centre);
        }
    }
    // The general peaking form puts the band edges at half the gain in decibels.
    auto general = design(2, 1000.0, 2.0, 1.0);
    // One octave around 1 kHz puts the edges at 1000/√2 ≈ 707 Hz and 1000·√2 ≈ 1414 Hz. √2 is 3.01
    // dB, half of the 6.02 dB of gain 2.
    EXPECT_NEAR(gainAt(*general, 1000.0 * std::sqrt(0.5)), std::sqrt(2.0), 2e-3);
    EXPECT_NEAR(gainAt(*general, 1000.0 * std::sqrt(2.0)), std::sqrt(2.0), 2e-3);
}

TEST_F(ZembraGenTest, UnityGainIsASlightCutForThePeakingTypes) {
    for (int type : {0, 1, 2}) {
        SCOPED_TRACE(type);
        auto list = design(type, 2000.0, 1.0, 1.0);
        ASSERT_EQ(list->sets.count(), 1);
        // A gain of 1 gives 0.999 at the centre, not 1, for all three peaking types.
        EXPECT_NEAR(gainAt(*list, 2000.0), 0.999, 1e-9);
        auto nearby = design(type, 2000.0, 1.0009, 1.0);
        // A gain of 1.0009 yields the very same numerator, so gains this close to 1 land on the
        // same design.
        EXPECT_EQ(numeratorOf(*nearby->sets[0]), numeratorOf(*list->sets[0]));
    }
    auto bandPass = design(3, 2000.0, 1.0, 1.0);
    ASSERT_EQ(bandPass->sets.count(), 1);
    // The type 3 band-pass has no such cut: its centre gain at gain 1 is 1.
    EXPECT_NEAR(gainAt(*bandPass, 2000.0), 1.0, 1e-9);
}

TEST_F(ZembraGenTest, AtAQuarterOfTheRateTheQuarterMatchMovesTheCentre) {
    // V = 0.5 becomes 0.495: the centre lies at 0.2475 times the rate.
    for (int type : {1, 4}) {
        SCOPED_TRACE(type);
        auto list = design(type, kRate / 4, 2.0, 1.0);
        ASSERT_EQ(list->sets.count(), 1);
        // At 0.2475 × 44100 ≈ 10914.75 Hz the response reaches the target: 2 for type 1 and 1 for
        // type 4. At exactly a quarter of the rate it misses the target by more than 1e-6.
        EXPECT_NEAR(gainAt(*list, 0.2475 * kRate), type == 1 ? 2.0 : 1.0, 1e-9);
        EXPECT_GT(std::fabs(gainAt(*list, 0.25 * kRate) - (type == 1 ? 2.0 : 1.0)), 1e-6);
    }
}

TEST_F(ZembraGenTest, FrequenciesAboveHalfTheRateAndMissingValuesAppendNothing) {
    for (int type = 0; type < 6; ++type) {
        SCOPED_TRACE(type);
        // 30 kHz lies above 22050 Hz, half the rate, so nothing is appended. Exactly half the rate
        // still yields one set, with a finite numerator.
        EXPECT_EQ(design(type, 30000.0, 2.0, 1.0)->sets.count(), 0);
        auto nyquist = design(type, 22050.0, 2.0, 1.0);
        ASSERT_EQ(nyquist->sets.count(), 1);
        for (double b : nyquist->sets[0]->numerator)
            EXPECT_TRUE(std::isfinite(b));
    }
    CAudioFilterZembraGen *generator = make(1);
    // Each entry leaves out one of freq, gain and bw.
    const DesignValues missing[] = {
        {{"gain", 2.0}, {"bw", 1.0}}, {{"freq", 1000.0}, {"bw", 1.0}}, {{"freq", 1000.0}, {"gain", 2.0}}};
    for (const DesignValues &values : missing) {
        CAudioFilterCoeffList list;
        makeInto(*generator, list, kRate, values);
        EXPECT_EQ(list.sets.count(), 0);
    }
}

// Outside the parameters' ranges the square roots are not guarded; what is appended is still finite.
TEST_F(ZembraGenTest, DesignsOutsideTheRangesNeverHandOverNonFiniteCoefficients) {
    // Every type is tried against zero, negative and valid gains and bandwidths. A case may append
    // nothing, and only the sets that are appended are checked.
    for (int type = 0; type < 6; ++type)
        for (double gain : {0.0, -1.0, 2.0})
            for (double bw : {0.0, -1.0, 1.0}) {
                SCOPED_TRACE(std::to_string(type) + " " + std::to_string(gain) + " " + std::to_string(bw));
                auto list = design(type, 1000.0, gain, bw);
                for (const CAudioFilterCoeffSet *set : list->sets) {
                    for (double b : set->numerator)
                        EXPECT_TRUE(std::isfinite(b));
                    for (double a : set->denominator)
                        EXPECT_TRUE(std::isfinite(a));
                }
            }
}

class ZembraGenTypes : public GeneratorTypes<CAudioFilterZembraGen> {};

// loadCase loads a generator with the case's type string and compares the load's message.
TEST_P(ZembraGenTypes, TypesOutsideTheTableFailTheLoad) { loadCase("audio:fltgen-zembra"); }

INSTANTIATE_TEST_SUITE_P(Types, ZembraGenTypes,
                         ::testing::Values(TypeCase{"6", "Invalid filter type '6' specified.", 0},
                                           TypeCase{"-1", "Invalid filter type '-1' specified.", 0},
                                           TypeCase{"peak", "", 0}),
                         typeCaseName);

} // namespace
} // namespace tarn::test
