// The gain module: unity passes blocks by reference, factors, polarity and mute (denormal-level noise), and
// every change faded in over the cross-fade length; a change during a fade waits for its end.
#include "Audio/Processes/CModGain.h"

#include "Audio/Filters/CORVELDenormalKernels.h"
#include "Support/ModuleTestSupport.h"

namespace tarn::test {
namespace {

class Gain : public ModuleTree {
protected:
    // Loads a gain module whose gain, mute and polarity parameters are bound to allocations 0, 1
    // and 2, with smooth updates and a 0.015 s cross-fade. It uses one channel unless other
    // channels are given.
    std::string makeGain(const char *gain, const char *mute = "0", const char *invert = "0",
                         std::vector<Feeder::ChannelSpec> channels = {{0, 0, 0}}) {
        return make("audio:modGain", {{"is-smooth-update", "true"}, {"xfade-length", "0.015"}},
                    {moduleParam("gain", gain), moduleParam("mute", mute), moduleParam("phaseinvert", invert),
                     alloc(0, "gain"), alloc(1, "mute"), alloc(2, "phaseinvert")},
                    channels);
    }
    CModGain *gainProcess() const { return dynamic_cast<CModGain *>(process); }
};

struct FactorCase {
    const char *name;
    const char *gain, *mute, *invert;
    // NAN stands for a muted result, where every sample must have magnitude exactly 1e-11 with
    // either sign.
    double expected; // NAN: noise of +-1e-11
    // These are the expected call counts of the multiply kernel and the denormal-noise kernel for
    // one 64-sample block.
    int32_t mulc, denormn;
};

// The cases show which settings change the signal. Invert 0.5 counts as inverted. Mute 0.5 counts
// as muted. A gain within 2^-52 of 1 runs no kernel. A gain of 0 multiplies by zero, where mute
// would give noise instead.
const FactorCase kFactorCases[] = {
    {"Unity", "1", "0", "0", 0.5, 0, 0},
    {"Double", "2", "0", "0", 1.0, 1, 0},
    {"Inverted", "1", "0", "1", -0.5, 1, 0},
    {"HalfInvertedByHalf", "0.5", "0", "0.5", -0.25, 1, 0},
    {"WithinAnUlpOfUnity", "1.0000000000000002", "0", "0", 0.5, 0, 0}, // within 2^-52 of unity
    {"Muted", "2", "1", "1", NAN, 0, 1},
    {"MutedByHalf", "1", "0.5", "0", NAN, 0, 1},
    {"Zero", "0", "0", "0", 0.0, 1, 0},
};

class GainFactors : public Gain, public ::testing::WithParamInterface<FactorCase> {};

TEST_P(GainFactors, FactorsPolarityAndMute) {
    const FactorCase &c = GetParam();
    ASSERT_EQ(makeGain(c.gain, c.mute, c.invert), "");
    // The kernel counts are cleared so that they cover only the block below.
    kernels.clear();
    runConstant(64, 0.5);
    ASSERT_EQ(out().size(), 64u) << c.gain << " " << c.mute << " " << c.invert;
    for (double v : out()) {
        if (std::isnan(c.expected))
            EXPECT_EQ(std::fabs(v), 1e-11) << c.gain << " " << c.mute;
        else
            EXPECT_EQ(v, c.expected) << c.gain << " " << c.mute << " " << c.invert;
    }
    EXPECT_EQ(count("ORVEL_mulc"), c.mulc) << c.gain << " " << c.mute << " " << c.invert;
    EXPECT_EQ(count("ORVEL_denormn"), c.denormn) << c.gain << " " << c.mute << " " << c.invert;
}

INSTANTIATE_TEST_SUITE_P(Settings, GainFactors, ::testing::ValuesIn(kFactorCases),
                         [](const auto &info) { return std::string(info.param.name); });

// The module reports itself inactive and calls no kernel, so the input reaches the sink untouched.
TEST_F(Gain, AtUnityTheOutputBlockIsTheInputBlock) {
    ASSERT_EQ(makeGain("1"), "");
    runConstant(32, 0.25);
    const CModGainModule *module = gainProcess()->moduleOf(*gainProcess()->instances[0]);
    EXPECT_FALSE(module->isActive());
    EXPECT_EQ(kernels.size(), 0u);
    EXPECT_EQ(out(), std::vector<double>(32, 0.25));
}

// A cross-fade of 0.015 s at 44100 Hz spans 662 samples. The first block runs before the change,
// so the fade starts at o[64]. With input 1 and a new gain of 0, the output equals the old
// output's weight. For example, at m = 331 it is 0.5 + 0.5 cos(pi/2) = 0.5.
TEST_F(Gain, AChangeFadesWithARaisedCosineOverTheCrossfadeLength) {
    ASSERT_EQ(makeGain("1"), "");
    runConstant(64, 1.0);
    write("plugin.t.gain", {0.0});
    for (int i = 0; i < 12; ++i)
        runConstant(64, 1.0);
    const std::vector<double> &o = out();
    ASSERT_EQ(o.size(), 13u * 64u);
    // 662 samples at 44100 Hz: the old output's weight is 0.5 + 0.5 cos(pi m / 662).
    for (int m : {0, 1, 100, 331, 500, 661})
        EXPECT_NEAR(o[64 + m], 0.5 + 0.5 * std::cos(kPi * m / 662.0), 1e-9) << m;
    // After the fade the output is exactly zero, and no instance is still fading.
    for (size_t i = 64 + 662; i < o.size(); ++i)
        ASSERT_EQ(o[i], 0.0) << i;
    EXPECT_EQ(gainProcess()->fadingInstances.count(), 0);
}

TEST_F(Gain, AChangeDuringAFadeStartsTheNextFadeWhenTheFirstEnds) {
    ASSERT_EQ(makeGain("1"), "");
    runConstant(64, 1.0);
    write("plugin.t.gain", {0.0});
    runConstant(64, 1.0);
    // This write lands at sample 128, while the first fade is still running. The fade back to
    // unity starts only at 64 + 662 = 726 and reaches exactly 1.0 from 64 + 1324 on.
    write("plugin.t.gain", {1.0});
    for (int i = 0; i < 30; ++i)
        runConstant(64, 1.0);
    const std::vector<double> &o = out();
    // The first fade runs to its end at 64 + 662; then the second one fades back up over 662 samples.
    EXPECT_NEAR(o[64 + 400], 0.5 + 0.5 * std::cos(kPi * 400 / 662.0), 1e-9);
    EXPECT_NEAR(o[64 + 662], 0.0, 1e-12);
    EXPECT_NEAR(o[64 + 662 + 331], 0.5, 1e-9);
    for (size_t i = 64 + 2 * 662; i < o.size(); ++i)
        ASSERT_EQ(o[i], 1.0) << i;
}

TEST_F(Gain, MutedModulesHoldANoiseStateWithConsecutiveSeedsAndUnmutingReleasesIt) {
    ASSERT_EQ(makeGain("1", "1", "0", {{0, 0, 0}, {1, 0, 0}}), "");
    const int32_t before = CAudioEnv::peekNoiseSeed();
    runConstant(16, 0.0);
    CModGain *p = gainProcess();
    ASSERT_EQ(p->instances.count(), 2);
    const CModGainModule *a = p->moduleOf(*p->instances[0]);
    const CModGainModule *b = p->moduleOf(*p->instances[1]);
    ASSERT_NE(a->seedHandle(), -1);
    ASSERT_NE(b->seedHandle(), -1);
    // Each of the two muted instances took one seed from the global counter, so the counter
    // advanced by two.
    EXPECT_EQ(CAudioEnv::peekNoiseSeed(), before + 2);
    // The generators were seeded with consecutive counter values and ran 16 samples since.
    uint32_t expectA = static_cast<uint32_t>(before);
    uint32_t expectB = static_cast<uint32_t>(before) + 1u;
    for (int i = 0; i < 16; ++i) {
        expectA = CORVELDenormalKernels::step(expectA);
        expectB = CORVELDenormalKernels::step(expectB);
    }
    EXPECT_EQ(*static_cast<const uint32_t *>(context.bufferData(a->seedHandle())), expectA);
    EXPECT_EQ(*static_cast<const uint32_t *>(context.bufferData(b->seedHandle())), expectB);
    // The test unmutes and then runs 3200 samples, well past the 662-sample fade. Every instance
    // must then release its seed buffer, so its handle reads -1, and silent input yields exact
    // zeros.
    write("plugin.t.mute", {0.0});
    for (int i = 0; i < 50; ++i)
        runConstant(64, 0.0);
    for (CAudioModuleInstance *instance : p->instances)
        EXPECT_EQ(p->moduleOf(*instance)->seedHandle(), -1);
    EXPECT_EQ(out().back(), 0.0);
}

} // namespace
} // namespace tarn::test
