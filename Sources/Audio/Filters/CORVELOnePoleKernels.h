#pragma once

#include "Audio/CORVELKernel.h"

namespace tarn {

// First-order sections run as s = s + (x - s) * alpha, with coefficient changes that glide over 15 ms.
//
// Coefficient record: 3 doubles {b0, b1, a1} of y = b0 x + b1 x1 - a1 y1. The kernels take alpha = 1 + a1 (the
// low-pass input gain) and g = b1 / a1 (the high-pass output gain); b0 is not read.
//
// State record: 13 doubles, see EState. An update starts a fade of n samples over which alpha and g move from
// the active to the target values along a raised-cosine weight; an update during a fade waits as the pending
// pair (a later one replaces it) and starts when the running fade ends.
class CORVELOnePoleKernels {
public:
    // Output: the state (low-pass), the input minus the state (high-pass), or that times g.
    enum class EForm { lowPass, highPass, highPassGain };

    enum ECoefficient { kB0 = 0, kB1, kA1, kCoefficientCount };

    enum EState {
        kAlpha = 0,
        kGain = 1,
        kValue = 2, // the filter state s
        kAlphaTarget = 3,
        kGainTarget = 4, // [5] is unused
        kWeight = 6,
        kWeightPrev = 7,
        kWeightStep = 8,
        kFadeCounter = 9, // i32
        kAlphaPending = 10,
        kGainPending = 11,
        kFlags = 12, // byte 0: pending flag; bytes 4..7: i32 fade length
        kStateElements = 13
    };
    static constexpr int kFadeLengthOffset = 4;
    static constexpr int kStateBytes = kStateElements * 8;
    static constexpr double kFadeSeconds = 0.015;

    // Loads alpha and g from the coefficients, clears the filter and sets the fade length to 15 ms at `rate`
    // (halves away from zero; a length of 0 keeps every update in the target).
    static void init(double *state, const double *coefficients, double rate);

    // Hands new coefficients to a running filter: starts a fade, or leaves them pending while one runs.
    static void update(double *state, const double *coefficients);

    // Filters `count` samples of `in` into `out` (which may be `in` itself). A count below 1 does nothing.
    static void process(EForm form, double *out, double *state, const double *in, int count);

    // The two channels of a stereo pair, each with its own state record, in one loop: the same samples and
    // states as process on each channel. Each output may be its own channel's input.
    static void processPair(EForm form, double *outL, double *outR, double *stateL, double *stateR, const double *inL,
                            const double *inR, int count);
};

// Kernels (buffers; the integer argument is the sample count, the real argument the sample rate):
// fltlphp1i (state record, coefficient record; rate), fltlphp1u (state record, coefficient record), and the
// process kernels fltlp1, flthp1, flthp1g (output, state record, input). Their stereo-pair forms fltlp1pair,
// flthp1pair, flthp1gpair take (output of 2n samples, left then right; left state record, right state record, left
// input, right input).
extern const CORVELKernel ORVEL_fltlphp1i;
extern const CORVELKernel ORVEL_fltlphp1u;
extern const CORVELKernel ORVEL_fltlp1;
extern const CORVELKernel ORVEL_flthp1;
extern const CORVELKernel ORVEL_flthp1g;
extern const CORVELKernel ORVEL_fltlp1pair;
extern const CORVELKernel ORVEL_flthp1pair;
extern const CORVELKernel ORVEL_flthp1gpair;

extern const CORVELKernelArea ORVELOnePoleKernelArea;

} // namespace tarn
