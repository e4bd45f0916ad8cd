// The triode module: its parameter record, harmonics added to a sine with its Hilbert pair, silence in and
// silence out, finite output for any drive, and the signal passed unchanged without a partner channel.
#include "Audio/Processes/CModDedoz.h"

#include "Audio/Filters/CORVELDedozKernels.h"
#include "Support/CaseName.h"
#include "Support/ModuleTestSupport.h"

#include <cstdio>
#include <cstring>

namespace tarn::test {
namespace {

// Builds the module with all thirteen triode parameters and reads back instance 0's parameter
// record; port 1 is fed only by the tests that need a partner channel.
class Dedoz : public ModuleTree {
protected:
    // Every name gets a module parameter with its default and then an allocation at the same
    // index, so allocation i always carries names[i]; the result is make's error text, empty on
    // success.
    std::string makeDedoz(const char *mode = "0", std::vector<std::pair<const char *, const char *>> values = {}) {
        const char *names[] = {"mu",    "x",     "kG1",  "kP",   "kVB",     "Imin",   "Imax",
                               "Vbias", "Vgain", "mult", "mode", "voltage", "current"};
        std::vector<std::string> defaults = {"58.5", "1.23", "659",    "267", "1849",   "0.5",   "5.5",
                                             "180",  "1.0",  "0.6216", mode,  "0.5012", "0.5012"};
        // A pair whose name is not among the thirteen changes nothing; "mode" can be given here
        // too and then replaces the mode argument at index 10.
        for (const auto &[name, value] : values)
            for (int i = 0; i < 13; ++i)
                if (std::string(names[i]) == name)
                    defaults[i] = value;
        std::vector<TestElement> children;
        for (int i = 0; i < 13; ++i)
            children.push_back(moduleParam(names[i], defaults[i].c_str()));
        for (int i = 0; i < 13; ++i)
            children.push_back(alloc(i, names[i]));
        return make("audio:modDedoz", {{"is-smooth-update", "true"}, {"xfade-length", "0.015"}, {"is-group0", "true"}},
                    children);
    }
    CModDedoz *dedoz() const { return dynamic_cast<CModDedoz *>(process); }
    // The record lives in the context's sample buffer behind the module's handle, so the tests
    // read it only after a step has run.
    const double *record() const {
        const CModDedozModule *m = dedoz()->moduleOf(*dedoz()->instances[0]);
        return context.bufferSamples(m->recordHandle());
    }
    // A sine of the amplitude at 1 kHz on port 0, its quadrature partner on port 1.
    void runSine(double amplitude, int32_t n) {
        // w is about 0.1425 rad per sample, one 1 kHz period per 44.1 samples at 44100 Hz.
        const double w = 2.0 * kPi * 1000.0 / 44100.0;
        runWith(
            n, [=](int32_t, int32_t i) { return amplitude * std::cos(w * i); },
            [=](int32_t, int32_t i) { return amplitude * std::sin(w * i); });
    }
};

struct ModeCase {
    const char *mode;
    int32_t expected;
};

class DedozMode : public Dedoz, public ::testing::WithParamInterface<ModeCase> {};

// The cases show the rounding: "0.4" gives 0, "0.5" gives 1 and "-0.5" gives -1, so halves round
// away from zero.
TEST_P(DedozMode, TheRecordHoldsTheParametersAndTheRoundedMode) {
    const ModeCase &c = GetParam();
    ASSERT_EQ(makeDedoz(c.mode), "");
    feedPort1({{0, 0, 0}});
    runSine(0.5, 64);
    const double *r = record();
    ASSERT_NE(r, nullptr);
    int32_t mode = 0;
    // The mode is stored as an int32_t bit pattern inside a double slot; memcpy reads those bits
    // without reinterpreting the double.
    std::memcpy(&mode, &r[CORVELDedozKernels::kMode], sizeof mode);
    EXPECT_EQ(mode, c.expected) << c.mode;
    EXPECT_EQ(r[CORVELDedozKernels::kMu], 58.5);
    EXPECT_EQ(r[CORVELDedozKernels::kKVB], 1849.0);
    EXPECT_EQ(r[CORVELDedozKernels::kMult], 0.6216);
    EXPECT_EQ(r[CORVELDedozKernels::kCurrent], 0.5012);
}

INSTANTIATE_TEST_SUITE_P(Values, DedozMode,
                         ::testing::Values(ModeCase{"0", 0}, ModeCase{"0.4", 0}, ModeCase{"0.5", 1},
                                           ModeCase{"-0.5", -1}, ModeCase{"1", 1}),
                         [](const auto &info) { return caseName(info.param.mode); });

TEST_F(Dedoz, ASineGainsHarmonicsAndSilenceStaysSilent) {
    ASSERT_EQ(makeDedoz(), "");
    feedPort1({{0, 0, 0}});
    // The first 441 samples are silence and must come out exactly zero before the sine starts.
    runConstant(441, 0.0, 0.0);
    for (double v : out())
        ASSERT_EQ(v, 0.0);
    for (int i = 0; i < 10; ++i)
        runSine(0.5, 441);
    const std::vector<double> &o = out();
    // The window skips the 441 silent samples and spans 4410 sine samples, exactly 100 periods of
    // 1 kHz, so each harmonic falls on whole cycles.
    const double h1 = amplitudeAt(o, 441, 4410, 1000.0, 44100.0);
    const double h2 = amplitudeAt(o, 441, 4410, 2000.0, 44100.0);
    const double h3 = amplitudeAt(o, 441, 4410, 3000.0, 44100.0);
    EXPECT_GT(h1, 0.01);
    // The tube's curvature adds harmonics well above numerical noise.
    EXPECT_GT(h2 / h1, 1e-4);
    EXPECT_GT(h3 / h1, 1e-5);
    std::printf("tube stage, 0.5 at 1 kHz: H2 %.1f dB, H3 %.1f dB\n", 20 * std::log10(h2 / h1),
                20 * std::log10(h3 / h1));
}

struct DriveCase {
    const char *name;
    std::vector<std::pair<const char *, const char *>> values;
    double amplitude;
};

class DedozDrive : public Dedoz, public ::testing::WithParamInterface<DriveCase> {};

TEST_P(DedozDrive, TheOutputIsFiniteForAnyDriveAndModel) {
    const DriveCase &c = GetParam();
    ASSERT_EQ(makeDedoz("0", c.values), "");
    feedPort1({{0, 0, 0}});
    for (int i = 0; i < 4; ++i)
        runSine(c.amplitude, 512);
    // Four runs of 512 samples give 2048 output samples.
    ASSERT_EQ(out().size(), 2048u);
    for (double v : out())
        ASSERT_TRUE(std::isfinite(v)) << c.amplitude;
}

// The cases range from the defaults, a 16-fold overdrive and mode 1 to parameter sets far from the
// defaults; each must still give only finite samples.
INSTANTIATE_TEST_SUITE_P(
    Models, DedozDrive,
    ::testing::Values(
        DriveCase{"Default", {}, 1.0}, DriveCase{"Overdriven", {}, 16.0}, DriveCase{"Mode1", {{"mode", "1"}}, 1.0},
        DriveCase{"HighGain",
                  {{"mu", "150"}, {"x", "3"}, {"kG1", "100"}, {"Imax", "30"}, {"voltage", "1"}, {"current", "1"}},
                  1.0},
        DriveCase{"Extreme",
                  {{"mu", "1"},
                   {"x", "1"},
                   {"kG1", "2000"},
                   {"kP", "10"},
                   {"kVB", "10"},
                   {"Imin", "0"},
                   {"Vbias", "50"},
                   {"Vgain", "5"},
                   {"mult", "1.995"}},
                  1.0}),
    [](const auto &info) { return std::string(info.param.name); });

// No feedPort1 call here, so the instance has no partner: the input comes out unchanged and no
// dedoz kernel is launched.
TEST_F(Dedoz, WithoutAPartnerChannelTheSignalPassesUnchanged) {
    ASSERT_EQ(makeDedoz(), "");
    runConstant(64, 0.25);
    EXPECT_FALSE(dedoz()->moduleOf(*dedoz()->instances[0])->hasPartner());
    EXPECT_EQ(out(), std::vector<double>(64, 0.25));
    EXPECT_EQ(count("ORVEL_dedoz"), 0);
}

// Two parameter writes before one step are gathered into a single replacement: one koreni kernel,
// one fading instance, and a crossfade of 0.015 s × 44100 = 661.5, counted as 662 samples.
TEST_F(Dedoz, SeveralChangesInOneStepMakeOneReplacement) {
    ASSERT_EQ(makeDedoz(), "");
    feedPort1({{0, 0, 0}});
    runSine(0.5, 64);
    kernels.clear();
    write("plugin.t.mu", {100.0});
    write("plugin.t.x", {1.5});
    runSine(0.5, 64);
    EXPECT_EQ(count("ORVEL_koreni"), 1);
    EXPECT_EQ(dedoz()->fadingInstances.count(), 1);
    EXPECT_EQ(record()[CORVELDedozKernels::kMu], 100.0);
    EXPECT_EQ(dedoz()->crossfadeSamples, 662);
}

} // namespace
} // namespace tarn::test
