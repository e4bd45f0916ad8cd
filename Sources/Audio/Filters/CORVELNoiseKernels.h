#pragma once

#include "Audio/CORVELKernel.h"

namespace tarn {

// Low-pass filtered white noise from the Marsaglia-Zaman universal generator (a lagged Fibonacci table of 97
// 24-bit fractions combined with an arithmetic sequence), reproducible from a seed.
//
// Noise record: 106 doubles, see ERecord. The caller writes the seed, the amplitude and the cut-off frequency;
// init derives the rest (and doubles the amplitude, so that the centred uniform values span +-amplitude).
class CORVELNoiseKernels {
public:
    enum ERecord {
        kSeed = 0, // i32
        kAmplitude = 1,
        kCutoff = 2,         // Hz
        kTable = 3,          // u[1] .. u[97] at [3] .. [99]
        kCarry = 100,        // c
        kCarryStep = 101,    // cd
        kCarryModulus = 102, // cm
        kIndices = 103,      // i32 i97 in bytes 0..3, i32 j97 in bytes 4..7
        kFilterState = 104,
        kFilterCoefficient = 105,
        kRecordSize = 106
    };
    static constexpr int kRecordBytes = kRecordSize * 8;

    // Seeds used when the record's seed maps outside the generator's seed ranges (any negative seed does).
    static constexpr int kDefaultSeedIJ = 1802;
    static constexpr int kDefaultSeedKL = 9373;

    // Fills the table from the seed, sets the generator's constants and the one-pole coefficient of the
    // cut-off at `rate`, doubles the amplitude and clears the filter.
    static void init(double *record, double rate);

    // Writes `count` filtered noise samples. A count below 1 does nothing.
    static void process(double *out, double *record, int count);
};

// Kernels: fltnoisei (noise record; real argument the sample rate) and fltnoise (output, noise record; integer
// argument the sample count).
extern const CORVELKernel ORVEL_fltnoisei;
extern const CORVELKernel ORVEL_fltnoise;

extern const CORVELKernelArea ORVELNoiseKernelArea;

} // namespace tarn
