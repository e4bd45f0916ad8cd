// The container process: child records, the graph its rebuild derives from automatic chains, explicit links,
// nodes and bypass states, the child processes it creates and releases, and the run sequence.
#include "Audio/CAudioProcess.h"

#include "Audio/CAudioBypassState.h"
#include "Audio/CAudioParamChange.h"
#include "Audio/CAudioProcessDef.h"
#include "Support/ProcessTestSupport.h"

#include <algorithm>
#include <string>
#include <vector>

namespace tarn::test {
namespace {

using Names = std::vector<std::string>;

class Container : public ProcessTree {
protected:
    // Sets a parameter of the container ("plugin.modMain.<name>") in group 0 for the next run.
    void setState(const char *name, double value) { write(("plugin.modMain." + std::string(name)).c_str(), {value}); }

    // The active connections into a child (or the output, for null) as "source:port->port".
    Names connections(const char *name) const {
        const CAudioProcessConnections &list =
            name != nullptr ? container()->findChild(name)->connections : container()->outputConnections();
        Names out;
        for (const CAudioProcessConnection &c : list)
            if (c.count >= 1)
                out.push_back((c.source != nullptr ? lastName(c.source->fullName) : std::string("*")) + ":" +
                              std::to_string(c.sourcePort) + "->" + std::to_string(c.destinationPort));
        return out;
    }
    static std::string lastName(const CString &fullName) {
        const std::string text = str(fullName);
        return text.substr(text.rfind('.') + 1);
    }
    // Samples of the sink's channel 0 from the given index on are all the value.
    ::testing::AssertionResult sinkHolds(double value, size_t from = 0) {
        const std::vector<double> &samples = sink->samples();
        if (samples.size() <= from)
            return ::testing::AssertionFailure() << "the sink has " << samples.size() << " samples";
        for (size_t i = from; i < samples.size(); ++i)
            if (samples[i] != value)
                return ::testing::AssertionFailure() << "sample " << i << " is " << samples[i];
        return ::testing::AssertionSuccess();
    }
};

TEST_F(Container, AnAutomaticChainRunsItsChildrenInDocumentOrder) {
    ASSERT_EQ(load({element("audio:process-def", "main", {{"is-auto-links", "true"}},
                            {gain("p1", {{"gain", "2"}}), gain("p2", {{"gain", "3"}}), gain("p3", {{"gain", "5"}})})}),
              "");
    ASSERT_EQ(create("main"), "");
    EXPECT_TRUE(container()->isSequenceDirty());
    EXPECT_EQ(container()->childCount(), 3);
    EXPECT_EQ(container()->runSequenceCount(), 0);
    run();
    EXPECT_FALSE(container()->isSequenceDirty());
    EXPECT_EQ(sequence(), (Names{"p1", "p2", "p3"}));
    EXPECT_EQ(connections("p1"), (Names{"*:0->0"}));
    EXPECT_EQ(connections("p2"), (Names{"p1:0->0"}));
    EXPECT_EQ(connections("p3"), (Names{"p2:0->0"}));
    EXPECT_EQ(connections(nullptr), (Names{"p3:0->0"}));
    EXPECT_EQ(processLog(), (Names{"init plugin.modMain.p1", "init plugin.modMain.p2", "init plugin.modMain.p3"}));
    EXPECT_EQ(sink->samples().size(), 64u);
    EXPECT_TRUE(sinkHolds(30.0));
    run(100);
    EXPECT_EQ(sink->samples().size(), 164u);
    EXPECT_TRUE(sinkHolds(30.0));
    EXPECT_EQ(childProcess("p2")->produced, 164);
}

TEST_F(Container, NodesAreDissolvedIntoDirectConnections) {
    // p1, n (a node), p2, p3, and an explicit link from n to port 1 of p3.
    ASSERT_EQ(
        load({element("audio:process-def", "main", {{"is-auto-links", "true"}},
                      {gain("p1", {{"gain", "2"}, {"bypass-state-id", "1"}}), node("n"), gain("p2", {{"gain", "3"}}),
                       gain("p3"), link("n", "p3/1"),
                       element("audio:process-bypass-state", "s", {{"id", "1"}, {"param", "b"}, {"value", "1"}})})}),
        "");
    ASSERT_EQ(create("main"), "");
    run();
    EXPECT_EQ(connections("p2"), (Names{"p1:0->0"}));
    EXPECT_EQ(connections("p3"), (Names{"p2:0->0", "p1:0->1"}));
    EXPECT_EQ(container()->findChild("n")->process, nullptr);
    EXPECT_EQ(sequence(), (Names{"p1", "p2", "p3"}));
    EXPECT_TRUE(sinkHolds(6.0));

    // While p1's state holds, input port 0 feeds p2 through n, and port 1 of p3 as well; p1 goes.
    setState("b", 1.0);
    processLog().clear();
    run();
    EXPECT_EQ(connections("p2"), (Names{"*:0->0"}));
    EXPECT_EQ(connections("p3"), (Names{"p2:0->0", "*:0->1"}));
    EXPECT_EQ(container()->findChild("p1")->process, nullptr);
    EXPECT_EQ(processLog(), (Names{"delete plugin.modMain.p1"}));
    EXPECT_EQ(sequence(), (Names{"p2", "p3"}));
    EXPECT_TRUE(sinkHolds(3.0, 64));

    // When the state stops holding a fresh p1 is made; the others keep running.
    setState("b", 0.0);
    processLog().clear();
    run();
    EXPECT_EQ(processLog(), (Names{"init plugin.modMain.p1"}));
    EXPECT_EQ(childProcess("p1")->produced, 64);
    EXPECT_EQ(childProcess("p2")->produced, 192);
    EXPECT_EQ(sequence(), (Names{"p1", "p2", "p3"}));
    EXPECT_TRUE(sinkHolds(6.0, 128));
}

TEST_F(Container, WithEveryChildBypassedTheInputPassesStraightThrough) {
    ASSERT_EQ(
        load({element("audio:process-def", "main", {{"is-auto-links", "true"}},
                      {gain("p1", {{"gain", "2"}, {"bypass-state-id", "4"}}),
                       gain("p2", {{"gain", "3"}, {"bypass-state-id", "4"}}),
                       element("audio:process-bypass-state", "s", {{"id", "4"}, {"param", "b"}, {"value", "0"}})})}),
        "");
    ASSERT_EQ(create("main"), "");
    run();
    EXPECT_EQ(sequence(), Names{});
    EXPECT_EQ(connections(nullptr), Names{});
    EXPECT_EQ(container()->outputRunSetCount(), 0);
    EXPECT_EQ(processLog(), Names{});
    EXPECT_TRUE(sinkHolds(1.0));
    setState("b", 1.0);
    run();
    EXPECT_EQ(sequence(), (Names{"p1", "p2"}));
    EXPECT_TRUE(sinkHolds(6.0, 64));
}

TEST_F(Container, ExplicitLinksToAndFromTheContainer) {
    // "*" -> "*" is never connected; a link into "*" is taken in the second pass only; an unknown child and a
    // link of another state are skipped.
    ASSERT_EQ(load({element("audio:process-def", "main", {},
                            {gain("a", {{"gain", "2"}}), link("*", "*"), link("*", "a"), link("a", "*"),
                             link("a", "nobody"), link("ghost", "a/1"), link("*", "a/2", {{"state-id", "0"}})})}),
              "");
    ASSERT_EQ(create("main"), "");
    run();
    EXPECT_EQ(connections("a"), (Names{"*:0->0"}));
    EXPECT_EQ(connections(nullptr), (Names{"a:0->0"}));
    EXPECT_EQ(container()->runSetCount(container()->findChild("a")), 2);
    EXPECT_EQ(container()->outputRunSetCount(), 1);
    EXPECT_TRUE(sinkHolds(2.0));
}

TEST_F(Container, ABypassedLinkIsLeftOutAndUnknownIdsAreIgnored) {
    ASSERT_EQ(
        load({element("audio:process-def", "main", {},
                      {gain("a", {{"gain", "2"}}), gain("b", {{"gain", "3"}}), link("*", "a"), link("*", "b"),
                       link("a", "*", {{"bypass-state-id", "7 99"}}), link("b", "*", {{"bypass-state-id", "98"}}),
                       element("audio:process-bypass-state", "s", {{"id", "7"}, {"param", "b"}, {"value", "1"}})})}),
        "");
    ASSERT_EQ(create("main"), "");
    run();
    // Both feed the output, which the sink receives summed.
    EXPECT_EQ(connections(nullptr), (Names{"a:0->0", "b:0->0"}));
    EXPECT_TRUE(sinkHolds(5.0));
    setState("b", 1.0);
    run();
    EXPECT_EQ(connections(nullptr), (Names{"b:0->0"}));
    // a is fed but feeds nothing: it stays (its input connection holds it) and runs.
    EXPECT_EQ(sequence(), (Names{"a", "b"}));
    EXPECT_TRUE(sinkHolds(3.0, 64));
}

TEST_F(Container, ACycleIsLoggedAndItsChildrenDoNotRun) {
    // X fed from the input on port 0 and from Y on port 1; Y fed from X on port 0.
    ASSERT_EQ(load({element("audio:process-def", "main", {},
                            {gain("a"), gain("x"), gain("y"), link("*", "a"), link("a", "*"), link("*", "x"),
                             link("y", "x/1"), link("x", "y")})}),
              "");
    ASSERT_EQ(create("main"), "");
    run();
    EXPECT_EQ(std::count(logLines.begin(), logLines.end(), "process seq err"), 1);
    EXPECT_EQ(sequence(), (Names{"a"}));
    // Their processes exist and are linked, but never run.
    ASSERT_NE(childProcess("x"), nullptr);
    EXPECT_EQ(childProcess("x")->produced, 0);
    EXPECT_TRUE(sinkHolds(1.0));
}

TEST_F(Container, APortZeroCycleIsCutByTheReachabilityWalk) {
    // x and y feed each other's port 0: the walk back to the input never ends without its bound.
    ASSERT_EQ(load({element("audio:process-def", "main", {},
                            {gain("a"), gain("x"), gain("y"), link("*", "a"), link("a", "*"), link("y", "x"),
                             link("x", "y"), link("x", "*")})}),
              "");
    ASSERT_EQ(create("main"), "");
    run();
    EXPECT_EQ(std::count(logLines.begin(), logLines.end(), "process seq err"), 1);
    EXPECT_EQ(sequence(), (Names{"a"}));
    EXPECT_EQ(container()->findChild("x")->process, nullptr);
    EXPECT_EQ(container()->findChild("y")->process, nullptr);
    EXPECT_EQ(connections(nullptr), (Names{"a:0->0"}));
    EXPECT_TRUE(sinkHolds(1.0));
}

TEST_F(Container, ANodeCycleIsCut) {
    ASSERT_EQ(load({element("audio:process-def", "main", {},
                            {gain("a"), node("m"), node("n"), link("*", "a"), link("a", "*"), link("m", "n"),
                             link("n", "m"), link("n", "a/1")})}),
              "");
    ASSERT_EQ(create("main"), "");
    run();
    EXPECT_EQ(std::count(logLines.begin(), logLines.end(), "process seq err"), 1);
    EXPECT_EQ(sequence(), (Names{"a"}));
    EXPECT_TRUE(sinkHolds(1.0));
}

TEST_F(Container, AChildFedOnlyOnPortOneIsLeftOutWithItsConnections) {
    ASSERT_EQ(load({element("audio:process-def", "main", {},
                            {gain("a", {{"gain", "2"}}), gain("b", {{"gain", "3"}}), link("*", "a"), link("*", "b/1"),
                             link("b", "a/1"), link("a", "*")})}),
              "");
    ASSERT_EQ(create("main"), "");
    run();
    EXPECT_EQ(container()->findChild("b")->process, nullptr);
    EXPECT_EQ(connections("b"), Names{});
    EXPECT_EQ(connections("a"), (Names{"*:0->0"}));
    EXPECT_EQ(sequence(), (Names{"a"}));
    // a is not held back by a link from b that never delivers.
    EXPECT_TRUE(sinkHolds(2.0));
    EXPECT_EQ(sink->samples().size(), 64u);
}

TEST_F(Container, AChildWhoseProcessCannotBeMadeIsNeitherLinkedNorRun) {
    ASSERT_EQ(load({element("audio:process-def", "main", {{"is-auto-links", "true"}},
                            {gain("a", {{"gain", "2"}}), gain("broken", {{"fail-create", "true"}}),
                             gain("c", {{"gain", "3"}, {"fail-init", "true"}})})}),
              "");
    ASSERT_EQ(create("main"), "");
    run();
    EXPECT_EQ(container()->findChild("broken")->process, nullptr);
    // A process whose init failed exists and takes part.
    ASSERT_NE(childProcess("c"), nullptr);
    EXPECT_EQ(sequence(), (Names{"a", "c"}));
    EXPECT_TRUE(std::find(logLines.begin(), logLines.end(), "init failed") != logLines.end());
    // Nothing reaches c (its source has no process), so nothing reaches the sink; nothing crashes.
    EXPECT_EQ(childProcess("c")->produced, 0);
    EXPECT_EQ(childProcess("a")->produced, 64);
}

TEST_F(Container, ChildNamesAreUniqueAndPrototypesGetNoRecord) {
    // The tree numbers a second child of one name ("a#1"); a "name" attribute written on a child says "a"
    // again.
    ASSERT_EQ(load({element("audio:process-def", "main", {},
                            {gain("a"), gain("proto", {{"is-prototype", "true"}}), gain("b"),
                             gain("a2", {{"name", "a"}}), gain("proto", {{"is-prototype", "true"}})})}),
              "");
    std::vector<std::string> entries;
    CAudioProcessDefBase *def = definition("main");
    processName = "plugin.modMain";
    entries = errorEntries(def->createProcess(&process, &processName, owner, 0.0, 0, 0, false, false, false));
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[0], "Duplicate audio process name 'a'.");
    EXPECT_NE(entries[1].find("Sources/Audio/CAudioProcess("), std::string::npos);
    EXPECT_NE(entries[2].find("Sources/Audio/CAudioProcess("), std::string::npos);
    EXPECT_NE(entries[3].find("Sources/Audio/CAudioProcessDefBase"), std::string::npos);
    EXPECT_NE(entries[3].find("// main"), std::string::npos);
    ASSERT_NE(container(), nullptr);
    EXPECT_EQ(container()->childCount(), 2);
    EXPECT_NE(container()->findChild("a"), nullptr);
    EXPECT_NE(container()->findChild("b"), nullptr);
    EXPECT_EQ(container()->findChild("proto"), nullptr);
    EXPECT_EQ(str(container()->findChild("b")->fullName), "plugin.modMain.b");
}

TEST_F(Container, TheLaterOfTwoStatesWithOneIdDecides) {
    ASSERT_EQ(load({element(
                  "audio:process-def", "main", {{"is-auto-links", "true"}},
                  {gain("a", {{"gain", "2"}, {"bypass-state-id", "5"}}),
                   element("audio:process-bypass-state", "first", {{"id", "5"}, {"param", "x"}, {"value", "0"}}),
                   element("audio:process-bypass-state", "second", {{"id", "5"}, {"param", "y"}, {"value", "1"}})})}),
              "");
    ASSERT_EQ(create("main"), "");
    EXPECT_EQ(container()->bypassStateCount(), 2);
    EXPECT_EQ(container()->findBypassState(5), container()->bypassState(1));
    // Neither parameter has a value: x reads 0 (the first state would hold), y reads 0 (the second does not).
    run();
    EXPECT_EQ(sequence(), (Names{"a"}));
}

TEST_F(Container, TheTubeSectionRunsItsEqualiserFirstTheHilbertStageBeforeTheTubeAndTheDCFilterLast) {
    // The tube section's definitions with test modules: explicit links only, two nodes.
    ASSERT_EQ(load({element("audio:process-def", "modEmberline", {},
                            {gain("modEQ", {{"gain", "2"}}), node("modPreProcess"), gain("modHilb", {{"gain", "3"}}),
                             gain("modDedoz", {{"gain", "5"}}), node("modPostProcess"),
                             gain("modEmphOut", {{"gain", "7"}}), gain("modDCFilter", {{"gain", "11"}}),
                             link("*", "modEQ"), link("modEQ", "modPreProcess"), link("modPreProcess", "modHilb"),
                             link("modPreProcess", "modDedoz"), link("modHilb", "modDedoz/1"),
                             link("modDedoz", "modPostProcess"), link("modPostProcess", "modEmphOut"),
                             link("modEmphOut", "modDCFilter"), link("modDCFilter", "*")})}),
              "");
    ASSERT_EQ(create("modEmberline", "modMain.modEmberline"), "");
    run();
    EXPECT_EQ(connections("modHilb"), (Names{"modEQ:0->0"}));
    EXPECT_EQ(connections("modDedoz"), (Names{"modEQ:0->0", "modHilb:0->1"}));
    EXPECT_EQ(connections("modEmphOut"), (Names{"modDedoz:0->0"}));
    EXPECT_EQ(connections(nullptr), (Names{"modDCFilter:0->0"}));
    const Names order = sequence();
    ASSERT_EQ(order.size(), 5u);
    auto at = [&](const char *name) { return std::find(order.begin(), order.end(), name) - order.begin(); };
    EXPECT_EQ(order.front(), "modEQ");
    EXPECT_LT(at("modHilb"), at("modDedoz"));
    EXPECT_EQ(order.back(), "modDCFilter");
    EXPECT_EQ(container()->findChild("modPreProcess")->process, nullptr);
    EXPECT_TRUE(sinkHolds(2.0 * 5.0 * 7.0 * 11.0));
}

TEST_F(Container, TheMainChainTakesItsDrySignalFromTheNodeAfterTheUpsampler) {
    // The main process's shape: modMainPre is a node between the up-sampler and the tube section; the dry
    // signal of the bypass cross-fade leaves it; the denormal guard goes while its state holds.
    ASSERT_EQ(
        load({element("audio:process-def", "modMain", {{"is-auto-links", "true"}},
                      {gain("modDenormMod", {{"bypass-state-id", "11"}}), gain("modUpsampler", {{"gain", "2"}}),
                       node("modMainPre"), gain("modEmberline", {{"gain", "3"}}), gain("modOutGain"), gain("modBypass"),
                       gain("modDownsampler"), gain("modLatencyUniformer", {{"bypass-state-id", "12"}}),
                       link("modMainPre", "modBypass/1"),
                       element("audio:process-bypass-state", "denorm",
                               {{"id", "11"},
                                {"param", "denorm-enable"},
                                {"value", "1.0"},
                                {"is-inverted", "true"},
                                {"is-group0", "true"},
                                {"is-and-group0", "true"}})})}),
        "");
    ASSERT_EQ(create("modMain"), "");
    setState("denorm-enable", 1.0);
    run();
    EXPECT_EQ(connections("modUpsampler"), (Names{"modDenormMod:0->0"}));
    EXPECT_EQ(connections("modEmberline"), (Names{"modUpsampler:0->0"}));
    EXPECT_EQ(connections("modBypass"), (Names{"modOutGain:0->0", "modUpsampler:0->1"}));
    EXPECT_EQ(sequence(), (Names{"modDenormMod", "modUpsampler", "modEmberline", "modOutGain", "modBypass",
                                 "modDownsampler", "modLatencyUniformer"}));
    setState("denorm-enable", 0.0);
    run();
    EXPECT_EQ(connections("modUpsampler"), (Names{"*:0->0"}));
    EXPECT_EQ(container()->findChild("modDenormMod")->process, nullptr);
    EXPECT_EQ(sequence().front(), "modUpsampler");
}

TEST_F(Container, ResetEmptiesTheInputsOfTheContainerAndItsChildren) {
    ASSERT_EQ(load({element("audio:process-def", "main", {{"is-auto-links", "true"}}, {gain("a"), gain("b")})}), "");
    ASSERT_EQ(create("main"), "");
    run();
    // Blocks wait in the container's input; a reset drops them.
    feeder->appendConstant(32, 1.0);
    process->reset();
    process->process();
    sink->process();
    EXPECT_EQ(sink->samples().size(), 64u);
    run();
    EXPECT_EQ(sink->samples().size(), 128u);
}

TEST_F(Container, ADefinitionOfAnotherClassCannotMakeAContainer) {
    ASSERT_EQ(load({gain("plain")}), "");
    CAudioProcess container;
    std::vector<std::string> entries = errorEntries(container.init());
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0], "Audio process def of invalid class supplied.");
}

} // namespace
} // namespace tarn::test
