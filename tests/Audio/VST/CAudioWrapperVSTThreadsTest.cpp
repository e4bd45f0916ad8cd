// Several instances of the plug-in in one process, made as the binding makes them, each processing blocks on
// a thread of its own, while a control thread does what a host and the editors do meanwhile: host parameters
// written inside edit brackets, displays read, programs switched, state blobs taken from one instance and
// given to another, and the maker-wide settings that every instance shares rewritten. The oversampling of the
// first two instances is switched together, so that both audio threads build resampler stages from the one
// shared definition at once. Run under ThreadSanitizer by the linux-tsan preset (suites ending in "Threads").
#include "Audio/CAudioExtParam.h"
#include "Audio/CAudioExtParamList.h"
#include "Audio/VST/CAudioWrapperVST.h"
#include "Core/CGlobalData.h"
#include "Support/PluginInstances.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace tarn::test {
namespace {

using namespace vst;

constexpr int32_t kInstances = 3;
constexpr int32_t kFrames = 64;
constexpr auto kRunTime = std::chrono::seconds(3);
// Blocks every audio thread must have processed before the changes stop, and how long the changes may go on for
// them: a slow machine (two cores under the thread sanitizer, with every state swap and oversampling change
// holding up the audio threads) takes longer than the run time for them, a stalled thread never gets there.
constexpr int64_t kLeastBlocks = 10;
constexpr auto kLongestRun = std::chrono::seconds(120);

// Answers the version and the real-time level; the automation reports of the instances are counted.
std::atomic<int32_t> automations{0};
intptr_t threadedHost(EffectRecord *, int32_t opcode, int32_t, intptr_t, void *, float) {
    switch (opcode) {
    case kHostVersion:
        return 2400;
    case kHostGetCurrentProcessLevel:
        return kLevelRealtime;
    case kHostAutomate:
        automations.fetch_add(1, std::memory_order_relaxed);
        return 1;
    default:
        return 0;
    }
}

intptr_t call(EffectRecord *effect, int32_t opcode, int32_t index = 0, intptr_t value = 0, void *ptr = nullptr,
              float opt = 0.0f) {
    return effect->dispatcher(effect, opcode, index, value, ptr, opt);
}

// One instance's audio thread: blocks of a test signal until told to stop; remembers a sample that was not
// finite.
class AudioThread {
public:
    explicit AudioThread(EffectRecord *effect) : m_effect(effect) {}
    void start() {
        m_thread = std::thread([this] { run(); });
    }
    void stop() {
        m_stop.store(true);
        if (m_thread.joinable())
            m_thread.join();
    }
    int64_t blocks() const { return m_blocks.load(); }
    bool allFinite() const { return m_finite.load(); }

private:
    void run() {
        const int32_t ins = m_effect->numInputs, outs = m_effect->numOutputs;
        std::vector<std::vector<float>> input(ins, std::vector<float>(kFrames));
        std::vector<std::vector<float>> output(outs, std::vector<float>(kFrames));
        std::vector<float *> in(ins), out(outs);
        for (int32_t c = 0; c < ins; ++c)
            in[c] = input[c].data();
        for (int32_t c = 0; c < outs; ++c)
            out[c] = output[c].data();
        int64_t time = 0;
        while (!m_stop.load()) {
            for (int32_t c = 0; c < ins; ++c)
                for (int32_t i = 0; i < kFrames; ++i)
                    input[c][i] = 0.5f * static_cast<float>(std::sin(0.01 * static_cast<double>(time + i) * (c + 1)));
            m_effect->processReplacing(m_effect, in.data(), out.data(), kFrames);
            for (int32_t c = 0; c < outs; ++c)
                for (float sample : output[c])
                    if (!std::isfinite(sample))
                        m_finite.store(false);
            time += kFrames;
            m_blocks.fetch_add(1);
        }
    }

