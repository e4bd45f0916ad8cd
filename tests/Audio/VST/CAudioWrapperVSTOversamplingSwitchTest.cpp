// The oversampling changed while audio plays, as a host does it: a sine runs through the plug-in's VST 2 record in
// blocks of 1024 frames and "Oversmp" (or, in "Auto", the host's processing level) changes between two blocks.
// The stages that come or go and the oversampled section behind them start from empty state: the output may
// fall silent for the new latency and come back, but it never rises above what either setting gives in steady
// state (by more than 6 dB, the room a changed latency leaves for the peaks of a distorted wave), and it stays
// finite. Emphasis and equaliser at their extremes are the settings that would turn a restart into a burst.
// And the signal does come back, whole: a second after the change the output is that of an instance started at
// the new setting on the same signal.
#include "Audio/VST/VstAbi.h"
#include "Support/PluginInstances.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace tarn::test {
namespace {

using namespace vst;

// The host's answers: its rate and block size, and the processing level that the test switches.
double hostRate = 44100.0;
int32_t hostLevel = kLevelRealtime;

intptr_t hostCallback(EffectRecord *, int32_t opcode, int32_t, intptr_t, void *, float) {
    switch (opcode) {
    case kHostVersion:
        return kInterfaceVersion;
    case kHostGetSampleRate:
        return static_cast<intptr_t>(hostRate);
    case kHostGetBlockSize:
        return 1024;
    case kHostGetCurrentProcessLevel:
        return hostLevel;
    default:
        return 0;
    }
}

// Host parameter indexes and the normalised values of "Oversmp".
constexpr int32_t kOversmp = 1;
constexpr float kAuto = 0.0f, k1x = 0.25f, k2x = 0.5f, k4x = 0.75f, k8x = 1.0f;

// A state of the oversampling: the "Oversmp" value and, for "Auto", whether the host renders offline.
struct Setting {
    float oversmp;
    bool offline;
    bool operator<(const Setting &other) const {
        return std::tie(oversmp, offline) < std::tie(other.oversmp, other.offline);
    }
};
constexpr Setting kAutoRealtime{kAuto, false}, kAutoOffline{kAuto, true};

std::string nameOf(const Setting &s) {
    if (s.oversmp == kAuto)
        return s.offline ? "Auto offline" : "Auto real time";
    return s.oversmp == k1x ? "1x" : s.oversmp == k2x ? "2x" : s.oversmp == k4x ? "4x" : "8x";
}

// Parameter settings (host index, normalised value) that go with every run of a case.
using Settings = std::vector<std::pair<int32_t, float>>;
struct NamedSettings {
    const char *name;
    Settings values;
};
const NamedSettings kDefaults{"default", {}};
// Emphasis high +24 dB alone.
const NamedSettings kBrightEmphasis{"Emph High +24", {{7, 1.0f}}};
// Every stage at an extreme: V 0, I -12, Emph Low -24, Emph High +24, EQ Low -12, EQ High +12, Out +12 dB.
const NamedSettings kExtremes{"extremes",
                              {{4, 1.0f}, {5, 0.0f}, {6, 0.0f}, {7, 1.0f}, {8, 0.0f}, {9, 1.0f}, {10, 1.0f}}};
// The mirror image: the low end boosted and the high end cut.
const NamedSettings kDarkExtremes{"dark extremes",
                                  {{4, 0.0f}, {5, 1.0f}, {6, 1.0f}, {7, 0.0f}, {8, 1.0f}, {9, 0.0f}, {10, 1.0f}}};

class AudioWrapperVSTOversamplingSwitch : public testing::Test {
protected:
    static constexpr int kFrames = 1024;

    void SetUp() override { ASSERT_EQ(m_plugin.start(), ""); }

