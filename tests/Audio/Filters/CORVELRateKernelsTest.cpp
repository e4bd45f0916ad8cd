/*
 * Tests the factor-two rate kernels: interpolate2 inserts zeros and doubles each sample, and
 * decimate2 and decimate2Odd keep the even or the odd samples. A local extended-precision FIR
 * shows that zero stuffing then filtering, or filtering then decimating, reproduces the direct
 * polyphase sums. The last test chains ORVEL_interp2 into both ORVEL_decim2 and ORVEL_decim2s on a
 * context. It also checks that a missing input silences the interpolator's whole double-length
 * output.
 */
#include "Audio/Filters/CORVELRateKernels.h"

#include "Audio/CORVELContext.h"
#include "Audio/Filters/CORVELKernelTable.h"
#include "Support/DebugLogCapture.h"
#include "Support/RandomSignal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

using tarn::CORVELRateKernels;
using tarn::test::randomSignal;

namespace {

// Causal FIR y[m] = sum h[j] x[m - j] in extended precision.
std::vector<double> fir(const std::vector<double> &h, const std::vector<double> &x) {
    // The output has the input's length. The j <= m bound treats samples before the start as zero,
    // so the first h.size() - 1 outputs are the filter's start-up.
    std::vector<double> y(x.size());
    for (std::size_t m = 0; m < x.size(); ++m) {
        long double acc = 0;
        for (std::size_t j = 0; j < h.size() && j <= m; ++j)
            acc += (long double)h[j] * x[m - j];
        y[m] = static_cast<double>(acc);
    }
    return y;
}

} // namespace

TEST(CORVELRateKernels, InterpolationStuffsZerosWithAGainOfTwo) {
    // The inputs include -0.0 and a tiny value, so doubling must keep sign and magnitude exactly;
    // y starts at 99 to show that every slot gets written.
    const std::vector<double> x{1.5, -0.0, -3.25, 1e-300, 7};
    std::vector<double> y(10, 99.0);
    CORVELRateKernels::interpolate2(y.data(), x.data(), 5);
    for (int i = 0; i < 5; ++i) {
        // EXPECT_EQ treats -0.0 and 0.0 as equal, which is why the odd slots also get a separate
        // sign check.
        EXPECT_EQ(y[2 * i], 2 * x[i]);
        EXPECT_EQ(y[2 * i + 1], 0.0);
        EXPECT_FALSE(std::signbit(y[2 * i + 1])) << "odd samples are +0.0";
    }
    // Counts of zero and below write nothing, so y[0] still holds 2 * 1.5 from the first call.
    CORVELRateKernels::interpolate2(y.data(), x.data(), 0);
    CORVELRateKernels::interpolate2(y.data(), x.data(), -1);
    EXPECT_EQ(y[0], 3.0);
}

TEST(CORVELRateKernels, DecimationKeepsTheEvenOrTheOddSamples) {
    const std::vector<double> x{0, 1, 2, 3, 4, 5, 6, 7, 8};
    std::vector<double> even(4, -1), odd(4, -1);
    CORVELRateKernels::decimate2(even.data(), x.data(), 4);
    CORVELRateKernels::decimate2Odd(odd.data(), x.data(), 4);
    EXPECT_EQ(even, (std::vector<double>{0, 2, 4, 6}));
    EXPECT_EQ(odd, (std::vector<double>{1, 3, 5, 7}));
    std::vector<double> inPlace = x;
    // In-place use works because output i reads input 2i, which is never behind i, so no sample is
    // overwritten before it is read.
    CORVELRateKernels::decimate2(inPlace.data(), inPlace.data(), 4);
    EXPECT_EQ(std::vector<double>(inPlace.begin(), inPlace.begin() + 4), even);
    // A zero count leaves even[0] at its earlier value of 0.
    CORVELRateKernels::decimate2(even.data(), x.data(), 0);
    EXPECT_EQ(even[0], 0);
}

