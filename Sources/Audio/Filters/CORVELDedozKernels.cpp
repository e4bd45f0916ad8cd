/*
 * Dispatches the triode kernel's prepare, process, log and exp to the vectorised path the FFT kit
 * has chosen, and registers two kernels, koreni and dedoz, in one kernel area. prepare fills the
 * derived slots of a parameter record from the caller's values; process reads those derived slots,
 * so koreni must run on a record before dedoz uses it.
 */
#include "Audio/Filters/CORVELDedozKernels.h"

#include "Audio/Filters/CFFTKit.h"
#include "Audio/Filters/CORVELDedozKernelsAVX2.h"
#include "Audio/Filters/CORVELDedozKernelsAVX512.h"
#include "Audio/Filters/CORVELDedozKernelsRun.h"
#include "Audio/Filters/CORVELDedozKernelsSSE2.h"
#include "Audio/Filters/ORVELArithmeticKernels.h"

#include "Audio/Filters/ORVELKernelHelpers.h"

#include <cmath>

namespace tarn {

namespace {

// The code path follows the FFT kit's choice, so one switch serves every vectorised kernel.
const SORVELDedozPath &currentPath() {
    // The path is looked up on every call, so each call follows the kit's current choice.
    switch (CFFTKit::codePath()) {
    case CFFTKit::ECodePath::avx512:
        return CORVELDedozKernelsAVX512::path();
    case CFFTKit::ECodePath::avx2:
        return CORVELDedozKernelsAVX2::path();
    default:
        return CORVELDedozKernelsSSE2::path();
    }
}

// Single values go through the same vector routine as the sample loop, so prepare's ln and exp
// round exactly as process's do.
double lnOf(double x) {
    double y;
    currentPath().log(&y, &x, 1);
    return y;
}

double expOf(double x) {
    double y;
    currentPath().exp(&y, &x, 1);
    return y;
}

} // namespace

void CORVELDedozKernels::prepare(double *record) {
    const double mu = record[kMu], x = record[kX], kG1 = record[kKG1], kP = record[kKP], kVB = record[kKVB];
    const double iMin = record[kIMin], iMax = record[kIMax], vBias = record[kVBias], vGain = record[kVGain];
    const double mult = record[kMult], voltage = record[kVoltage], current = record[kCurrent];

    const double invMu = 1 / mu, invX = 1 / x, invKP = 1 / kP;
    // Midpoint of the current range, mA to A: iMin 1 and iMax 3 give 0.002; the span below gives
    // -(3 - 1) * 0.45 * 0.001 = -0.0009.
    const double i0 = ((iMin + iMax) * 0.5) * 0.001;
    const double currentSpan = ((0 - (iMax - iMin)) * 0.45) * 0.001;
    record[kInvMu] = invMu;
    record[kInvX] = invX;
    record[kInvKP] = invKP;
    record[kI0] = i0;
    record[kCurrentSpan] = currentSpan;
    // The grid voltage at rest goes through the same operations, ln and exp included, as a silent sample in
    // process, so that silence gives exact zeros.
    record[kEg0] =
        (lnOf(expOf(expOf(lnOf(i0 * kG1) * invX) * kP / vBias) - 1.0) * invKP - invMu) * std::sqrt(vBias * vBias + kVB);
    record[kVoltageSwing] = (mu * vGain) * voltage;
    record[kCurrentSwing] = (0 - currentSpan) * current;
    // The output scale is -mult / vGain / voltage, divided in that order.
    record[kOutScale] = ((0 - mult) / vGain) / voltage;
}

void CORVELDedozKernels::process(double *out, const double *record, const double *signal, const double *partner,
                                 int count) {
    // Counts of zero or below return before any path is reached.
    if (count > 0)
        currentPath().process(out, record, signal, partner, count);
}

void CORVELDedozKernels::log(double *out, const double *in, int count) {
    if (count > 0)
        currentPath().log(out, in, count);
}

void CORVELDedozKernels::exp(double *out, const double *in, int count) {
    if (count > 0)
        currentPath().exp(out, in, count);
}

namespace {

// koreni reads only buffer 0, the record, and no count.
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

// The count is taken from the array's size, so a kernel added to kDedozKernels is counted without
// further change.
constinit const CORVELKernelArea ORVELDedozKernelArea = {
    "triode", kDedozKernels, static_cast<int32_t>(sizeof kDedozKernels / sizeof kDedozKernels[0])};

} // namespace tarn
