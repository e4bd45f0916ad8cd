#include "Audio/Filters/CORVELDirectFIRKernels.h"

#include "Audio/CORVELContext.h"
#include "Audio/Filters/CFFTKit.h"
#include "Support/CodePaths.h"
#include "Support/ContextPtr.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

namespace tarn {
namespace {

using K = CORVELDirectFIRKernels;

std::vector<double> randomSamples(std::mt19937_64 &rng, int32_t count) {
    std::uniform_real_distribution<double> dist(-1.0, 1.0);
    std::vector<double> v(count);
    for (double &x : v)
        x = dist(rng);
    return v;
}

// Random input of count samples; with zeros 0 or 1 every sample of that parity is a zero (of either sign), as an
// interpolator's zero-stuffed output has them.
std::vector<double> inputOf(std::mt19937_64 &rng, int32_t count, int zeros) {
    std::vector<double> x = randomSamples(rng, count);
    for (size_t i = 0; zeros >= 0 && i < x.size(); ++i)
        if (int(i % 2) == zeros)
            x[i] = i % 4 < 2 ? 0.0 : -0.0;
    return x;
}

// a * b + c rounded once, by the processor's own instruction (only called where the AVX2 path runs, which
// needs FMA): some C libraries' fma rounds twice.
// The sum in the order that the kernel promises, oldest sample first: each product rounded and then added, or
// (fused) each multiply and add rounded once.
double orderedSum(const std::vector<double> &h, const std::vector<double> &x, int32_t i, bool fused) {
    const int32_t taps = static_cast<int32_t>(h.size());
    double sum = 0.0;
    for (int32_t j = 0; j < taps; ++j)
        sum = fused ? test::fusedMultiplyAdd(h[taps - 1 - j], x[i + j], sum) : sum + h[taps - 1 - j] * x[i + j];
    return sum;
}

// Every count around the vector and sweep widths and the zero-stuffed form's pieces, tap counts from one to past
// the default limit, dense input and input with every other sample zero (either parity): each code path bit for
// bit its own ordered sum (SSE2 separate multiply and add, AVX2 and AVX-512 fused), and all within 1e-15 * taps
// of the sum of magnitudes of the long double sum.
TEST(CORVELDirectFIRKernels, SumsEveryTapInOrderOnEveryCodePathAndForZeroStuffedInput) {
    const CFFTKit::ECodePath saved = CFFTKit::codePath();
    std::mt19937_64 rng(46);
    for (int32_t taps : {1, 2, 3, 5, 8, 30, 31, 54, 64, 65, 253}) {
        const std::vector<double> h = randomSamples(rng, taps);
        for (int32_t count : {1, 2, 3, 4, 5, 7, 8, 15, 16, 17, 31, 32, 33, 63, 100, 128, 1100}) {
            for (int zeros : {-1, 0, 1}) {
                const std::vector<double> x = inputOf(rng, count + taps - 1, zeros);
                for (CFFTKit::ECodePath path : test::availableCodePaths()) {
                    ASSERT_EQ(CFFTKit::selectCodePath(path), CFFTKit::EStatus::ok);
                    const bool fused = path != CFFTKit::ECodePath::sse2;
                    // A guard sample past the end stays as it is.
                    std::vector<double> y(count + 1, 7.0);
                    K::process(y.data(), x.data(), h.data(), taps, count);
                    EXPECT_EQ(y[count], 7.0);
                    for (int32_t i = 0; i < count; ++i) {
                        ASSERT_EQ(y[i], orderedSum(h, x, i, fused))
                            << taps << " taps, count " << count << ", zeros " << zeros << ", "
                            << test::codePathName(path) << ", i " << i;
                        long double sum = 0.0L, magnitude = 0.0L;
                        for (int32_t k = 0; k < taps; ++k) {
                            sum += static_cast<long double>(h[k]) * x[i + taps - 1 - k];
                            magnitude += std::fabs(static_cast<long double>(h[k]) * x[i + taps - 1 - k]);
                        }
                        ASSERT_NEAR(y[i], static_cast<double>(sum), 1e-15 * taps * static_cast<double>(magnitude));
                    }
                }
            }
        }
    }
    CFFTKit::selectCodePath(saved);
}

// The half-output form against the full one, on every code path, for tap counts around the pairing of the taps
// (odd and even), counts around the vector and sweep widths and the 512-output runs, both parities, dense and
// zero-stuffed input: the outputs of the kept parity carry the full form's bits, every other one is 0.0, and
// nothing past the count is written.
TEST(CORVELDirectFIRKernels, TheKeptOutputsOfTheHalfFormHaveTheFullFormsBits) {
    const CFFTKit::ECodePath saved = CFFTKit::codePath();
    std::mt19937_64 rng(47);
    for (int32_t taps : {1, 2, 3, 4, 7, 30, 53, 54, 255}) {
        const std::vector<double> h = randomSamples(rng, taps);
        for (int32_t count : {1, 2, 3, 5, 8, 9, 16, 17, 33, 63, 64, 65, 127, 511, 512, 513, 1025, 2048}) {
            for (int zeros : {-1, 0, 1}) {
                const std::vector<double> x = inputOf(rng, count + taps - 1, zeros);
                for (CFFTKit::ECodePath path : test::availableCodePaths()) {
                    ASSERT_EQ(CFFTKit::selectCodePath(path), CFFTKit::EStatus::ok);
                    std::vector<double> full(count);
                    K::process(full.data(), x.data(), h.data(), taps, count);
                    for (int32_t parity : {0, 1}) {
                        std::vector<double> y(count + 1, 7.0);
                        K::processKept(y.data(), x.data(), h.data(), taps, count, parity);
                        EXPECT_EQ(y[count], 7.0);
                        for (int32_t i = 0; i < count; ++i) {
                            const bool kept = i % 2 == parity;
                            const double expected = kept ? full[i] : 0.0;
                            ASSERT_EQ(std::bit_cast<uint64_t>(y[i]), std::bit_cast<uint64_t>(expected))
                                << taps << " taps, count " << count << ", zeros " << zeros << ", "
                                << test::codePathName(path) << ", parity " << parity << ", i " << i;
                        }
                    }
                }
            }
        }
    }
    CFFTKit::selectCodePath(saved);
}

class DirectFIRKernelTest : public ::testing::Test {
protected:
    test::ContextPtr context{new CORVELContext()};
};

TEST_F(DirectFIRKernelTest, AppendsTheInputToTheWindowAndConvolvesItLate) {
    const int32_t taps = 3, history = 6, n = 5;
    const int32_t out = context->acquireBuffer(8 * n), window = context->acquireBuffer(8 * (history + n));
    const int32_t in = context->acquireBuffer(8 * n), h = context->acquireBuffer(8 * taps);
    const double impulse[taps] = {1.0, 10.0, 100.0};
    for (int32_t k = 0; k < taps; ++k)
        context->bufferSamples(h)[k] = impulse[k];
    for (int32_t i = 0; i < history; ++i)
        context->bufferSamples(window)[i] = double(i + 1);
    for (int32_t i = 0; i < n; ++i)
        context->bufferSamples(in)[i] = double(history + i + 1);
    context->queueKernel(ORVEL_firdirect, n, taps + 65536.0 * history, out, window, in, h);
    // Window samples 1 .. 11; output i is sum h[k] * w[i + 2 - k], history - taps + 1 = 4 samples behind the
    // first new sample (7).
    for (int32_t i = 0; i < n; ++i) {
        EXPECT_EQ(context->bufferSamples(window)[history + i], double(history + i + 1));
        EXPECT_EQ(context->bufferSamples(out)[i], 1.0 * (i + 3) + 10.0 * (i + 2) + 100.0 * (i + 1)) << i;
    }
}

TEST_F(DirectFIRKernelTest, ArgumentsOutsideTheirRangesAndMissingBuffers) {
    const int32_t out = context->acquireBuffer(8 * 8), window = context->acquireBuffer(8 * 64);
    const int32_t in = context->acquireBuffer(8 * 8), h = context->acquireBuffer(8 * 8);
    for (int32_t i = 0; i < 8; ++i)
        context->bufferSamples(in)[i] = context->bufferSamples(h)[i] = 1.0;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        int32_t count;
        double shape;
    };
    // No taps, too many taps, a history shorter than the impulse, a history past the limit, not an integer,
    // negative, NaN, no samples.
    const Case refused[] = {
        {4, 0.0 + 65536.0 * 4},
        {4, double(K::kMaxTaps + 1) + 65536.0 * 2000},
        {4, 5.0 + 65536.0 * 3},
        {4, 1.0 + 65536.0 * (K::kMaxHistory + 1)},
        {4, 2.5 + 65536.0 * 4},
        {4, -1.0},
        {4, nan},
        {0, 2.0 + 65536.0 * 4},
    };
    for (const Case &c : refused) {
        for (int32_t i = 0; i < 8; ++i)
            context->bufferSamples(out)[i] = 9.0;
        context->queueKernel(ORVEL_firdirect, c.count, c.shape, out, window, in, h);
        for (int32_t i = 0; i < 8; ++i)
            ASSERT_EQ(context->bufferSamples(out)[i], 9.0) << c.shape;
    }
    // A missing input gives silence and silent history.
    for (int32_t i = 0; i < 12; ++i)
        context->bufferSamples(window)[i] = 1.0;
    context->queueKernel(ORVEL_firdirect, 4, 2.0 + 65536.0 * 4, out, window, kORVELNoBuffer, h);
    for (int32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(context->bufferSamples(out)[i], 0.0) << i;
        EXPECT_EQ(context->bufferSamples(window)[4 + i], 0.0) << i;
    }
    EXPECT_EQ(context->bufferSamples(window)[3], 1.0);
}

// The half-output kernels take the window as firdirect does and write the kept outputs of its sums; a missing
// input gives silence there too.
TEST_F(DirectFIRKernelTest, TheHalfOutputKernelsFillTheWindowAndKeepOneParity) {
    const int32_t taps = 5, history = 9, n = 11;
    const int32_t h = context->acquireBuffer(8 * taps), in = context->acquireBuffer(8 * n);
    std::mt19937_64 rng(48);
    const std::vector<double> impulse = randomSamples(rng, taps), input = randomSamples(rng, n),
                              past = randomSamples(rng, history);
    std::copy(impulse.begin(), impulse.end(), context->bufferSamples(h));
    std::copy(input.begin(), input.end(), context->bufferSamples(in));
    auto run = [&](const CORVELKernel &kernel, int32_t input) {
        const int32_t out = context->acquireBuffer(8 * n), window = context->acquireBuffer(8 * (history + n));
        std::copy(past.begin(), past.end(), context->bufferSamples(window));
        std::fill_n(context->bufferSamples(window) + history, n, 5.0);
        std::fill_n(context->bufferSamples(out), n, 9.0);
        context->queueKernel(kernel, n, taps + 65536.0 * history, out, window, input, h);
        std::vector<double> result(context->bufferSamples(out), context->bufferSamples(out) + n);
        result.insert(result.end(), context->bufferSamples(window), context->bufferSamples(window) + history + n);
        context->releaseBuffer(out);
        context->releaseBuffer(window);
        return result;
    };
    const std::vector<double> full = run(ORVEL_firdirect, in);
    for (int32_t parity : {0, 1}) {
        const CORVELKernel &kernel = parity == 0 ? ORVEL_firdirecteven : ORVEL_firdirectodd;
        const std::vector<double> half = run(kernel, in);
        for (int32_t i = 0; i < n; ++i)
            EXPECT_EQ(half[i], i % 2 == parity ? full[i] : 0.0) << kernel.name << " " << i;
        // The window as firdirect leaves it.
        EXPECT_EQ(std::vector<double>(half.begin() + n, half.end()), std::vector<double>(full.begin() + n, full.end()));
        const std::vector<double> silent = run(kernel, kORVELNoBuffer);
        for (int32_t i = 0; i < n; ++i) {
            EXPECT_EQ(silent[i], 0.0) << kernel.name << " " << i;
            EXPECT_EQ(silent[n + history + i], 0.0) << kernel.name << " " << i;
        }
    }
}

} // namespace
} // namespace tarn
