// The product's graph shape with test modules: the main chain with automatic links around the stacked tube
// section, whose explicit links join stacked equaliser and de-emphasis filters, a Hilbert stage and the tube
// stage through two nodes. Every module is a gain terminal, so each output sample tells which modules ran.
#include "Audio/CAudioProcess.h"
#include "Audio/CAudioProcessStack.h"
#include "Support/TerminalTestSupport.h"

#include <algorithm>
#include <string>
#include <vector>

namespace tarn::test {
namespace {

using Names = std::vector<std::string>;

// Fixture that loads a product graph made of test gain terminals, then inspects the run order and
// the product of gains that reaches the sink.
class TubeSection : public ProcessTree {
protected:
    void SetUp() override {
        ProcessTree::SetUp();
        // The terminal types must be registered before loadProduct refers to them.
        registerTestTerminalTypes();
    }

    // Gains: equaliser levels 2 and 3 (elements of "gain"), Hilbert 5, tube 7 (port 0 only), de-emphasis
    // levels 11 and 13, DC filter 17; the denormal guard 19 and the output gain 23 in the main chain.
    std::string loadProduct() {
        // The stacking and smooth-update settings shared by the equaliser and the de-emphasis;
        // modEmphOut takes a copy.
        const Attrs stacked{{"is-stacked", "true"},       {"stack-param", "^band-count"},   {"is-group0", "true"},
                            {"is-smooth-update", "true"}, {"smooth-update-params", "gain"}, {"xfade-length", "0.002"},
                            {"use-time-shift", "true"}};
        Attrs emphOut = stacked;
        // Returns the loader's message, which the tests require to be empty. The guard carries
        // bypass state 11, defined last; the tests show that writing 0 to denorm-enable removes
        // the guard.
        return load(
            {realConverter(),
             element("audio:process-def", "modMain", {{"is-auto-links", "true"}, {"use-time-shift", "true"}},
                     {element("audio:param", "denorm-enable",
                              {{"element-size", "1"},
                               {"min-values", "0"},
                               {"max-values", "1"},
                               {"def-values", "1"},
                               {"converter", "shared::audio.paramcvt.real"},
                               {"is-single-group", "true"},
                               {"is-global", "true"}}),
                      terminal("modDenormMod", {{"bypass-state-id", "11"}}, {{"def-values", "19"}}), node("modMainPre"),
                      element("audio:process-def", "modEmberline",
                              {{"is-stacked", "true"}, {"use-time-shift", "true"}, {"bypass-state-id", "-1"}},
                              {element("audio:param", "band-count",
                                       {{"element-size", "1"},
                                        {"min-values", "1"},
                                        {"max-values", "2"},
                                        {"def-values", "2"},
                                        {"converter", "shared::audio.paramcvt.real"},
                                        {"is-storable", "true"}}),
                               terminal("modEQ", stacked, {{"def-values", "2,3"}}), node("modPreProcess"),
                               terminal("modHilb", {{"is-smooth-update", "true"}}, {{"def-values", "5"}}),
                               terminal("modDedoz", {{"is-group0", "true"}}, {{"def-values", "7"}}),
                               node("modPostProcess"), terminal("modEmphOut", emphOut, {{"def-values", "11,13"}}),
                               terminal("modDCFilter", {{"smooth-update-params", "gain"}}, {{"def-values", "17"}}),
                               link("*", "modEQ"), link("modEQ", "modPreProcess"), link("modPreProcess", "modHilb"),
                               link("modPreProcess", "modDedoz"), link("modHilb", "modDedoz/1"),
                               link("modDedoz", "modPostProcess"), link("modPostProcess", "modEmphOut"),
                               link("modEmphOut", "modDCFilter"), link("modDCFilter", "*")}),
                      terminal("modOutGain", {}, {{"def-values", "23"}}), link("modMainPre", "modOutGain/1"),
                      element("audio:process-bypass-state", "denorm",
                              {{"id", "11"},
                               {"param", "denorm-enable"},
                               {"value", "1.0"},
                               {"is-inverted", "true"},
                               {"is-group0", "true"},
                               {"is-and-group0", "true"}})})});
    }