    EffectRecord *m_effect;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<int64_t> m_blocks{0};
    std::atomic<bool> m_finite{true};
};

std::vector<uint8_t> chunkOf(EffectRecord *effect, bool program) {
    void *data = nullptr;
    const intptr_t size = call(effect, kEffGetChunk, program ? 1 : 0, 0, &data);
    if (size <= 0 || data == nullptr)
        return {};
    const auto *bytes = static_cast<const uint8_t *>(data);
    return std::vector<uint8_t>(bytes, bytes + size);
}

bool giveChunk(EffectRecord *effect, std::vector<uint8_t> blob, bool program) {
    return call(effect, kEffSetChunk, program ? 1 : 0, static_cast<intptr_t>(blob.size()), blob.data()) == 1;
}

// What the host shows of every parameter. A discrete parameter keeps the host's own last normalised value, so
// two instances in one state may differ in those values, never in what they show.
std::vector<std::string> hostDisplays(EffectRecord *effect) {
    std::vector<std::string> displays;
    for (int32_t i = 0; i < effect->numParams; ++i) {
        char display[64] = {};
        call(effect, kEffGetParamDisplay, i, 0, display);
        displays.push_back(display);
    }
    return displays;
}

int32_t paramIndex(EffectRecord *effect, const char *name) {
    for (int32_t i = 0; i < effect->numParams; ++i) {
        char text[64] = {};
        call(effect, kEffGetParamName, i, 0, text);
        if (std::strcmp(text, name) == 0)
            return i;
    }
    return -1;
}

TEST(PluginInstanceThreads, InstancesProcessWhileTheHostTheEditorsAndTheSharedSettingsChangeThem) {
    PluginInstances instances;
    ASSERT_EQ(instances.start(), "");
    std::vector<EffectRecord *> effects;
    for (int32_t k = 0; k < kInstances; ++k) {
        EffectRecord *effect = instances.make(threadedHost);
        ASSERT_NE(effect, nullptr);
        resume(effect, 48000.0f, kFrames);
        effects.push_back(effect);
    }
    const int32_t oversampling = paramIndex(effects[0], "Oversmp");
    ASSERT_GE(oversampling, 0);
    const int32_t programs = effects[0]->numPrograms;
    ASSERT_GT(programs, 1);

    std::vector<std::unique_ptr<AudioThread>> audio;
    for (EffectRecord *effect : effects) {
        audio.push_back(std::make_unique<AudioThread>(effect));
        audio.back()->start();
    }

    const auto start = std::chrono::steady_clock::now();
    const auto running = [&] {
        const auto now = std::chrono::steady_clock::now();
        if (now < start + kRunTime)
            return true;
        for (const auto &thread : audio)
            if (thread->blocks() <= kLeastBlocks)
                return now < start + kLongestRun;
        return false;
    };
    int32_t writes = 0, stateSwaps = 0, settingWrites = 0, oversamplingSwitches = 0;
    for (int32_t round = 0; running(); ++round) {
        EffectRecord *effect = effects[round % kInstances];
        CAudioWrapperVST &wrapper = *CAudioWrapperVST::fromRecord(effect);

        // An editor's gesture on a host parameter: the edit brackets around the write.
        const int32_t index = (round * 7) % effect->numParams;
        if (index != oversampling) {
            CAudioExtParam *ext = wrapper.getExtParams()->params[index];
            wrapper.beginParamEdit(ext->param, ext->group, ext->element);
            effect->setParameter(effect, index, static_cast<float>((round % 11) / 10.0));
            wrapper.endParamEdit(ext->param, ext->group, ext->element);
            ++writes;
        }

        // The host shows every parameter.
        for (int32_t i = 0; i < effect->numParams; ++i) {
            char display[64] = {};
            call(effect, kEffGetParamDisplay, i, 0, display);
            ASSERT_LT(std::strlen(display), sizeof display);
        }

        if (round % 5 == 0)
            call(effect, kEffSetProgram, 0, round % programs);

        // The state of one instance given to the next, as a host copies a track's settings.
        if (round % 3 == 0) {
            const bool program = (round / 3) % 2 == 0;
            std::vector<uint8_t> blob = chunkOf(effect, program);
            ASSERT_FALSE(blob.empty());
            EXPECT_TRUE(giveChunk(effects[(round + 1) % kInstances], blob, program));
            ++stateSwaps;
        }

        // A maker-wide setting that every instance follows, written by this thread.
        if (round % 4 == 0) {
            CGlobalData::get()->writeString("denorm-enable", (round / 4) % 2 == 0 ? "1" : "0", nullptr);
            ++settingWrites;
        }

        // Both of the first two instances change their oversampling at once: 1x, 2x, 4x, 8x in turn.
        if (round % 2 == 0) {
            const float mode = static_cast<float>(1 + (round / 2) % 4) / 4.0f;
            effects[0]->setParameter(effects[0], oversampling, mode);
            effects[1]->setParameter(effects[1], oversampling, mode);
            ++oversamplingSwitches;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }

    // The last state each instance is given: a program blob of its neighbour, with what the neighbour shows at
    // that moment (only this thread writes the parameters).
    std::vector<std::vector<uint8_t>> given(kInstances);
    std::vector<std::vector<std::string>> expected(kInstances);
    for (int32_t k = 0; k < kInstances; ++k) {
        EffectRecord *donor = effects[(k + 1) % kInstances];
        given[k] = chunkOf(donor, true);
        expected[k] = hostDisplays(donor);
        ASSERT_TRUE(giveChunk(effects[k], given[k], true));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    for (auto &thread : audio)
        thread->stop();

    for (int32_t k = 0; k < kInstances; ++k) {
        SCOPED_TRACE("instance " + std::to_string(k));
        EXPECT_TRUE(audio[k]->allFinite());
        EXPECT_GT(audio[k]->blocks(), kLeastBlocks);
        EXPECT_EQ(hostDisplays(effects[k]), expected[k]);
        EXPECT_EQ(chunkOf(effects[k], true), given[k]);
    }
    EXPECT_GT(writes, 10);
    EXPECT_GT(stateSwaps, 4);
    EXPECT_GT(settingWrites, 4);
    EXPECT_GT(oversamplingSwitches, 4);
}

} // namespace
} // namespace tarn::test
