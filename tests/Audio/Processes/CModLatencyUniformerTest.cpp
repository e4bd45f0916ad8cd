// The latency uniformer: the table of target latencies per sample rate and its grammar, the delay it adds
// and the latency it reports, the log lines for rates it does not know and latencies above the target, and
// its reset.
#include "Audio/Processes/CModLatencyUniformer.h"

#include "Support/ProcessTestSupport.h"
#include "Support/DebugLogCapture.h"
#include "Support/PoolRequestCount.h"

#include <string>
#include <vector>

namespace tarn::test {
namespace {

const char kTable[] = "44100=1734;48000=1831;88200=2837;96000=3032;176400=5043;192000=5433;352800=9455;384000=10235";

class LatencyUniformer : public ProcessTree {
protected:
    // Loads a uniformer with the table (no attribute for null) and makes it fed with the channels at the rate.
    std::string make(const char *table, double rate, int32_t upstream, int32_t channels = 1) {
        Attrs attrs{{"xfade-length", "0.015"}};
        if (table != nullptr)
            attrs.push_back({"latencies", table});
        if (std::string message = load({element("audio:modLatencyUniformer", "u", attrs)}); !message.empty())
            return message;
        std::vector<Feeder::ChannelSpec> specs;
        for (int32_t c = 0; c < channels; ++c)
            specs.push_back({c, 0, upstream});
        std::string message = create("u", "u", specs);
        feeder->startSet(specs, rate);
        return message;
    }
    CModLatencyUniformerDef *def() const { return definition<CModLatencyUniformerDef>("u"); }
    std::string entries() const {
        std::string text;
        for (const CLatencyDef::Entry &e : def()->latencies)
            text += std::to_string(e.rate) + "=" + std::to_string(e.samples) + ";";
        return text;
    }
    // Runs n samples 1, 2, 3 ... (plus 1000 per channel).
    void feed(int32_t n) {
        feeder->append(n, [this](int32_t channel, int32_t i) { return 1.0 + i + 1000.0 * channel; });
        process->process();
        sink->process();
    }
    static std::string joined(const DebugLogCapture &log) {
        std::string text;
        for (const std::string &line : log.lines())
            text += line + "\n";
        return text;
    }
};

struct TableCase {
    const char *name;
    const char *text;
    const char *entries;
};

class LatencyUniformerTables : public LatencyUniformer, public ::testing::WithParamInterface<TableCase> {};

TEST_P(LatencyUniformerTables, TheTableKeepsTheReadablePiecesInTheirOrder) {
    const TableCase &c = GetParam();
    ASSERT_EQ(load({element("audio:modLatencyUniformer", "u", {{"latencies", c.text}})}), "");
    EXPECT_EQ(entries(), c.entries) << c.text;
}

INSTANTIATE_TEST_SUITE_P(
    Texts, LatencyUniformerTables,
    ::testing::Values(
        TableCase{"Shipped", kTable,
                  "44100=1734;48000=1831;88200=2837;96000=3032;176400=5043;192000=5433;352800=9455;384000=10235;"},
        TableCase{"Unsorted", "96000=3032;48000=1831", "96000=3032;48000=1831;"},
        TableCase{"Hexadecimal", "#AC44=1734;0xac44=1734;$AC44=0X10", "44100=1734;44100=1734;44100=16;"},
        TableCase{"LeadingZeros", "044100=01734", "44100=1734;"},
        TableCase{"Unreadable", "0=5;-44100=5;44100=-1;44100;x=5;44100=12a;+44100=1734;44100 = 1734;0x=5;#=5", ""},
        TableCase{"EmptyAndExtraEntries", ";;44100=1734;;48000=1831=7;", "44100=1734;48000=1831;"},
        TableCase{"OutOfRange", "44100=0;99999999999=5;1=2147483648", "44100=0;"}, TableCase{"Empty", "", ""}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(LatencyUniformer, TheDelayPadsTheUpstreamLatencyToTheTarget) {
    ASSERT_EQ(make(kTable, 44100.0, 1000, 2), "");
    feed(800);
    EXPECT_EQ(sink->channelOf(0, 0).latency, 1734);
    const std::vector<double> &out = sink->samples(0, 1);
    ASSERT_EQ(out.size(), 800u);
    // 734 samples of silence, then the input.
    EXPECT_EQ(out[733], 0.0);
    EXPECT_EQ(out[734], 1001.0);
    EXPECT_EQ(out[799], 1066.0);
}

struct RateCase {
    const char *name;
    double rate;
    int32_t upstream;
    int32_t reported;
    const char *logged; // expected text of the log, "" for none
};

class LatencyUniformerRates : public LatencyUniformer, public ::testing::WithParamInterface<RateCase> {};

TEST_P(LatencyUniformerRates, RatesPickTheFirstEntryAtOrAboveTheRoundedRate) {
    const RateCase &c = GetParam();
    DebugLogCapture log;
    ASSERT_EQ(make(kTable, c.rate, c.upstream), "");
    feed(64);
    EXPECT_EQ(sink->channelOf(0, 0).latency, c.reported) << c.rate;
    EXPECT_EQ(joined(log), c.logged) << c.rate;
    // No delay added when the rate is unknown or the latency too high: the input arrives at once.
    if (*c.logged != '\0') {
        EXPECT_EQ(sink->samples(0, 0)[0], 1.0) << c.rate;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rates, LatencyUniformerRates,
    ::testing::Values(
        RateCase{"Exact48000", 48000.0, 1831, 1831, ""}, RateCase{"RoundedDown44100", 44100.4, 0, 1734, ""},
        RateCase{"Between50000", 50000.0, 0, 2837, ""}, RateCase{"Below22050", 22050.0, 0, 1734, ""},
        RateCase{"RoundedDown384000", 384000.4, 0, 10235, ""},
        RateCase{"RoundedAboveTheTable", 384000.5, 7, 7, "Unsupported sample rate 384000.500000 in LatencyUniformer\n"},
        RateCase{"AboveTheTable", 400000.0, 12, 12, "Unsupported sample rate 400000.000000 in LatencyUniformer\n"},
        RateCase{"UpstreamAboveTheTarget", 44100.0, 1800, 1734,
                 "Too high latency 1800 at sample rate 44100.000000 in LatencyUniformer\n"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(LatencyUniformer, WithoutATableEveryRateIsUnsupported) {
    DebugLogCapture log;
    ASSERT_EQ(make(nullptr, 44100.0, 5), "");
    feed(16);
    EXPECT_EQ(joined(log), "Unsupported sample rate 44100.000000 in LatencyUniformer\n");
    EXPECT_EQ(sink->channelOf(0, 0).latency, 5);
}

TEST_F(LatencyUniformer, ANewUpstreamLatencyRestartsTheLineWithTheNewDelay) {
    ASSERT_EQ(make(kTable, 44100.0, 1000), "");
    feed(1000);
    feeder->startSet({{0, 0, 1700}});
    feed(1000);
    EXPECT_EQ(sink->channelOf(0, 0).latency, 1734);
    const std::vector<double> &out = sink->samples(0, 0);
    ASSERT_EQ(out.size(), 2000u);
    // The new line starts empty: 34 zeros. The stream goes on where it was (its samples count on from 1001), and
    // the line lets it in from silence over the cross-fade length (0.015 s, 662 samples): a raised cosine that
    // rises from 0 to 1, then the stream itself.
    EXPECT_EQ(out[1033], 0.0);
    EXPECT_EQ(out[1034], 0.0);
    const int32_t fade = 662;
    double previous = 0.0;
    for (int32_t i = 1034; i < 1034 + fade; ++i) {
        const double gain = out[static_cast<size_t>(i)] / (i - 33);
        ASSERT_GE(gain, previous - 1e-12) << "sample " << i;
        ASSERT_LE(gain, 1.0 + 1e-12) << "sample " << i;
        previous = gain;
    }
    EXPECT_NEAR(out[1034 + fade / 2] / (1034 + fade / 2 - 33), 0.5, 0.01);
    for (int32_t i = 1034 + fade; i < 2000; ++i)
        ASSERT_EQ(out[static_cast<size_t>(i)], i - 33.0) << "sample " << i;
}

// Restarts of five channels while the stream runs, in blocks of 32 samples. The call that takes a new layout
// makes what the layout needs (the delay lines, the outputs' new block set) and takes the first step of the
// fade-in; the steps of the fade-in allocate nothing. The list of faded inputs was sized with the layout, so the
// first restart (the fade-in's first step of all) takes no more from the pool than the next ones of the same
// shape, and the calls after it take nothing.
TEST_F(LatencyUniformer, TheFadeInOfARestartTakesNothingFromThePool) {
    ASSERT_EQ(make(kTable, 44100.0, 1000, 5), "");
    feed(1000);
    std::vector<int64_t> layoutCalls;
    for (int32_t latency : {1700, 1200, 1500}) {
        SCOPED_TRACE(latency);
        feeder->startSet({{0, 0, latency}, {1, 0, latency}, {2, 0, latency}, {3, 0, latency}, {4, 0, latency}});
        // The fade-in lasts 662 samples: 21 blocks.
        for (int32_t block = 0; block < 24; ++block) {
            feeder->append(32, [](int32_t channel, int32_t) { return 1.0 + 1000.0 * channel; });
            int64_t requests = 0;
            {
                PoolRequestCount count;
                process->process();
                requests = count.requests();
            }
            sink->process();
            if (block == 0)
                layoutCalls.push_back(requests);
            else
                EXPECT_EQ(requests, 0) << "block " << block;
        }
        if (latency == 1700) {
            // The fifth channel (4001) after the new line's 34 zeros: let in from silence, halfway up after half
            // the fade, whole after it.
            const std::vector<double> &out = sink->samples(0, 4);
            ASSERT_EQ(out.size(), 1000u + 24 * 32);
            EXPECT_EQ(out[1033], 0.0);
            EXPECT_LT(out[1034], 1.0);
            EXPECT_NEAR(out[1034 + 331], 2000.5, 10.0);
            EXPECT_EQ(out.back(), 4001.0);
        }
    }
    ASSERT_EQ(layoutCalls.size(), 3u);
    EXPECT_GT(layoutCalls[0], 0);
    EXPECT_EQ(layoutCalls[0], layoutCalls[1]);
    EXPECT_EQ(layoutCalls[1], layoutCalls[2]);
}

TEST_F(LatencyUniformer, AResetEmptiesTheDelayLines) {
    ASSERT_EQ(make(kTable, 48000.0, 1821), "");
    feed(20);
    EXPECT_EQ(sink->samples(0, 0)[10], 1.0);
    process->reset();
    feed(20);
    const std::vector<double> &out = sink->samples(0, 0);
    ASSERT_EQ(out.size(), 40u);
    EXPECT_EQ(out[29], 0.0);
    EXPECT_EQ(out[30], 21.0);
}

} // namespace
} // namespace tarn::test
