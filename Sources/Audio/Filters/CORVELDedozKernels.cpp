#include "Audio/Filters/CORVELDedozKernels.h"

#include "Audio/Filters/ORVELArithmeticKernels.h"

#include "Audio/Filters/ORVELKernelHelpers.h"

#include <cmath>

namespace tarn {

void CORVELDedozKernels::prepare(double *record) {
    const double mu = record[kMu], x = record[kX], kG1 = record[kKG1], kP = record[kKP], kVB = record[kKVB];
    const double iMin = record[kIMin], iMax = record[kIMax], vBias = record[kVBias], vGain = record[kVGain];
    const double mult = record[kMult], voltage = record[kVoltage], current = record[kCurrent];

    const double invMu = 1 / mu, invX = 1 / x, invKP = 1 / kP;
    const double i0 = ((iMin + iMax) * 0.5) * 0.001;
    const double currentSpan = ((0 - (iMax - iMin)) * 0.45) * 0.001;
    record[kInvMu] = invMu;
    record[kInvX] = invX;
    record[kInvKP] = invKP;
    record[kI0] = i0;
    record[kCurrentSpan] = currentSpan;
    record[kEg0] = (std::log(std::exp(std::exp(std::log(i0 * kG1) * invX) * kP / vBias) - 1.0) * invKP - invMu) *
                   std::sqrt(vBias * vBias + kVB);
    record[kVoltageSwing] = (mu * vGain) * voltage;
    record[kCurrentSwing] = (0 - currentSpan) * current;
    record[kOutScale] = ((0 - mult) / vGain) / voltage;
}

void CORVELDedozKernels::process(double *out, const double *record, const double *signal, const double *partner,
                                 int count) {
    const double invX = record[kInvX], kG1 = record[kKG1], kP = record[kKP], kVB = record[kKVB];
    const double invKP = record[kInvKP], invMu = record[kInvMu], i0 = record[kI0], vBias = record[kVBias];
    const double eg0 = record[kEg0], outScale = record[kOutScale];
    const double voltageSwing = record[kVoltageSwing], currentSwing = record[kCurrentSwing];
    const bool levelDependent = readRecordInt32(record, kMode) != 0;

    // In runs of kRun samples: the operating points first and the output last, in loops the compiler turns
    // into vector code, and between them the runtime's ln and exp, sample by sample. Every sample goes through
    // the same operations in the same order as in one loop, so the output is the same to the bit.
    constexpr int kRun = 64;
    double env[kRun], ia[kRun], ep[kRun], lnTerm[kRun];
    for (int start = 0; start < count; start += kRun) {
        const int n = count - start < kRun ? count - start : kRun;
        const double *s = signal + start, *h = partner + start;
        for (int i = 0; i < n; ++i) {
            double e = std::sqrt(h[i] * h[i] + s[i] * s[i]) + 1e-20;
            if (levelDependent)
                e = e < 1.0 ? 1.0 : e;
            env[i] = e;
            ia[i] = (currentSwing * h[i]) / e + i0;
            ep[i] = (voltageSwing * s[i]) / e + vBias;
        }
        for (int i = 0; i < n; ++i) {
            const double e1 = std::exp(std::log(ia[i] * kG1) * invX);
            lnTerm[i] = std::log(std::exp(e1 * kP / ep[i]) - 1.0);
        }
        double *y = out + start;
        for (int i = 0; i < n; ++i) {
            const double eg = (lnTerm[i] * invKP - invMu) * std::sqrt(ep[i] * ep[i] + kVB);
            const double v = ((eg - eg0) * outScale) * env[i];
            y[i] = std::isfinite(v) ? v : 0.0;
        }
    }
}

namespace {

void koreniRoutine(const CORVELTask &task) { CORVELDedozKernels::prepare(task.samples(0)); }

void dedozRoutine(const CORVELTask &task) {
    CORVELDedozKernels::process(task.samples(0), task.samples(1), task.samples(2), task.samples(3), task.intArg);
}

} // namespace

constinit const CORVELKernel ORVEL_koreni = {koreniRoutine, 1, 0x1, "ORVEL_koreni", nullptr};
constinit const CORVELKernel ORVEL_dedoz = {dedozRoutine, 4, 0x3, "ORVEL_dedoz", orvelSilenceFirstBuffer};

namespace {
const CORVELKernel *const kDedozKernels[] = {&ORVEL_dedoz, &ORVEL_koreni};
} // namespace

constinit const CORVELKernelArea ORVELDedozKernelArea = {
    "triode", kDedozKernels, static_cast<int32_t>(sizeof kDedozKernels / sizeof kDedozKernels[0])};

} // namespace tarn
