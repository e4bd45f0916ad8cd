// The IIR filter module: the selector picks the generator (rounded; outside the array or "Off" passes the
// block on by reference), the sections of the design in cascade, shelves at their frequencies, in-place
// updates that glide, cross-faded replacements that restart, and the reset that clears the history.
#include "Audio/Processes/CModFilterIIR.h"

#include "Support/CaseName.h"
#include "Support/ModuleTestSupport.h"

namespace tarn::test {
namespace {

std::vector<TestElement> iirGenerators() {
    auto item = [](const char *name, const char *index, const char *gen) {
        return element("audio:fltgen-array-item", name,
                       {{"index", index}, {"fltgen", std::string("shared::audio.flt.") + gen}});
    };
    return {
        element(
            "core:object", "flt", {},
            {element("audio:fltgen-bypass", "bypass"), element("audio:fltgen-lphp1", "hp1", {{"type", "1"}}),
             element(
                 "audio:fltgen-serial", "hp1b", {},
                 {element("audio:fltgen-serial-item", "stage1", {{"fltgen", "^^hp1"}, {"adjust", "0.6435815012"}}),
                  element("audio:fltgen-serial-item", "stage2", {{"fltgen", "^^hp1"}, {"adjust", "0.6435815012"}})}),
             element("audio:fltgen-rbj", "ls_rbj", {{"type", "7"}}),
             element("audio:fltgen-rbj", "hs_rbj", {{"type", "8"}}),
             element("audio:fltgen-zembra", "peak_zembraB", {{"type", "1"}})}),
        element("core:object", "fltarray", {},
                {element("audio:fltgen-array", "std", {},
                         {item("off", "0", "bypass"), item("peaking", "1", "peak_zembraB"),
                          item("lo-shelf", "2", "ls_rbj"), item("hi-shelf", "3", "hs_rbj")}),
                 element("audio:fltgen-array", "hp-first", {}, {item("hp-6db", "0", "hp1")}),
                 element("audio:fltgen-array", "hp1", {},
                         {item("off", "0", "bypass"), item("hp-6db", "1", "hp1"), item("hp-12db", "2", "hp1b")})})};
}

class IIR : public ModuleTree {
protected:
    // The DC filter of the effect: selector and "freq", only a selector change cross-fades.
    std::string makeDC(const char *index, const char *freq = "7.0") {
        return make("audio:modFilterIIR",
                    {{"gen-array", "shared::audio.fltarray.hp1"},
                     {"is-smooth-update", "false"},
                     {"smooth-update-params", "index"},
                     {"xfade-length", "0.015"}},
                    {moduleParam("index", index), moduleParam("freq", freq), alloc(0, "index"), alloc(1, "freq")},
                    {{0, 0, 0}}, iirGenerators());
    }
    // One equaliser band.
    std::string makeBand(const char *index, const char *freq, const char *gain, const char *bw = "3.1") {
        return make("audio:modFilterIIR",
                    {{"gen-array", "shared::audio.fltarray.std"},
                     {"is-smooth-update", "true"},
                     {"smooth-update-params", "index"},
                     {"xfade-length", "0.002"},
                     {"is-group0", "true"}},
                    {moduleParam("index", index), moduleParam("freq", freq), moduleParam("gain", gain),
                     moduleParam("bw", bw), alloc(0, "index"), alloc(1, "freq"), alloc(2, "gain"), alloc(3, "bw")},
                    {{0, 0, 0}}, iirGenerators());
    }
    CModFilterIIR *iir() const { return dynamic_cast<CModFilterIIR *>(process); }
    const CModFilterIIRModule *module() const { return iir()->moduleOf(*iir()->instances[0]); }
    double gainAt(double f) {
        const double rate = 44100.0;
        const size_t from = out().size();
        for (int i = 0; i < 20; ++i)
            runWith(4410, [=](int32_t, int32_t n) { return std::sin(2.0 * kPi * f * n / rate); });
        return amplitudeAt(out(), from + 44100, 44100, f, rate);
    }
};

struct SelectorCase {
    const char *index;
    int32_t sections; // 0: the input block passes by reference
};

class IIRSelector : public IIR, public ::testing::WithParamInterface<SelectorCase> {};

TEST_P(IIRSelector, TheRoundedSelectorPicksTheDesignAndItsSections) {
    const SelectorCase &c = GetParam();
    ASSERT_EQ(makeDC(c.index), "") << c.index;
    kernels.clear();
    runConstant(64, 0.5);
    EXPECT_EQ(module()->sectionCount(), c.sections) << c.index;
    if (c.sections == 0) {
        EXPECT_EQ(out(), std::vector<double>(64, 0.5)) << c.index;
        EXPECT_TRUE(kernels.empty()) << c.index;
    }
}

INSTANTIATE_TEST_SUITE_P(Values, IIRSelector,
                         ::testing::Values(SelectorCase{"0", 0}, SelectorCase{"1", 1}, SelectorCase{"2", 2},
                                           SelectorCase{"1.5", 2}, SelectorCase{"-0.4", 0}, SelectorCase{"-0.5", 0},
                                           SelectorCase{"3", 0}),
                         [](const auto &info) { return caseName(info.param.index); });

TEST_F(IIR, AnUnboundSelectorReadsAsZero) {
    // No allocation at index 0: the selector is not bound, and item 0 (a high-pass here) is selected.
    ASSERT_EQ(make("audio:modFilterIIR", {{"gen-array", "shared::audio.fltarray.hp-first"}},
                   {moduleParam("freq", "7.0"), alloc(1, "freq")}, {{0, 0, 0}}, iirGenerators()),
              "");
    runConstant(64, 1.0);
    EXPECT_EQ(module()->selectedIndex(), 0);
    EXPECT_EQ(module()->sectionCount(), 1);
    EXPECT_EQ(count("ORVEL_flthp1"), 1);
}

TEST_F(IIR, TheDCFilterRemovesAnOffsetAndAFrequencyChangeGlidesInPlace) {
    ASSERT_EQ(makeDC("1"), "");
    for (int i = 0; i < 20; ++i)
        runConstant(4410, 1.0);
    EXPECT_LT(std::fabs(out().back()), 1e-3);
    kernels.clear();
    write("plugin.t.freq", {20.0});
    runConstant(64, 1.0);
    EXPECT_EQ(iir()->fadingInstances.count(), 0);
    EXPECT_EQ(module()->sectionCount(), 1);
    // The running section glides to the new coefficient and keeps its history.
    EXPECT_EQ(count("ORVEL_fltlphp1u"), 1);
    EXPECT_EQ(count("ORVEL_fltlphp1i"), 0);
    // A change of the type cross-fades to a new module.
    write("plugin.t.index", {2.0});
    runConstant(64, 1.0);
    EXPECT_EQ(iir()->fadingInstances.count(), 1);
    EXPECT_EQ(module()->sectionCount(), 2);
}

TEST_F(IIR, AnUnchangedDesignQueuesNothing) {
    ASSERT_EQ(makeDC("1"), "");
    runConstant(64, 1.0);
    kernels.clear();
    write("plugin.t.freq", {7.0});
    runConstant(64, 1.0);
    EXPECT_EQ(count("ORVEL_fltlphp1u"), 0);
    EXPECT_EQ(count("ORVEL_fltlphp1i"), 0);
    EXPECT_EQ(count("ORVEL_flthp1"), 1);
}

TEST_F(IIR, ALowShelfLiftsTheLowsAndLeavesTheHighs) {
    ASSERT_EQ(makeBand("2", "143", "3.981"), "");
    const double high = gainAt(8000.0);
    const double mid = gainAt(143.0);
    const double low = gainAt(20.0);
    EXPECT_NEAR(high, 1.0, 0.03);
    EXPECT_NEAR(20 * std::log10(mid), 6.0, 1.5);
    EXPECT_GT(20 * std::log10(low), 9.0);
}

TEST_F(IIR, AtZeroDecibelsTheShelvesRunAndChangeNothing) {
    ASSERT_EQ(makeBand("3", "2830", "1.0"), "");
    const double g = gainAt(5000.0);
    EXPECT_EQ(module()->sectionCount(), 1);
    EXPECT_NEAR(g, 1.0, 1e-3);
}

TEST_F(IIR, AfterAResetSilenceComesOutAsExactZeros) {
    ASSERT_EQ(makeBand("2", "143", "3.981"), "");
    for (int i = 0; i < 10; ++i)
        runWith(441, [](int32_t, int32_t n) { return std::sin(0.01 * n); });
    process->reset();
    sink->reset();
    const size_t from = out().size();
    for (int i = 0; i < 4; ++i)
        runConstant(441, 0.0);
    ASSERT_GT(out().size(), from);
    for (size_t i = from; i < out().size(); ++i)
        ASSERT_EQ(out()[i], 0.0) << i - from;
}

} // namespace
} // namespace tarn::test
