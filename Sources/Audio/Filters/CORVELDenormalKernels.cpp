/*
 * Adds or writes anti-denormal noise of plus or minus 1e-11. Each routine steps the caller's
 * generator once per sample, takes the sign from bit 23 and stores the last state back, so the
 * next block continues the same sequence. The task routines unpack a kernel task into these calls.
 */
#include "Audio/Filters/CORVELDenormalKernels.h"

#include "Audio/Filters/ORVELArithmeticKernels.h"

#include <cstring>

namespace tarn {
namespace {

// Slightly above 2e-11 / 2^23, so that bit 23 of the generator scales to just over twice the level.
constexpr double kBitScale = 2.38418579101563e-18;

} // namespace

void CORVELDenormalKernels::addNoise(double *out, std::uint32_t *generator, const double *in, int count) {
    if (count < 1)
        return;
    // Working on a local copy and storing it once leaves *generator untouched when count is below
    // 1.
    std::uint32_t r = *generator;
    for (int i = 0; i < count; ++i) {
        r = step(r);
        // Bit 23 masked gives 0 or 8388608, which kBitScale turns into 0 or just over 2e-11, so
        // the output is in - 1e-11 or about in + 1e-11.
        out[i] = (in[i] - 1e-11) + static_cast<double>(r & 0x800000u) * kBitScale;
    }
    *generator = r;
}

void CORVELDenormalKernels::noise(double *out, std::uint32_t *generator, int count) {
    if (count < 1)
        return;
    std::uint32_t r = *generator;
    for (int i = 0; i < count; ++i) {
        r = step(r);
        // The shift leaves 0 or 1, giving -1e-11 or +1e-11.
        out[i] = static_cast<double>((r & 0xFFFFFFu) >> 23) * 2e-11 - 1e-11;
    }
    *generator = r;
}

namespace {

void denormRoutine(const CORVELTask &task) {
    std::uint32_t r;
    // memcpy reads the first four bytes of buffer 1 at any alignment, and the write-back keeps the
    // sequence across blocks.
    std::memcpy(&r, task.data[1], sizeof r);
    CORVELDenormalKernels::addNoise(task.samples(0), &r, task.samples(2), task.intArg);
    std::memcpy(task.data[1], &r, sizeof r);
}

void denormnRoutine(const CORVELTask &task) {
    std::uint32_t r;
    std::memcpy(&r, task.data[1], sizeof r);
    CORVELDenormalKernels::noise(task.samples(0), &r, task.intArg);
    std::memcpy(task.data[1], &r, sizeof r);
}

} // namespace

constinit const CORVELKernel ORVEL_denorm = {denormRoutine, 3, 0x3, "ORVEL_denorm", orvelSilenceFirstBuffer};
constinit const CORVELKernel ORVEL_denormn = {denormnRoutine, 2, 0x3, "ORVEL_denormn", orvelSilenceFirstBuffer};

namespace {
const CORVELKernel *const kDenormalKernels[] = {&ORVEL_denorm, &ORVEL_denormn};
} // namespace

// The count follows the array's size, here 2.
constinit const CORVELKernelArea ORVELDenormalKernelArea = {
    "denormal", kDenormalKernels, static_cast<int32_t>(sizeof kDenormalKernels / sizeof kDenormalKernels[0])};

} // namespace tarn
