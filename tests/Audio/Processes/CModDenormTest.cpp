// The denormal guard, the node and the output process: noise of +-1e-11 per channel from seeds of the
// shared counter, blocks handed on by reference, and the engine latency published after a layout update.
#include "Audio/Processes/CModDenorm.h"
#include "Audio/Processes/CModNode.h"
#include "Audio/Processes/CModOutput.h"
#include "Audio/Filters/CORVELDenormalKernels.h"

#include "Support/ModuleTestSupport.h"

namespace tarn::test {
namespace {

using Denorm = ModuleTree;

TEST_F(Denorm, SilenceBecomesNoiseWithASignPatternPerChannelThatContinuesAcrossSteps) {
    ASSERT_EQ(make("audio:modDenorm", {{"xfade-length", "0.015"}}, {}, {{0, 0, 0}, {1, 0, 0}}), "");
    const int32_t before = CAudioEnv::peekNoiseSeed();
    runConstant(100, 0.0);
    EXPECT_EQ(CAudioEnv::peekNoiseSeed(), before + 2);
    auto *p = dynamic_cast<CModDenorm *>(process);
    const CModDenormModule *m0 = p->moduleOf(*p->instances[0]);
    // The generator of channel 0, replayed from its seed.
    uint32_t r = static_cast<uint32_t>(before);
    runConstant(100, 0.5);
    const std::vector<double> &a = out(0);
    const std::vector<double> &b = out(1);
    ASSERT_EQ(a.size(), 200u);
    int32_t differences = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        r = CORVELDenormalKernels::step(r);
        const double noise = (r & (1u << 23)) != 0 ? 1e-11 : -1e-11;
        EXPECT_NEAR(a[i], (i < 100 ? 0.0 : 0.5) + noise, 4e-16) << i;
        differences += a[i] != b[i] ? 1 : 0;
    }
    EXPECT_GT(differences, 20);
    EXPECT_NE(m0->seedHandle(), -1);
    // A reset leaves the generators where they are.
    process->reset();
    const uint32_t state = *static_cast<const uint32_t *>(context.bufferData(m0->seedHandle()));
    EXPECT_EQ(state, r);
}

using Node = ModuleTree;

TEST_F(Node, BlocksGoToEveryOutputLinkByReferenceWithTheInputLatency) {
    ASSERT_EQ(make("audio:modNode", {}, {}, {{0, 0, 30}, {1, 0, 30}}), "");
    auto second = makeProcess<SinkProcess>(context);
    delete process->addLink(second.get(), 0, 0);
    runWith(48, [](int32_t c, int32_t i) { return c * 100.0 + i; });
    second->process();
    EXPECT_TRUE(kernels.empty());
    for (int32_t c = 0; c < 2; ++c) {
        ASSERT_EQ(second->samples(0, c).size(), 48u);
        EXPECT_EQ(out(c), second->samples(0, c));
        EXPECT_EQ(outLatency(c), 30);
    }
    process->disconnect();
    second.reset();
}

class Output : public ModuleTree {
protected:
    // One chunk as the plug-in binding runs it: the output process is stepped from outside.
    void chunk(int32_t n) {
        feeder->appendConstant(n, 0.0);
        while (process->prepareStep()) {
            process->advanceClock();
            if (process->consumeInputs())
                break;
        }
    }
};

TEST_F(Output, TheInputLatencyBecomesTheEngineLatencyAtALayoutUpdate) {
    ASSERT_EQ(make("audio:modOutput", {}, {}, {{0, 0, 1734}, {1, 0, 1734}}), "");
    EXPECT_NE(dynamic_cast<CModOutput *>(process), nullptr);
    EXPECT_EQ(env->outputLatency.load(), 0u);
    chunk(32);
    EXPECT_EQ(env->outputLatency.load(), 1734u);
    // Steps without a layout update leave it alone; a new layout brings the new latency.
    env->outputLatency = 5;
    chunk(32);
    EXPECT_EQ(env->outputLatency.load(), 5u);
    feeder->startSet({{0, 0, 1831}});
    chunk(32);
    EXPECT_EQ(env->outputLatency.load(), 1831u);
}

} // namespace
} // namespace tarn::test
