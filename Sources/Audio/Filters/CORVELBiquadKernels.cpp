#include "Audio/Filters/CORVELBiquadKernels.h"

#include "Audio/Filters/ORVELArithmeticKernels.h"

#include "Audio/Filters/ORVELKernelHelpers.h"

#include <cmath>
#include <numbers>

namespace tarn {
namespace {

constexpr double kPi = std::numbers::pi;

// Output sums y(c; w, w1, w2) of the five forms, with their own evaluation order.
struct SCommon {
    static double out(double c0, double c1, double c2, double w, double w1, double w2) {
        return (c0 * w + c1 * w1) + c2 * w2;
    }
};
struct SLowPass {
    static double out(double c0, double, double, double w, double w1, double w2) { return (((w + w1) + w1) + w2) * c0; }
};
struct SHighPass {
    static double out(double c0, double, double, double w, double w1, double w2) { return (((w - w1) - w1) + w2) * c0; }
};
struct SBandPass {
    static double out(double c0, double, double, double w, double, double w2) { return (w - w2) * c0; }
};
struct SNotch {
    static double out(double c0, double c1, double, double w, double w1, double w2) { return c1 * w1 + (w2 + w) * c0; }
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

    const double c0 = c[0], c1 = c[1], c2 = c[2], c3 = c[3], c4 = c[4];
    for (; i < count; ++i) {
        const double x = in[i];
        const double w = (w1 * c3 + c4 * w2) + x;
        out[i] = F::out(c0, c1, c2, w, w1, w2);
        w2 = w1;
        w1 = w;
    }
    state[CORVELBiquadKernels::kW1] = w1;
    state[CORVELBiquadKernels::kW2] = w2;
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

namespace {
const CORVELKernel *const kBiquadKernels[] = {&ORVEL_fltbiqi,  &ORVEL_fltbiqu,  &ORVEL_fltbiqcommon, &ORVEL_fltbiqlp,
                                              &ORVEL_fltbiqhp, &ORVEL_fltbiqbp, &ORVEL_fltbiqnotch};
} // namespace

constinit const CORVELKernelArea ORVELBiquadKernelArea = {
    "biquad", kBiquadKernels, static_cast<int32_t>(sizeof kBiquadKernels / sizeof kBiquadKernels[0])};

} // namespace tarn
