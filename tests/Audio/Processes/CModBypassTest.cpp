// The bypass cross-fade: the processed (port 0) or the dry (port 1) block by reference, a raised-cosine fade
// on every switch, noise for channels of groups left out by a solo and for a bypass without a dry channel.
#include "Audio/Processes/CModBypass.h"

#include "Support/CaseName.h"
#include "Support/ModuleTestSupport.h"

namespace tarn::test {
namespace {

class Bypass : public ModuleTree {
protected:
    std::string makeBypass(const char *enable, std::vector<Feeder::ChannelSpec> channels = {{0, 0, 0}},
                           const char *xfade = "0.015") {
        Attrs attrs{{"is-smooth-update", "true"}, {"use-all-param-groups", "true"}};
        if (xfade != nullptr)
            attrs.push_back({"xfade-length", xfade});
        return make("audio:modBypass", attrs,
                    {moduleParam("enable", enable), moduleParam("group-solo", "0"), alloc(0, "enable"),
                     alloc(1, "group-solo", {{"use-all-groups", "true"}})},
                    channels);
    }
    CModBypass *bypass() const { return dynamic_cast<CModBypass *>(process); }
    const CModBypassModule *module(int32_t i = 0) const { return bypass()->moduleOf(*bypass()->instances[i]); }
};

struct EnableCase {
    const char *enable;
    double expected;
};

class BypassEnable : public Bypass, public ::testing::WithParamInterface<EnableCase> {};

TEST_P(BypassEnable, EnableChoosesTheDryChannelWithoutKernels) {
    const EnableCase &c = GetParam();
    ASSERT_EQ(makeBypass(c.enable), "");
    feedPort1({{0, 0, 0}});
    kernels.clear();
    runConstant(64, 0.25, 0.75);
    EXPECT_EQ(out(), std::vector<double>(64, c.expected)) << c.enable;
    EXPECT_TRUE(kernels.empty()) << c.enable;
}

INSTANTIATE_TEST_SUITE_P(Values, BypassEnable,
                         ::testing::Values(EnableCase{"0", 0.25}, EnableCase{"0.49", 0.25}, EnableCase{"0.5", 0.75},
                                           EnableCase{"1", 0.75}),
                         [](const auto &info) { return caseName(info.param.enable); });

TEST_F(Bypass, SwitchingFadesOverTheCrossfadeLengthAndAToggleDuringTheFadeFollowsIt) {
    ASSERT_EQ(makeBypass("0"), "");
    feedPort1({{0, 0, 0}});
    runConstant(64, 0.0, 1.0);
    write("plugin.t.enable", {1.0});
    runConstant(64, 0.0, 1.0);
    write("plugin.t.enable", {0.0});
    for (int i = 0; i < 30; ++i)
        runConstant(64, 0.0, 1.0);
    const std::vector<double> &o = out();
    // The dry weight at fade sample m is 0.5 - 0.5 cos(pi m / 662).
    for (int m : {0, 10, 331, 600})
        EXPECT_NEAR(o[64 + m], 0.5 - 0.5 * std::cos(kPi * m / 662.0), 1e-9) << m;
    // The first fade completes to dry, then a second one returns to the processed signal.
    EXPECT_NEAR(o[64 + 662], 1.0, 1e-12);
    EXPECT_NEAR(o[64 + 662 + 331], 0.5, 1e-9);
    for (size_t i = 64 + 2 * 662; i < o.size(); ++i)
        ASSERT_EQ(o[i], 0.0) << i;
}

TEST_F(Bypass, WithoutACrossfadeLengthFadesLastFourSamples) {
    ASSERT_EQ(makeBypass("0", {{0, 0, 0}}, nullptr), "");
    feedPort1({{0, 0, 0}});
    runConstant(16, 0.0, 1.0);
    write("plugin.t.enable", {1.0});
    runConstant(16, 0.0, 1.0);
    EXPECT_EQ(bypass()->crossfadeSamples, 4);
    EXPECT_EQ(out()[16], 0.0);
    EXPECT_GT(out()[17], 0.0);
    EXPECT_LT(out()[19], 1.0);
    EXPECT_EQ(out()[20], 1.0);
}

TEST_F(Bypass, ASoloOfAnotherGroupGivesNoise) {
    // Channels 0 (group 0) and 1 (group 1); group 1 soloed.
    ASSERT_EQ(makeBypass("0", {{0, 0, 0}, {1, 1, 0}}), "");
    feedPort1({{0, 0, 0}, {1, 1, 0}});
    write("plugin.t.group-solo", {1.0}, 1);
    runConstant(16, 0.5, 0.75);
    for (double v : out(0))
        EXPECT_EQ(std::fabs(v), 1e-11);
    EXPECT_EQ(out(1), std::vector<double>(16, 0.5));
}

TEST_F(Bypass, ABypassWithoutDryChannelGivesNoise) {
    // Bypassed, but port 1 has no channel of the group: noise rather than a wrong signal.
    ASSERT_EQ(makeBypass("1", {{0, 0, 0}}), "");
    feedPort1({{0, 3, 0}});
    runConstant(16, 0.5, 0.75);
    EXPECT_TRUE(module()->isMuted());
    for (double v : out())
        EXPECT_EQ(std::fabs(v), 1e-11);
}

} // namespace
} // namespace tarn::test