// With a low-pass FIR h around them, the kernels give the textbook polyphase forms:
// up:   y[m] = 2 sum_k x[k] h[m - 2k]
// down: y[i] = sum_j h[j] x[2i - j]     (odd phase: x[2i + 1 - j])
TEST(CORVELRateKernels, WithAnFIRTheyMatchDirectResamplingSums) {
    // The sums are identities that hold for any taps, so a seeded random 31-tap filter checks them
    // without a designed low-pass.
    const std::vector<double> h = randomSignal(31, 1);
    // Lengths range from a single sample to 1000, and the seeds differ for each length.
    for (int n : {1, 17, 255, 1000}) {
        const std::vector<double> x = randomSignal(n, 2 + n);

        std::vector<double> stuffed(2 * n);
        CORVELRateKernels::interpolate2(stuffed.data(), x.data(), n);
        const std::vector<double> up = fir(h, stuffed);
        for (int m = 0; m < 2 * n; ++m) {
            long double acc = 0;
            for (int k = 0; k < n; ++k)
                if (m - 2 * k >= 0 && m - 2 * k < 31)
                    acc += 2.0L * x[k] * h[m - 2 * k];
            ASSERT_NEAR(up[m], static_cast<double>(acc), 1e-14) << n << " up " << m;
        }

        // Decimation gets a 2n-sample input so that each of the n outputs has a source sample.
        const std::vector<double> x2 = randomSignal(2 * n, 3 + n);
        const std::vector<double> filtered = fir(h, x2);
        std::vector<double> even(n), odd(n);
        CORVELRateKernels::decimate2(even.data(), filtered.data(), n);
        CORVELRateKernels::decimate2Odd(odd.data(), filtered.data(), n);
        for (int i = 0; i < n; ++i) {
            long double e = 0, o = 0;
            for (int j = 0; j < 31; ++j) {
                // Negative indices lie before the signal start and count as zero, as they do in
                // fir.
                if (2 * i - j >= 0)
                    e += (long double)h[j] * x2[2 * i - j];
                if (2 * i + 1 - j >= 0)
                    o += (long double)h[j] * x2[2 * i + 1 - j];
            }
            ASSERT_NEAR(even[i], static_cast<double>(e), 1e-14) << n << " even " << i;
            ASSERT_NEAR(odd[i], static_cast<double>(o), 1e-14) << n << " odd " << i;
        }
    }
}

TEST(CORVELRateKernels, KernelsAreInTheTableAndRunOnAContext) {
    for (const tarn::CORVELKernel *k : {&tarn::ORVEL_interp2, &tarn::ORVEL_decim2, &tarn::ORVEL_decim2s}) {
        EXPECT_EQ(k->bufferCount, 2u) << k->name;
        EXPECT_EQ(k->outputMask, 0x1u) << k->name;
        EXPECT_EQ(tarn::CORVELKernelTable::global().find(k->name), k);
    }
    EXPECT_STREQ(tarn::ORVEL_interp2.name, "ORVEL_interp2");
    EXPECT_STREQ(tarn::ORVEL_decim2.name, "ORVEL_decim2");
    EXPECT_STREQ(tarn::ORVEL_decim2s.name, "ORVEL_decim2s");

    std::unique_ptr<tarn::CORVELContext> context(new tarn::CORVELContext());
    // Sizes are in bytes; up holds twice the five input samples.
    const int32_t in = context->acquireBuffer(5 * 8), up = context->acquireBuffer(10 * 8);
    const int32_t even = context->acquireBuffer(5 * 8), odd = context->acquireBuffer(5 * 8);
    const double x[5] = {1, 2, 3, 4, 5};
    std::copy(x, x + 5, context->bufferSamples(in));
    // The interpolator's count is its input length, and it writes 2 * 5 samples.
    context->queueKernel(tarn::ORVEL_interp2, 5, 0, up, in);
    // Both decimators read the zero-stuffed buffer: the even samples give back twice the input,
    // and the odd samples are all zero.
    context->queueKernel(tarn::ORVEL_decim2, 5, 0, even, up);
    context->queueKernel(tarn::ORVEL_decim2s, 5, 0, odd, up);
    const double *u = context->bufferSamples(up);
    EXPECT_EQ(std::vector<double>(u, u + 10), (std::vector<double>{2, 0, 4, 0, 6, 0, 8, 0, 10, 0}));
    const double *e = context->bufferSamples(even), *o = context->bufferSamples(odd);
    EXPECT_EQ(std::vector<double>(e, e + 5), (std::vector<double>{2, 4, 6, 8, 10}));
    EXPECT_EQ(std::vector<double>(o, o + 5), (std::vector<double>(5, 0.0)));

    // Without an input the interpolator's whole double-length output is silenced.
    tarn::test::DebugLogCapture log;
    // Prefilling with 9 ensures that any zeros must come from the kernel; u still points at this
    // buffer for the check below.
    std::fill_n(context->bufferSamples(up), 10, 9.0);
    // kORVELNoBuffer fills the input slot, and the log capture above is active for this call.
    context->queueKernel(tarn::ORVEL_interp2, 5, 0, up, tarn::kORVELNoBuffer);
    EXPECT_EQ(std::vector<double>(u, u + 10), std::vector<double>(10, 0.0));
}