    // A resumed stereo instance at the rate with the settings and the oversampling setting.
    EffectRecord *open(double rate, const Settings &settings, const Setting &oversampling) {
        hostRate = rate;
        hostLevel = oversampling.offline ? kLevelOffline : kLevelRealtime;
        EffectRecord *effect = m_plugin.make(hostCallback);
        if (effect == nullptr)
            return nullptr;
        SpeakerArrangement in{}, out{};
        in.numChannels = out.numChannels = 2;
        in.type = out.type = 1;
        effect->dispatcher(effect, kEffSetSpeakerArrangement, 0, reinterpret_cast<intptr_t>(&in), &out, 0.0f);
        resume(effect, static_cast<float>(rate), kFrames);
        for (const auto &[index, value] : settings)
            effect->setParameter(effect, index, value);
        effect->setParameter(effect, kOversmp, oversampling.oversmp);
        return effect;
    }

    // Runs blocks of a 0.8 sine at 440 Hz on both channels, continuing from frame `frame` on, and returns the
    // output's peak over them (infinity on a sample that is not finite). With `kept`, the output of both
    // channels is appended to it.
    static double run(EffectRecord *effect, double rate, long &frame, int blocks, std::vector<float> *kept = nullptr) {
        std::vector<float> in[2] = {std::vector<float>(kFrames), std::vector<float>(kFrames)};
        std::vector<float> out[2] = {std::vector<float>(kFrames), std::vector<float>(kFrames)};
        float *inputs[2] = {in[0].data(), in[1].data()};
        float *outputs[2] = {out[0].data(), out[1].data()};
        double peak = 0.0;
        for (int b = 0; b < blocks; ++b) {
            for (int i = 0; i < kFrames; ++i, ++frame) {
                const float x = static_cast<float>(0.8 * std::sin(2.0 * 3.141592653589793 * 440.0 * frame / rate));
                in[0][i] = in[1][i] = x;
            }
            effect->processReplacing(effect, inputs, outputs, kFrames);
            for (const std::vector<float> &channel : out) {
                for (float y : channel) {
                    if (!std::isfinite(y))
                        return INFINITY;
                    peak = std::max(peak, static_cast<double>(std::fabs(y)));
                }
                if (kept != nullptr)
                    kept->insert(kept->end(), channel.begin(), channel.end());
            }
        }
        return peak;
    }

    static int blocksOf(double rate, double seconds) { return static_cast<int>(std::ceil(seconds * rate / kFrames)); }
    // The change comes after 0.3 s; the outputs are compared from a second after it, over 0.1 s.
    static int changeBlock(double rate) { return blocksOf(rate, 0.3); }
    static int comparedBlock(double rate) { return changeBlock(rate) + blocksOf(rate, 1.0); }
    static int comparedBlocks(double rate) { return blocksOf(rate, 0.1); }

    // What a run gave: the output's peak over its measured span and its output over the compared span.
    struct Played {
        double peak = NAN;
        std::vector<float> compared;
    };

    // A fresh instance at a setting, its peak measured once settled (0.4 s in, over the next 0.2 s);
    // remembered per case.
    const Played &fresh(double rate, const NamedSettings &settings, const Setting &oversampling) {
        const auto key = std::make_tuple(rate, std::string(settings.name), oversampling);
        if (auto it = m_fresh.find(key); it != m_fresh.end())
            return it->second;
        Played &result = m_fresh[key];
        EffectRecord *effect = open(rate, settings.values, oversampling);
        if (effect == nullptr)
            return result;
        long frame = 0;
        const int settled = blocksOf(rate, 0.4), measured = blocksOf(rate, 0.2);
        run(effect, rate, frame, settled);
        result.peak = run(effect, rate, frame, measured);
        run(effect, rate, frame, comparedBlock(rate) - settled - measured);
        run(effect, rate, frame, comparedBlocks(rate), &result.compared);
        m_plugin.close(effect);
        return result;
    }

