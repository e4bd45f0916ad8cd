/*
 * Tests the object registered under "audio:audio-env": the values it holds before any host write,
 * how init reads the "viz-fps" attribute, and the static noise-seed counter. Each test adds its
 * objects under the fixture's root and reads the public fields directly.
 */
#include "Audio/CAudioEnv.h"

#include "Support/ObjectTreeFixture.h"

#include <string>

namespace tarn::test {
namespace {

using AudioEnv = ObjectTree;

TEST_F(AudioEnv, ANewEnvironmentHoldsTheHostDefaultsUntilTheWrapperWrites) {
    const CCreatorEntry *entry = CClassRegistry::global().findCreator("audio:audio-env");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->creator, &CAudioEnv::create);

    auto *env = dynamic_cast<CAudioEnv *>(add(root, "audio:audio-env", "audio-env"));
    ASSERT_NE(env, nullptr);
    EXPECT_EQ(env->active, 0);
    EXPECT_EQ(env->sampleRate, 44100.0);
    EXPECT_EQ(env->maxBlockSize, 512u);
    EXPECT_EQ(env->outputLatency, 0u);
    EXPECT_EQ(env->engineTime, 0.0);
    EXPECT_EQ(env->vizFps, 0.0);

    // The wrapper's writes: resume, then one block of 441 frames.
    env->sampleRate = 48000.0;
    env->maxBlockSize = 256;
    // The engine time grows by frames divided by the sample rate. It is read after the new rate is
    // written, so this block counts as 441 / 48000 = 0.0091875 seconds.
    env->engineTime += 441 / double(env->sampleRate);
    EXPECT_DOUBLE_EQ(env->engineTime, 441 / 48000.0);
}

TEST_F(AudioEnv, InitReadsTheVisualisationRateWithEitherDecimalSeparator) {
    struct Case {
        const char *text; // null: no attribute
        double fps;
    };
    // Both "30.0" and "30,0" read as 30. Text that is not a number, such as "fast", leaves vizFps
    // at 0, the same as having no attribute.
    const Case cases[] = {{nullptr, 0.0}, {"30.0", 30.0}, {"30,0", 30.0}, {"12.5", 12.5}, {"fast", 0.0}};
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text != nullptr ? c.text : "(none)");
        // Each case gets its own object with a numbered name: audio-env-0, audio-env-1, and so on.
        const std::string name = "audio-env-" + std::to_string(n++);
        auto *env = dynamic_cast<CAudioEnv *>(add(root, "audio:audio-env", name.c_str()));
        ASSERT_NE(env, nullptr);
        if (c.text != nullptr) {
            ASSERT_EQ(errorMessage(env->setAttr("viz-fps", c.text, true)), "");
        }
        EXPECT_EQ(errorMessage(env->init()), "");
        EXPECT_DOUBLE_EQ(env->vizFps, c.fps);
    }
}

TEST_F(AudioEnv, NoiseGeneratorsMadeOneAfterTheOtherGetSeedsThatDifferByOne) {
    const int32_t first = CAudioEnv::takeNoiseSeed();
    const int32_t second = CAudioEnv::takeNoiseSeed();
    // The seed counter is static, so earlier tests may already have advanced it. Only the step of
    // one between takes is checked. peekNoiseSeed reports the next seed without taking it.
    EXPECT_EQ(second - first, 1);
    EXPECT_EQ(CAudioEnv::peekNoiseSeed(), second + 1);
}

} // namespace
} // namespace tarn::test
