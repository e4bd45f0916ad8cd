// The FIR filter module: the announced latency of the low-pass and Hilbert designs (generator delay plus
// block size), the Hilbert pair aligned to it, pass-through without a filter, the re-priming reset and the
// silent start of a resampler's low-pass.
#include "Audio/Processes/CModFilterFIR.h"

#include "Support/ModuleTestSupport.h"

#include <algorithm>
#include <cmath>

namespace tarn::test {
namespace {

std::vector<TestElement> firGenerators() {
    return {element("core:object", "flt", {},
                    {element("audio:fltgen-firlp", "firlp"), element("audio:fltgen-firhilb", "firhilb")}),
            element("core:object", "fltarray", {},
                    {element("audio:fltgen-array", "firlp", {},
                             {element("audio:fltgen-array-item", "lowpass",
                                      {{"index", "0"}, {"fltgen", "shared::audio.flt.firlp"}})}),
                     element("audio:fltgen-array", "firhilb", {},
                             {element("audio:fltgen-array-item", "hilbert",
                                      {{"index", "0"}, {"fltgen", "shared::audio.flt.firhilb"}})})})};
}

struct Design {
    const char *array;                           // null: no "gen-array"
    const char *latency, *fixsr, *length, *freq; // freq null: none (Hilbert)
    const char *count;                           // null: not defined
};

constexpr const char *kSteepLength = "0.005736961451247166";
constexpr const char *kSoftLength = "0.00068027210884354";

class FIR : public ModuleTree {
protected:
    std::string makeFIR(const Design &d, double rate = 44100.0) {
        Attrs attrs{{"is-smooth-update", "true"}, {"xfade-length", "0.015"}};
        if (d.array != nullptr)
            attrs.push_back({"gen-array", std::string("shared::audio.fltarray.") + d.array});
        std::vector<TestElement> children{moduleParam("latency", d.latency), moduleParam("fixsr", d.fixsr),
                                          moduleParam("length", d.length)};
        if (d.count != nullptr)
            children.push_back(moduleParam("count", d.count));
        if (d.freq != nullptr) {
            children.push_back(moduleParam("freq", d.freq));
            children.push_back(moduleParam("power", "1"));
        }
        children.push_back(alloc(0, "count"));
        children.push_back(alloc(1, "index"));
        children.push_back(alloc(2, "latency"));
        children.push_back(alloc(3, "fixsr"));
        children.push_back(alloc(4, "length"));
        if (d.freq != nullptr) {
            children.push_back(alloc(5, "freq"));
            children.push_back(alloc(6, "power"));
        }
        return make("audio:modFilterFIR", attrs, children, {{0, 0, 0}}, firGenerators(), rate);
    }
    CModFilterFIR *fir() const { return dynamic_cast<CModFilterFIR *>(process); }
};

struct LatencyCase {
    const char *name;
    Design design;
    double rate;
    int32_t latency; // added to the input's
    bool filters;
};

const LatencyCase kLatencyCases[] = {
    {"Steep44100", {"firlp", "7", "1", kSteepLength, "10788", nullptr}, 44100.0, 386, true},
    {"Steep48000", {"firlp", "7", "1", kSteepLength, "10788", nullptr}, 48000.0, 386, true},
    {"Soft44100", {"firlp", "7", "1", kSoftLength, "12000", nullptr}, 44100.0, 154, true},
    {"Soft88200", {"firlp", "7", "1", kSoftLength, "12000", nullptr}, 88200.0, 154, true},
    {"Hilbert44100", {"firhilb", "7", "0", "0.050023", nullptr, nullptr}, 44100.0, 1232, true},
    {"Hilbert48000", {"firhilb", "7", "0", "0.050023", nullptr, nullptr}, 48000.0, 1329, true},
    {"Block32", {"firlp", "5", "1", kSteepLength, "10788", nullptr}, 44100.0, 258 + 32, true},
    {"BlockOfAFractionalPower", {"firlp", "7.5", "1", kSteepLength, "10788", nullptr}, 44100.0, 258 + 256, true},
    {"Block16384", {"firlp", "14", "1", kSteepLength, "10788", nullptr}, 44100.0, 258 + 16384, true},
    // Two impulses are combined into one: both delays plus one block.
    {"TwoImpulses", {"firlp", "7", "1", kSoftLength, "12000", "2"}, 44100.0, 2 * 26 + 128, true},
    // No filter: nothing to count, no generator there, no array.
    {"CountZero", {"firlp", "7", "1", kSteepLength, "10788", "0"}, 44100.0, 0, false},
    {"CountBelowOne", {"firlp", "7", "1", kSteepLength, "10788", "0.4"}, 44100.0, 0, false},
    {"NoArray", {nullptr, "7", "1", kSteepLength, "10788", nullptr}, 44100.0, 0, false},
};

class FIRLatency : public FIR, public ::testing::WithParamInterface<LatencyCase> {};

TEST_P(FIRLatency, TheOutputAnnouncesTheDesignsDelayPlusTheBlock) {
    const LatencyCase &c = GetParam();
    const std::string label =
        std::string(c.design.array ? c.design.array : "none") + " " + c.design.latency + " " + std::to_string(c.rate);
    ASSERT_EQ(makeFIR(c.design, c.rate), "") << label;
    runWith(256, [](int32_t, int32_t i) { return i == 0 ? 1.0 : 0.0; });
    EXPECT_EQ(outLatency(), c.latency) << label;
    EXPECT_EQ(fir()->moduleOf(*fir()->instances[0])->hasFilter(), c.filters) << label;
    if (!c.filters) {
        EXPECT_EQ(out()[0], 1.0) << label;
        EXPECT_TRUE(kernels.empty()) << label;
    }
}

INSTANTIATE_TEST_SUITE_P(Designs, FIRLatency, ::testing::ValuesIn(kLatencyCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(FIR, TheHilbertPairLagsItsSignalByTheAnnouncedLatencyInQuadrature) {
    ASSERT_EQ(makeFIR({"firhilb", "7", "0", "0.050023", nullptr, nullptr}), "");
    const double w = 2.0 * kPi * 1000.0 / 44100.0;
    for (int i = 0; i < 20; ++i)
        runWith(441, [w](int32_t, int32_t n) { return std::sin(w * n); });
    const int32_t d = outLatency();
    ASSERT_EQ(d, 1232);
    const std::vector<double> &o = out();
    // After the filter has filled, out[n] is the 90-degree partner of the input delayed by d samples.
    double inPhase = 0.0, quadrature = 0.0, energy = 0.0;
    for (size_t n = 3000; n < 3000 + 4410; ++n) {
        inPhase += o[n] * std::sin(w * (static_cast<double>(n) - d));
        quadrature += o[n] * std::cos(w * (static_cast<double>(n) - d));
        energy += o[n] * o[n];
    }
    EXPECT_NEAR(std::sqrt(energy / 4410.0), std::sqrt(0.5), 0.01);
    EXPECT_LT(std::fabs(inPhase) / 2205.0, 0.01);
    EXPECT_NEAR(std::fabs(quadrature) / 2205.0, 1.0, 0.01);
}

TEST_F(FIR, AMissingGeneratorArrayIsLoggedAndPassesThrough) {
    ASSERT_EQ(makeFIR({nullptr, "7", "1", kSteepLength, "10788", nullptr}), "");
    runConstant(64, 0.5);
    EXPECT_EQ(out(), std::vector<double>(64, 0.5));
    EXPECT_EQ(fir()->moduleOf(*fir()->instances[0])->generatorArray(), nullptr);
}

TEST_F(FIR, AfterAResetTheConvolverPrimesFromTheNextBlock) {
    ASSERT_EQ(makeFIR({"firlp", "7", "1", kSoftLength, "12000", nullptr}), "");
    for (int i = 0; i < 8; ++i)
        runConstant(128, 0.0);
    process->reset();
    sink->reset();
    const size_t before = out().size();
    for (int i = 0; i < 8; ++i)
        runConstant(128, 0.75);
    // A constant input comes out as a constant at once: the DC gain of the low-pass times 0.75.
    const std::vector<double> &o = out();
    ASSERT_GT(o.size(), before + 512);
    for (size_t i = before; i < o.size(); ++i)
        ASSERT_NEAR(o[i], o.back(), 1e-9) << i - before;
    EXPECT_NEAR(o.back(), 0.75, 0.05);
}

TEST_F(FIR, ASilentStartRisesFromZeroInTheFirstStreamAndAfterEveryReset) {
    // The steep low-pass as a resampler makes it; its convolver primes from silence, so a constant comes out
    // as the filter's step response: zeros for the block, a rise with its ringing, then the constant.
    ASSERT_EQ(makeFIR({"firlp", "7", "1", kSteepLength, "10788", nullptr}), "");
    fir()->setSilentStart(true);
    for (int round = 0; round < 2; ++round) {
        if (round == 1) {
            // After a long constant: a reset forgets it.
            process->reset();
            sink->reset();
        }
        const size_t before = out().size();
        for (int i = 0; i < 12; ++i)
            runConstant(128, 0.75);
        const std::vector<double> &o = out();
        ASSERT_EQ(o.size(), before + 12 * 128);
        for (size_t i = before; i < before + 128; ++i)
            ASSERT_NEAR(o[i], 0.0, 1e-12) << "round " << round << " sample " << i - before;
        double top = 0.0;
        for (size_t i = before; i < o.size(); ++i)
            top = std::max(top, std::fabs(o[i]));
        // The step response's overshoot stays within a tenth of the level; primed from the first sample the
        // same filter would hold the constant from the first output sample on.
        EXPECT_LE(top, 0.75 * 1.1) << round;
        EXPECT_NEAR(o.back(), 0.75, 0.01) << round;
    }
}

} // namespace
} // namespace tarn::test
