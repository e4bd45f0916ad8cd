#include "Audio/Filters/CORVELBiquadKernels.h"

#include "Audio/Filters/ORVELArithmeticKernels.h"

#include "Audio/Filters/ORVELKernelHelpers.h"

#include <cmath>
#include <numbers>

namespace tarn {
namespace {

constexpr double kPi = std::numbers::pi;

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

void loadCoefficients(double *dst, const double *coefficients) {
    dst[0] = coefficients[CORVELBiquadKernels::kB0];
    dst[1] = coefficients[CORVELBiquadKernels::kB1];
    dst[2] = coefficients[CORVELBiquadKernels::kB2];
    dst[3] = -coefficients[CORVELBiquadKernels::kA1];
    dst[4] = -coefficients[CORVELBiquadKernels::kA2];
}

// Weight recurrence of a fade of n samples, starting on the old filter alone (s = 0.5).
void startWeight(double &s, double &sPrev, double &k, int n) {
    s = std::sin(kPi / 2) * 0.5;
    sPrev = std::sin(kPi / 2 - kPi / n) * 0.5;
    k = 2 * std::cos(kPi / n);
}

template <class F>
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

    // The recurrence adds the term of w1 last: the rest is ready a sample early, so that only one product and
    // one sum lie between one w and the next.
    const double c0 = c[0], c1 = c[1], c2 = c[2], c3 = c[3], c4 = c[4];
    for (; i < count; ++i) {
        const double x = in[i];
        const double w = (x + c4 * w2) + w1 * c3;
        out[i] = F::out(c0, c1, c2, w, w1, w2);
        w2 = w1;
        w1 = w;
    }
    state[CORVELBiquadKernels::kW1] = w1;
    state[CORVELBiquadKernels::kW2] = w2;
}

// The loop without a fade for both channels of a pair, one per lane: the steady loop of run, per lane.
template <class F>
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
        const V w = (x + c4 * w2) + w1 * c3;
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

template <class F>
void runEither(double *outL, double *outR, double *stateL, double *stateR, const double *inL, const double *inR,
               int count) {
    // A fade in either channel (rare: 25 ms after a change) takes the single-channel loops.
    if (readRecordInt32(stateL, CORVELBiquadKernels::kFadeCounter) >= 1 ||
        readRecordInt32(stateR, CORVELBiquadKernels::kFadeCounter) >= 1) {
        run<F>(outL, stateL, inL, count);
        run<F>(outR, stateR, inR, count);
        return;
    }
    runPair<F>(outL, outR, stateL, stateR, inL, inR, count);
}

} // namespace

void CORVELBiquadKernels::init(double *state, const double *coefficients, double rate) {
    for (int j = 0; j < kStateElements; ++j)
        state[j] = 0.0;
    loadCoefficients(state + kActive, coefficients);
    writeRecordInt32(state, kFlags, roundedSampleCount(kFadeSeconds, rate), kFadeLengthOffset);
}

void CORVELBiquadKernels::update(double *state, const double *coefficients) {
    if (readRecordInt32(state, kFadeCounter) != 0) {
        loadCoefficients(state + kPending, coefficients);
        writeRecordByte(state, kFlags, 1);
        return;
    }
    const int n = readRecordInt32(state, kFlags, kFadeLengthOffset);
    loadCoefficients(state + kTarget, coefficients);
    if (n < 1)
        return;
    startWeight(state[kWeight], state[kWeightPrev], state[kWeightStep], n);
    writeRecordInt32(state, kFadeCounter, n);
    state[kZ1] = state[kW1];
    state[kZ2] = state[kW2];
}

void CORVELBiquadKernels::process(EForm form, double *out, double *state, const double *in, int count) {
    if (count < 1)
        return;
    switch (form) {
    case EForm::common:
        run<SCommon>(out, state, in, count);
        break;
    case EForm::lowPass:
        run<SLowPass>(out, state, in, count);
        break;
    case EForm::highPass:
        run<SHighPass>(out, state, in, count);
        break;
    case EForm::bandPass:
        run<SBandPass>(out, state, in, count);
        break;
    case EForm::notch:
        run<SNotch>(out, state, in, count);
        break;
    }
}

void CORVELBiquadKernels::processPair(EForm form, double *outL, double *outR, double *stateL, double *stateR,
                                      const double *inL, const double *inR, int count) {
    if (count < 1)
        return;
    switch (form) {
    case EForm::common:
        runEither<SCommon>(outL, outR, stateL, stateR, inL, inR, count);
        break;
    case EForm::lowPass:
        runEither<SLowPass>(outL, outR, stateL, stateR, inL, inR, count);
        break;
    case EForm::highPass:
        runEither<SHighPass>(outL, outR, stateL, stateR, inL, inR, count);
        break;
    case EForm::bandPass:
        runEither<SBandPass>(outL, outR, stateL, stateR, inL, inR, count);
        break;
    case EForm::notch:
        runEither<SNotch>(outL, outR, stateL, stateR, inL, inR, count);
        break;
    }
}

