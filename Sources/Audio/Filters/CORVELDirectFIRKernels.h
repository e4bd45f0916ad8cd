#pragma once

#include "Audio/CORVELKernel.h"

#include <cstdint>

namespace tarn {

// A short impulse applied in the time domain, for the convolvers whose impulse is too short to pay for its
// transforms.
class CORVELDirectFIRKernels {
public:
    // The longest impulse and the longest history that the kernel takes.
    static constexpr int32_t kMaxTaps = 1024;
    static constexpr int32_t kMaxHistory = 32768;

    // y[i] = sum over k < taps of h[k] * x[i + taps - 1 - k] for i below count: x[taps - 1 + i] is the sample
    // that meets h[0]. Each output sums its products from the oldest sample on, in the same order on every
    // code path (the FFT kit's, see CFFTKit::selectCodePath): SSE2 rounds each product and then each sum, AVX2 and
    // AVX-512 fuse each multiply and add into one rounding, so the paths differ by rounding only. When every other
    // sample of x is zero (a zero-stuffed signal), the products of those zeros are left out, which for finite
    // taps gives the same bits at half the work. A count below 1, or taps outside 1 to kMaxTaps, does nothing.
    static void process(double *y, const double *x, const double *h, int32_t taps, int32_t count);
    // The outputs of process that a two-times decimator after the filter reads: every y[i] with i % 2 == parity
    // (0 or 1), each with the bits that process gives it; every other y[i] is written 0.0. Half the work for the
    // same kept samples.
    static void processKept(double *y, const double *x, const double *h, int32_t taps, int32_t count, int32_t parity);
};

// firdirect: integer argument the count n, real argument T + 65536 D with T the taps (1 to kMaxTaps) and D the
// history (T - 1 to kMaxHistory); other arguments do nothing. b0 the output (n samples), b1 the window (D + n
// samples: the last D input samples, then room for n), b2 the input (n samples), b3 the impulse (T samples).
// It copies the input to b1[D + i], then writes b0 = process(b1, b3): the input convolved with the impulse,
// D - T + 1 samples late.
extern const CORVELKernel ORVEL_firdirect;
// firdirecteven, firdirectodd: firdirect with the outputs of processKept at parity 0 or 1 (the outputs at even
// or odd positions; the others 0.0). The window takes the whole input as with firdirect.
extern const CORVELKernel ORVEL_firdirecteven;
extern const CORVELKernel ORVEL_firdirectodd;

extern const CORVELKernelArea ORVELDirectFIRKernelArea;

} // namespace tarn
