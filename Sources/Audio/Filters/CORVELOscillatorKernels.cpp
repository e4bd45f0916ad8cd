/*
 * Generates a sine wave with a two-term recurrence. init seeds a record with the value at phase 0,
 * the value one step earlier and the coefficient 2 cos(w). process reads that state, emits samples
 * and writes the advanced state back, so successive blocks continue one unbroken wave. Two task
 * routines wrap these calls and are listed in the oscillator area.
 */
#include "Audio/Filters/CORVELOscillatorKernels.h"

#include "Audio/Filters/ORVELArithmeticKernels.h"

#include <cmath>
#include <numbers>

namespace tarn {

void CORVELOscillatorKernels::init(double *record, double rate) {
    // The expression reduces to the peak amplitude itself; every sample below is scaled by this
    // copy.
    record[kAmplitudeCopy] = (2.0 * record[kAmplitude]) * 0.5;
    const double w = (2 * std::numbers::pi * record[kFrequency]) / rate;
    record[kCurrent] = std::sin(0.0) * record[kAmplitudeCopy];
    // Seeding s(-1) = A sin(-w) makes the first step give A sin(w). Example: rate 48000 and
    // frequency 12000 give w = pi/2, step 0 and previous -A, and the samples run 0, A, 0, -A.
    record[kPrevious] = std::sin(0.0 - w) * record[kAmplitudeCopy];
    record[kStep] = std::cos(w) + std::cos(w);
}

void CORVELOscillatorKernels::process(double *out, double *record, int count) {
    // With no samples the record is left untouched.
    if (count < 1)
        return;
    double current = record[kCurrent], previous = record[kPrevious];
    const double step = record[kStep];
    for (int i = 0; i < count; ++i) {
        out[i] = current;
        const double next = step * current - previous;
        previous = current;
        current = next;
    }
    // Writing the state back lets the next block start exactly where this one stopped, with no
    // phase jump.
    record[kCurrent] = current;
    record[kPrevious] = previous;
}

namespace {

void sineiRoutine(const CORVELTask &task) { CORVELOscillatorKernels::init(task.samples(0), task.realArg); }

void sineRoutine(const CORVELTask &task) {
    CORVELOscillatorKernels::process(task.samples(0), task.samples(1), task.intArg);
}

} // namespace

constinit const CORVELKernel ORVEL_sinei = {sineiRoutine, 1, 0x1, "ORVEL_sinei", nullptr};
constinit const CORVELKernel ORVEL_sine = {sineRoutine, 2, 0x3, "ORVEL_sine", orvelSilenceFirstBuffer};

namespace {
const CORVELKernel *const kOscillatorKernels[] = {&ORVEL_sinei, &ORVEL_sine};
} // namespace

constinit const CORVELKernelArea ORVELOscillatorKernelArea = {
    "oscillator", kOscillatorKernels, static_cast<int32_t>(sizeof kOscillatorKernels / sizeof kOscillatorKernels[0])};

} // namespace tarn
