/*
 * Checks a paged delay line against plain reference formulas. Noise is pushed through the line in
 * blocks of varying length, either in place or between two buffers, and each output sample is
 * compared with the input shifted by the delay, with a raised-cosine fade across changes of delay
 * or feedback tap. The tests also check how many 1024-sample pages the ring holds, where copies
 * split at page ends, how changes queue behind a running fade, what reset restores and how
 * resizing reorders pages. Several tests also confirm that no buffer is still in use once the line
 * is deleted.
 */
#include "Audio/Processes/CModUtilDelay.h"

#include "Audio/CORVELContext.h"
#include "Support/GraphTestProcesses.h"
#include "Support/KernelTrace.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

namespace tarn {
namespace {

using test::ContextPtr;

// The fixed seed gives the same uniform samples in [-1, 1) on every run, so a failing case can be
// reproduced exactly.
std::vector<double> noise(size_t n, uint32_t seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> value(-1.0, 1.0);
    std::vector<double> x(n);
    for (double &v : x)
        v = value(random);
    return x;
}

// Runs x through the line in blocks of the given lengths (cycled), each block in its own buffer; the line is
// primed with the first sample in hold mode.
std::vector<double> runBlocks(CORVELContext &context, CModUtilDelay &line, const std::vector<double> &x,
                              const std::vector<int32_t> &blocks, bool inPlace,
                              const std::function<void(size_t position)> &before = nullptr) {
    std::vector<double> y;
    size_t position = 0;
    for (size_t b = 0; position < x.size(); ++b) {
        // Block lengths cycle through the list and the last block is cut to what remains: for 5000
        // samples and {33, 1024}, blocks alternate 33 and 1024 and end with a 739-sample block.
        const int32_t n = static_cast<int32_t>(std::min<size_t>(blocks[b % blocks.size()], x.size() - position));
        // The hook sees the block's start position before the block is filled, so a change it
        // makes applies from that block's first sample.
        if (before)
            before(position);
        // Sizes are in bytes, eight per double sample.
        const int32_t in = context.acquireBuffer(n * 8);
        std::copy(x.begin() + position, x.begin() + position + n, context.bufferSamples(in));
        // In place, the input and output share one buffer, which is why only the input is released
        // when inPlace is set.
        const int32_t out = inPlace ? in : context.acquireBuffer(n * 8);
        // Called before every block; the references use x[0] as the value before the stream began,
        // so only the first block's input decides the held sample.
        line.holdFirstSample(in);
        line.process(in, out, n);
        y.insert(y.end(), context.bufferSamples(out), context.bufferSamples(out) + n);
        context.releaseBuffer(in);
        if (!inPlace)
            context.releaseBuffer(out);
        position += n;
    }
    return y;
}

// Default settings with hold mode on, so reads from before the stream repeat the first input
// sample.
CModUtilDelay::Settings alignment() {
    CModUtilDelay::Settings settings;
    settings.holdMode = true;
    return settings;
}

// The delayed signal: x[n - d], and before the stream began the first sample (hold) or the fill value.
double delayed(const std::vector<double> &x, int64_t n, int32_t d, double before) {
    // With d = 5, samples 0 to 4 return before and sample 5 returns x[0].
    return n - d >= 0 ? x[static_cast<size_t>(n - d)] : before;
}

TEST(CModUtilDelayTest, DelaysEqualThePlainShiftForAnyBlockingInPlaceOrNot) {
    const std::vector<double> x = noise(5000, 1);
    struct Case {
        int32_t delay;
        std::vector<int32_t> blocks;
        bool inPlace;
    };
    // Delays run from zero to past a page, and the block lists mix single samples, lengths below
    // and above a page, and both buffer modes.
    const Case cases[] = {
        {0, {512}, false},         {1, {37, 511, 5}, true},  {60, {700}, false},
        {255, {256, 1}, true},     {256, {100, 300}, false}, {1000, {512}, true},
        {1500, {33, 1024}, false}, {3000, {4096}, true},     {1023, {1, 2, 3, 700}, false},
    };
    for (const Case &c : cases) {
        ContextPtr context(new CORVELContext());
        CModUtilDelay *line = new CModUtilDelay(context.get(), alignment());
        line->setDelay(c.delay);
        // A new line reports itself fresh before any sample has passed.
        EXPECT_TRUE(line->isFresh());
        const std::vector<double> y = runBlocks(*context, *line, x, c.blocks, c.inPlace);
        for (size_t n = 0; n < x.size(); ++n)
            ASSERT_EQ(y[n], delayed(x, static_cast<int64_t>(n), c.delay, x[0])) << "delay " << c.delay << " n " << n;
        // The ring holds the delay plus 256 samples, rounded up to whole pages: delay 1000 gives
        // (1000 + 256 + 1023) / 1024 = 2, delay 3000 gives 4 and delay 0 gives 1.
        EXPECT_EQ(line->pageCount(), (c.delay + 256 + 1023) / 1024);
        delete line;
        // Deleting the line must give back every page it held.
        EXPECT_EQ(context->statistics().buffersInUse, 0) << "delay " << c.delay;
    }
}

TEST(CModUtilDelayTest, NeverWrittenPagesReadAsTheFillValueWithoutHoldMode) {
    ContextPtr context(new CORVELContext());
    CModUtilDelay::Settings settings;
    // Hold mode stays off, so reads from before the stream give 0.25 instead of x[0].
    settings.fillValue = 0.25;
    CModUtilDelay *line = new CModUtilDelay(context.get(), settings);
    // Without hold mode the line keeps no hold buffer.
    EXPECT_EQ(line->holdHandle(), -1);
    line->setDelay(10);
    const std::vector<double> x = noise(40, 2);
    // runBlocks still calls holdFirstSample; the expected fill value shows that this call changes
    // nothing when hold mode is off.
    const std::vector<double> y = runBlocks(*context, *line, x, {40}, false);
    for (int n = 0; n < 40; ++n)
        EXPECT_EQ(y[n], delayed(x, n, 10, 0.25));
    delete line;
}

TEST(CModUtilDelayTest, ChunksStopAtPageEndsOfTheWriterAndTheReader) {
    ContextPtr context(new CORVELContext());
    CModUtilDelay *line = new CModUtilDelay(context.get(), alignment());
    line->setDelay(768); // the reader starts 256 samples into the page
    test::KernelTrace trace(*context);
    const int32_t in = context->acquireBuffer(700 * 8);
    line->holdFirstSample(in);
    line->process(in, in, 700);
    std::vector<int32_t> chunks;
    // Each copy kernel is recorded with its length; the filter drops the one-sample hold copy.
    for (const test::RecordedKernel &k : trace.named("ORVEL_copy"))
        if (k.intArg != 1)
            chunks.push_back(k.intArg); // the hold copy is one sample
    // At this delay the ring is a single page; copies come in equal pairs, none longer than 256,
    // and 256 + 256 + 188 = 700.
    EXPECT_EQ(chunks, (std::vector<int32_t>{256, 256, 256, 256, 188, 188}));
    // A reader that starts 60 samples before its page ends cuts the first chunk there.
    trace.clear();
    CModUtilDelay *other = new CModUtilDelay(context.get(), alignment());
    other->setDelay(60);
    // This line is never primed, so the trace has no hold copy to filter.
    other->process(in, in, 700);
    chunks.clear();
    for (const test::RecordedKernel &k : trace.named("ORVEL_copy"))
        chunks.push_back(k.intArg);
    // 60 + 256 + 256 + 128 = 700; the first pair is cut where the reader reaches its page end.
    EXPECT_EQ(chunks, (std::vector<int32_t>{60, 60, 256, 256, 256, 256, 128, 128}));
    context->releaseBuffer(in);
    delete line;
    delete other;
}

// The output across a change of delay from d1 to d2 made before sample m: a raised-cosine fade over N
// samples from the old read position to the new one.
double faded(const std::vector<double> &x, int64_t n, int64_t m, int32_t d1, int32_t d2, int32_t length) {
    if (n < m)
        return delayed(x, n, d1, x[0]);
    if (n >= m + length)
        return delayed(x, n, d2, x[0]);
    // c falls from 0.5 to -0.5 over the fade, moving the weight from the old delay to the new one;
    // with length 512, n = m + 256 gives c = 0 and an even mix.
    const double c = 0.5 * std::cos(std::numbers::pi * static_cast<double>(n - m) / length);
    return (0.5 - c) * delayed(x, n, d2, x[0]) + (0.5 + c) * delayed(x, n, d1, x[0]);
}

TEST(CModUtilDelayTest, ARunningLineCrossFadesToANewDelayAndResizesItsRing) {
    const std::vector<double> x = noise(6000, 3);
    struct Case {
        int32_t from, to;
        int32_t pagesDuring, pagesAfter;
    };
    // During a fade the ring is sized for the larger of the two delays, and afterwards for the new
    // one alone: 2000 to 1000 needs (2256 + 1023) / 1024 = 3 pages during the fade and (1256 +
    // 1023) / 1024 = 2 after it.
    const Case cases[] = {{60, 100, 1, 1}, {1000, 2000, 3, 3}, {2000, 1000, 3, 2}, {1500, 10, 2, 1},
                          {5, 1000, 2, 2}, {900, 3000, 4, 4},  {3000, 700, 4, 1}};
    for (const Case &c : cases) {
        ContextPtr context(new CORVELContext());
        CModUtilDelay *line = new CModUtilDelay(context.get(), alignment());
        line->setDelay(c.from);
        int64_t m = -1;
        int32_t pagesDuring = -1;
        // Blocks of 100, 317 and 64 start at 0, 100, 417, 481, and so on up to 1543 and 1860, so
        // the change lands at m = 1860, the first block start at or past 1700.
        const std::vector<double> y = runBlocks(*context, *line, x, {100, 317, 64}, false, [&](size_t position) {
            if (m < 0 && position >= 1700) {
                m = static_cast<int64_t>(position);
                line->setDelay(c.to);
                pagesDuring = line->pageCount();
                EXPECT_TRUE(line->outputTap().crossFading);
            }
        });
        for (size_t n = 0; n < x.size(); ++n)
            ASSERT_NEAR(y[n], faded(x, static_cast<int64_t>(n), m, c.from, c.to, 512), 1e-9)
                << c.from << " -> " << c.to << " n " << n;
        EXPECT_EQ(pagesDuring, c.pagesDuring);
        EXPECT_FALSE(line->outputTap().crossFading);
        EXPECT_EQ(line->pageCount(), c.pagesAfter);
        delete line;
        EXPECT_EQ(context->statistics().buffersInUse, 0);
    }
}

TEST(CModUtilDelayTest, AChangeDuringAFadeWaitsForItsEndAndTheLastOneWins) {
    const std::vector<double> x = noise(4000, 4);
    ContextPtr context(new CORVELContext());
    CModUtilDelay *line = new CModUtilDelay(context.get(), alignment());
    line->setDelay(50);
    // The changes at 1200 and 1300 arrive while the fade started at 1000 is still running.
    const std::vector<double> y = runBlocks(*context, *line, x, {100}, true, [&](size_t position) {
        if (position == 1000)
            line->setDelay(300);
        if (position == 1200)
            line->setDelay(700);
        if (position == 1300)
            line->setDelay(120);
    });
    for (int64_t n = 0; n < 4000; ++n) {
        // The fade from 50 to 300 runs from 1000 to 1512. Meanwhile 120 replaces the waiting 700,
        // so a second fade from 300 to 120 starts at 1512, in the middle of a block.
        const double expected = n < 1512 ? faded(x, n, 1000, 50, 300, 512) : faded(x, n, 1512, 300, 120, 512);
        ASSERT_NEAR(y[static_cast<size_t>(n)], expected, 1e-9) << n;
    }
    // A change back to the delay being faded to cancels the pending one.
    line->setDelay(400);
    EXPECT_EQ(line->outputTap().pendingDelay, -1);
    line->process(-1, -1, 10);
    line->setDelay(90);
    // A change made during a fade waits as pending.
    EXPECT_EQ(line->outputTap().pendingDelay, 90);
    line->setDelay(400);
    EXPECT_EQ(line->outputTap().pendingDelay, -1);
    delete line;
}

TEST(CModUtilDelayTest, ResetEndsTheFadeTakesThePendingDelayAndMakesTheLineFresh) {
    ContextPtr context(new CORVELContext());
    CModUtilDelay *line = new CModUtilDelay(context.get(), alignment());
    const std::vector<double> x = noise(600, 5);
    line->setDelay(100);
    runBlocks(*context, *line, x, {300}, false);
    // Starts a fade to 1100, which sizes the ring for 1100 + 256 samples, two pages; 40 then waits
    // as pending.
    line->setDelay(1100);
    line->setDelay(40);
    EXPECT_EQ(line->pageCount(), 2);
    line->reset();
    EXPECT_TRUE(line->isFresh());
    EXPECT_FALSE(line->outputTap().crossFading);
    // Reset adopts the pending delay directly, without a fade.
    EXPECT_EQ(line->outputTap().delay, 40);
    // 40 + 256 fits one page again, and that page holds no buffer until it is written.
    EXPECT_EQ(line->pageCount(), 1);
    EXPECT_EQ(line->pageHandle(0), -1);
    // Fresh again: a change is immediate, and the hold sample is taken from the next input.
    line->setDelay(30);
    EXPECT_FALSE(line->outputTap().crossFading);
    // The line is fresh again, so holdFirstSample takes x[0] from the first 64-sample block.
    const std::vector<double> y = runBlocks(*context, *line, x, {64}, true);
    for (int n = 0; n < 600; ++n)
        ASSERT_EQ(y[n], delayed(x, n, 30, x[0])) << n;
    delete line;
    EXPECT_EQ(context->statistics().buffersInUse, 0);
}

TEST(CModUtilDelayTest, ResizingTheRingKeepsThePagesBehindTheWriter) {
    ContextPtr context(new CORVELContext());
    CModUtilDelay *line = new CModUtilDelay(context.get(), alignment());
    // 2500 + 256, rounded up to 1024-sample pages, gives three pages.
    line->setDelay(2500); // three pages
    const int32_t in = context->acquireBuffer(2100 * 8);
    line->holdFirstSample(in);
    line->process(in, in, 2100); // the writer is in page 2
    ASSERT_EQ(line->pageCount(), 3);
    // Sample 2100 lies past 2048, inside page 2 at offset 52.
    ASSERT_EQ(line->writePage(), 2);
    const int32_t p0 = line->pageHandle(0), p1 = line->pageHandle(1), p2 = line->pageHandle(2);
    // Shrinking to two pages keeps the write page and the page behind it, renumbered so the writer
    // sits on page 0 at the same offset; the dropped page loses its last reference.
    line->setLength(2);
    EXPECT_EQ(line->pageHandle(0), p2);
    EXPECT_EQ(line->pageHandle(1), p1);
    EXPECT_EQ(line->writePage(), 0);
    EXPECT_EQ(line->writeOffset(), 2100 - 2048);
    EXPECT_EQ(context->referenceCount(p0), 0);
    // Growing to four pages keeps p2 as page 0 and puts p1 on page 3, just behind it in the ring;
    // page 1 is left without a buffer.
    line->setLength(4);
    EXPECT_EQ(line->pageHandle(0), p2);
    EXPECT_EQ(line->pageHandle(1), -1);
    EXPECT_NE(line->pageHandle(2), -1); // the write page's samples ahead of the writer, moved back
    EXPECT_EQ(line->pageHandle(3), p1);
    context->releaseBuffer(in);
    delete line;
}

TEST(CModUtilDelayTest, FeedbackTapBuildsACombAndCrossFadesItsGain) {
    const std::vector<double> x = noise(3000, 6);
    ContextPtr context(new CORVELContext());
    CModUtilDelay::Settings settings;
    settings.feedbackTap = true;
    settings.crossFadeLength = 64;
    CModUtilDelay *line = new CModUtilDelay(context.get(), settings);
    // The tap is 100 samples back with gain 0.5; with delay 0 the output equals the comb signal w
    // itself.
    line->setFeedbackTap(100, 0.5);
    line->setDelay(0);
    std::vector<double> w(x.size());
    int64_t m = -1;
    // Blocks of 77 and 256 start at 0, 77, 333, 410, 666, 743, 999 and 1076, so the tap changes at
    // m = 1076.
    const std::vector<double> y = runBlocks(*context, *line, x, {77, 256}, false, [&](size_t position) {
        if (m < 0 && position >= 1000) {
            m = static_cast<int64_t>(position);
            line->setFeedbackTap(150, -0.25);
        }
    });
    // Reference: w[n] = x[n] + g * w[n - D] with the fade between the two taps' contributions.
    for (int64_t n = 0; n < 3000; ++n) {
        // Samples from before the stream read as 0 in the reference.
        const auto past = [&](int32_t d) { return n - d >= 0 ? w[static_cast<size_t>(n - d)] : 0.0; };
        double feedback;
        if (n < m) {
            feedback = 0.5 * past(100);
        } else if (n < m + 64) {
            const double c = 0.5 * std::cos(std::numbers::pi * static_cast<double>(n - m) / 64);
            // The two taps' contributions are mixed, not their read positions, using the same
            // raised cosine over the 64 samples set in the settings.
            feedback = (0.5 - c) * (-0.25 * past(150)) + (0.5 + c) * (0.5 * past(100));
        } else {
            feedback = -0.25 * past(150);
        }
        // w is built in order, so past() only reads samples that are already computed.
        w[static_cast<size_t>(n)] = feedback + x[static_cast<size_t>(n)];
        ASSERT_NEAR(y[static_cast<size_t>(n)], w[static_cast<size_t>(n)], 1e-9) << n;
    }
    delete line;
    EXPECT_EQ(context->statistics().buffersInUse, 0);
}

} // namespace
} // namespace tarn