    CAudioProcessStack *section() const {
        CAudioProcessChild *child = container()->findChild("modEmberline");
        // Null when the section is missing or its process is not a stack.
        return child != nullptr ? dynamic_cast<CAudioProcessStack *>(child->process) : nullptr;
    }
    // The tube-section instance of a group entry.
    CAudioProcess *sectionOf(int32_t entry) const {
        // Null if the stack's instance is not a CAudioProcess.
        return dynamic_cast<CAudioProcess *>(section()->instance(entry, 0, 0));
    }
    // Maps each run-sequence entry back to the child that owns it and keeps the part of its full
    // name after the last dot, in run order. Children whose process is not in the sequence are
    // left out. A name without a dot is kept whole, because npos + 1 is 0.
    static Names order(const CAudioProcess &c) {
        Names names;
        for (int32_t i = 0; i < c.runSequenceCount(); ++i)
            for (int32_t k = 0; k < c.childCount(); ++k)
                if (c.child(k)->process == c.runSequenceEntry(i)) {
                    const std::string full = str(c.child(k)->fullName);
                    names.push_back(full.substr(full.rfind('.') + 1));
                }
        return names;
    }
    // The last sample the sink received on port 0 of the given channel.
    double lastSample(int32_t channel = 0) { return sink->samples(0, channel).back(); }
};

TEST_F(TubeSection, TheSectionRunsItsModulesInDependencyOrderPerChannelGroup) {
    ASSERT_EQ(loadProduct(), "");
    // Three channels, which the section splits into two group entries.
    ASSERT_EQ(create("modMain", "modMain", {{0, 0, 0}, {1, 0, 0}, {2, 1, 0}}), "");
    run();
    // Nodes do not run; only the three modules appear, in link order.
    EXPECT_EQ(order(*container()), (Names{"modDenormMod", "modEmberline", "modOutGain"}));
    ASSERT_NE(section(), nullptr);
    ASSERT_EQ(section()->groupEntryCount(), 2);
    for (int32_t entry = 0; entry < 2; ++entry) {
        SCOPED_TRACE(entry);
        CAudioProcess *instance = sectionOf(entry);
        ASSERT_NE(instance, nullptr);
        const Names sequence = order(*instance);
        // Five modules, with both processing nodes skipped.
        ASSERT_EQ(sequence.size(), 5u);
        auto at = [&](const char *name) {
            return std::find(sequence.begin(), sequence.end(), name) - sequence.begin();
        };
        EXPECT_EQ(sequence.front(), "modEQ");
        // The link from modHilb to modDedoz/1 makes the Hilbert stage run before the tube.
        EXPECT_LT(at("modHilb"), at("modDedoz"));
        EXPECT_EQ(sequence.back(), "modDCFilter");
        // A node has no process of its own.
        EXPECT_EQ(instance->findChild("modPreProcess")->process, nullptr);
        // The equaliser and de-emphasis run two levels on elements 0 and 1.
        auto *eq = dynamic_cast<CAudioProcessStack *>(instance->findChild("modEQ")->process);
        ASSERT_NE(eq, nullptr);
        ASSERT_EQ(eq->groupEntryCount(), 1);
        EXPECT_EQ(eq->levelCount(0), 2);
        // Each entry's equaliser stack belongs to that entry's group.
        EXPECT_EQ(eq->entryGroup(0), entry);
        EXPECT_EQ(eq->instance(0, 1, 0)->elementIndex(), 1);
    }
    // Denormal 19, equaliser 2*3, tube 7, de-emphasis 11*13, DC 17, output 23; the output gain's port 1
    // (the dry signal from the node after the guard) is drained, not mixed.
    const double chain = 19.0 * 6.0 * 7.0 * 143.0 * 17.0 * 23.0;
    // The Hilbert gain 5 is missing because only the tube's port 0 is multiplied; channels 1 and 2
    // carry the same product times 2 and 3.
    EXPECT_EQ(lastSample(0), chain);
    EXPECT_EQ(lastSample(1), 2.0 * chain);
    EXPECT_EQ(lastSample(2), 3.0 * chain);
}

TEST_F(TubeSection, ABandCountChangeKeepsTheEqualiserLevelsThatStay) {
    ASSERT_EQ(loadProduct(), "");
    ASSERT_EQ(create("modMain", "modMain", {{0, 0, 0}}), "");
    // The section defines "band-count" (default 2) when it is made, in the first run.
    run();
    // Looked up after the first run, once the stack exists.
    auto *eq = dynamic_cast<CAudioProcessStack *>(sectionOf(0)->findChild("modEQ")->process);
    ASSERT_EQ(eq->levelCount(0), 2);
    auto *first = dynamic_cast<TestGainTerminal *>(eq->instance(0, 0, 0));
    ASSERT_NE(first, nullptr);
    // With one band, the level-1 gains 3 and 13 drop out of the product.
    write("plugin.modMain.modEmberline.band-count", {1.0});
    run();
    ASSERT_EQ(eq->levelCount(0), 1);
    // The remaining level keeps its instance rather than being rebuilt.
    EXPECT_EQ(eq->instance(0, 0, 0), first);
    const double one = 19.0 * 2.0 * 7.0 * 11.0 * 17.0 * 23.0;
    EXPECT_EQ(lastSample(), one);
    write("plugin.modMain.modEmberline.band-count", {2.0});
    run();
    ASSERT_EQ(eq->levelCount(0), 2);
    EXPECT_EQ(eq->instance(0, 0, 0), first);
    // The first level ran in all three runs; level 1 was made again just before the last one.
    EXPECT_EQ(first->steps, 3);
    EXPECT_EQ(dynamic_cast<TestGainTerminal *>(eq->instance(0, 1, 0))->steps, 1);
    EXPECT_EQ(lastSample(), one * 3.0 * 13.0);
}

TEST_F(TubeSection, SwitchingTheGuardOffDropsItAndOnAgainMakesItAfresh) {
    ASSERT_EQ(loadProduct(), "");
    ASSERT_EQ(create("modMain", "modMain", {{0, 0, 0}}), "");
    run();
    auto *guard = dynamic_cast<TestGainTerminal *>(container()->findChild("modDenormMod")->process);
    ASSERT_NE(guard, nullptr);
    // Writing 0 switches the inverted bypass state, which deletes the guard instead of passing
    // signal through it.
    write("plugin.modMain.denorm-enable", {0.0});
    processLog().clear();
    run();
    EXPECT_EQ(container()->findChild("modDenormMod")->process, nullptr);
    // Only the guard is deleted; nothing else is rebuilt.
    EXPECT_EQ(processLog(), (Names{"delete plugin.modMain.modDenormMod"}));
    EXPECT_EQ(order(*container()), (Names{"modEmberline", "modOutGain"}));
    // The product loses its factor 19.
    EXPECT_EQ(lastSample(), 6.0 * 7.0 * 143.0 * 17.0 * 23.0);
    write("plugin.modMain.denorm-enable", {1.0});
    run();
    guard = dynamic_cast<TestGainTerminal *>(container()->findChild("modDenormMod")->process);
    ASSERT_NE(guard, nullptr);
    // A new guard that has run once since it was made.
    EXPECT_EQ(guard->steps, 1);
    EXPECT_EQ(lastSample(), 19.0 * 6.0 * 7.0 * 143.0 * 17.0 * 23.0);
}

} // namespace
} // namespace tarn::test
