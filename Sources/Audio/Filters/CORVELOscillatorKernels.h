#pragma once

#include "Audio/CORVELKernel.h"

namespace tarn {

// Sine oscillator by the two-term recurrence s(n+1) = 2 cos(w) s(n) - s(n-1), started at phase 0.
//
// Sine record: 6 doubles, see ERecord; the caller writes the frequency and the peak amplitude.
class CORVELOscillatorKernels {
public:
    enum ERecord {
        kFrequency = 0, // Hz
        kAmplitude = 1, // peak
        kAmplitudeCopy = 2,
        kCurrent = 3,
        kPrevious = 4,
        kStep = 5, // 2 cos(w)
        kRecordSize = 6
    };

    // Seeds the recurrence for w = 2 pi frequency / rate.
    static void init(double *record, double rate);

    // Writes `count` samples, the first one being the current value. A count below 1 does nothing.
    static void process(double *out, double *record, int count);
};

// Kernels: sinei (sine record; real argument the sample rate) and sine (output, sine record; integer argument
// the sample count).
extern const CORVELKernel ORVEL_sinei;
extern const CORVELKernel ORVEL_sine;

extern const CORVELKernelArea ORVELOscillatorKernelArea;

} // namespace tarn
