#pragma once
// What the tests of the stereo-pair filter kernels share: queued on a context, after each channel's section was
// set up from its own coefficients, a pair kernel writes the left channel and then the right one into a single
// output block, equal bit for bit to the two single-channel runs; without one of its buffers it leaves both
// channels' output silent. The descriptor is checked against the kernel table too.
#include "Audio/CORVELContext.h"
#include "Audio/CORVELKernel.h"
#include "Audio/Filters/CORVELKernelTable.h"
#include "Support/DebugLogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace tarn::test {

struct PairKernelRun {
    const CORVELKernel *pair;
    const char *name;
    const CORVELKernel *init;  // sets up a section's state from its coefficients
    int32_t stateBytes;
    int missingBuffer;         // the buffer (1 … 4) left out for the silence check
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
