// The IIR filter module: the selector picks the generator (rounded; outside the array or "Off" passes the
// block on by reference), the sections of the design in cascade, shelves at their frequencies, in-place
// updates that glide, cross-faded replacements that restart, and the reset that clears the history.
#include "Audio/Processes/CModFilterIIR.h"

#include "Support/CaseName.h"
#include "Support/ModuleTestSupport.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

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
    std::string makeDC(const char *index, const char *freq = "7.0",
                       std::vector<Feeder::ChannelSpec> channels = {{0, 0, 0}}) {
        return make("audio:modFilterIIR",
                    {{"gen-array", "shared::audio.fltarray.hp1"},
                     {"is-smooth-update", "false"},
                     {"smooth-update-params", "index"},
                     {"xfade-length", "0.015"}},
                    {moduleParam("index", index), moduleParam("freq", freq), alloc(0, "index"), alloc(1, "freq")},
                    channels, iirGenerators());
    }
    // One equaliser band.
    std::string makeBand(const char *index, const char *freq, const char *gain, const char *bw = "3.1",
                         std::vector<Feeder::ChannelSpec> channels = {{0, 0, 0}}) {
        return make("audio:modFilterIIR",
                    {{"gen-array", "shared::audio.fltarray.std"},
                     {"is-smooth-update", "true"},
                     {"smooth-update-params", "index"},
                     {"xfade-length", "0.002"},
                     {"is-group0", "true"}},
                    {moduleParam("index", index), moduleParam("freq", freq), moduleParam("gain", gain),
                     moduleParam("bw", bw), alloc(0, "index"), alloc(1, "freq"), alloc(2, "gain"), alloc(3, "bw")},
                    channels, iirGenerators());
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

struct PairCase {
    const char *name;
    const char *index; // of the DC filter; null: a low-shelf band
    int32_t lane;      // the channel of the pair whose signal the single channel also gets
};

class IIRPair : public IIR, public ::testing::WithParamInterface<PairCase> {};

// Three channels: the first two run as a stereo pair, the third alone with the signal of one lane of the pair.
// Through steady blocks, a gliding change and a cross-faded change of the design, the lane's output equals the
// single channel's bit for bit.
TEST_P(IIRPair, ThePairedChannelsGiveTheSamplesOfASingleChannel) {
    const PairCase &c = GetParam();
    const std::vector<Feeder::ChannelSpec> three{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}};
    if (c.index == nullptr)
        ASSERT_EQ(makeBand("2", "143", "3.981", "3.1", three), "");
    else
        ASSERT_EQ(makeDC(c.index, "7.0", three), "");
    const auto signal = [&c](int32_t channel, int32_t n) {
        const int32_t which = channel == 2 ? c.lane : channel;
        if (which == 0)
            return std::sin(0.013 * n) + 0.3 * std::sin(0.71 * n);
        return 0.5 * std::cos(0.002 * n) - 0.2 + (n % 7 == 0 ? 1e-310 : 0.0);
    };
    const int32_t lengths[] = {701, 1, 64, 2049, 333};
    for (int32_t n : lengths)
        runWith(n, signal);
    write("plugin.t.freq", {c.index == nullptr ? 400.0 : 30.0});
    for (int32_t n : lengths)
        runWith(n, signal);
    if (c.index != nullptr)
        write("plugin.t.index", {c.index[0] == '1' ? 2.0 : 1.0});
    for (int32_t n : lengths)
        runWith(n, signal);

    int32_t pairs = 0, singles = 0;
    for (const auto &[name, calls] : kernels) {
        const bool process = name.find("fltbiqi") == std::string::npos && name.find("fltbiqu") == std::string::npos &&
                             name.find("fltlphp1") == std::string::npos;
        if (process && name.ends_with("pair"))
            pairs += calls;
        else if (process && name.starts_with("ORVEL_flt"))
            singles += calls;
    }
    EXPECT_GT(pairs, 0);
    EXPECT_GT(singles, 0);
    ASSERT_EQ(out(c.lane).size(), out(2).size());
    ASSERT_EQ(out(2).size(), 3u * 3148u);
    EXPECT_EQ(std::memcmp(out(c.lane).data(), out(2).data(), out(2).size() * sizeof(double)), 0);
    EXPECT_NE(out(0), out(1));
}

