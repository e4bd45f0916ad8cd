// The plug-in as a host sees it through its VST 2 record: the host shows a parameter's display text (vendor
// call 7) and lets the user type one, which it hands back through the text-to-value call (vendor call 27).
// Every display text of every host parameter reads back to its value; a text that does not read answers
// failure and gives the current value.
#include "Audio/VST/CAudioWrapperVST.h"

#include "Support/PluginInstances.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace tarn::test {
namespace {

using namespace vst;

intptr_t hostCallback(EffectRecord *, int32_t opcode, int32_t, intptr_t, void *, float) {
    switch (opcode) {
    case kHostVersion:
        return kInterfaceVersion;
    case kHostGetCurrentProcessLevel:
        return kLevelRealtime;
    default:
        return 0;
    }
}

constexpr intptr_t kHandled = 0xBEEF;

class AudioWrapperVSTTypedValues : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(m_instances.start(), "");
        m_effect = m_instances.make(hostCallback);
        ASSERT_NE(m_effect, nullptr);
    }

    std::string name(int32_t index) {
        char buffer[16] = {};
        m_effect->dispatcher(m_effect, kEffGetParamName, index, 0, buffer, 0.0f);
        return buffer;
    }
    // The display text of a normalised value, as the host asks for it.
    std::string shown(int32_t index, float normalized) {
        char buffer[16] = {};
        EXPECT_EQ(m_effect->dispatcher(m_effect, kEffVendorSpecific, 7, index, buffer, normalized), kHandled);
        return buffer;
    }
    // The host's text-to-value call: the answer, and the normalised value the text was replaced with.
    intptr_t typed(int32_t index, const std::string &typedText, float &normalized) {
        char buffer[256] = {};
        std::strncpy(buffer, typedText.c_str(), sizeof buffer - 1);
        const intptr_t answer = m_effect->dispatcher(m_effect, kEffVendorSpecific, 27, index, buffer, 0.0f);
        char *end = nullptr;
        normalized = std::strtof(buffer, &end);
        EXPECT_TRUE(end != buffer && *end == 0) << "'" << buffer << "'";
        return answer;
    }

    PluginInstances m_instances;
    EffectRecord *m_effect = nullptr;
};

// Display text -> value -> the same display text, for every host parameter; the values of a list of settings
// come back exactly. Letters in either case and blanks around the text change nothing.
TEST_F(AudioWrapperVSTTypedValues, EveryDisplayTextReadsBackThroughTheHostsCall) {
    struct Param {
        const char *name;
        int32_t steps; // 0: a continuous scale
    };
    const Param params[] = {{"Bypass", 1}, {"Oversmp", 4}, {"Model", 12}, {"Mode", 1}, {"VParam", 0}, {"IParam", 0},
                            {"EmphLo", 0}, {"EmphHi", 0},  {"EQLo", 0},   {"EQHi", 0}, {"OutGain", 0}};
    ASSERT_EQ(m_effect->numParams, 11);
    std::vector<std::string> names;
    for (int32_t index = 0; index < 11; ++index) {
        const Param &param = params[index];
        ASSERT_EQ(name(index), param.name);
        std::vector<float> points;
        if (param.steps > 0)
            for (int32_t step = 0; step <= param.steps; ++step)
                points.push_back(static_cast<float>(step) / static_cast<float>(param.steps));
        else
            points = {0.0f, 0.1f, 0.25f, 0.4f, 0.5f, 0.625f, 0.8f, 1.0f};
        for (float x : points) {
            const std::string display = shown(index, x);
            ASSERT_FALSE(display.empty()) << param.name << " " << x;
            if (param.steps > 0)
                names.push_back(display);
            std::string lower = display, upper = display;
            for (char &c : lower)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            for (char &c : upper)
                c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            for (const std::string &text : {display, lower, upper, " " + display + "  "}) {
                float normalized = -1.0f;
                EXPECT_EQ(typed(index, text, normalized), kHandled) << param.name << " '" << text << "'";
                EXPECT_EQ(shown(index, normalized), display) << param.name << " '" << text << "'";
                if (param.steps > 0 && display != "Reserve") {
                    EXPECT_NEAR(normalized, x, 1e-6) << param.name << " '" << text << "'";
                }
            }
        }
    }
    // The texts a host shows for the lists of settings, the tube models among them.
    for (const char *expected : {"Off", "On", "Auto", "1x", "4x", "8x", "12AX7", "Omni", "Lvl.dep"})
        EXPECT_NE(std::find(names.begin(), names.end(), expected), names.end()) << expected;
}

// A text that does not read answers failure with the parameter's current value, which the parameter keeps.
TEST_F(AudioWrapperVSTTypedValues, ATextThatDoesNotReadKeepsTheCurrentValueAndAnswersFailure) {
    const int32_t oversampling = 1, outGain = 10;
    m_effect->setParameter(m_effect, oversampling, 0.75f); // 4x
    m_effect->setParameter(m_effect, outGain, 0.25f);
    struct Case {
        int32_t index;
        const char *text;
        float current;
    };
    const Case cases[] = {{oversampling, "3x", 0.75f}, {oversampling, "", 0.75f}, {oversampling, "4 x", 0.75f},
                          {outGain, "loud", 0.25f},    {outGain, "dB", 0.25f},    {outGain, "-6 Hz", 0.25f}};
    for (const Case &c : cases) {
        float normalized = -1.0f;
        EXPECT_EQ(typed(c.index, c.text, normalized), 0) << c.text;
        EXPECT_FLOAT_EQ(normalized, c.current) << c.text;
        EXPECT_FLOAT_EQ(m_effect->getParameter(m_effect, c.index), c.current) << c.text;
    }
    // The unit label may follow the number.
    float normalized = -1.0f;
    EXPECT_EQ(typed(outGain, "-6 dB", normalized), kHandled);
    EXPECT_EQ(shown(outGain, normalized), "-6.0");
}

} // namespace
} // namespace tarn::test
