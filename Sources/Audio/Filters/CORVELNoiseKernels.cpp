/*
 * Implements the seeded noise generator. init turns the seed into the 97-entry table, the carry
 * constants and the two table indices, and sets the smoothing coefficient from the cut-off.
 * process advances that state by one draw per sample, smooths each draw with a one-pole filter,
 * and writes the indices, carry and filter state back so successive calls continue one stream. The
 * two kernel routines only route task buffers and arguments into these calls.
 */
#include "Audio/Filters/CORVELNoiseKernels.h"

#include "Audio/Filters/ORVELArithmeticKernels.h"

#include "Audio/Filters/ORVELKernelHelpers.h"

#include <cmath>
#include <numbers>

namespace tarn {
namespace {

using K = CORVELNoiseKernels;

// u[j] of the lagged table, j = 1 .. 97.
inline double &tableEntry(double *record, int j) { return record[K::kTable - 1 + j]; }

} // namespace

void CORVELNoiseKernels::init(double *record, double rate) {
    // One-pole coefficient for the cut-off: at a cut-off of a quarter of the rate, cos is 0, d is
    // 2 and the coefficient is sqrt(3) - 1, about 0.732; a cut-off of 0 gives 0, which freezes the
    // output at its cleared state.
    const double d = 2 - std::cos(2 * std::numbers::pi * record[kCutoff] / rate);
    record[kFilterCoefficient] = (1 - d) + std::sqrt(d * d - 1);

    const int seed = readRecordInt32(record, kSeed);
    // The C++ remainder keeps the sign, so a negative seed gives a negative ij and takes the
    // default pair; a seed of 31329 gives ij 0 and kl 1.
    int ij = seed % 31329;
    int kl = (seed / 31329) % 30082;
    if (ij < 0 || ij > 31328 || kl < 0 || kl > 30081) {
        ij = kDefaultSeedIJ;
        kl = kDefaultSeedKL;
    }

    int i = (ij / 177) % 177 + 2;
    int j = ij % 177 + 2;
    int k = (kl / 169) % 178 + 1;
    int l = kl % 169;
    for (int entry = 1; entry <= 97; ++entry) {
        double sum = 0.0, weight = 0.5;
        // Each entry sums 24 halving weights from 0.5 down, so it lies between 0 and 1 - 2^-24.
        for (int bit = 0; bit < 24; ++bit) {
            const int m = ((i * j) % 179 * k) % 179;
            i = j;
            j = k;
            k = m;
            l = (53 * l + 1) % 169;
            if ((l * m) % 64 >= 32)
                sum += weight;
            weight *= 0.5;
        }
        tableEntry(record, entry) = sum;
    }

    record[kCarry] = 362436.0 / 16777216.0;
    record[kCarryStep] = 7654321.0 / 16777216.0;
    record[kCarryModulus] = 16777213.0 / 16777216.0;
    // Both indices share one double: i97 in bytes 0..3 and j97 in bytes 4..7.
    writeRecordInt32(record, kIndices, 97);
    writeRecordInt32(record, kIndices, 33, 4);
    // Doubling makes (uni - 0.5) * amplitude span plus or minus the caller's amplitude; running
    // init a second time on the same record doubles it again.
    record[kAmplitude] = 2 * record[kAmplitude];
    record[kFilterState] = 0.0;
}

void CORVELNoiseKernels::process(double *out, double *record, int count) {
    if (count < 1)
        return;
    int i97 = readRecordInt32(record, kIndices);
    int j97 = readRecordInt32(record, kIndices, 4);
    // Indices from a record that init never saw must not address outside the table.
    if (i97 < 1 || i97 > 97 || j97 < 1 || j97 > 97) {
        i97 = 97;
        j97 = 33;
    }
    double c = record[kCarry];
    const double cd = record[kCarryStep], cm = record[kCarryModulus];
    const double amplitude = record[kAmplitude], coefficient = record[kFilterCoefficient];
    double state = record[kFilterState];

    for (int n = 0; n < count; ++n) {
        // A difference of 0 or less gains 1, keeping each draw in (0, 1], and the draw replaces
        // u[i97] for later samples.
        double uni = tableEntry(record, i97) - tableEntry(record, j97);
        if (uni <= 0)
            uni += 1;
        tableEntry(record, i97) = uni;
        // Both indices step down and wrap from 1 to 97, so the lag between them stays fixed.
        if (--i97 == 0)
            i97 = 97;
        if (--j97 == 0)
            j97 = 97;
        c -= cd;
        if (c < 0)
            c += cm;
        uni -= c;
        if (uni < 0)
            uni += 1;
        // One-pole smoothing of the centred draw, the same update the one-pole kernels run with
        // alpha.
        state = state + ((uni - 0.5) * amplitude - state) * coefficient;
        out[n] = state;
    }

    record[kCarry] = c;
    writeRecordInt32(record, kIndices, i97);
    writeRecordInt32(record, kIndices, j97, 4);
    record[kFilterState] = state;
}

namespace {

void fltnoiseiRoutine(const CORVELTask &task) { CORVELNoiseKernels::init(task.samples(0), task.realArg); }

void fltnoiseRoutine(const CORVELTask &task) {
    CORVELNoiseKernels::process(task.samples(0), task.samples(1), task.intArg);
}

} // namespace

// fltnoisei writes only the record in buffer 0; fltnoise writes the output and the record (mask
// 0x3) and names orvelSilenceFirstBuffer as its silence routine.
constinit const CORVELKernel ORVEL_fltnoisei = {fltnoiseiRoutine, 1, 0x1, "ORVEL_fltnoisei", nullptr};
constinit const CORVELKernel ORVEL_fltnoise = {fltnoiseRoutine, 2, 0x3, "ORVEL_fltnoise", orvelSilenceFirstBuffer};

namespace {
const CORVELKernel *const kNoiseKernels[] = {&ORVEL_fltnoise, &ORVEL_fltnoisei};
} // namespace

constinit const CORVELKernelArea ORVELNoiseKernelArea = {
    "noise", kNoiseKernels, static_cast<int32_t>(sizeof kNoiseKernels / sizeof kNoiseKernels[0])};

} // namespace tarn