// Long steps of a stereo pair taken by the next process in shorter steps: every part of either channel's block
// stays reachable (its handle moved past the parts taken), so no sample is lost, up to the longest step that
// still runs as a pair and beyond it.
TEST_F(IIR, ALongStepOfAPairIsTakenInPartsWithoutLoss) {
    ASSERT_EQ(makeBand("2", "143", "3.981", "3.1", {{0, 0, 0}, {1, 0, 0}}), "");
    const auto signal = [](int32_t channel, int32_t n) { return std::sin(0.013 * n + channel) + 0.25; };
    // A second input of the sink, fed in short blocks, sets the sink's step.
    Feeder pace(context, sink->addInputPort(1, 0, 0.0));
    pace.startSet({{0, 0, 0}});
    size_t total = 0;
    for (int32_t length : {32767, 40000}) {
        kernels.clear();
        feeder->append(length, signal);
        collector->handOverChanges(process->time());
        process->process();
        if (length == 32767) {
            EXPECT_GT(count("ORVEL_fltbiqcommonpair"), 0);
        }
        for (int32_t taken = 0; taken < length; taken += 1000) {
            pace.appendConstant(std::min(1000, length - taken), 0.0);
            sink->process();
        }
        total += static_cast<size_t>(length);
        for (int32_t channel : {0, 1}) {
            ASSERT_EQ(out(channel).size(), total) << length << " " << channel;
            EXPECT_EQ(std::count(out(channel).begin(), out(channel).end(), -999.0), 0) << length << " " << channel;
        }
    }
}

// A block longer than a handle's offsets reach, taken by the next process in parts: once the rest cannot be
// addressed its slot is handed back, so only the section's state stays in use.
TEST_F(IIR, ABlockTakenInPartsBeyondTheHandlesReachGivesItsSlotBack) {
    ASSERT_EQ(makeBand("2", "143", "3.981", "3.1", {{0, 0, 0}}), "");
    Feeder pace(context, sink->addInputPort(1, 0, 0.0));
    pace.startSet({{0, 0, 0}});
    const int32_t length = 70000; // 560000 bytes: more than a handle's largest offset
    feeder->append(length, [](int32_t, int32_t n) { return std::sin(0.013 * n); });
    collector->handOverChanges(process->time());
    process->process();
    for (int32_t taken = 0; taken < length; taken += 1000) {
        pace.appendConstant(std::min(1000, length - taken), 0.0);
        sink->process();
    }
    EXPECT_EQ(context.statistics().buffersInUse, 1); // the band section's state
}

// How many blocks for both channels of 64 samples the context's heap gives; the later ones fail.
int32_t g_pairBlocksLeft = 0;
void *pairBlocksRunOut(size_t bytes) {
    if (bytes == 16 * 64 && g_pairBlocksLeft-- <= 0)
        return nullptr;
    return std::malloc(bytes);
}

class IIRPairBlocks : public IIR, public ::testing::WithParamInterface<int32_t> {};

// Where no block for both channels can be had, from the first section on (none given) or from the second one
// (a single one given, which the first section takes), the sections left run one channel at a time: the samples
// of a single channel still, and every buffer comes back.
TEST_P(IIRPairBlocks, WithoutABlockForBothChannelsTheSectionsLeftRunApart) {
    const int32_t given = GetParam();
    g_pairBlocksLeft = given;
    context.setBlockAllocator(pairBlocksRunOut, std::free);
    ASSERT_EQ(makeDC("2", "30.0", {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}), "");
    const auto signal = [](int32_t channel, int32_t n) {
        return channel == 1 ? 0.5 * std::cos(0.002 * n) - 0.2 : std::sin(0.013 * n) + 0.3;
    };
    for (int32_t block = 0; block < 20; ++block) {
        runWith(64, signal);
        // Between blocks only the sections' states are held: three channels of two sections.
        ASSERT_EQ(context.statistics().buffersInUse, 3 * 2) << block;
    }
    if (given == 0) {
        EXPECT_EQ(count("ORVEL_flthp1pair"), 0);
    } else {
        EXPECT_GT(count("ORVEL_flthp1pair"), 0);
    }
    // Two sections of 20 blocks on the single channel; the rest ran on the channels of the pair.
    EXPECT_GT(count("ORVEL_flthp1"), 40);
    ASSERT_EQ(out(2).size(), 20u * 64u);
    EXPECT_EQ(std::memcmp(out(0).data(), out(2).data(), out(2).size() * sizeof(double)), 0);
    EXPECT_EQ(std::count(out(1).begin(), out(1).end(), -999.0), 0);
}

INSTANTIATE_TEST_SUITE_P(Given, IIRPairBlocks, ::testing::Values(0, 1));

INSTANTIATE_TEST_SUITE_P(Designs, IIRPair,
                         ::testing::Values(PairCase{"shelfLeft", nullptr, 0}, PairCase{"shelfRight", nullptr, 1},
                                           PairCase{"dcLeft", "1", 0}, PairCase{"dcRight", "1", 1},
                                           PairCase{"dcTwoSectionsLeft", "2", 0},
                                           PairCase{"dcTwoSectionsRight", "2", 1}),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
} // namespace tarn::test
