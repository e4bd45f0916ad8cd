#pragma once
// What the tests of the stereo-pair filter kernels share: a pair call against two single calls through a schedule
// of blocks and coefficient updates; and, queued on a context, after each channel's section was set up from its
// own coefficients, a pair kernel writes the left channel and then the right one into a single output block,
// equal bit for bit to the two single-channel runs; without one of its buffers it leaves both channels' output
// silent. The descriptor is checked against the kernel table too.
#include "Audio/CORVELContext.h"
#include "Audio/CORVELKernel.h"
#include "Audio/Filters/CORVELKernelTable.h"
#include "Support/DebugLogCapture.h"
#include "Support/RandomSignal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace tarn::test {

inline bool sameBits(const double *a, const double *b, std::size_t n) {
    return std::memcmp(a, b, n * sizeof(double)) == 0;
}

// One block of a pair schedule: coefficient updates handed to the left and right channel before it, then a
// block of `length` samples.
struct PairBlock {
    int length;
    bool updateLeft, updateRight;
};

struct PairSchedule {
    const char *name;
    std::vector<PairBlock> blocks;
    bool denormal; // silent input (on the denormal-range states the caller gives)
};

// How many subnormal samples each channel of the pair call gave.
struct PairSubnormals {
    int left = 0, right = 0;
};

// The stereo-pair loop of the kernel class K against two single calls, bit for bit (samples and whole state
// records after every block), from the state records `left` and `right` through the schedule; next() gives
// the coefficients of each update, the left channel's first.
template <class K, class State, class Next>
void expectPairMatchesSingles(typename K::EForm form, const std::string &what, State left, State right,
                              const PairSchedule &schedule, Next next, PairSubnormals &subnormals) {
    State pairLeft = left, pairRight = right;
    for (std::size_t b = 0; b < schedule.blocks.size(); ++b) {
        const PairBlock &block = schedule.blocks[b];
        if (block.updateLeft) {
            const auto coefficients = next();
            K::update(left.data(), coefficients.data());
            K::update(pairLeft.data(), coefficients.data());
        }
        if (block.updateRight) {
            const auto coefficients = next();
            K::update(right.data(), coefficients.data());
            K::update(pairRight.data(), coefficients.data());
        }
        const auto n = static_cast<std::size_t>(block.length);
        std::vector<double> xl = randomSignal(n, 100 + static_cast<unsigned>(b));
        std::vector<double> xr = randomSignal(n, 200 + static_cast<unsigned>(b));
        if (schedule.denormal) {
            std::fill(xl.begin(), xl.end(), 0.0);
            std::fill(xr.begin(), xr.end(), 0.0);
        }
        std::vector<double> yl(n), yr(n), pl(n), pr(n);
        K::process(form, yl.data(), left.data(), xl.data(), block.length);
        K::process(form, yr.data(), right.data(), xr.data(), block.length);
        K::processPair(form, pl.data(), pr.data(), pairLeft.data(), pairRight.data(), xl.data(), xr.data(),
                       block.length);
        ASSERT_TRUE(sameBits(yl.data(), pl.data(), n)) << what << " block " << b << " left";
        ASSERT_TRUE(sameBits(yr.data(), pr.data(), n)) << what << " block " << b << " right";
        ASSERT_TRUE(sameBits(left.data(), pairLeft.data(), K::kStateElements))
            << what << " block " << b << " left state";
        ASSERT_TRUE(sameBits(right.data(), pairRight.data(), K::kStateElements))
            << what << " block " << b << " right state";
        for (std::size_t i = 0; i < n; ++i) {
            subnormals.left += std::fpclassify(pl[i]) == FP_SUBNORMAL;
            subnormals.right += std::fpclassify(pr[i]) == FP_SUBNORMAL;
        }
    }
}

struct PairKernelRun {
    const CORVELKernel *pair;
    const char *name;
    const CORVELKernel *init; // sets up a section's state from its coefficients
    int32_t stateBytes;
    int missingBuffer; // the buffer (1 … 4) left out for the silence check
    std::vector<double> coeffsL, coeffsR, inL, inR;
    std::vector<double> expectL, expectR; // the single-channel runs' output
};

inline void expectPairKernelRun(CORVELContext &context, const PairKernelRun &run) {
    EXPECT_STREQ(run.pair->name, run.name);
    EXPECT_EQ(run.pair->bufferCount, 5u) << run.name;
    EXPECT_EQ(run.pair->outputMask, 0x7u) << run.name;
    EXPECT_EQ(CORVELKernelTable::global().find(run.name), run.pair) << run.name;

    const auto n = static_cast<int32_t>(run.inL.size());
    const auto bytes = [](std::size_t count) { return static_cast<int32_t>(count * sizeof(double)); };
    const int32_t coeffs = context.acquireBuffer(bytes(run.coeffsL.size()));
    const int32_t stateL = context.acquireBuffer(run.stateBytes), stateR = context.acquireBuffer(run.stateBytes);
    const int32_t inL = context.acquireBuffer(bytes(n)), inR = context.acquireBuffer(bytes(n));
    const int32_t out = context.acquireBuffer(bytes(2 * n));
    std::copy(run.inL.begin(), run.inL.end(), context.bufferSamples(inL));
    std::copy(run.inR.begin(), run.inR.end(), context.bufferSamples(inR));
    std::copy(run.coeffsL.begin(), run.coeffsL.end(), context.bufferSamples(coeffs));
    context.queueKernel(*run.init, 0, 8000, stateL, coeffs);
    std::copy(run.coeffsR.begin(), run.coeffsR.end(), context.bufferSamples(coeffs));
    context.queueKernel(*run.init, 0, 8000, stateR, coeffs);
    context.queueKernel(*run.pair, n, 0, out, stateL, stateR, inL, inR);
    const double *y = context.bufferSamples(out);
    EXPECT_EQ(std::memcmp(y, run.expectL.data(), bytes(n)), 0) << run.name << " left";
    EXPECT_EQ(std::memcmp(y + n, run.expectR.data(), bytes(n)), 0) << run.name << " right";

    DebugLogCapture log;
    std::fill_n(context.bufferSamples(out), 2 * n, 5.0);
    int32_t buffers[] = {out, stateL, stateR, inL, inR};
    buffers[run.missingBuffer] = kORVELNoBuffer;
    context.queueKernel(*run.pair, n, 0, buffers[0], buffers[1], buffers[2], buffers[3], buffers[4]);
    for (int32_t i = 0; i < 2 * n; ++i)
        ASSERT_EQ(y[i], 0.0) << run.name << " " << i;
    for (int32_t h : {coeffs, stateL, stateR, inL, inR, out})
        context.releaseBuffer(h);
}

} // namespace tarn::test