    // Plays 0.3 s at `from`, changes to `to` between two blocks and plays on to the end of the compared span;
    // the peak is measured over the 0.4 s after the change.
    Played change(double rate, const NamedSettings &settings, const Setting &from, const Setting &to) {
        Played result;
        EffectRecord *effect = open(rate, settings.values, from);
        if (effect == nullptr)
            return result;
        long frame = 0;
        run(effect, rate, frame, changeBlock(rate));
        hostLevel = to.offline ? kLevelOffline : kLevelRealtime;
        if (to.oversmp != from.oversmp)
            effect->setParameter(effect, kOversmp, to.oversmp);
        const int after = blocksOf(rate, 0.4);
        result.peak = run(effect, rate, frame, after);
        run(effect, rate, frame, comparedBlock(rate) - changeBlock(rate) - after);
        run(effect, rate, frame, comparedBlocks(rate), &result.compared);
        m_plugin.close(effect);
        return result;
    }

    // Checks every change of the list at the rate with the settings.
    void checkChanges(double rate, const NamedSettings &settings,
                      const std::vector<std::pair<Setting, Setting>> &changes) {
        for (const auto &[from, to] : changes) {
            SCOPED_TRACE(std::to_string(static_cast<int>(rate)) + " Hz, " + settings.name + ", " + nameOf(from) +
                         " to " + nameOf(to));
            const Played &settled = fresh(rate, settings, to);
            const double steady = std::max(fresh(rate, settings, from).peak, settled.peak);
            ASSERT_TRUE(std::isfinite(steady));
            ASSERT_GT(steady, 0.1);
            const Played changed = change(rate, settings, from, to);
            ASSERT_TRUE(std::isfinite(changed.peak)) << "a sample after the change is not finite";
            EXPECT_LE(20.0 * std::log10(changed.peak / steady), 6.0)
                << "peak " << changed.peak << " against steady " << steady;
            // A second after the change: the output of an instance started at the new setting.
            ASSERT_EQ(changed.compared.size(), settled.compared.size());
            ASSERT_FALSE(settled.compared.empty());
            double difference = 0.0;
            for (size_t i = 0; i < settled.compared.size(); ++i)
                difference = std::max(difference, std::fabs(double(changed.compared[i]) - settled.compared[i]));
            EXPECT_LE(20.0 * std::log10(std::max(difference, 1e-30) / settled.peak), -120.0)
                << "largest difference " << difference << " against the fresh instance's peak " << settled.peak;
        }
    }

    PluginInstances m_plugin;
    std::map<std::tuple<double, std::string, Setting>, Played> m_fresh;
};

// Fewer stages (the stages that stay keep running into a section that starts again) and more (new stages start
// empty in a running stream), the largest steps both ways, at the four rates.
const std::vector<std::pair<Setting, Setting>> kFactorChanges = {
    {{k8x, false}, {k2x, false}}, {{k8x, false}, {k4x, false}}, {{k2x, false}, {k1x, false}},
    {{k4x, false}, {k1x, false}}, {{k1x, false}, {k8x, false}}, {{k2x, false}, {k8x, false}},
};

TEST_F(AudioWrapperVSTOversamplingSwitch, AChangeOfFactorLeavesAGapNeverABurstAndTheSignalComesBack) {
    for (double rate : {44100.0, 48000.0, 96000.0, 192000.0})
        for (const NamedSettings *settings : {&kDefaults, &kExtremes, &kDarkExtremes})
            checkChanges(rate, *settings, kFactorChanges);
    checkChanges(48000.0, kBrightEmphasis, kFactorChanges);
}

// "Auto" follows the host: 1x in real time, and offline 4x at 44.1 kHz and 2x at 96 kHz (the level setting
// "1"); the change comes with the host's processing level, between two blocks.
TEST_F(AudioWrapperVSTOversamplingSwitch, AutoFollowingTheHostLeavesAGapNeverABurstAndTheSignalComesBack) {
    for (double rate : {44100.0, 96000.0})
        for (const NamedSettings *settings : {&kDefaults, &kExtremes})
            checkChanges(rate, *settings, {{kAutoRealtime, kAutoOffline}, {kAutoOffline, kAutoRealtime}});
}

} // namespace
} // namespace tarn::test
