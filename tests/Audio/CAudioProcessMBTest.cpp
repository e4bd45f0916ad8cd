// The multiband process: the band count from the wanted count and the crossover frequencies, the band-split
// wiring with and without a high-pass definition, bands kept or made anew on a count change, further ports.
#include "Audio/CAudioProcessMB.h"

#include "Support/ProcessTestSupport.h"

#include <string>
#include <vector>

namespace tarn::test {
namespace {

// Each test sets the count and frequency parameters, builds the stage with make, runs, and checks
// the band tables and the last output sample.
class Multiband : public ProcessTree {
protected:
    // Band-split definitions "lp" (gain 2), "hp" (gain 3) and "pre" (gain 5), and the multiband stage "mb"
    // (gain 1) on "count" and "freqs", made as "plugin.mb"; extra attributes on "mb".
    std::string make(Attrs extra, bool withHighPass = true, std::vector<Feeder::ChannelSpec> channels = {{0, 0, 0}},
                     double rate = 44100.0) {
        // The attributes that make "mb" a multiband stage; extra ones are appended after them.
        Attrs attrs{{"is-multiband", "true"},
                    {"is-stacked", "true"},
                    {"multiband-freq-param", "freqs"},
                    {"multiband-count-param", "count"},
                    {"multiband-lp", "shared::audio.lp"}};
        // Without multiband-hp the bands become parallel low-passes instead of a cascade.
        if (withHighPass)
            attrs.push_back({"multiband-hp", "shared::audio.hp"});
        attrs.insert(attrs.end(), extra.begin(), extra.end());
        // A failing load returns its message before any process is created.
        std::string message = load({gain("lp", {{"gain", "2"}}), gain("hp", {{"gain", "3"}}),
                                    gain("pre", {{"gain", "5"}}), gain("mb", attrs)});
        if (!message.empty())
            return message;
        message = create("mb", "mb", channels);
        // Only a rate other than 44100 restarts the feeder's set, and only when create made a
        // feeder.
        if (rate != 44100.0 && feeder != nullptr)
            feeder->startSet(channels, rate);
        return message;
    }
    CAudioProcessMB *mb() const { return dynamic_cast<CAudioProcessMB *>(process); }
    void setCount(double count) { write("plugin.mb.count", {count}); }
    void setFrequencies(std::vector<double> values) { write("plugin.mb.freqs", std::move(values)); }
    // The last value the sink holds for the channel; the band sums below are read from it.
    double lastSample(int32_t channel = 0) { return sink->samples(0, channel).back(); }
    // Reads the produced counter of a test gain process. It gives -1 for anything else, including
    // an empty slot, since dynamic_cast of a null pointer yields null.
    static int64_t produced(CAudioProcessBase *process) {
        auto *gain = dynamic_cast<TestGainProcess *>(process);
        return gain != nullptr ? gain->produced : -1;
    }
};

struct BandCase {
    const char *name;
    double count;
    std::vector<double> frequencies; // empty: the parameter holds none
    double rate;
    // The band count expected from both usableBandCount and bandCount.
    int32_t bands;
};

class MultibandBands : public Multiband, public ::testing::WithParamInterface<BandCase> {};

// As the cases show, the result is the wanted count, at least 1, capped at one more than the
// number of leading usable frequencies. A frequency ends the usable run when it is negative, lower
// than the one before it, or too high for the rate, as 30000 is at 44100 Hz but not at 96000 Hz.
// So {1000, 200, 5000} gives 2 bands, {200, 200} gives 3, and a count of 2.5 gives 3.
TEST_P(MultibandBands, TheBandCountFollowsTheWantedCountAndTheUsableFrequencies) {
    const BandCase &c = GetParam();
    SCOPED_TRACE(testing::Message() << c.count << " bands at " << c.rate << ", " << c.frequencies.size()
                                    << " frequencies");
    parameter("plugin.mb.count", {{c.count}});
    if (!c.frequencies.empty())
        parameter("plugin.mb.freqs", {c.frequencies});
    ASSERT_EQ(make({}, true, {{0, 0, 0}}, c.rate), "");
    run();
    EXPECT_EQ(mb()->usableBandCount(), c.bands);
    EXPECT_EQ(mb()->bandCount(), c.bands);
}

// Each case is named in the test output by its name field.
INSTANTIATE_TEST_SUITE_P(Counts, MultibandBands,
                         ::testing::Values(BandCase{"CountOne", 1, {200, 1000}, 44100, 1},
                                           BandCase{"CountZero", 0, {200, 1000}, 44100, 1},
                                           BandCase{"CountNegative", -2, {200, 1000}, 44100, 1},
                                           BandCase{"FourBands", 4, {200, 1000, 5000}, 44100, 4},
                                           BandCase{"AboveHalfTheRate", 4, {200, 1000, 30000}, 44100, 3},
                                           BandCase{"Unsorted", 4, {1000, 200, 5000}, 44100, 2},
                                           BandCase{"Repeated", 4, {200, 200}, 44100, 3},
                                           BandCase{"NegativeFrequency", 4, {-5, 100}, 44100, 1},
                                           BandCase{"NoFrequencies", 4, {}, 44100, 1},
                                           BandCase{"MoreFrequenciesThanBands", 3, {100, 200, 300, 400, 500}, 44100, 3},
                                           BandCase{"HigherRate", 4, {200, 1000, 30000}, 96000, 4},
                                           BandCase{"FractionalCount", 2.5, {200, 1000, 5000}, 44100, 3}),
                         [](const auto &info) { return std::string(info.param.name); });

// With one band no low- or high-pass is made and the only run-list entry is the stage, so the
// output equals the input of 1 times gain 1.
TEST_F(Multiband, ASingleBandPassesTheInputStraightToItsStage) {
    parameter("plugin.mb.count", {{1.0}});
    ASSERT_EQ(make({}), "");
    run();
    ASSERT_EQ(mb()->bandCount(), 1);
    EXPECT_EQ(mb()->lowPass(0, 0), nullptr);
    EXPECT_EQ(mb()->highPass(0, 0), nullptr);
    EXPECT_EQ(mb()->runListCount(), 1);
    EXPECT_EQ(lastSample(), 1.0);
    // The stage is named after the process with ".mod" appended.
    EXPECT_EQ(str(*mb()->stage(0)->name()), "plugin.mb.mod");
}

TEST_F(Multiband, WithAHighPassTheBandsFormACascadeAndTheDestinationSumsThem) {
    parameter("plugin.mb.count", {{3.0}});
    parameter("plugin.mb.freqs", {{200, 2000}});
    ASSERT_EQ(make({{"multiband-pre", "shared::audio.pre"}}), "");
    run();
    ASSERT_EQ(mb()->bandCount(), 3);
    // Band 0: LP0 -> PRE0; band 1: LP1(HP0) -> PRE1; band 2: HP1 directly.
    EXPECT_NE(mb()->lowPass(0, 0), nullptr);
    EXPECT_NE(mb()->pre(0, 0), nullptr);
    EXPECT_NE(mb()->highPass(1, 0), nullptr);
    EXPECT_EQ(mb()->lowPass(2, 0), nullptr);
    EXPECT_EQ(mb()->highPass(2, 0), nullptr);
    // Each low-pass instance carries its definition's name, and its band is told apart by its
    // element index.
    EXPECT_EQ(str(*mb()->lowPass(1, 0)->name()), "plugin.mb.lp");
    EXPECT_EQ(dynamic_cast<TestGainProcess *>(mb()->lowPass(1, 0))->elementIndex(), 1);
    EXPECT_EQ(dynamic_cast<TestGainProcess *>(mb()->stage(2))->elementIndex(), 2);
    // 2*5 + 3*2*5 + 3*3.
    EXPECT_EQ(lastSample(), 10.0 + 30.0 + 9.0);
    EXPECT_EQ(mb()->runListCount(), 2 + 1 + 2 + 1 + 1 + 1 + 1);
}

// A count change keeps the bands whose role stays and makes anew those whose role changes.
// produced grows by 64 each run, so 64 after a change marks a fresh instance, while a kept one
// keeps adding up.
TEST_F(Multiband, WithAHighPassACountChangeRebuildsTheBandThatChangesItsRole) {
    parameter("plugin.mb.count", {{3.0}});
    parameter("plugin.mb.freqs", {{200, 2000}});
    ASSERT_EQ(make({}), "");
    run();
    CAudioProcessBase *stage0 = mb()->stage(0);
    CAudioProcessBase *lowPass0 = mb()->lowPass(0, 0);
    CAudioProcessBase *stage1 = mb()->stage(1);

    // 3 -> 2: bands 2 and 1 go, band 1 is made anew as the last band, taking HP0 directly.
    EXPECT_EQ(produced(stage1), 64);
    setCount(2.0);
    run();
    ASSERT_EQ(mb()->bandCount(), 2);
    EXPECT_EQ(mb()->stage(0), stage0);
    EXPECT_EQ(mb()->lowPass(0, 0), lowPass0);
    // Band 0 and its low-pass are kept and have now run twice, while band 1 is new.
    EXPECT_EQ(produced(stage0), 128);
    EXPECT_EQ(produced(mb()->stage(1)), 64);
    EXPECT_EQ(mb()->lowPass(1, 0), nullptr);
    // 2 comes from band 0 through LP0 and 3 from band 1 straight off HP0.
    EXPECT_EQ(lastSample(), 2.0 + 3.0);

    // 2 -> 3: band 1 becomes a middle band with LP1 and HP1, band 2 is new; band 0 stays.
    setCount(3.0);
    run();
    ASSERT_EQ(mb()->bandCount(), 3);
    EXPECT_EQ(mb()->stage(0), stage0);
    EXPECT_EQ(mb()->lowPass(0, 0), lowPass0);
    EXPECT_EQ(produced(stage0), 192);
    EXPECT_NE(mb()->lowPass(1, 0), nullptr);
    // Band 1 is made anew again, since it moves from last to middle band; with band 2 new, 2 + 3*2
    // + 3*3 reaches the sink.
    EXPECT_EQ(produced(mb()->stage(1)), 64);
    EXPECT_EQ(produced(mb()->stage(2)), 64);
    EXPECT_EQ(lastSample(), 2.0 + 6.0 + 9.0);
}

// Without a high-pass every band takes its own low-pass of gain 2 from the input, so three bands
// sum to 6 and two to 4.
TEST_F(Multiband, WithoutAHighPassTheBandsAreParallelLowPasses) {
    parameter("plugin.mb.count", {{3.0}});
    parameter("plugin.mb.freqs", {{200, 2000}});
    ASSERT_EQ(make({{"multiband-pre", "shared::audio.pre"}}, false), "");
    run();
    ASSERT_EQ(mb()->bandCount(), 3);
    for (int32_t band = 0; band < 3; ++band) {
        EXPECT_NE(mb()->lowPass(band, 0), nullptr);
        // A pre definition is not used without a high-pass one.
        EXPECT_EQ(mb()->pre(band, 0), nullptr);
    }
    EXPECT_EQ(lastSample(), 6.0);
    CAudioProcessBase *stage1 = mb()->stage(1);
    CAudioProcessBase *lowPass1 = mb()->lowPass(1, 0);
    // 3 -> 2 removes only band 2.
    setCount(2.0);
    run();
    ASSERT_EQ(mb()->bandCount(), 2);
    // Band 1 is kept, as it stays a low-pass band.
    EXPECT_EQ(mb()->stage(1), stage1);
    EXPECT_EQ(mb()->lowPass(1, 0), lowPass1);
    EXPECT_EQ(lastSample(), 4.0);
    // 2 -> 1: the single band is wired straight.
    setCount(1.0);
    run();
    ASSERT_EQ(mb()->bandCount(), 1);
    EXPECT_EQ(mb()->lowPass(0, 0), nullptr);
    EXPECT_EQ(lastSample(), 1.0);
    // 1 -> 2: band 0 is made anew with its low-pass, band 1 added.
    EXPECT_EQ(produced(mb()->stage(0)), 64);
    setCount(2.0);
    run();
    ASSERT_EQ(mb()->bandCount(), 2);
    // After one more run it still reads 64, so band 0 was made anew rather than kept.
    EXPECT_EQ(produced(mb()->stage(0)), 64);
    EXPECT_NE(mb()->lowPass(0, 0), nullptr);
    EXPECT_EQ(lastSample(), 4.0);
}

// The later bands hang on the high-pass of the band before them: the new port is wired from the first band
// on, so that the last stage gets it too.
TEST_F(Multiband, ASecondInputPortGetsItsOwnBandSplitAndReachesTheStagesOnTheSamePort) {
    parameter("plugin.mb.count", {{2.0}});
    parameter("plugin.mb.freqs", {{200}});
    ASSERT_EQ(make({}), "");
    run();
    EXPECT_EQ(mb()->lowPass(0, 1), nullptr);
    // Input port 1 is added after the first run, and the next run wires a band split for it.
    Feeder second(context, process->addInputPort(1, 0, 0.0));
    second.startSet({{0, 0, 0}});
    second.appendConstant(64, 1.0);
    run();
    ASSERT_NE(mb()->lowPass(0, 1), nullptr);
    ASSERT_NE(mb()->highPass(0, 1), nullptr);
    const CAudioProcessInput *stagePort = mb()->stage(0)->findInput(1);
    ASSERT_NE(stagePort, nullptr);
    // Stage 0 gets exactly one link on port 1.
    EXPECT_EQ(stagePort->links.count(), 1);
    // The last stage, hanging on the high-pass chain, gets port 1 as well.
    ASSERT_NE(mb()->stage(1)->findInput(1), nullptr);
}

struct InitCase {
    const char *name;
    Attrs attrs;
    // The first error entry expected from createProcess.
    const char *message;
};

class MultibandInit : public Multiband, public ::testing::WithParamInterface<InitCase> {};

// createProcess is called directly, not through create, so its error entries can be read; a
// location entry naming CAudioProcessMB must be among them.
TEST_P(MultibandInit, InitNeedsBothParametersAndALowPassDefinition) {
    const InitCase &c = GetParam();
    // "cvt" is a plain core:object, so naming it as the low-pass gives the wrong-type case.
    ASSERT_EQ(load({gain("lp"), element("core:object", "cvt"), gain("mb", c.attrs)}), "");
    // createProcess takes the address of processName, so it is set to the name create would give
    // the stage.
    processName = "plugin.mb";
    std::vector<std::string> entries =
        errorEntries(definition("mb")->createProcess(&process, &processName, owner, 0.0, 0, 0, false, false, false));
    ASSERT_GE(entries.size(), 2u);
    EXPECT_EQ(entries[0], c.message);
    bool located = false;
    for (const std::string &entry : entries)
        located = located || entry.find("Sources/Audio/CAudioProcessMB(") != std::string::npos;
    EXPECT_TRUE(located);
    // The process stays in its slot and builds no bands: its input passes straight through.
    ASSERT_NE(mb(), nullptr);
    // The sink and the feeder are wired by hand, since create was not used.
    sink = makeProcess<SinkProcess>(context);
    delete process->addLink(sink.get(), 0, 0);
    feeder = std::make_unique<Feeder>(context, process->addInputPort(0, 0, 0.0));
    feeder->startSet({{0, 0, 0}});
    run();
    EXPECT_EQ(mb()->bandCount(), 0);
    EXPECT_EQ(lastSample(), 1.0);
}

// Each case leaves out or spoils one required attribute.
INSTANTIATE_TEST_SUITE_P(
    Attributes, MultibandInit,
    ::testing::Values(
        InitCase{"NoFrequencyParameter",
                 {{"is-multiband", "true"}, {"multiband-count-param", "c"}, {"multiband-lp", "shared::audio.lp"}},
                 "No 'multiband-freq-param' attribute defined."},
        InitCase{"NoCountParameter",
                 {{"is-multiband", "true"}, {"multiband-freq-param", "f"}, {"multiband-lp", "shared::audio.lp"}},
                 "No 'multiband-count-param' attribute defined."},
        InitCase{"NoLowPass",
                 {{"is-multiband", "true"}, {"multiband-freq-param", "f"}, {"multiband-count-param", "c"}},
                 "Object name attribute 'multiband-lp' cannot be empty."},
        InitCase{"LowPassOfAnotherType",
                 {{"is-multiband", "true"},
                  {"multiband-freq-param", "f"},
                  {"multiband-count-param", "c"},
                  {"multiband-lp", "shared::audio.cvt"}},
                 "Name attribute 'multiband-lp' refers to object 'shared::audio.cvt' ('audio.cvt') of incompatible "
                 "type."}),
    [](const auto &info) { return std::string(info.param.name); });

// Instances the factory cannot make leave holes in the band tables that nothing links or runs; the rest of
// the cascade keeps working, and count changes step over the holes.
struct HoleCase {
    const char *missing; // the definition whose processes cannot be made
    int32_t runList;     // at three bands
};

class MultibandHoles : public Multiband, public ::testing::WithParamInterface<HoleCase> {};

// The named definition gets "fail-create", so its instances cannot be made. With "mb" the
// multiband process is still made, but every band stage is a hole.
TEST_P(MultibandHoles, InstancesThatCannotBeMadeAreNeitherLinkedNorRun) {
    const HoleCase &c = GetParam();
    parameter("plugin.mb.count", {{3.0}});
    parameter("plugin.mb.freqs", {{200, 2000}});
    // Returns the given attributes, with fail-create added only for the definition the case names.
    auto attrs = [&](const char *name, Attrs more) {
        if (std::string(name) == c.missing)
            more.push_back({"fail-create", "true"});
        return more;
    };
    ASSERT_EQ(load({gain("lp", attrs("lp", {{"gain", "2"}})), gain("hp", {{"gain", "3"}}),
                    gain("mb", attrs("mb", {{"is-multiband", "true"},
                                            {"multiband-freq-param", "freqs"},
                                            {"multiband-count-param", "count"},
                                            {"multiband-lp", "shared::audio.lp"},
                                            {"multiband-hp", "shared::audio.hp"}}))}),
              "");
    ASSERT_EQ(create("mb", "mb"), "");
    run();
    ASSERT_EQ(mb()->bandCount(), 3);
    EXPECT_EQ(mb()->runListCount(), c.runList);
    // Holes are not in the run list: each entry it holds is non-null.
    for (int32_t i = 0; i < mb()->runListCount(); ++i)
        EXPECT_NE(mb()->runListEntry(i), nullptr);
    if (std::string(c.missing) == "lp") {
        EXPECT_EQ(mb()->lowPass(0, 0), nullptr);
        ASSERT_NE(mb()->highPass(1, 0), nullptr);
        // The last stage hangs on HP1, which hangs on HP0: it still receives the input.
        EXPECT_EQ(produced(mb()->stage(2)), 64);
        // Without LP0, band 0's stage has no input and produces nothing.
        EXPECT_EQ(produced(mb()->stage(0)), 0);
    } else {
        for (int32_t band = 0; band < 3; ++band)
            EXPECT_EQ(mb()->stage(band), nullptr);
        // All stages are holes, yet HP1 still runs on the chain from HP0.
        EXPECT_EQ(produced(mb()->highPass(1, 0)), 64);
    }
    // 3 -> 2 -> 3 takes the holes out and puts them back.
    setCount(2.0);
    run();
    EXPECT_EQ(mb()->bandCount(), 2);
    setCount(3.0);
    run();
    EXPECT_EQ(mb()->bandCount(), 3);
    // Back at three bands, the run list has the same length as before the change.
    EXPECT_EQ(mb()->runListCount(), c.runList);
}

// Cases are named by the definition that cannot be made.
INSTANTIATE_TEST_SUITE_P(Definitions, MultibandHoles,
                         ::testing::Values(HoleCase{"lp", 2 + 1 + 1 + 1}, HoleCase{"mb", 2 + 2}),
                         [](const auto &info) { return std::string(info.param.missing); });

} // namespace
} // namespace tarn::test
