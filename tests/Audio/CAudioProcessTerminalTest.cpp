// The terminal frame: parameter bindings of the allocations (shared or private), the modules' questions,
// the instance table, the outputs rebuilt from the modules, and the reset that ends cross-fades.
#include "Audio/CAudioProcessTerminal.h"

#include "Audio/CAudioParamCollector.h"
#include "Support/CaseName.h"
#include "Support/TerminalTestSupport.h"

#include <algorithm>
#include <string>
#include <vector>

namespace tarn::test {
namespace {

// Each test loads one terminal with the real converter and reads the result back through term().
class Terminal : public ProcessTree {
protected:
    void SetUp() override {
        ProcessTree::SetUp();
        // Registers the test terminal types once the base fixture is set up, before any test loads
        // a terminal.
        registerTestTerminalTypes();
    }
    // Loads one terminal "t" with the converter, and makes it as "plugin.t".
    std::string make(Attrs attrs, Attrs gainParam = {}, std::vector<Feeder::ChannelSpec> channels = {{0, 0, 0}}) {
        std::string message = load({realConverter(), terminal("t", std::move(attrs), std::move(gainParam))});
        if (!message.empty())
            return message;
        return create("t", "t", channels);
    }
    // Null when the process is not a TestGainTerminal.
    TestGainTerminal *term() const { return dynamic_cast<TestGainTerminal *>(process); }
    double lastSample(int32_t channel = 0) { return sink->samples(0, channel).back(); }
};

struct CrossfadeCase {
    const char *text; // null: no attribute
    double length;
};

class TerminalCrossfade : public Terminal, public ::testing::WithParamInterface<CrossfadeCase> {};

// Anything below 0.0001, including 0 and a missing attribute, becomes 0.0001; larger lengths are
// kept as written.
TEST_P(TerminalCrossfade, TheCrossfadeLengthHasAFloor) {
    const CrossfadeCase &c = GetParam();
    Attrs attrs;
    if (c.text != nullptr)
        attrs.push_back({"xfade-length", c.text});
    ASSERT_EQ(make(attrs), "");
    // A double comparison is used because the length is parsed from text.
    EXPECT_DOUBLE_EQ(term()->crossfadeLength, c.length) << (c.text ? c.text : "none");
}

INSTANTIATE_TEST_SUITE_P(Lengths, TerminalCrossfade,
                         ::testing::Values(CrossfadeCase{nullptr, 0.0001}, CrossfadeCase{"0", 0.0001},
                                           CrossfadeCase{"0.00001", 0.0001}, CrossfadeCase{"0.015", 0.015},
                                           CrossfadeCase{"0.002", 0.002}),
                         [](const auto &info) { return caseName(info.param.text ? info.param.text : "none"); });

// Neither is-global nor a remap applies, so the collector gets no "plugin.t.gain"; the binding
// holds def-values "3,5" as elements 0 and 1.
TEST_F(Terminal, AParameterThatIsNeitherGlobalNorRemappedIsPrivateWithItsDefaults) {
    ASSERT_EQ(make({}, {{"def-values", "3,5"}}), "");
    ASSERT_EQ(term()->paramTable.count(), 1);
    const CAudioModuleParamSlot &slot = term()->paramTable[0];
    EXPECT_EQ(slot.index, 0);
    ASSERT_NE(slot.binding, nullptr);
    EXPECT_EQ(collector->findParam("plugin.t.gain"), nullptr);
    EXPECT_EQ(slot.binding->value(0, 0), 3.0);
    EXPECT_EQ(slot.binding->value(0, 1), 5.0);
    run();
    // An input of 1.0 times element 0, which is 3.
    EXPECT_EQ(lastSample(), 3.0);
}

TEST_F(Terminal, AGlobalParameterIsTheCollectorsAndItsChangesArrive) {
    ASSERT_EQ(make({}, {{"is-global", "true"}, {"def-values", "2"}}), "");
    CAudioParam *param = collector->findParam("plugin.t.gain");
    ASSERT_NE(param, nullptr);
    // The binding's key is the collector's parameter, so writes to it reach the module.
    EXPECT_EQ(term()->paramTable[0].binding->key, param);
    run();
    EXPECT_EQ(lastSample(), 2.0);
    write("plugin.t.gain", {7.0});
    run();
    EXPECT_EQ(lastSample(), 7.0);
}

TEST_F(Terminal, ARemappedNameBindsTheTarget) {
    // The remap is added before make, so that the binding is resolved to the target.
    collector->addRemap("plugin.t.gain", "plugin.elsewhere");
    parameter("plugin.elsewhere", {{4.0}});
    ASSERT_EQ(make({}), "");
    EXPECT_EQ(term()->paramTable[0].binding->key, collector->findParam("plugin.elsewhere"));
    run();
    EXPECT_EQ(lastSample(), 4.0);
    collector->dropRemap("plugin.t.gain");
}

TEST_F(Terminal, ModulesFindTheirBindingsAndAMissingOneIsNull) {
    ASSERT_EQ(make({}), "");
    run();
    TestGainModule *module = term()->moduleOf(*term()->instances[0]);
    EXPECT_EQ(module->gain, term()->paramTable[0].binding);
    EXPECT_EQ(module->changeFlags[0], &module->gainChanged);
    EXPECT_EQ(module->setUps, 1);
    // Set to a non-null value first so that the test can see regModuleParam clear it for index 7,
    // which has no slot.
    CAudioProcessParam *binding = reinterpret_cast<CAudioProcessParam *>(1);
    term()->regModuleParam(7, &binding);
    EXPECT_EQ(binding, nullptr);
    EXPECT_TRUE(std::find(logLines.begin(), logLines.end(), "regModuleParam error 7 plugin.t") != logLines.end());
}

class TerminalInstances : public Terminal, public ::testing::WithParamInterface<bool> {};

TEST_P(TerminalInstances, OneInstancePerChannelOrOneForTheWhole) {
    const bool whole = GetParam();
    Attrs attrs;
    if (whole)
        attrs.push_back({"is-terminal-whole", "true"});
    ASSERT_EQ(make(attrs, {{"def-values", "2"}}, {{0, 0, 0}, {1, 0, 0}}), "");
    run();
    ASSERT_EQ(term()->instances.count(), whole ? 1 : 2);
    // The table count follows the instances: one for the whole terminal, otherwise one per
    // channel.
    EXPECT_EQ(term()->instanceTableCount, whole ? 1 : 2);
    EXPECT_EQ(term()->instanceTable.last(), nullptr);
    for (CAudioModuleInstance *instance : term()->instances)
        EXPECT_EQ(instance->module->groupIndex, 0);
    EXPECT_EQ(term()->outputChannelCount(), 2);
    EXPECT_EQ(lastSample(0), 2.0);
    // Channel 1 carries 2, so a gain of 2 gives 4.
    EXPECT_EQ(lastSample(1), 4.0);
}

INSTANTIATE_TEST_SUITE_P(Terminals, TerminalInstances, ::testing::Bool(),
                         [](const auto &info) { return info.param ? "Whole" : "PerChannel"; });

TEST_F(Terminal, ChannelsAreFoundByIndexAndGroup) {
    ASSERT_EQ(make({}, {}, {{0, 0, 0}, {1, 0, 0}, {2, 1, 0}}), "");
    run();
    CAudioChannelRecord *const *results[2] = {};
    const CAudioProcessInput *port = term()->mainInput();
    // Each pair is {channel index, group}; the last argument is the input port.
    const int32_t present[1][2] = {{1, 0}};
    EXPECT_EQ(term()->getInputChannels(results, present, 1, 0), port);
    EXPECT_EQ(results[0], &port->channelTable[1]);
    // A missing channel of a present group: the group's last channel.
    const int32_t missing[1][2] = {{5, 0}};
    // With a single pair, a missing channel of a present group falls back to that group's last
    // channel, here channelTable[1].
    term()->getInputChannels(results, missing, 1, 0);
    EXPECT_EQ(results[0], &port->channelTable[1]);
    // With two pairs the miss stays null.
    const int32_t two[2][2] = {{5, 0}, {2, 1}};
    term()->getInputChannels(results, two, 2, 0);
    EXPECT_EQ(results[0], nullptr);
    EXPECT_EQ(results[1], &port->channelTable[2]);
    // A group without channels, and a port that does not exist.
    const int32_t absent[1][2] = {{0, 3}};
    term()->getInputChannels(results, absent, 1, 0);
    EXPECT_EQ(results[0], nullptr);
    // Set to non-null first so that port 4 can be seen to clear it and return null.
    results[0] = &port->channelTable[0];
    EXPECT_EQ(term()->getInputChannels(results, present, 1, 4), nullptr);
    EXPECT_EQ(results[0], nullptr);
}

TEST_F(Terminal, AResetDuringACrossfadeEndsItAndSparesThePreviousModules) {
    ASSERT_EQ(
        make({{"is-smooth-update", "true"}, {"fade-steps", "1000"}}, {{"is-global", "true"}}, {{0, 0, 0}, {1, 0, 0}}),
        "");
    run();
    write("plugin.t.gain", {3.0});
    run();
    ASSERT_EQ(term()->fadingInstances.count(), 2);
    // Two current instances and two fading ones.
    EXPECT_EQ(term()->instanceTableCount, 4);
    EXPECT_EQ(lastSample(), 3.0);
    term()->reset();
    EXPECT_EQ(term()->fadingInstances.count(), 0);
    // The modules of the ended fade go to the spare list instead of being deleted.
    EXPECT_EQ(term()->spareModules.count(), 2);
    EXPECT_EQ(term()->instanceTableCount, 2);
    for (CAudioModuleInstance *instance : term()->instances) {
        EXPECT_EQ(instance->fading, 0);
        EXPECT_EQ(instance->previousModule, nullptr);
    }
    // The next fade takes its modules from the spares instead of making new ones.
    write("plugin.t.gain", {4.0});
    run();
    EXPECT_EQ(term()->spareModules.count(), 0);
    EXPECT_EQ(lastSample(), 4.0);
}

TEST_F(Terminal, WithoutInstancesTheOutputsHaveTheProcessRateAndNoChannel) {
    ASSERT_EQ(make({}), "");
    term()->setOutputRate(96000.0);
    term()->rebuildOutputs();
    // A rebuild with no instances overrides the rate set just before with the process rate.
    EXPECT_EQ(term()->outputRate(), 44100.0);
    EXPECT_EQ(term()->outputChannelCount(), 0);
    EXPECT_EQ(term()->outputSourceCount, 0);
}

TEST_F(Terminal, OutputsBeyondThirtyTwoAreLeftOut) {
    ASSERT_EQ(make({}), "");
    for (int32_t i = 0; i < 2; ++i) {
        CAudioModuleInstance *instance = term()->instances.appendNew();
        // Two instances with 20 outputs each ask for 40 output channels; only the first 32 are
        // kept.
        instance->module = term()->takeModule();
        instance->module->outputCount = 20;
        for (int32_t o = 0; o < 20; ++o)
            instance->module->outputs[o] = CAudioChannelRecord{o % 16, i, 0, -1};
    }
    term()->rebuildOutputs();
    EXPECT_EQ(term()->outputChannelCount(), 32);
    EXPECT_EQ(term()->outputSourceCount, 32);
    // Index 31 is the 32nd output: 20 from instance 0 plus output 11 of instance 1.
    EXPECT_EQ(term()->outputSources[31], &term()->instances[1]->module->outputs[11]);
}

TEST_F(Terminal, InStackTheBindingListensToItsGroupAndElement) {
    // Made by a stack for group 1 and level 1: a shared parameter delivers its group 1, element 1 value.
    ASSERT_EQ(load({realConverter(), terminal("t", {{"is-stacked", "true"}, {"stack-param", "count"}},
                                              {{"is-global", "true"}, {"def-values", "10,20;30,40"}})}),
              "");
    parameter("plugin.t.count", {{2.0}});
    ASSERT_EQ(create("t", "t", {{0, 0, 0}, {1, 1, 0}}), "");
    run();
    // Group 0: 10 * 20; group 1 (input 2): 30 * 40.
    EXPECT_EQ(lastSample(0), 200.0);
    EXPECT_EQ(lastSample(1), 2400.0);
    // Only group 1 changes: input 2 × 50 × 60 gives 6000, and group 0 stays at 200.
    write("plugin.t.gain", {50.0, 60.0}, 1);
    run();
    EXPECT_EQ(lastSample(0), 200.0);
    EXPECT_EQ(lastSample(1), 6000.0);
}

} // namespace
} // namespace tarn::test
