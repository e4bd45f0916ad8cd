// The whole effect on the product's shared description, started and run as the plug-in binding runs it:
// the latency for every oversampling setting, the latencies the filter stages announce, the switch between
// settings while running, the equaliser's shelves, the harmonics of the tube stage, the bypass, silence,
// and finite output for every program, tube model and setting.
#include "Support/EngineHarness.h"

#include "Audio/CAudioProcess.h"
#include "Audio/CAudioProcessStack.h"
#include "Audio/Processes/CModResampler.h"
#include "Support/KernelTrace.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace tarn::test {
namespace {

constexpr double kPi = 3.14159265358979323846;
// The engine latency per rate, whatever the oversampling setting.
constexpr int32_t kLatency44k = 1734;
constexpr int32_t kLatency48k = 1831;
// The oversampling settings in the order of the parameter: "Auto", 1x, 2x, 4x, 8x.
constexpr int32_t kSettings[] = {0, 1, 2, 3, 4};

std::vector<double> sine(double frequency, double amplitude, double rate, int32_t frames) {
    std::vector<double> out(static_cast<size_t>(frames));
    for (int32_t i = 0; i < frames; ++i)
        out[static_cast<size_t>(i)] = amplitude * std::sin(2.0 * kPi * frequency * i / rate);
    return out;
}

// The amplitude of the frequency in x[from, from + count), by a least-squares fit of a sine and a cosine.
double amplitudeAt(const std::vector<double> &x, size_t from, size_t count, double frequency, double rate) {
    double ss = 0, cc = 0, sc = 0, xs = 0, xc = 0;
    for (size_t i = from; i < from + count; ++i) {
        const double s = std::sin(2.0 * kPi * frequency * static_cast<double>(i) / rate);
        const double c = std::cos(2.0 * kPi * frequency * static_cast<double>(i) / rate);
        ss += s * s;
        cc += c * c;
        sc += s * c;
        xs += x[i] * s;
        xc += x[i] * c;
    }
    const double det = ss * cc - sc * sc;
    const double a = (xs * cc - xc * sc) / det;
    const double b = (xc * ss - xs * sc) / det;
    return std::sqrt(a * a + b * b);
}

double dB(double ratio) { return 20.0 * std::log10(ratio); }

size_t peakIndex(const std::vector<double> &x) {
    size_t best = 0;
    for (size_t i = 1; i < x.size(); ++i)
        if (std::fabs(x[i]) > std::fabs(x[best]))
            best = i;
    return best;
}

double peak(const EngineHarness::Channels &channels) {
    double top = 0.0;
    for (const auto &channel : channels)
        for (double v : channel)
            top = std::max(top, std::fabs(v));
    return top;
}

// Samples of 'out' from 'from' on that differ from the input 'delay' samples earlier: the largest difference.
double worstAgainstDelayed(const std::vector<double> &out, const std::vector<double> &in, size_t from, size_t delay) {
    double worst = 0.0;
    for (size_t i = from; i < out.size(); ++i)
        worst = std::max(worst, std::fabs(out[i] - in[i - delay]));
    return worst;
}

class EngineChain : public ::testing::Test {
protected:
    void TearDown() override { engine.stop(); }

    // The container "modMain" and its children.
    CAudioProcessBase *child(const char *name) const {
        auto *main = dynamic_cast<CAudioProcess *>(engine.mainProcess);
        CAudioProcessChild *found = main != nullptr ? main->findChild(CString(name)) : nullptr;
        return found != nullptr ? found->process : nullptr;
    }
    CModResampler *resampler(const char *name) const { return dynamic_cast<CModResampler *>(child(name)); }
    // A process of the tube section of channel group 0.
    CAudioProcessBase *sectionChild(const char *name) const {
        auto *stack = dynamic_cast<CAudioProcessStack *>(child("modEmberline"));
        if (stack == nullptr || stack->entryOfGroup(0) < 0)
            return nullptr;
        auto *section = dynamic_cast<CAudioProcess *>(stack->instance(stack->entryOfGroup(0), 0, 0));
        CAudioProcessChild *found = section != nullptr ? section->findChild(CString(name)) : nullptr;
        return found != nullptr ? found->process : nullptr;
    }
    // What a process announces on its first output, and what it adds to the latency of its input.
    static int32_t announced(const CAudioProcessBase *p) {
        return p != nullptr && p->outputChannelCount() > 0 ? p->outputChannel(0).latency : -1;
    }
    static int32_t added(const CAudioProcessBase *p) { return p != nullptr ? announced(p) - p->inputLatency() : -1; }
    // The host's oversampling parameter ("Oversmp", normalised over the five settings).
    void setOversampling(int32_t setting) {
        ASSERT_TRUE(engine.setHostValue("Oversmp", setting / 4.0));
        ASSERT_EQ(engine.param("plugin.modMain.oversampling"), double(setting));
    }

