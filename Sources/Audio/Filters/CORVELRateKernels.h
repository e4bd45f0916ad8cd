#pragma once

#include "Audio/CORVELKernel.h"

namespace tarn {

// The sample-level halves of two-times resampling; the anti-imaging and anti-aliasing low-passes around them
// are separate FIR filters.
class CORVELRateKernels {
public:
    // Zero stuffing with a gain of 2: `count` input samples give 2 * count output samples, out[2i] = 2 in[i]
    // and out[2i + 1] = +0.0. `out` must not overlap `in`.
    static void interpolate2(double *out, const double *in, int count);

    // `count` output samples from 2 * count input samples: the even ones (out[i] = in[2i]) or the odd ones
    // (out[i] = in[2i + 1]). `out` may be `in` itself.
    static void decimate2(double *out, const double *in, int count);
    static void decimate2Odd(double *out, const double *in, int count);
};

// Kernels (output, input): interp2 (integer argument the input count; writes twice as many samples), decim2
// and decim2s (integer argument the output count; read twice as many samples).
extern const CORVELKernel ORVEL_interp2;
extern const CORVELKernel ORVEL_decim2;
extern const CORVELKernel ORVEL_decim2s;

extern const CORVELKernelArea ORVELRateKernelArea;

} // namespace tarn
