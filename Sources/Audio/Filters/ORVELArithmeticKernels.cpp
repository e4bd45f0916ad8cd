/*
 * Implements the element-wise arithmetic, fill, copy and cross-fade kernels as task routines,
 * together with the shared silence helpers, and lists every one of them in the arithmetic area.
 * Most routines pass a per-index lambda to elementwise. It evaluates a group of indices before
 * storing them, so the output may alias an input. The cross-fade pair shares a three-double
 * record: xfadei seeds a sine recurrence, and xfade advances it once per sample and writes it back
 * for the next block.
 */
#include "Audio/Filters/ORVELArithmeticKernels.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <numbers>

namespace tarn {

namespace {

// Runs value(i) for i below n and stores it in out[i]. Each group of eight reads all its inputs into locals
// before it stores, so the compiler vectorises the group whether or not out is one of the inputs, and every
// element is computed exactly as in the plain loop.
template <class Value>
inline void elementwise(double *out, int32_t n, Value value) {
    int32_t i = 0;
    // Handles full groups of eight first. For example, n = 21 runs two groups covering indices 0
    // to 15, and the tail loop finishes 16 to 20.
    for (; i + 8 <= n; i += 8) {
        double t[8];
        for (int j = 0; j < 8; ++j)
            t[j] = value(i + j);
        for (int j = 0; j < 8; ++j)
            out[i + j] = t[j];
    }
    // The tail is empty when n is a multiple of eight, and the whole routine does nothing when n
    // is below 1.
    for (; i < n; ++i)
        out[i] = value(i);
}

void copyRoutine(const CORVELTask &task) {
    const int32_t n = task.intArg;
    if (n < 1)
        return;
    double *out = task.samples(0);
    const double *in = task.samples(1);
    // When both handles refer to the same buffer, the data is already in place.
    if (out == in)
        return;
    const size_t bytes = static_cast<size_t>(n) * sizeof(double);
    const auto o = reinterpret_cast<uintptr_t>(out);
    const auto s = reinterpret_cast<uintptr_t>(in);
    // memcpy is used only when the two byte ranges do not overlap. Overlapping ranges go through
    // the element-by-element loop below.
    if (o + bytes <= s || s + bytes <= o) {
        std::memcpy(out, in, bytes);
        return;
    }
    for (int32_t i = 0; i < n; ++i)
        out[i] = in[i];
}

void addcidRoutine(const CORVELTask &task) {
    double *out = task.samples(0);
    // The constant is read once before the loop, so if buffer 1 is buffer 0, writing out[0] does
    // not change the value added to the later elements.
    const double c = *task.samples(1);
    elementwise(out, task.intArg, [=](int32_t i) { return out[i] + c; });
}

void add2Routine(const CORVELTask &task) {
    const double *a = task.samples(1), *b = task.samples(2);
    elementwise(task.samples(0), task.intArg, [=](int32_t i) { return a[i] + b[i]; });
}

void add2iRoutine(const CORVELTask &task) {
    double *out = task.samples(0);
    const double *a = task.samples(1);
    elementwise(out, task.intArg, [=](int32_t i) { return out[i] + a[i]; });
}

void add3Routine(const CORVELTask &task) {
    const double *a = task.samples(1), *b = task.samples(2), *c = task.samples(3);
    elementwise(task.samples(0), task.intArg, [=](int32_t i) { return (a[i] + b[i]) + c[i]; });
}

void add4Routine(const CORVELTask &task) {
    const double *a = task.samples(1), *b = task.samples(2), *c = task.samples(3), *d = task.samples(4);
    elementwise(task.samples(0), task.intArg, [=](int32_t i) { return ((a[i] + b[i]) + c[i]) + d[i]; });
}

void add2mul1cRoutine(const CORVELTask &task) {
    const double *a = task.samples(1), *b = task.samples(2);
    const double c = task.realArg;
    elementwise(task.samples(0), task.intArg, [=](int32_t i) { return a[i] * c + b[i]; });
}

void mixRoutine(const CORVELTask &task) {
    const double *a = task.samples(1), *b = task.samples(2);
    const double c = task.realArg;
    // Blends a and b: c = 1 gives a, c = 0 gives b, and c = 0.25 with a = 4 and b = 0 gives 1.
    elementwise(task.samples(0), task.intArg, [=](int32_t i) { return (a[i] - b[i]) * c + b[i]; });
}

void add2mulRoutine(const CORVELTask &task) {
    const double *a = task.samples(1), *b = task.samples(2);
    const double c = task.realArg;
    elementwise(task.samples(0), task.intArg, [=](int32_t i) { return (a[i] + b[i]) * c; });
}

void add3mulRoutine(const CORVELTask &task) {
    const double *a = task.samples(1), *b = task.samples(2), *d = task.samples(3);
    const double c = task.realArg;
    elementwise(task.samples(0), task.intArg, [=](int32_t i) { return ((a[i] + b[i]) + d[i]) * c; });
}

void mulcRoutine(const CORVELTask &task) {
    const double *a = task.samples(1);
    const double c = task.realArg;
    elementwise(task.samples(0), task.intArg, [=](int32_t i) { return a[i] * c; });
}

void mul2Routine(const CORVELTask &task) {
    const double *a = task.samples(1), *b = task.samples(2);
    elementwise(task.samples(0), task.intArg, [=](int32_t i) { return a[i] * b[i]; });
}

void mul2addiRoutine(const CORVELTask &task) {
    double *out = task.samples(0);
    const double *a = task.samples(1), *b = task.samples(2);
    // Reads out[i] as the accumulator inside the lambda, so the product is added to the old
    // contents of the element.
    elementwise(out, task.intArg, [=](int32_t i) { return a[i] * b[i] + out[i]; });
}

void fill0Routine(const CORVELTask &task) {
    if (task.intArg >= 1)
        std::memset(task.data[0], 0, static_cast<size_t>(task.intArg) * sizeof(double));
}

void fillWithPattern(uint64_t *out, int32_t n, uint64_t pattern) {
    for (int32_t i = 0; i < n; ++i)
        out[i] = pattern;
}

void fillcRoutine(const CORVELTask &task) {
    uint64_t pattern;
    // Copying the bits rather than the value makes the fill bit-exact, including the sign of zero.
    std::memcpy(&pattern, &task.realArg, sizeof pattern);
    fillWithPattern(static_cast<uint64_t *>(task.data[0]), task.intArg, pattern);
}

void filldRoutine(const CORVELTask &task) {
    uint64_t pattern;
    // The pattern is the first element of buffer 1, taken once for the whole fill.
    std::memcpy(&pattern, task.data[1], sizeof pattern);
    fillWithPattern(static_cast<uint64_t *>(task.data[0]), task.intArg, pattern);
}

// A length below one sample is taken as one: the weight then flips at once, and the record is never left
// unwritten for a caller that asked for an immediate fade.
void xfadeiRoutine(const CORVELTask &task) {
    const int32_t n = task.intArg < 1 ? 1 : task.intArg;
    // The phase c sets the direction of the fade. With c = 0, phi is pi/2 and s starts at 0.5, so
    // the output begins entirely at b. With c = 0.5, phi is 3pi/2 and the output begins at a.
    const double phi = (2.0 * task.realArg + 0.5) * std::numbers::pi;
    // Half a sine period spans n samples, so s moves from +0.5 to -0.5, or back, over the fade.
    // Example: n = 2 and c = 0 give s = 0.5, 0, -0.5, which is b, then an equal mix, then a.
    const double w = std::numbers::pi / n;
    double *record = task.samples(0);
    record[0] = std::sin(phi) * 0.5;
    record[1] = std::sin(phi - w) * 0.5;
    // This value is 2 cos(w), the coefficient of the recurrence s' = s * k - s_prev.
    record[2] = std::cos(w) + std::cos(w);
}

void xfadeRoutine(const CORVELTask &task) {
    double *out = task.samples(0);
    double *record = task.samples(1);
    const double *a = task.samples(2), *b = task.samples(3);
    double s = record[0], previous = record[1];
    const double k = record[2];
    for (int32_t i = 0; i < task.intArg; ++i) {
        // The two weights always sum to 1, so equal inputs pass through unchanged at every point
        // of the fade.
        out[i] = (0.5 - s) * a[i] + (s + 0.5) * b[i];
        const double next = s * k - previous;
        previous = s;
        s = next;
    }
    // The phase is saved so that a fade spread over several blocks continues without a jump.
    record[0] = s;
    record[1] = previous;
}

} // namespace

void orvelSilenceFirstBuffer(const CORVELTask &task) {
    if (task.data[0] != nullptr && task.intArg >= 1)
        std::memset(task.data[0], 0, static_cast<size_t>(task.intArg) * sizeof(double));
}

void orvelSilencePairOutput(const CORVELTask &task) {
    if (task.data[0] != nullptr && task.intArg >= 1)
        std::memset(task.data[0], 0, 2 * static_cast<size_t>(task.intArg) * sizeof(double));
}

// Each entry pairs a routine with its name and its silence routine. Every entry here except xfadei
// uses the helper that clears n samples of buffer 0.
constinit const CORVELKernel ORVEL_copy = {copyRoutine, 2, 0x1, "ORVEL_copy", orvelSilenceFirstBuffer};
constinit const CORVELKernel ORVEL_addcid = {addcidRoutine, 2, 0x1, "ORVEL_addcid", orvelSilenceFirstBuffer};
constinit const CORVELKernel ORVEL_add2 = {add2Routine, 3, 0x1, "ORVEL_add2", orvelSilenceFirstBuffer};
constinit const CORVELKernel ORVEL_add2i = {add2iRoutine, 2, 0x1, "ORVEL_add2i", orvelSilenceFirstBuffer};
constinit const CORVELKernel ORVEL_add3 = {add3Routine, 4, 0x1, "ORVEL_add3", orvelSilenceFirstBuffer};
constinit const CORVELKernel ORVEL_add4 = {add4Routine, 5, 0x1, "ORVEL_add4", orvelSilenceFirstBuffer};
constinit const CORVELKernel ORVEL_add2mul1c = {add2mul1cRoutine, 3, 0x1, "ORVEL_add2mul1c", orvelSilenceFirstBuffer};
constinit const CORVELKernel ORVEL_mix = {mixRoutine, 3, 0x1, "ORVEL_mix", orvelSilenceFirstBuffer};
constinit const CORVELKernel ORVEL_add2mul = {add2mulRoutine, 3, 0x1, "ORVEL_add2mul", orvelSilenceFirstBuffer};
constinit const CORVELKernel ORVEL_add3mul = {add3mulRoutine, 4, 0x1, "ORVEL_add3mul", orvelSilenceFirstBuffer};
constinit const CORVELKernel ORVEL_mulc = {mulcRoutine, 2, 0x1, "ORVEL_mulc", orvelSilenceFirstBuffer};
constinit const CORVELKernel ORVEL_mul2 = {mul2Routine, 3, 0x1, "ORVEL_mul2", orvelSilenceFirstBuffer};
constinit const CORVELKernel ORVEL_mul2addi = {mul2addiRoutine, 3, 0x1, "ORVEL_mul2addi", orvelSilenceFirstBuffer};
constinit const CORVELKernel ORVEL_fill0 = {fill0Routine, 1, 0x1, "ORVEL_fill0", orvelSilenceFirstBuffer};
constinit const CORVELKernel ORVEL_fillc = {fillcRoutine, 1, 0x1, "ORVEL_fillc", orvelSilenceFirstBuffer};
constinit const CORVELKernel ORVEL_filld = {filldRoutine, 2, 0x1, "ORVEL_filld", orvelSilenceFirstBuffer};
// A record that cannot be written has nothing to silence; the fade that reads it is silenced instead.
constinit const CORVELKernel ORVEL_xfadei = {xfadeiRoutine, 1, 0x1, "ORVEL_xfadei", nullptr};
constinit const CORVELKernel ORVEL_xfade = {xfadeRoutine, 4, 0x3, "ORVEL_xfade", orvelSilenceFirstBuffer};

namespace {

// The area's count is computed from the size of this array, so adding a pointer here is enough to
// register a kernel. It now holds 18 kernels.
const CORVELKernel *const kArithmeticKernels[] = {
    &ORVEL_copy,      &ORVEL_addcid, &ORVEL_add2,    &ORVEL_add2i,   &ORVEL_add3,   &ORVEL_add4,
    &ORVEL_add2mul1c, &ORVEL_mix,    &ORVEL_add2mul, &ORVEL_add3mul, &ORVEL_mulc,   &ORVEL_mul2,
    &ORVEL_mul2addi,  &ORVEL_fill0,  &ORVEL_fillc,   &ORVEL_filld,   &ORVEL_xfadei, &ORVEL_xfade,
};

} // namespace

constinit const CORVELKernelArea ORVELArithmeticKernelArea = {
    "arithmetic", kArithmeticKernels, static_cast<int32_t>(sizeof kArithmeticKernels / sizeof kArithmeticKernels[0])};

} // namespace tarn