    EngineHarness engine;
};

TEST_F(EngineChain, TheLatencyIsOneValuePerRateForEveryOversamplingSetting) {
    struct Rate {
        double rate;
        int32_t latency;
    };
    for (const Rate &r : {Rate{44100.0, kLatency44k}, Rate{48000.0, kLatency48k}}) {
        ASSERT_EQ(engine.start(r.rate), "");
        // The host sees the latency from the start, before any block.
        EXPECT_EQ(engine.latency(), r.latency) << r.rate;
        for (int32_t setting : kSettings) {
            setOversampling(setting);
            // The switch, then the chain filled again.
            engine.silence(4096);
            std::vector<double> input(4096, 0.0);
            input[100] = 0.25;
            const EngineHarness::Channels out = engine.process(input);
            EXPECT_EQ(engine.latency(), r.latency) << r.rate << " setting " << setting;
            for (const auto &channel : out)
                EXPECT_EQ(peakIndex(channel), 100u + static_cast<size_t>(r.latency))
                    << r.rate << " setting " << setting;
        }
    }
}

TEST_F(EngineChain, TheFilterStagesAnnounceTheirLatencies) {
    // The Hilbert filter of the tube section runs at the stream's rate: its delay follows the rate.
    for (const auto &[rate, hilbert] : {std::pair{44100.0, 1232}, std::pair{48000.0, 1329}}) {
        ASSERT_EQ(engine.start(rate), "");
        setOversampling(1);
        engine.silence(1024);
        EXPECT_EQ(added(sectionChild("modHilb")), hilbert) << rate;
        // Nothing else in the chain at 1x delays the signal: the uniformer pads the Hilbert filter's delay.
        EXPECT_EQ(announced(child("modBypass")), hilbert) << rate;
    }

    // The resamplers' filter parts: the steep one next to the base rate adds 386, each soft one 154, at any
    // rate. The up-sampler announces its chain's latency at the oversampled rate; the down-sampler halves
    // what reaches it stage by stage (rounding up) after each filter: with the up-sampler's output alone that
    // gives 386, 463 and 502; on the real chain the tube section's latency at the oversampled rate is part
    // of what reaches it.
    struct Case {
        int32_t setting;
        int32_t up;
        int32_t downAlone;
    };
    ASSERT_EQ(engine.start(44100.0), "");
    for (const Case &c : {Case{2, 386, 386}, Case{3, 926, 463}, Case{4, 2006, 502}}) {
        setOversampling(c.setting);
        engine.silence(1024);
        CModResampler *up = resampler("modUpsampler");
        CModResampler *down = resampler("modDownsampler");
        ASSERT_EQ(up->partCount(), 2 * (c.setting - 1));
        ASSERT_EQ(down->partCount(), 2 * (c.setting - 1));
        // Parts: up I, F, I, F ...; down F, D, F, D ... with the steep filter next to the base rate.
        for (int32_t i = 1; i < up->partCount(); i += 2)
            EXPECT_EQ(added(up->part(i).process), i == 1 ? 386 : 154) << c.setting << " up part " << i;
        for (int32_t i = 0; i < down->partCount(); i += 2)
            EXPECT_EQ(added(down->part(i).process), i == down->partCount() - 2 ? 386 : 154)
                << c.setting << " down part " << i;
        EXPECT_EQ(announced(up->part(up->partCount() - 1).process), c.up) << c.setting;
        auto downChain = [&](int32_t latency) {
            for (int32_t stage = c.setting - 1; stage >= 1; --stage) {
                latency += stage == 1 ? 386 : 154;
                latency = (latency + 1) / 2;
            }
            return latency;
        };
        EXPECT_EQ(downChain(c.up), c.downAlone);
        const int32_t reaching = down->part(0).process->inputLatency();
        const int32_t out = announced(down->part(down->partCount() - 1).process);
        EXPECT_EQ(out, downChain(reaching)) << c.setting;
        EXPECT_LE(out, kLatency44k) << c.setting;
        std::printf("%dx: up-sampler %d, tube section and bypass %d, down-sampler in %d -> out %d (alone %d)\n",
                    1 << (c.setting - 1), c.up, reaching - c.up, reaching, out, c.downAlone);
    }
}

TEST_F(EngineChain, BypassGivesTheDrySignalDelayedByTheLatency) {
    ASSERT_EQ(engine.start(), "");
    // The anti-denormal noise enters before the dry signal leaves; without it the dry path carries the input.
    ASSERT_TRUE(engine.setParam("plugin.modMain.denorm-enable", {0.0}));
    ASSERT_TRUE(engine.setHostValue("Bypass", 1.0));
    std::vector<double> input(6000);
    for (size_t i = 0; i < input.size(); ++i)
        input[i] = std::sin(0.00004 * static_cast<double>(i * i)) * 0.7;
    for (int32_t setting : {1, 0, 2, 3, 4}) {
        setOversampling(setting);
        // Past the bypass cross-fade and the switch.
        engine.silence(4096);
        const EngineHarness::Channels out = engine.process(input);
        if (setting <= 1) {
            // At the base rate the dry signal is passed by reference: exactly the input.
            for (size_t i = kLatency44k; i < input.size(); ++i)
                for (const auto &channel : out)
                    ASSERT_EQ(channel[i], input[i - kLatency44k]) << "setting " << setting << " sample " << i;
        } else {
            // Above it the dry signal passes the resamplers too, which sit outside the bypass: their pass band
            // (a chirp up to 3.4 kHz here) keeps it within a small error.
            const double worst = worstAgainstDelayed(out[0], input, kLatency44k + 200, kLatency44k);
            std::printf("bypass at setting %d: largest difference from the delayed input %.2g\n", setting, worst);
            EXPECT_LT(worst, 1e-3) << setting;
        }
    }
}

TEST_F(EngineChain, ABypassSetBeforeTheResumeHoldsFromTheFirstSample) {
    // Set while the instance is suspended, as a host restores a session: the first block is already the dry
    // signal, exactly, delayed by the latency (at the base rate, where the dry path passes by reference).
    std::vector<double> input(4096);
    for (size_t i = 0; i < input.size(); ++i)
        input[i] = std::sin(0.00004 * static_cast<double>(i * i)) * 0.7;
    ASSERT_EQ(engine.create(), "");
    ASSERT_TRUE(engine.setParam("plugin.modMain.denorm-enable", {0.0}));
    ASSERT_TRUE(engine.setHostValue("Bypass", 1.0));
    setOversampling(1);
    ASSERT_EQ(engine.resume(), "");
    const EngineHarness::Channels out = engine.process(input);
    for (const auto &channel : out)
        for (size_t i = 0; i < channel.size(); ++i)
            ASSERT_EQ(channel[i], i < kLatency44k ? 0.0 : input[i - kLatency44k]) << "sample " << i;
}

TEST_F(EngineChain, SwitchingOversamplingRestartsTheChainAndThenGivesTheDelayedSignal) {
    // Bypassed and without the anti-denormal noise, so that before and after the switch the output is the
    // input delayed by the latency. A change of the oversampling setting changes the rate between the
    // resamplers: the processes there restart from empty state and let their input in with a fade (as do new
    // resampler stages), and the latency uniformer starts a new, empty line whose delay pads the new upstream
    // latency. The output is the old signal up to the switch, then as many zeros as the new padding, then what
    // the restarted chain gives while it fills and fades in (never above the input's peak), and from the full
    // latency and the fades' 0.015 s after the switch on the input again.
    struct Case {
        int32_t from;
        int32_t to;
    };
    constexpr double kInputPeak = 0.5;
    // What the low-passes' ringing may add to the input's peak as the signal sets in (measured: at most
    // 0.0068 away from the delayed input in the 400 samples after the full latency).
    constexpr double kRingingMargin = 0.01;
    // The fades' length at the host rate (0.015 s).
    constexpr size_t kFade = 662;
    const std::vector<double> input = sine(100.0, kInputPeak, 44100.0, 4096 * 6);
    for (const Case &c : {Case{1, 2}, Case{2, 1}, Case{3, 4}, Case{4, 1}}) {
        ASSERT_EQ(engine.start(), "");
        ASSERT_TRUE(engine.setParam("plugin.modMain.denorm-enable", {0.0}));
        ASSERT_TRUE(engine.setHostValue("Bypass", 1.0));
        setOversampling(c.from);
        const size_t switchAt = 4096 * 3;
        std::vector<double> out;
        int32_t upstream = 0;
        for (size_t at = 0; at < input.size(); at += 4096) {
            if (at == switchAt)
                setOversampling(c.to);
            const EngineHarness::Channels chunk = engine.process(std::vector<double>(
                input.begin() + static_cast<long>(at), input.begin() + static_cast<long>(at + 4096)));
            out.insert(out.end(), chunk[0].begin(), chunk[0].end());
            if (at == switchAt)
                upstream = child("modLatencyUniformer")->inputLatency();
        }
        ASSERT_EQ(out.size(), input.size());
        EXPECT_EQ(engine.latency(), kLatency44k);
        const double tolerance = c.from == 1 ? 0.0 : 0.01;
        EXPECT_LE(worstAgainstDelayed(std::vector<double>(out.begin(), out.begin() + switchAt), input, switchAt - 2000,
                                      kLatency44k),
                  tolerance)
            << c.from << " to " << c.to;
        const size_t zeros = static_cast<size_t>(kLatency44k - upstream);
        for (size_t i = switchAt; i < switchAt + zeros; ++i)
            ASSERT_EQ(out[i], 0.0) << c.from << " to " << c.to << " sample " << i;
        // The restarted chain fills from silence: new resampler stages start empty, so while the paths fill
        // nothing louder than the input comes out, only the low-passes' ringing as the signal sets in. From
        // 1x every stage is new and the output stays silent until the signal's own onset (its filters' first
        // taps reach a little ahead of the full latency). Stages that stay (4x to 8x) still hold the signal
        // from before the switch, which comes out delayed as usual. Switching to 1x, the dry path's alignment
        // line, new at the changed rate, reads as the first dry sample until the dry signal reaches it.
        double filling = 0.0;
        for (size_t i = switchAt + zeros; i < switchAt + kLatency44k + kFade + 400; ++i)
            filling = std::max(filling, std::fabs(out[i]));
        EXPECT_LE(filling, kInputPeak + kRingingMargin) << c.from << " to " << c.to;
        if (c.from == 1) {
            for (size_t i = switchAt + zeros; i < switchAt + kLatency44k - 200; ++i)
                ASSERT_LT(std::fabs(out[i]), 1e-9) << c.from << " to " << c.to << " sample " << i;
        }
        // Its filters settle within a few hundred samples of the full latency and the fades.
        const double after = worstAgainstDelayed(out, input, switchAt + kLatency44k + kFade + 400, kLatency44k);
        EXPECT_LE(after, c.to == 1 ? 0.0 : 0.01) << c.from << " to " << c.to;
        std::printf("switch %d -> %d: %zu zeros (upstream latency %d), peak %.6f while filling, input again after "
                    "%zu samples (error %.2g)\n",
                    c.from, c.to, zeros, upstream, filling, kLatency44k + kFade + 400, after);
        engine.stop();
    }
}

TEST_F(EngineChain, TheDownSamplersLowPassesComputingOnlyTheKeptOutputsChangeNoBit) {
    // The same stereo signal through the whole chain twice, once with the down-sampler's low-passes computing
    // every output and once only those its decimators keep: host blocks of many lengths, the oversampling
    // switched while running (stages removed and added in front of those that stay, the latency reaching the
    // down-sampler changing with it) and a suspend and resume in between. The outputs agree bit for bit.
    const std::vector<double> left = sine(997.0, 0.4, 44100.0, 40000), right = sine(3001.0, 0.3, 44100.0, 40000);
    const size_t lengths[] = {1, 17, 128, 1000, 333, 4096, 7, 2, 512, 1531, 64, 3};
    int32_t halfKernels[2] = {0, 0};
    auto render = [&](bool every) {
        std::vector<uint64_t> bits;
        EXPECT_EQ(engine.start(), "");
        CModResampler *down = resampler("modDownsampler");
        EXPECT_NE(down, nullptr);
        if (down == nullptr)
            return bits;
        down->setFiltersEveryOutput(every);
        std::optional<KernelTrace> trace(std::in_place, *engine.context);
        const int32_t settings[] = {4, 4, 3, 3, 4, 4, 2, 4, 4, 4};
        size_t at = 0, block = 0;
        for (int32_t round = 0; round < 10; ++round) {
            setOversampling(settings[round]);
            if (round == 6) {
                engine.suspend();
                EXPECT_EQ(engine.resume(), "");
            }
            for (size_t end = at + 4000; at < end; ++block) {
                const size_t n = std::min(lengths[block % std::size(lengths)], end - at);
                const auto from = static_cast<long>(at);
                const EngineHarness::Channels out =
                    engine.process(EngineHarness::Channels{{left.begin() + from, left.begin() + from + long(n)},
                                                           {right.begin() + from, right.begin() + from + long(n)}});
                for (size_t i = 0; i < n; ++i)
                    for (const std::vector<double> &channel : out)
                        bits.push_back(std::bit_cast<uint64_t>(channel[i]));
                at += n;
                halfKernels[every] += static_cast<int32_t>(trace->named("ORVEL_firdirecteven").size() +
                                                           trace->named("ORVEL_firdirectodd").size());
                trace->clear();
            }
        }
        trace.reset();
        engine.stop();
        return bits;
    };
    const std::vector<uint64_t> reference = render(true);
    const std::vector<uint64_t> kept = render(false);
    EXPECT_EQ(halfKernels[1], 0);
    EXPECT_GT(halfKernels[0], 0);
    ASSERT_EQ(reference.size(), 2u * 40000u);
    ASSERT_EQ(kept.size(), reference.size());
    size_t differing = 0, first = reference.size();
    for (size_t i = 0; i < reference.size(); ++i)
        if (kept[i] != reference[i]) {
            ++differing;
            first = std::min(first, i);
        }
    EXPECT_EQ(differing, 0u) << "first at frame " << first / 2;
}

TEST_F(EngineChain, TheEqualiserShelvesSitAt143And2830Hz) {
    ASSERT_EQ(engine.start(), "");
    setOversampling(1);
    const double rate = 44100.0;
    // The chain's gain per frequency at a low level (the tube stage stays nearly linear there).
    auto gainAt = [&](double f) {
        const std::vector<double> in = sine(f, 0.01, rate, 6144);
        const EngineHarness::Channels out = engine.process(in);
        // The steady tone, past the latency and the filters' settling.
        return amplitudeAt(out[0], 4096, 2048, f, rate) / 0.01;
    };
    const std::vector<double> frequencies = {31.25, 62.5, 143.0, 250.0, 500.0, 1000.0, 2000.0, 2830.0, 5657.0, 11314.0};
    auto response = [&](double low, double high) {
        EXPECT_TRUE(engine.setHostValue("EQLo", low));
        EXPECT_TRUE(engine.setHostValue("EQHi", high));
        engine.silence(1024);
        std::vector<double> gains;
        for (double f : frequencies)
            gains.push_back(gainAt(f));
        return gains;
    };
    // Normalised 0.5 is 0 dB, 1 is +12 dB.
    const std::vector<double> flat = response(0.5, 0.5);
    const std::vector<double> lowShelf = response(1.0, 0.5);
    const std::vector<double> highShelf = response(0.5, 1.0);
    std::printf("equaliser, dB relative to flat:\n  Hz     low +12  high +12\n");
    for (size_t k = 0; k < frequencies.size(); ++k)
        std::printf("  %-6.0f %6.2f   %6.2f\n", frequencies[k], dB(lowShelf[k] / flat[k]), dB(highShelf[k] / flat[k]));
    for (size_t k = 0; k < frequencies.size(); ++k) {
        const double low = dB(lowShelf[k] / flat[k]);
        const double high = dB(highShelf[k] / flat[k]);
        const double f = frequencies[k];
        // Each shelf reaches half its gain at its corner, nearly all of it two octaves beyond, none on the other
        // side.
        if (f == 143.0) {
            EXPECT_NEAR(low, 6.0, 0.25);
        } else if (f == 2830.0) {
            EXPECT_NEAR(high, 6.0, 0.25);
        }
        if (f <= 31.25) {
            EXPECT_GT(low, 10.5);
        } else if (f >= 11314.0) {
            EXPECT_GT(high, 10.5);
        }
        if (f >= 2000.0) {
            EXPECT_NEAR(low, 0.0, 0.25) << f;
        } else if (f <= 250.0) {
            EXPECT_NEAR(high, 0.0, 0.25) << f;
        }
    }
}

TEST_F(EngineChain, TheTubeStageAddsHarmonicsForEveryFactoryPreset) {
    ASSERT_EQ(engine.start(), "");
    const double rate = 44100.0;
    ASSERT_GE(engine.programCount(), 1);
    std::printf("harmonics of a 1 kHz sine at -6 dBFS, relative to the fundamental:\n");
    for (int32_t p = 0; p < engine.programCount(); ++p) {
        engine.setProgram(p);
        const EngineHarness::Channels out = engine.process(sine(1000.0, 0.5, rate, 8192));
        const double f1 = amplitudeAt(out[0], 4096, 4096, 1000.0, rate);
        const double h2 = dB(amplitudeAt(out[0], 4096, 4096, 2000.0, rate) / f1);
        const double h3 = dB(amplitudeAt(out[0], 4096, 4096, 3000.0, rate) / f1);
        std::printf("  %d %-28s %dx  H2 %6.1f dB  H3 %6.1f dB\n", p, engine.programName(p).c_str(),
                    1 << (static_cast<int32_t>(engine.param("plugin.modMain.oversampling")) - 1), h2, h3);
        EXPECT_GT(f1, 0.05) << p;
        EXPECT_GT(h2, -60.0) << p;
        EXPECT_GT(h3, -70.0) << p;
    }
}

TEST_F(EngineChain, SilenceGivesSilenceOrTheAntiDenormalNoise) {
    ASSERT_EQ(engine.start(), "");
    for (int32_t setting : {1, 4}) {
        setOversampling(setting);
        engine.silence(4096);
        // With the guard on: its noise of +-1e-11 and what the chain makes of it.
        ASSERT_TRUE(engine.setParam("plugin.modMain.denorm-enable", {1.0}));
        engine.silence(4096);
        const double noise = peak(engine.silence(4096));
        ASSERT_TRUE(engine.setParam("plugin.modMain.denorm-enable", {0.0}));
        engine.silence(4096);
        const double quiet = peak(engine.silence(4096));
        std::printf("silence at setting %d: peak %.3g with the anti-denormal noise, %.3g without\n", setting, noise,
                    quiet);
        EXPECT_GT(noise, 0.0);
        EXPECT_LT(noise, 1e-9);
        EXPECT_LT(quiet, 1e-12);
    }
}

TEST_F(EngineChain, FullScaleInputStaysFiniteForEveryPresetModelAndSetting) {
    ASSERT_EQ(engine.start(), "");
    // A full-scale sine with full-scale steps of both signs.
    std::vector<double> input = sine(997.0, 1.0, 44100.0, 512);
    for (size_t i = 0; i < input.size(); i += 64)
        input[i] = (i / 64) % 2 == 0 ? 1.0 : -1.0;
    const int32_t models =
        static_cast<int32_t>(
            engine.collector->acquireParam(CString("plugin.modMain.modEmberline.dedoz-model"))->info.maxValues[0]) +
        1;
    ASSERT_EQ(models, 13);
    int32_t runs = 0;
    for (int32_t p = 0; p < engine.programCount(); ++p) {
        engine.setProgram(p);
        for (int32_t setting : kSettings) {
            setOversampling(setting);
            for (int32_t model = 0; model < models; ++model) {
                ASSERT_TRUE(engine.setHostValue("Model", model / double(models - 1)));
                ASSERT_EQ(engine.param("plugin.modMain.modEmberline.dedoz-model"), double(model));
                const EngineHarness::Channels out = engine.process(input);
                for (const auto &channel : out)
                    for (size_t i = 0; i < channel.size(); ++i)
                        ASSERT_TRUE(std::isfinite(channel[i]))
                            << "preset " << p << " model " << model << " setting " << setting << " sample " << i;
                ++runs;
            }
        }
    }
    EXPECT_EQ(runs, engine.programCount() * models * 5);
}

// A signal that is there at full strength from its first sample: a 1 kHz sine at -6 dBFS over a 110 Hz one at
// -12 dBFS.
std::vector<double> onsetSignal(double rate, int32_t frames) {
    std::vector<double> out = sine(1000.0, 0.5, rate, frames);
    const std::vector<double> low = sine(110.0, 0.25, rate, frames);
    for (size_t i = 0; i < out.size(); ++i)
        out[i] += low[i];
    return out;
}

double largestDifference(const EngineHarness::Channels &a, const EngineHarness::Channels &b) {
    double worst = 0.0;
    for (size_t c = 0; c < a.size() && c < b.size(); ++c)
        for (size_t i = 0; i < a[c].size() && i < b[c].size(); ++i)
            worst = std::max(worst, std::fabs(a[c][i] - b[c][i]));
    return worst;
}

// A smooth change that arrives while the module still fades into the one before waits for that fade. A suspend
// resets the engine and so ends every fade, dropping what waited; the resume's new layout then applies every
// value afresh, so the waiting change still reaches the module. The output gain is written every block; after the last write the engine runs on for a while
// before the host suspends it, so that across the table the last change is still queued, waits for a fade or
// has been faded in. After the resume the level must be the last value's, as in an instance given only it.
TEST_F(EngineChain, ASuspendKeepsAChangeThatWaitedForAFade) {
    const double rate = 44100.0;
    const double kLast = 0.5;
    const std::vector<double> tone = sine(1000.0, 0.05, rate, 8192);
    auto level = [&](const EngineHarness::Channels &out) { return amplitudeAt(out[0], 4096, 4096, 1000.0, rate); };
    ASSERT_EQ(engine.create(), "");
    ASSERT_TRUE(engine.setHostValue("OutGain", kLast));
    ASSERT_EQ(engine.resume(rate), "");
    engine.silence(static_cast<int32_t>(rate / 4));
    const double wanted = level(engine.process(tone));
    engine.stop();
    ASSERT_GT(wanted, 0.0);

    for (int32_t runOnMs = 0; runOnMs <= 64; runOnMs += 8) {
        ASSERT_EQ(engine.create(), "");
        ASSERT_EQ(engine.resume(rate), "");
        engine.silence(static_cast<int32_t>(rate / 4));
        for (int32_t block = 0; block < 40; ++block) {
            ASSERT_TRUE(engine.setHostValue("OutGain", block % 2 == 0 ? 0.3 : 0.7));
            engine.process(std::vector<double>(EngineHarness::kChunk, 0.0));
        }
        ASSERT_TRUE(engine.setHostValue("OutGain", kLast));
        const int32_t runOn = static_cast<int32_t>(rate * runOnMs / 1000.0);
        if (runOn > 0)
            engine.silence(runOn);
        engine.suspend();
        ASSERT_EQ(engine.resume(rate), "");
        engine.silence(static_cast<int32_t>(rate / 4));
        const double got = level(engine.process(tone));
        engine.stop();
        EXPECT_NEAR(dB(got / wanted), 0.0, 0.01) << "suspended " << runOnMs << " ms after the last change";
    }
}

TEST_F(EngineChain, AFreshInstancePlaysTheOnsetAsAWarmOne) {
    // An instance is made, given its program while suspended and resumed, as a host does; one plays the
    // signal at once, the other after 0.5 s of silence. What the instance starts with is its state from the
    // first sample: no glide from the values of the definition into the program's. The tube model at rest
    // needs no settling on silence either, so the two agree to far below anything audible: -100 dBFS (the
    // anti-denormal noise of +-1e-11 differs between instances and stays below it too).
    constexpr double kLimit = 1e-5;
    const double rate = 44100.0;
    const std::vector<double> input = onsetSignal(rate, kLatency44k + 4096);
    for (int32_t program : {0, 3}) {
        EngineHarness::Channels played[2];
        for (int32_t warm = 0; warm < 2; ++warm) {
            ASSERT_EQ(engine.create(), "");
            engine.setProgram(program);
            ASSERT_EQ(engine.resume(rate), "");
            if (warm == 1)
                engine.silence(static_cast<int32_t>(rate / 2));
            played[warm] = engine.process(input);
            engine.stop();
        }
        const double worst = largestDifference(played[0], played[1]);
        std::printf("program %d: fresh against warm, largest difference %.3g (%.1f dBFS), output peak %.3g\n", program,
                    worst, worst > 0.0 ? dB(worst) : -400.0, peak(played[1]));
        EXPECT_GT(peak(played[1]), 0.1) << program;
        EXPECT_LT(worst, kLimit) << program;
    }
}

TEST_F(EngineChain, AFreshInstanceGivenTheStateOfAnUntouchedOneRendersTheSameSamples) {
    // Without the anti-denormal noise, whose generators are seeded per instance. The state is given to a
    // fresh instance before its resume, and to the untouched instance itself while it plays: a change to the
    // values held changes no sample.
    const double rate = 44100.0;
    const std::vector<double> input = onsetSignal(rate, 3 * 4096);
    const std::vector<double> first(input.begin(), input.begin() + 4096);
    const std::vector<double> rest(input.begin() + 4096, input.end());
    auto play = [&](const std::vector<uint8_t> *before, const std::vector<uint8_t> *during) {
        EngineHarness::Channels out;
        EXPECT_EQ(engine.create(), "");
        EXPECT_TRUE(engine.setParam("plugin.modMain.denorm-enable", {0.0}));
        if (before != nullptr) {
            EXPECT_EQ(engine.applyProgramState(*before), "");
        }
        EXPECT_EQ(engine.resume(rate), "");
        out = engine.process(first);
        if (during != nullptr) {
            EXPECT_EQ(engine.applyProgramState(*during), "");
        }
        const EngineHarness::Channels later = engine.process(rest);
        for (size_t c = 0; c < out.size(); ++c)
            out[c].insert(out[c].end(), later[c].begin(), later[c].end());
        engine.stop();
        return out;
    };
    ASSERT_EQ(engine.create(), "");
    ASSERT_TRUE(engine.setParam("plugin.modMain.denorm-enable", {0.0}));
    const std::vector<uint8_t> state = engine.programState();
    engine.stop();
    ASSERT_FALSE(state.empty());
    const EngineHarness::Channels untouched = play(nullptr, nullptr);
    ASSERT_GT(peak(untouched), 0.1);
    EXPECT_TRUE(untouched == play(&state, nullptr)) << largestDifference(untouched, play(&state, nullptr));
    EXPECT_TRUE(untouched == play(nullptr, &state)) << largestDifference(untouched, play(nullptr, &state));
}

} // namespace
} // namespace tarn::test