namespace {

void fltbiqiRoutine(const CORVELTask &task) {
    CORVELBiquadKernels::init(task.samples(0), task.samples(1), task.realArg);
}

// Without coefficients the record still gets a defined state: a silent section that a later update glides in
// from.
void fltbiqiSilence(const CORVELTask &task) {
    if (task.data[0] == nullptr)
        return;
    const double none[CORVELBiquadKernels::kCoefficientCount] = {};
    CORVELBiquadKernels::init(task.samples(0), none, task.realArg);
}

void fltbiquRoutine(const CORVELTask &task) { CORVELBiquadKernels::update(task.samples(0), task.samples(1)); }

template <CORVELBiquadKernels::EForm F>
void processRoutine(const CORVELTask &task) {
    CORVELBiquadKernels::process(F, task.samples(0), task.samples(1), task.samples(2), task.intArg);
}

template <CORVELBiquadKernels::EForm F>
void pairRoutine(const CORVELTask &task) {
    double *out = task.samples(0);
    CORVELBiquadKernels::processPair(F, out, out + task.intArg, task.samples(1), task.samples(2), task.samples(3),
                                     task.samples(4), task.intArg);
}

} // namespace

constinit const CORVELKernel ORVEL_fltbiqi = {fltbiqiRoutine, 2, 0x1, "ORVEL_fltbiqi", fltbiqiSilence};
constinit const CORVELKernel ORVEL_fltbiqu = {fltbiquRoutine, 2, 0x1, "ORVEL_fltbiqu", nullptr};
constinit const CORVELKernel ORVEL_fltbiqcommon = {processRoutine<CORVELBiquadKernels::EForm::common>, 3, 0x3,
                                                   "ORVEL_fltbiqcommon", orvelSilenceFirstBuffer};
constinit const CORVELKernel ORVEL_fltbiqlp = {processRoutine<CORVELBiquadKernels::EForm::lowPass>, 3, 0x3,
                                               "ORVEL_fltbiqlp", orvelSilenceFirstBuffer};
constinit const CORVELKernel ORVEL_fltbiqhp = {processRoutine<CORVELBiquadKernels::EForm::highPass>, 3, 0x3,
                                               "ORVEL_fltbiqhp", orvelSilenceFirstBuffer};
constinit const CORVELKernel ORVEL_fltbiqbp = {processRoutine<CORVELBiquadKernels::EForm::bandPass>, 3, 0x3,
                                               "ORVEL_fltbiqbp", orvelSilenceFirstBuffer};
constinit const CORVELKernel ORVEL_fltbiqnotch = {processRoutine<CORVELBiquadKernels::EForm::notch>, 3, 0x3,
                                                  "ORVEL_fltbiqnotch", orvelSilenceFirstBuffer};

constinit const CORVELKernel ORVEL_fltbiqcommonpair = {pairRoutine<CORVELBiquadKernels::EForm::common>, 5, 0x7,
                                                       "ORVEL_fltbiqcommonpair", orvelSilencePairOutput};
constinit const CORVELKernel ORVEL_fltbiqlppair = {pairRoutine<CORVELBiquadKernels::EForm::lowPass>, 5, 0x7,
                                                   "ORVEL_fltbiqlppair", orvelSilencePairOutput};
constinit const CORVELKernel ORVEL_fltbiqhppair = {pairRoutine<CORVELBiquadKernels::EForm::highPass>, 5, 0x7,
                                                   "ORVEL_fltbiqhppair", orvelSilencePairOutput};
constinit const CORVELKernel ORVEL_fltbiqbppair = {pairRoutine<CORVELBiquadKernels::EForm::bandPass>, 5, 0x7,
                                                   "ORVEL_fltbiqbppair", orvelSilencePairOutput};
constinit const CORVELKernel ORVEL_fltbiqnotchpair = {pairRoutine<CORVELBiquadKernels::EForm::notch>, 5, 0x7,
                                                      "ORVEL_fltbiqnotchpair", orvelSilencePairOutput};

namespace {
const CORVELKernel *const kBiquadKernels[] = {&ORVEL_fltbiqi,      &ORVEL_fltbiqu,          &ORVEL_fltbiqcommon,
                                              &ORVEL_fltbiqlp,     &ORVEL_fltbiqhp,         &ORVEL_fltbiqbp,
                                              &ORVEL_fltbiqnotch,  &ORVEL_fltbiqcommonpair, &ORVEL_fltbiqlppair,
                                              &ORVEL_fltbiqhppair, &ORVEL_fltbiqbppair,     &ORVEL_fltbiqnotchpair};
} // namespace

constinit const CORVELKernelArea ORVELBiquadKernelArea = {
    "biquad", kBiquadKernels, static_cast<int32_t>(sizeof kBiquadKernels / sizeof kBiquadKernels[0])};

} // namespace tarn
