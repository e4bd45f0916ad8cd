#pragma once

#include "Audio/CORVELKernel.h"

namespace tarn {

// The triode stage: the analytic signal (a signal and its 90-degree partner) gives an envelope and a phase; the
// phase moves the tube's operating point around an ellipse in the plane of plate voltage (following the
// signal) and plate current (following the partner); the inverse Dedoz equation gives the grid voltage of that
// point, and its deviation from the grid voltage at rest, scaled and multiplied by the envelope, is the output.
//
// Parameter record: 22 doubles, see ERecord. The caller writes the model and drive values (kMu .. kCurrent,
// kMode as an i32 in the element's first four bytes); prepare derives the rest.
class CORVELDedozKernels {
public:
    enum ERecord {
        kMu = 0, // amplification factor
        kX,      // exponent of the current law
        kKG1,    // current scale
        kKP,
        kKVB,
        kIMin,    // mA
        kIMax,    // mA
        kVBias,   // plate voltage at rest
        kVGain,   // plate voltage swing factor
        kMult,    // output multiplier
        kMode,    // i32: 0 = phase only ("Omni"), otherwise level-dependent
        kVoltage, // plate voltage swing factor
        kCurrent, // plate current swing factor
        kOutScale,
        kInvMu,
        kInvX,
        kInvKP,
        kI0, // rest current, A
        kCurrentSpan,
        kEg0, // grid voltage at rest
        kVoltageSwing,
        kCurrentSwing,
        kRecordSize
    };
    static constexpr int kRecordBytes = kRecordSize * 8;

    // Derives kOutScale .. kCurrentSwing from the caller's values.
    static void prepare(double *record);

    // One output sample per sample pair of `signal` and `partner`. Silence gives exact zeros. A sample whose
    // operating point leaves the tube's valid region (a plate voltage driven to or below zero, an exponential
    // that overflows) or whose input is not finite comes out as 0, so no infinity or NaN ever leaves the stage.
    // A count below 1 does nothing. Runs four samples at a time on processors with AVX2 and two otherwise, with
    // the same bits on every path and platform (the code path is the FFT kit's, see CFFTKit::selectCodePath).
    static void process(double *out, const double *record, const double *signal, const double *partner, int count);

    // The stage's own natural logarithm and exponential, elementwise over `count` doubles, exactly as process and
    // prepare compute them: each within 1 ulp of the true value over all doubles; ln(0) = -inf, ln(x < 0) =
    // NaN, exp overflows to +inf above 709.78 and gives 0 below -745.14, NaN stays NaN. A count below 1 does
    // nothing; `out` may be `in`.
    static void log(double *out, const double *in, int count);
    static void exp(double *out, const double *in, int count);
};

// Kernels: koreni (parameter record; derives its values, reads no count) and dedoz (output, parameter record,
// signal, partner; integer argument the sample count).
extern const CORVELKernel ORVEL_koreni;
extern const CORVELKernel ORVEL_dedoz;

extern const CORVELKernelArea ORVELDedozKernelArea;

} // namespace tarn
