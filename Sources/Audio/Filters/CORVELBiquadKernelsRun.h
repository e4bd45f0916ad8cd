#pragma once
// The loops of the biquad kernels over a step policy S, included by the plain unit (CORVELBiquadKernels.cpp) and
// by the unit for processors with fused multiply-adds (CORVELBiquadKernelsFMA.cpp), which each instantiate them
// once. S::next(x, w1, w2, c3, c4) is the steady recurrence's new w, for doubles and for lane pairs: the plain
// step rounds the product w1 c3 before the last sum, the fused one does not. Everything else (the output sums,
// the fades) is the same in both units, with no product and sum fused.
#include "Audio/Filters/CORVELBiquadKernels.h"
#include "Audio/Filters/ORVELKernelHelpers.h"

#include <cmath>
#include <numbers>

namespace tarn {

// The routines of the biquad kernels that differ by code path, indexed by CORVELBiquadKernels::EForm.
struct SORVELBiquadPath {
    void (*process[CORVELBiquadKernels::kFormCount])(double *out, double *state, const double *in, int count);
    void (*processPair[CORVELBiquadKernels::kFormCount])(double *outL, double *outR, double *stateL, double *stateR,
                                                         const double *inL, const double *inR, int count);
};

// Everything below lives in an unnamed namespace on purpose: each unit compiles its own copy for its own
// instruction set, and no copy may be shared between the units through the linker.
namespace {

// w = (x + c4 w2) + w1 c3, each operation rounded.
struct SORVELBiquadPlainStep {
    template <class T>
    static T next(T x, T w1, T w2, T c3, T c4) {
        return (x + c4 * w2) + w1 * c3;
    }
};

constexpr double kBiquadPi = std::numbers::pi;

// Output sums y(c; w, w1, w2) of the five forms, with their own evaluation order. T is a double, or a pair of
// doubles (one channel per lane) on which every operation is the same per lane.
struct SCommon {
    template <class T>
    static T out(T c0, T c1, T c2, T w, T w1, T w2) {
        return (c0 * w + c1 * w1) + c2 * w2;
    }
};
struct SLowPass {
    template <class T>
    static T out(T c0, T, T, T w, T w1, T w2) {
        return (((w + w1) + w1) + w2) * c0;
    }
};
struct SHighPass {
    template <class T>
    static T out(T c0, T, T, T w, T w1, T w2) {
        return (((w - w1) - w1) + w2) * c0;
    }
};
struct SBandPass {
    template <class T>
    static T out(T c0, T, T, T w, T, T w2) {
        return (w - w2) * c0;
    }
};
struct SNotch {
    template <class T>
    static T out(T c0, T c1, T, T w, T w1, T w2) {
        return c1 * w1 + (w2 + w) * c0;
    }
};

// Weight recurrence of a fade of n samples, starting on the old filter alone (s = 0.5).
inline void startWeight(double &s, double &sPrev, double &k, int n) {
    s = std::sin(kBiquadPi / 2) * 0.5;
    sPrev = std::sin(kBiquadPi / 2 - kBiquadPi / n) * 0.5;
    k = 2 * std::cos(kBiquadPi / n);
}

template <class F, class S>
void run(double *out, double *state, const double *in, int count) {
    double c[5], t[5];
    for (int j = 0; j < 5; ++j) {
        c[j] = state[CORVELBiquadKernels::kActive + j];
        t[j] = state[CORVELBiquadKernels::kTarget + j];
    }
    double w1 = state[CORVELBiquadKernels::kW1], w2 = state[CORVELBiquadKernels::kW2];
    double z1 = state[CORVELBiquadKernels::kZ1], z2 = state[CORVELBiquadKernels::kZ2];
    int counter = readRecordInt32(state, CORVELBiquadKernels::kFadeCounter);
    int i = 0;

    if (counter >= 1) {
        double s = state[CORVELBiquadKernels::kWeight];
        double sPrev = state[CORVELBiquadKernels::kWeightPrev];
        double k = state[CORVELBiquadKernels::kWeightStep];
        while (counter >= 1 && i < count) {
            const double x = in[i];
            const double b = 0.5 - s, m = s + 0.5;
            double l[5];
            for (int j = 0; j < 5; ++j)
                l[j] = t[j] * b + c[j] * m;

            const double w = (w1 * l[3] + l[4] * w2) + x;
            const double yNew = F::out(l[0], l[1], l[2], w, w1, w2);
            w2 = w1;
            w1 = w;

            const double z = (z1 * c[3] + x) + c[4] * z2;
            const double yOld = F::out(c[0], c[1], c[2], z, z1, z2);
            z2 = z1;
            z1 = z;

            out[i++] = yNew * b + yOld * m;

            const double sNext = k * s - sPrev;
            sPrev = s;
            s = sNext;

            if (--counter == 0) {
                for (int j = 0; j < 5; ++j)
                    c[j] = t[j];
                if (readRecordByte(state, CORVELBiquadKernels::kFlags) != 0) {
                    for (int j = 0; j < 5; ++j)
                        t[j] = state[CORVELBiquadKernels::kPending + j];
                    const int n =
                        readRecordInt32(state, CORVELBiquadKernels::kFlags, CORVELBiquadKernels::kFadeLengthOffset);
                    startWeight(s, sPrev, k, n);
                    counter = n;
                    writeRecordByte(state, CORVELBiquadKernels::kFlags, 0);
                    z1 = w1;
                    z2 = w2;
                }
            }
        }
        state[CORVELBiquadKernels::kWeight] = s;
        state[CORVELBiquadKernels::kWeightPrev] = sPrev;
        state[CORVELBiquadKernels::kWeightStep] = k;
        writeRecordInt32(state, CORVELBiquadKernels::kFadeCounter, counter);
        for (int j = 0; j < 5; ++j) {
            state[CORVELBiquadKernels::kActive + j] = c[j];
            state[CORVELBiquadKernels::kTarget + j] = t[j];
        }
        state[CORVELBiquadKernels::kZ1] = z1;
        state[CORVELBiquadKernels::kZ2] = z2;
    }

    // The recurrence adds the term of w1 last (S::next): the rest is ready a sample early, so that only one
    // product and one sum, or one fused step, lie between one w and the next.
    const double c0 = c[0], c1 = c[1], c2 = c[2], c3 = c[3], c4 = c[4];
    for (; i < count; ++i) {
        const double x = in[i];
        const double w = S::next(x, w1, w2, c3, c4);
        out[i] = F::out(c0, c1, c2, w, w1, w2);
        w2 = w1;
        w1 = w;
    }
    state[CORVELBiquadKernels::kW1] = w1;
    state[CORVELBiquadKernels::kW2] = w2;
}

// The loop without a fade for both channels of a pair, one per lane: the steady loop of run, per lane.
template <class F, class S>
void runPair(double *outL, double *outR, double *stateL, double *stateR, const double *inL, const double *inR,
             int count) {
    using V = ORVELLanePair;
    const int a = CORVELBiquadKernels::kActive;
    const V c0 = {stateL[a], stateR[a]}, c1 = {stateL[a + 1], stateR[a + 1]}, c2 = {stateL[a + 2], stateR[a + 2]};
    const V c3 = {stateL[a + 3], stateR[a + 3]}, c4 = {stateL[a + 4], stateR[a + 4]};
    V w1 = {stateL[CORVELBiquadKernels::kW1], stateR[CORVELBiquadKernels::kW1]};
    V w2 = {stateL[CORVELBiquadKernels::kW2], stateR[CORVELBiquadKernels::kW2]};
    for (int i = 0; i < count; ++i) {
        const V x = {inL[i], inR[i]};
        const V w = S::next(x, w1, w2, c3, c4);
        const V y = F::out(c0, c1, c2, w, w1, w2);
        outL[i] = y[0];
        outR[i] = y[1];
        w2 = w1;
        w1 = w;
    }
    stateL[CORVELBiquadKernels::kW1] = w1[0];
    stateR[CORVELBiquadKernels::kW1] = w1[1];
    stateL[CORVELBiquadKernels::kW2] = w2[0];
    stateR[CORVELBiquadKernels::kW2] = w2[1];
}

template <class F, class S>
void runEither(double *outL, double *outR, double *stateL, double *stateR, const double *inL, const double *inR,
               int count) {
    // A fade in either channel (rare: 25 ms after a change) takes the single-channel loops.
    if (readRecordInt32(stateL, CORVELBiquadKernels::kFadeCounter) >= 1 ||
        readRecordInt32(stateR, CORVELBiquadKernels::kFadeCounter) >= 1) {
        run<F, S>(outL, stateL, inL, count);
        run<F, S>(outR, stateR, inR, count);
        return;
    }
    runPair<F, S>(outL, outR, stateL, stateR, inL, inR, count);
}

template <class S>
struct TORVELBiquadRun {
    static constexpr SORVELBiquadPath kPath = {
        {run<SCommon, S>, run<SLowPass, S>, run<SHighPass, S>, run<SBandPass, S>, run<SNotch, S>},
        {runEither<SCommon, S>, runEither<SLowPass, S>, runEither<SHighPass, S>, runEither<SBandPass, S>,
         runEither<SNotch, S>}};
};

} // namespace
} // namespace tarn
