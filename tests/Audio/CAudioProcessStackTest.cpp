// The stacked process: group entries per channel group, chains per group or per channel, levels after the
// stack parameter, and rebuilds that keep the instances whose place survives.
#include "Audio/CAudioProcessStack.h"

#include "Audio/CAudioLinkBuffer.h"
#include "Support/CaseName.h"
#include "Support/ProcessTestSupport.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace tarn::test {
namespace {

// Helpers for one stacked gain process: make loads and creates it, stack() and at() reach its
// structure, and setCount writes the stack parameter, which sets how many levels each group entry
// has.
class Stack : public ProcessTree {
protected:
    // A stacked gain of 2 on "^band-count" with extra attributes, made as "plugin.sec.modEQ".
    std::string make(Attrs extra, std::vector<Feeder::ChannelSpec> channels = {{0, 0, 0}}) {
        // The tests set "plugin.sec.band-count", the name that "^band-count" reaches from the
        // process "plugin.sec.modEQ".
        Attrs attrs{{"gain", "2"}, {"is-stacked", "true"}, {"stack-param", "^band-count"}};
        // Extra attributes go after the three defaults; no test passes a key that is already among
        // them.
        attrs.insert(attrs.end(), extra.begin(), extra.end());
        std::string message = load({gain("eq", attrs)});
        if (!message.empty())
            return message;
        return create("eq", "sec.modEQ", channels);
    }
    // Null when the fixture's process is not a CAudioProcessStack, as after a failed make.
    CAudioProcessStack *stack() const { return dynamic_cast<CAudioProcessStack *>(process); }
    TestGainProcess *at(int32_t entry, int32_t level, int32_t chain = 0) const {
        // The entry is a group entry index, not a channel group number: once group 0 is gone,
        // entry 0 holds group 1.
        return dynamic_cast<TestGainProcess *>(stack()->instance(entry, level, chain));
    }
    // Writes the stack parameter in one channel group; the next run rebuilds the levels from it.
    void setCount(double value, int32_t group = 0) { write("plugin.sec.band-count", {value}, group); }
    // The last sample the sink received on a channel.
    double lastSample(int32_t channel = 0) { return sink->samples(0, channel).back(); }
};

// A value written to the stack parameter, and the number of levels it should give.
struct LevelCase {
    double value;
    int32_t levels;
};

class StackLevels : public Stack, public ::testing::WithParamInterface<LevelCase> {};

// The cases show rounding to the nearest whole number with halves going up: 2.5 gives 3, 1.5 gives
// 2, 1.49 gives 1 and 0.4 gives 0.
TEST_P(StackLevels, TheStackParameterRoundedIsTheNumberOfLevels) {
    const LevelCase &c = GetParam();
    parameter("plugin.sec.band-count", {{c.value}});
    ASSERT_EQ(make({}), "");
    run();
    ASSERT_EQ(stack()->groupEntryCount(), 1);
    EXPECT_EQ(stack()->levelCount(0), c.levels);
    // With one group and one chain, the run list holds one entry per level.
    EXPECT_EQ(stack()->runListCount(), c.levels);
    // Each level doubles; with no level the stack passes its input straight through.
    EXPECT_EQ(lastSample(), double(1 << c.levels));
}

// Each case is named after its parameter value.
INSTANTIATE_TEST_SUITE_P(Counts, StackLevels,
                         ::testing::Values(LevelCase{2.5, 3}, LevelCase{1.49, 1}, LevelCase{0.4, 0}, LevelCase{2.0, 2},
                                           LevelCase{1.5, 2}),
                         [](const auto &info) { return caseName(info.param.value); });

// With no stack parameter each group entry has exactly one level, and stack-index-shift 1 gives
// its instance element 1.
TEST_F(Stack, WithoutAStackParameterEveryGroupRunsOneInstanceOnItsOwnChannels) {
    ASSERT_EQ(load({gain("sec", {{"gain", "3"}, {"is-stacked", "true"}, {"stack-index-shift", "1"}})}), "");
    // The first two fields of each spec act as channel key and group: channels 0 and 1 are in
    // group 0, channels 2 and 3 in group 1.
    ASSERT_EQ(create("sec", "modMain.sec", {{0, 0, 0}, {1, 0, 0}, {2, 1, 0}, {3, 1, 0}}), "");
    run();
    ASSERT_EQ(stack()->groupEntryCount(), 2);
    EXPECT_EQ(stack()->entryGroup(0), 0);
    EXPECT_EQ(stack()->entryGroup(1), 1);
    for (int32_t entry = 0; entry < 2; ++entry) {
        EXPECT_EQ(stack()->levelCount(entry), 1);
        EXPECT_EQ(stack()->chainCount(entry), 1);
        TestGainProcess *instance = at(entry, 0);
        ASSERT_NE(instance, nullptr);
        EXPECT_EQ(instance->groupIndex(), entry);
        EXPECT_EQ(instance->elementIndex(), 1);
        EXPECT_TRUE(instance->isInstance());
        EXPECT_TRUE(instance->isInStack());
        // The instance carries the stack's own full name rather than a name of its own.
        EXPECT_EQ(instance->name(), "plugin.modMain.sec");
        // Two channels of its own group each.
        ASSERT_NE(instance->mainInput(), nullptr);
        EXPECT_EQ(instance->mainInput()->channelCount, 2);
        EXPECT_EQ(instance->mainInput()->channels[0].group, entry);
    }
    // One route per channel, four in all.
    EXPECT_EQ(stack()->routeCount(), 4);
    for (int32_t channel = 0; channel < 4; ++channel)
        EXPECT_EQ(lastSample(channel), 3.0 * (1 + channel)) << channel;
    // A change of any parameter leaves the structure alone.
    write("plugin.modMain.band-count", {5.0});
    run();
    EXPECT_EQ(stack()->levelCount(0), 1);
}

TEST_F(Stack, ARaisedCountKeepsTheInstancesAndTheOutputComesFromTheNewLastLevel) {
    parameter("plugin.sec.band-count", {{2.0}});
    ASSERT_EQ(make({}), "");
    run();
    ASSERT_EQ(stack()->levelCount(0), 2);
    TestGainProcess *first = at(0, 0);
    TestGainProcess *second = at(0, 1);
    EXPECT_EQ(lastSample(), 4.0);
    EXPECT_EQ(second->elementIndex(), 1);

    setCount(3.0);
    run();
    ASSERT_EQ(stack()->levelCount(0), 3);
    EXPECT_EQ(at(0, 0), first);
    EXPECT_EQ(at(0, 1), second);
    // 128 samples is two runs of 64 blocks; the new level has run only once, so it has 64.
    EXPECT_EQ(first->produced, 128);
    EXPECT_EQ(second->produced, 128);
    EXPECT_EQ(at(0, 2)->produced, 64);
    // With no index shift, the element index equals the level.
    EXPECT_EQ(at(0, 2)->elementIndex(), 2);
    EXPECT_EQ(lastSample(), 8.0);

    // 3 -> 1: levels 2 and 1 go, level 0 is the output again.
    setCount(1.0);
    // Cleared so that the log holds only this rebuild's deletions.
    processLog().clear();
    run();
    ASSERT_EQ(stack()->levelCount(0), 1);
    EXPECT_EQ(at(0, 0), first);
    // Three runs of 64 samples.
    EXPECT_EQ(first->produced, 192);
    // Both removed instances carry the stack's name, so the two entries are the same.
    EXPECT_EQ(processLog(), (std::vector<std::string>{"delete plugin.sec.modEQ", "delete plugin.sec.modEQ"}));
    EXPECT_EQ(lastSample(), 2.0);
}

// A negative count leaves the structure as it was, while zero is taken and empties it.
TEST_F(Stack, ACountBelowZeroIsRefusedAndTheLevelsStay) {
    parameter("plugin.sec.band-count", {{2.0}});
    ASSERT_EQ(make({}), "");
    run();
    setCount(-3.0);
    run();
    EXPECT_EQ(stack()->levelCount(0), 2);
    EXPECT_EQ(lastSample(), 4.0);
    setCount(0.0);
    run();
    EXPECT_EQ(stack()->levelCount(0), 0);
    EXPECT_EQ(stack()->runListCount(), 0);
    // With no level there is nothing to run and nothing to route.
    EXPECT_EQ(stack()->routeCount(), 0);
}

// A shift of 2 puts levels 0, 1 and 2 on elements 2, 3 and 4.
TEST_F(Stack, TheStackIndexShiftOffsetsTheElements) {
    parameter("plugin.sec.band-count", {{3.0}});
    ASSERT_EQ(make({{"stack-index-shift", "2"}}), "");
    run();
    ASSERT_EQ(stack()->levelCount(0), 3);
    for (int32_t level = 0; level < 3; ++level)
        EXPECT_EQ(at(0, level)->elementIndex(), 2 + level);
}

TEST_F(Stack, GroupsComeAndGoWithTheirEntries) {
    parameter("plugin.sec.band-count", {{1.0}});
    // One channel in group 0 and one in group 1, so there are two group entries.
    ASSERT_EQ(make({{"is-group0", "true"}}, {{0, 0, 0}, {1, 1, 0}}), "");
    run();
    ASSERT_EQ(stack()->groupEntryCount(), 2);
    TestGainProcess *groupOne = at(1, 0);

    // Group 0 disappears: group 1's entry moves to the front with its instance.
    feeder->startSet({{1, 1, 0}});
    run();
    ASSERT_EQ(stack()->groupEntryCount(), 1);
    EXPECT_EQ(stack()->entryGroup(0), 1);
    // A group with no entry answers -1.
    EXPECT_EQ(stack()->entryOfGroup(0), -1);
    EXPECT_EQ(stack()->entryOfGroup(1), 0);
    EXPECT_EQ(at(0, 0), groupOne);
    // The kept instance has run in both runs, 128 samples.
    EXPECT_EQ(groupOne->produced, 128);

    // Group 0 comes back after it.
    feeder->startSet({{0, 0, 0}, {1, 1, 0}});
    run();
    ASSERT_EQ(stack()->groupEntryCount(), 2);
    EXPECT_EQ(stack()->entryGroup(0), 1);
    // The group that comes back gets a new entry after the surviving one, not its old place in
    // front.
    EXPECT_EQ(stack()->entryGroup(1), 0);
    EXPECT_EQ(at(0, 0), groupOne);
    // This is a fresh instance, so it has only this run's 64 samples.
    EXPECT_EQ(at(1, 0)->produced, 64);
    EXPECT_EQ(lastSample(0), 2.0);
    // Channel 1 carries 2, and one level doubles it to 4.
    EXPECT_EQ(lastSample(1), 4.0);
}

TEST_F(Stack, AChannelStackRunsAChainPerChannel) {
    parameter("plugin.sec.band-count", {{2.0}});
    // Two channels in one group give two chains, each taking one channel.
    ASSERT_EQ(make({{"is-channel-stack", "true"}}, {{0, 0, 0}, {1, 0, 0}}), "");
    run();
    ASSERT_EQ(stack()->chainCount(0), 2);
    for (int32_t chain = 0; chain < 2; ++chain) {
        const CAudioProcessInput *port = at(0, 0, chain)->mainInput();
        ASSERT_EQ(port->channelCount, 1);
        EXPECT_EQ(port->channels[0].key, chain);
    }
    EXPECT_EQ(lastSample(0), 4.0);
    // Two levels of gain 2: channel 0 goes from 1 to 4, channel 1 from 2 to 8.
    EXPECT_EQ(lastSample(1), 8.0);
    // Channel 0 goes: its chain goes and the chain of channel 1 moves down with its instances.
    TestGainProcess *kept = at(0, 1, 1);
    feeder->startSet({{1, 0, 0}});
    run();
    ASSERT_EQ(stack()->chainCount(0), 1);
    EXPECT_EQ(at(0, 1, 0), kept);
    // It has kept running through the rebuild: 128 samples over two runs.
    EXPECT_EQ(kept->produced, 128);
}

TEST_F(Stack, WithoutChannelStackOneChainCarriesTheGroup) {
    ASSERT_EQ(make({}, {{0, 0, 0}, {1, 0, 0}}), "");
    run();
    EXPECT_EQ(stack()->chainCount(0), 1);
    // Both channels of group 0 reach the first instance of the single chain.
    EXPECT_EQ(at(0, 0)->mainInput()->channelCount, 2);
}

TEST_F(Stack, ChannelGroupsBeyondTheGroupTableAreLeftOut) {
    // Group 9 is past the group table, so its channel gets no entry and no route.
    ASSERT_EQ(make({}, {{0, 0, 0}, {1, 9, 0}}), "");
    run();
    EXPECT_EQ(stack()->groupEntryCount(), 1);
    EXPECT_EQ(stack()->entryGroup(0), 0);
    EXPECT_EQ(stack()->routeCount(), 1);
    EXPECT_EQ(lastSample(0), 2.0);
}

TEST_F(Stack, AnInstanceThatCannotBeMadeIsLeftOutOfTheWiring) {
    parameter("plugin.sec.band-count", {{2.0}});
    // The levels are counted even though their instances could not be made.
    ASSERT_EQ(make({{"fail-create", "true"}}), "");
    run();
    EXPECT_EQ(stack()->levelCount(0), 2);
    EXPECT_EQ(stack()->instance(0, 0, 0), nullptr);
    EXPECT_EQ(stack()->runListCount(), 0);
    // A missing instance gets neither a run list entry nor a route.
    EXPECT_EQ(stack()->routeCount(), 0);
}

TEST_F(Stack, PortsBeyondThirtyTwoInOneGroupAreLeftOut) {
    resetGraphFaultReports();
    parameter("plugin.sec.band-count", {{1.0}});
    ASSERT_EQ(make({}), "");
    // Ports 1 to 32 besides port 0: 33 port items would be needed in group 0's entry.
    std::vector<std::unique_ptr<Feeder>> more;
    // With port 0 this makes 33 ports in group 0; only 32 fit, so one is left out and 32 routes
    // remain.
    for (int32_t port = 1; port <= 32; ++port) {
        more.push_back(std::make_unique<Feeder>(context, process->addInputPort(port, 0, 0.0)));
        more.back()->startSet({{0, 0, 0}});
        // Each extra port is fed one 64-sample block of 1.0.
        more.back()->appendConstant(64, 1.0);
    }
    run();
    ASSERT_EQ(stack()->groupEntryCount(), 1);
    EXPECT_EQ(stack()->routeCount(), 32);
    EXPECT_EQ(
        std::count(logLines.begin(), logLines.end(),
                   "Audio graph: a stacked process had 32 input ports in one group; a further port was left out."),
        1);
    // Port 0 is still routed, so the output keeps 1.0 × 2.
    EXPECT_EQ(lastSample(), 2.0);
}

} // namespace
} // namespace tarn::test
