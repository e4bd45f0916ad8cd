/*
 * Performs two-times rate change at sample level. interpolate2 doubles the rate by writing each
 * input sample, scaled by 2, followed by a zero. decimate2 and decimate2Odd halve the rate by
 * keeping the even-indexed or the odd-indexed samples. Thin routines adapt each one to a task,
 * with the output in buffer 0, the input in buffer 1 and the count in the integer argument, and
 * the three kernels are listed in the rate area.
 */
#include "Audio/Filters/CORVELRateKernels.h"

#include "Audio/Filters/ORVELArithmeticKernels.h"

#include <cstddef>
#include <cstring>

namespace tarn {

void CORVELRateKernels::interpolate2(double *out, const double *in, int count) {
    for (int i = 0; i < count; ++i) {
        const double x = in[i];
        // Half of the output samples are zeros, so doubling the kept samples compensates for the
        // lost average level.
        out[2 * i] = x + x;
        out[2 * i + 1] = +0.0;
    }
}

void CORVELRateKernels::decimate2(double *out, const double *in, int count) {
    // Each write to index i lands at or before index 2i, which has already been read, so the
    // output may be the input buffer.
    for (int i = 0; i < count; ++i)
        out[i] = in[2 * i];
}

void CORVELRateKernels::decimate2Odd(double *out, const double *in, int count) {
    for (int i = 0; i < count; ++i)
        out[i] = in[2 * i + 1];
}

namespace {

void interp2Routine(const CORVELTask &task) {
    CORVELRateKernels::interpolate2(task.samples(0), task.samples(1), task.intArg);
}

// The interpolator's output block is twice its count long.
void interp2Silence(const CORVELTask &task) {
    // Because the output is twice the count, a count of 3 clears 6 doubles rather than 3.
    if (task.data[0] != nullptr && task.intArg >= 1)
        std::memset(task.data[0], 0, static_cast<std::size_t>(task.intArg) * 2 * sizeof(double));
}

void decim2Routine(const CORVELTask &task) {
    CORVELRateKernels::decimate2(task.samples(0), task.samples(1), task.intArg);
}

void decim2sRoutine(const CORVELTask &task) {
    CORVELRateKernels::decimate2Odd(task.samples(0), task.samples(1), task.intArg);
}

} // namespace

constinit const CORVELKernel ORVEL_interp2 = {interp2Routine, 2, 0x1, "ORVEL_interp2", interp2Silence};
constinit const CORVELKernel ORVEL_decim2 = {decim2Routine, 2, 0x1, "ORVEL_decim2", orvelSilenceFirstBuffer};
constinit const CORVELKernel ORVEL_decim2s = {decim2sRoutine, 2, 0x1, "ORVEL_decim2s", orvelSilenceFirstBuffer};

namespace {
const CORVELKernel *const kRateKernels[] = {&ORVEL_interp2, &ORVEL_decim2, &ORVEL_decim2s};
} // namespace

constinit const CORVELKernelArea ORVELRateKernelArea = {
    "rate", kRateKernels, static_cast<int32_t>(sizeof kRateKernels / sizeof kRateKernels[0])};

} // namespace tarn
