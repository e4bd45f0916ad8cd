/*
 * Runs first-order filter sections over sample blocks and glides their coefficients. init and
 * update write a state record; process and processPair read it, running a fade loop while the fade
 * counter is positive and a steady loop after it. They write back the filter value, the fade
 * progress and any newly active pair, so the next call resumes mid-fade. The three output forms
 * differ only in the policy struct handed to the templates, and the pair path falls back to two
 * single-channel runs whenever either channel is fading.
 */
#include "Audio/Filters/CORVELOnePoleKernels.h"

#include "Audio/Filters/ORVELArithmeticKernels.h"

#include "Audio/Filters/ORVELKernelHelpers.h"

#include <cmath>
#include <numbers>

namespace tarn {
namespace {

constexpr double kPi = std::numbers::pi;
using K = CORVELOnePoleKernels;

// T is a double, or a pair of doubles (one channel per lane) with the same operations per lane.
struct SLowPass {
    // Only the gain form moves g to its target when a fade ends; the other two forms never read g
    // in their output.
    static constexpr bool kGlidesGain = false;
    template <class T>
    static T out(T x, T s, T) {
        return s;
    }
};
struct SHighPass {
    static constexpr bool kGlidesGain = false;
    template <class T>
    static T out(T x, T s, T) {
        return x - s;
    }
};
struct SHighPassGain {
    static constexpr bool kGlidesGain = true;
    template <class T>
    static T out(T x, T s, T g) {
        return (x - s) * g;
    }
};

// Sets up the raised-cosine weight as a cosine recurrence: w starts at 0.5 and the previous value
// at 0.5 cos(pi/n), so the step w' = k w - wPrev with k = 2 cos(pi/n) gives 0.5 cos(pi m / n) at
// sample m. For n = 2, k is 0 and w runs 0.5 then 0.
void startWeight(double &s, double &sPrev, double &k, int n) {
    s = std::sin(kPi / 2) * 0.5;
    sPrev = std::sin(kPi / 2 - kPi / n) * 0.5;
    k = 2 * std::cos(kPi / n);
}

template <class F>
void run(double *out, double *state, const double *in, int count) {
    double alpha = state[K::kAlpha], g = state[K::kGain], s = state[K::kValue];
    int counter = readRecordInt32(state, K::kFadeCounter);
    int i = 0;

    // The fade loop stops when the block runs out, so a fade longer than the block resumes on the
    // next call from the values written back below.
    if (counter >= 1) {
        double alphaTarget = state[K::kAlphaTarget], gTarget = state[K::kGainTarget];
        double w = state[K::kWeight], wPrev = state[K::kWeightPrev], k = state[K::kWeightStep];
        while (counter >= 1 && i < count) {
            const double x = in[i];
            // At w = 0.5 the blend is the active value, and it moves toward the target as w falls
            // toward -0.5; the two weights always sum to 1.
            const double a = (0.5 - w) * alphaTarget + (w + 0.5) * alpha;
            const double gg = (0.5 - w) * gTarget + (w + 0.5) * g;
            s = s + (x - s) * a;
            out[i++] = F::out(x, s, gg);

            const double wNext = k * w - wPrev;
            wPrev = w;
            w = wNext;

            // When the counter reaches 0 the target becomes active; a pending pair, left by an
            // update during this fade, starts a fresh fade of the stored length at once and clears
            // the flag.
            if (--counter == 0) {
                alpha = alphaTarget;
                if (F::kGlidesGain)
                    g = gTarget;
                if (readRecordByte(state, K::kFlags) != 0) {
                    alphaTarget = state[K::kAlphaPending];
                    gTarget = state[K::kGainPending];
                    const int n = readRecordInt32(state, K::kFlags, K::kFadeLengthOffset);
                    startWeight(w, wPrev, k, n);
                    counter = n;
                    writeRecordByte(state, K::kFlags, 0);
                }
            }
        }
        // Progress is written back even when the fade ended mid-block, so the next call sees
        // counter 0 and skips this branch.
        state[K::kAlphaTarget] = alphaTarget;
        state[K::kGainTarget] = gTarget;
        state[K::kWeight] = w;
        state[K::kWeightPrev] = wPrev;
        state[K::kWeightStep] = k;
        writeRecordInt32(state, K::kFadeCounter, counter);
        state[K::kAlpha] = alpha;
        state[K::kGain] = g;
    }

    // The rest of the block runs on the active pair, which after a finished fade is the former
    // target.
    for (; i < count; ++i) {
        const double x = in[i];
        s = s + (x - s) * alpha;
        out[i] = F::out(x, s, g);
    }
    state[K::kValue] = s;
}

// The loop without a fade for both channels of a pair, one per lane: the steady loop of run, per lane.
template <class F>
void runPair(double *outL, double *outR, double *stateL, double *stateR, const double *inL, const double *inR,
             int count) {
    using V = ORVELLanePair;
    const V alpha = {stateL[K::kAlpha], stateR[K::kAlpha]}, g = {stateL[K::kGain], stateR[K::kGain]};
    V s = {stateL[K::kValue], stateR[K::kValue]};
    for (int i = 0; i < count; ++i) {
        const V x = {inL[i], inR[i]};
        s = s + (x - s) * alpha;
        const V y = F::out(x, s, g);
        outL[i] = y[0];
        outR[i] = y[1];
    }
    stateL[K::kValue] = s[0];
    stateR[K::kValue] = s[1];
}

template <class F>
void runEither(double *outL, double *outR, double *stateL, double *stateR, const double *inL, const double *inR,
               int count) {
    // A fade in either channel (rare: 15 ms after a change) takes the single-channel loops.
    if (readRecordInt32(stateL, K::kFadeCounter) >= 1 || readRecordInt32(stateR, K::kFadeCounter) >= 1) {
        run<F>(outL, stateL, inL, count);
        run<F>(outR, stateR, inR, count);
        return;
    }
    runPair<F>(outL, outR, stateL, stateR, inL, inR, count);
}

} // namespace

void CORVELOnePoleKernels::init(double *state, const double *coefficients, double rate) {
    // Every field is zeroed, including the fade counter, the pending flag and the filter value,
    // before the pair is loaded, so a repeated init also cancels any fade.
    for (int j = 0; j < kStateElements; ++j)
        state[j] = 0.0;
    // A1 of -1 gives alpha 0, as the neutral record below uses.
    state[kAlpha] = 1 + coefficients[kA1];
    state[kGain] = coefficients[kB1] / coefficients[kA1];
    // The fade length shares the flags element with the pending byte; 15 ms at 48000 Hz is 720
    // samples.
    writeRecordInt32(state, kFlags, roundedSampleCount(kFadeSeconds, rate), kFadeLengthOffset);
}

void CORVELOnePoleKernels::update(double *state, const double *coefficients) {
    const double alpha = 1 + coefficients[kA1];
    const double g = coefficients[kB1] / coefficients[kA1];
    // During a fade the new pair waits as pending, replacing any earlier pending pair, and run
    // starts it when the counter reaches 0.
    if (readRecordInt32(state, kFadeCounter) != 0) {
        state[kAlphaPending] = alpha;
        state[kGainPending] = g;
        writeRecordByte(state, kFlags, 1);
        return;
    }
    const int n = readRecordInt32(state, kFlags, kFadeLengthOffset);
    state[kAlphaTarget] = alpha;
    state[kGainTarget] = g;
    if (n < 1)
        return;
    // The weight fields are set in place through references into the record, then the counter is
    // armed, so the next process call enters the fade loop.
    startWeight(state[kWeight], state[kWeightPrev], state[kWeightStep], n);
    writeRecordInt32(state, kFadeCounter, n);
}

void CORVELOnePoleKernels::process(EForm form, double *out, double *state, const double *in, int count) {
    if (count < 1)
        return;
    switch (form) {
    case EForm::lowPass:
        run<SLowPass>(out, state, in, count);
        break;
    case EForm::highPass:
        run<SHighPass>(out, state, in, count);
        break;
    case EForm::highPassGain:
        run<SHighPassGain>(out, state, in, count);
        break;
    }
}

void CORVELOnePoleKernels::processPair(EForm form, double *outL, double *outR, double *stateL, double *stateR,
                                       const double *inL, const double *inR, int count) {
    if (count < 1)
        return;
    switch (form) {
    case EForm::lowPass:
        runEither<SLowPass>(outL, outR, stateL, stateR, inL, inR, count);
        break;
    case EForm::highPass:
        runEither<SHighPass>(outL, outR, stateL, stateR, inL, inR, count);
        break;
    case EForm::highPassGain:
        runEither<SHighPassGain>(outL, outR, stateL, stateR, inL, inR, count);
        break;
    }
}

namespace {

void fltlphp1iRoutine(const CORVELTask &task) {
    CORVELOnePoleKernels::init(task.samples(0), task.samples(1), task.realArg);
}

// Without coefficients the record still gets a defined state: alpha 0 and gain 0, so the low-pass and the
// high-pass with gain are silent and the plain high-pass passes its input, each section's neutral setting.
void fltlphp1iSilence(const CORVELTask &task) {
    // Without a state buffer there is no record to set.
    if (task.data[0] == nullptr)
        return;
    const double neutral[CORVELOnePoleKernels::kCoefficientCount] = {0.0, 0.0, -1.0};
    CORVELOnePoleKernels::init(task.samples(0), neutral, task.realArg);
}

void fltlphp1uRoutine(const CORVELTask &task) { CORVELOnePoleKernels::update(task.samples(0), task.samples(1)); }

template <CORVELOnePoleKernels::EForm F>
void processRoutine(const CORVELTask &task) {
    CORVELOnePoleKernels::process(F, task.samples(0), task.samples(1), task.samples(2), task.intArg);
}

template <CORVELOnePoleKernels::EForm F>
void pairRoutine(const CORVELTask &task) {
    double *out = task.samples(0);
    // The output buffer holds both channels, left in the first intArg samples and right in the
    // next intArg, while the states and inputs come in buffers 1 to 4.
    CORVELOnePoleKernels::processPair(F, out, out + task.intArg, task.samples(1), task.samples(2), task.samples(3),
                                      task.samples(4), task.intArg);
}

} // namespace

// The masks mark written buffers: init and update write only the state record in buffer 0, the
// process kernels write output and state (0x3), and the pair kernels write the output and both
// states (0x7).
constinit const CORVELKernel ORVEL_fltlphp1i = {fltlphp1iRoutine, 2, 0x1, "ORVEL_fltlphp1i", fltlphp1iSilence};
constinit const CORVELKernel ORVEL_fltlphp1u = {fltlphp1uRoutine, 2, 0x1, "ORVEL_fltlphp1u", nullptr};
constinit const CORVELKernel ORVEL_fltlp1 = {processRoutine<CORVELOnePoleKernels::EForm::lowPass>, 3, 0x3,
                                             "ORVEL_fltlp1", orvelSilenceFirstBuffer};
constinit const CORVELKernel ORVEL_flthp1 = {processRoutine<CORVELOnePoleKernels::EForm::highPass>, 3, 0x3,
                                             "ORVEL_flthp1", orvelSilenceFirstBuffer};
constinit const CORVELKernel ORVEL_flthp1g = {processRoutine<CORVELOnePoleKernels::EForm::highPassGain>, 3, 0x3,
                                              "ORVEL_flthp1g", orvelSilenceFirstBuffer};

constinit const CORVELKernel ORVEL_fltlp1pair = {pairRoutine<CORVELOnePoleKernels::EForm::lowPass>, 5, 0x7,
                                                 "ORVEL_fltlp1pair", orvelSilencePairOutput};
constinit const CORVELKernel ORVEL_flthp1pair = {pairRoutine<CORVELOnePoleKernels::EForm::highPass>, 5, 0x7,
                                                 "ORVEL_flthp1pair", orvelSilencePairOutput};
constinit const CORVELKernel ORVEL_flthp1gpair = {pairRoutine<CORVELOnePoleKernels::EForm::highPassGain>, 5, 0x7,
                                                  "ORVEL_flthp1gpair", orvelSilencePairOutput};

namespace {
const CORVELKernel *const kOnePoleKernels[] = {&ORVEL_fltlphp1i,  &ORVEL_fltlphp1u,  &ORVEL_fltlp1,
                                               &ORVEL_flthp1,     &ORVEL_flthp1g,    &ORVEL_fltlp1pair,
                                               &ORVEL_flthp1pair, &ORVEL_flthp1gpair};
} // namespace

constinit const CORVELKernelArea ORVELOnePoleKernelArea = {
    "one-pole", kOnePoleKernels, static_cast<int32_t>(sizeof kOnePoleKernels / sizeof kOnePoleKernels[0])};

} // namespace tarn
