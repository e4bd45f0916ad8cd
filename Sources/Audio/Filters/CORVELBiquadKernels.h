#pragma once

#include "Audio/CORVELKernel.h"

namespace tarn {

// Second-order IIR sections (direct form II) whose coefficient changes glide over 25 ms instead of jumping.
//
// Coefficient record: 5 doubles normalised to a0 = 1, {b0, b1, b2, a1, a2}, for y = b0 w + b1 w1 + b2 w2 with
// w = x - a1 w1 - a2 w2.
//
// State record: 25 doubles, see EState. Coefficients are kept as c = {b0, b1, b2, -a1, -a2}. An update starts a
// fade of n samples during which a gliding filter (coefficients moving from the active to the target set) and
// the old filter (active set, fixed) both run on the input and their outputs are cross-faded by a raised-cosine
// weight; at the end the target becomes the active set. An update that arrives during a fade waits as the
// pending set (a later one replaces it) and starts its own fade when the running one ends.
//
// The process routines specialise the output sum for the constrained designs: low-pass (b1 = 2 b0, b2 = b0),
// high-pass (b1 = -2 b0, b2 = b0), band-pass (b1 = 0, b2 = -b0) and notch (b2 = b0).
class CORVELBiquadKernels {
public:
    enum class EForm { common, lowPass, highPass, bandPass, notch };
    static constexpr int kFormCount = 5;

    enum ECoefficient { kB0 = 0, kB1, kB2, kA1, kA2, kCoefficientCount };

    enum EState {
        kActive = 0, // [0..4] c0 .. c4
        kW1 = 5,     // running filter
        kW2 = 6,
        kZ1 = 7, // old filter during a fade
        kZ2 = 8,
        kTarget = 9,  // [9..13]; [14] is unused
        kWeight = 15, // fade weight s, s_prev and the recurrence factor k
        kWeightPrev = 16,
        kWeightStep = 17,
        kFadeCounter = 18, // i32: samples left in the running fade, 0 = none
        kPending = 19,     // [19..23]
        kFlags = 24,       // byte 0: pending flag; bytes 4..7: i32 fade length
        kStateElements = 25
    };
    static constexpr int kFadeLengthOffset = 4;
    static constexpr int kStateBytes = kStateElements * 8;
    static constexpr double kFadeSeconds = 0.025;

    // Loads the coefficients as the active set, clears the filter and sets the fade length to 25 ms at `rate`
    // (rounded, halves away from zero). A rate below 20 gives a fade length of 0: updates then only ever reach
    // the target set.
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
// fltbiqi (state record, coefficient record; rate), fltbiqu (state record, coefficient record), and the
// process kernels fltbiqcommon, fltbiqlp, fltbiqhp, fltbiqbp, fltbiqnotch (output, state record, input).
// Their stereo-pair forms fltbiqcommonpair ... fltbiqnotchpair take (output of 2n samples, left then right; left
// state record, right state record, left input, right input).
extern const CORVELKernel ORVEL_fltbiqi;
extern const CORVELKernel ORVEL_fltbiqu;
extern const CORVELKernel ORVEL_fltbiqcommon;
extern const CORVELKernel ORVEL_fltbiqlp;
extern const CORVELKernel ORVEL_fltbiqhp;
extern const CORVELKernel ORVEL_fltbiqbp;
extern const CORVELKernel ORVEL_fltbiqnotch;
extern const CORVELKernel ORVEL_fltbiqcommonpair;
extern const CORVELKernel ORVEL_fltbiqlppair;
extern const CORVELKernel ORVEL_fltbiqhppair;
extern const CORVELKernel ORVEL_fltbiqbppair;
extern const CORVELKernel ORVEL_fltbiqnotchpair;

extern const CORVELKernelArea ORVELBiquadKernelArea;

} // namespace tarn
