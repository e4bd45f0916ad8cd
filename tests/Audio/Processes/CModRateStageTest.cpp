// The two-times rate stages: zero insertion with a gain of 2, decimation counted over the whole stream, and
// the latency they announce (doubled; halved and rounded up, with a one-sample alignment when it is odd).
#include "Audio/Processes/CModDecimator.h"
#include "Audio/Processes/CModInterpolator.h"

#include "Support/ProcessTestSupport.h"

#include <vector>

namespace tarn::test {
namespace {

class RateStage : public ProcessTree {
protected:
    void SetUp() override {
        ProcessTree::SetUp();
        ASSERT_EQ(load({element("audio:modInterpolator", "interp"), element("audio:modDecimator", "decim")}), "");
    }
    // The process of "interp" or "decim" fed with one channel of the latency at the rate.
    void make(const char *path, int32_t latency = 0, double rate = 44100.0, int32_t channels = 1) {
        std::vector<Feeder::ChannelSpec> specs;
        for (int32_t c = 0; c < channels; ++c)
            specs.push_back({c, 0, latency});
        ASSERT_EQ(create(path, path, specs), "");
        feeder->startSet(specs, rate);
    }
    // Feeds the samples as one block and runs the process and the sink.
    void feed(const std::vector<double> &samples) {
        feeder->append(static_cast<int32_t>(samples.size()), [&](int32_t channel, int32_t i) {
            return samples[static_cast<size_t>(i) - fed] + 100.0 * channel;
        });
        fed += samples.size();
        process->process();
        sink->process();
    }
    CModDecimator *decimator() const { return dynamic_cast<CModDecimator *>(process); }

    size_t fed = 0;
};

TEST_F(RateStage, TheInterpolatorInsertsZerosWithAGainOfTwo) {
    make("interp", 7);
    feed({1, 2, 3});
    EXPECT_EQ(sink->samples(), (std::vector<double>{2, 0, 4, 0, 6, 0}));
    EXPECT_EQ(sink->sampleRate(), 88200.0);
    EXPECT_EQ(sink->channelOf(0, 0).latency, 14);
    feed({-1});
    EXPECT_EQ(sink->samples(), (std::vector<double>{2, 0, 4, 0, 6, 0, -2, 0}));
}

TEST_F(RateStage, TheDecimatorKeepsTheEvenSamplesOfTheWholeStream) {
    // Cut into steps of 3 and 4 samples: the second step starts at phase 1.
    make("decim", 14, 88200.0, 2);
    feed({0, 1, 2});
    EXPECT_EQ(decimator()->phase(), 1);
    feed({3, 4, 5, 6});
    EXPECT_EQ(sink->samples(0, 0), (std::vector<double>{0, 2, 4, 6}));
    EXPECT_EQ(sink->samples(0, 1), (std::vector<double>{100, 102, 104, 106}));
    EXPECT_EQ(decimator()->phase(), 1);
    EXPECT_EQ(sink->sampleRate(), 44100.0);
    EXPECT_EQ(sink->channelOf(0, 0).latency, 7);
    EXPECT_EQ(decimator()->alignmentDelayCount(), 0);

    // A step of one sample at phase 1 yields nothing, but the clock moves on.
    const double before = process->time();
    feed({7});
    EXPECT_EQ(sink->samples(0, 0).size(), 4u);
    EXPECT_EQ(decimator()->phase(), 0);
    EXPECT_DOUBLE_EQ(process->time() - before, 1.0 / 88200.0);
    feed({8});
    EXPECT_EQ(sink->samples(0, 0).back(), 8.0);
}

TEST_F(RateStage, TheDecimatorInOneStepGivesTheSameSamples) {
    make("decim");
    feed({0, 1, 2, 3, 4, 5, 6});
    EXPECT_EQ(sink->samples(), (std::vector<double>{0, 2, 4, 6}));
    EXPECT_EQ(decimator()->phase(), 1);
}

TEST_F(RateStage, AnOddLatencyIsAlignedByOneSampleThatStartsWithTheFirstInput) {
    make("decim", 15, 88200.0, 2);
    feed({10, 11, 12});
    feed({13, 14, 15, 16});
    EXPECT_EQ(sink->channelOf(0, 0).latency, 8);
    ASSERT_EQ(decimator()->alignmentDelayCount(), 2);
    EXPECT_EQ(decimator()->alignmentDelay(0)->outputTap().delay, 1);
    // x0, x1, x3, x5: the first sample is the stream's first value, not 0.
    EXPECT_EQ(sink->samples(0, 0), (std::vector<double>{10, 11, 13, 15}));
    EXPECT_EQ(sink->samples(0, 1), (std::vector<double>{110, 111, 113, 115}));
}

TEST_F(RateStage, AResetReturnsToPhaseZeroAndFreshAlignment) {
    make("decim", 3);
    feed({1, 2, 3});
    ASSERT_EQ(decimator()->phase(), 1);
    ASSERT_FALSE(decimator()->alignmentDelay(0)->isFresh());
    process->reset();
    EXPECT_EQ(decimator()->phase(), 0);
    EXPECT_TRUE(decimator()->alignmentDelay(0)->isFresh());
}

TEST_F(RateStage, ALayoutChangeRebuildsTheAlignmentDelaysFromNothing) {
    make("decim", 3);
    feed({1, 2, 3, 4});
    const CModUtilDelay *first = decimator()->alignmentDelay(0);
    ASSERT_FALSE(first->isFresh());
    // A new block set with the same odd latency (now two channels).
    feeder->startSet({{0, 0, 3}, {1, 0, 3}});
    feed({5, 6});
    ASSERT_EQ(decimator()->alignmentDelayCount(), 2);
    // The new line started fresh, primed with the first sample of its new stream.
    EXPECT_EQ(sink->samples(0, 1), (std::vector<double>{105}));
    // The phase carried over: the step of 2 at phase 0 keeps its first sample.
    EXPECT_EQ(sink->samples(0, 0).back(), 5.0);
    feeder->startSet({{0, 0, 4}});
    feed({7, 8});
    EXPECT_EQ(decimator()->alignmentDelayCount(), 0);
    EXPECT_EQ(sink->channelOf(0, 0).latency, 2);
}

TEST_F(RateStage, EveryOutputLinkGetsTheBlocks) {
    make("interp");
    delete process->addLink(sink.get(), 1, 0);
    delete process->addLink(sink.get(), 2, 0);
    feed({1, 2});
    EXPECT_EQ(sink->samples(1, 0), (std::vector<double>{2, 0, 4, 0}));
    EXPECT_EQ(sink->samples(2, 0), (std::vector<double>{2, 0, 4, 0}));
}

} // namespace
} // namespace tarn::test
