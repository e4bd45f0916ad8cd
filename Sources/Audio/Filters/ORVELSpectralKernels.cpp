#include "Audio/Filters/ORVELSpectralKernels.h"

#include "Audio/Filters/CFFTKit.h"
#include "Audio/Filters/ORVELArithmeticKernels.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace tarn {

namespace {

constexpr int32_t kCountMask = 0xFFFFFF;
// 2^k beyond this would not fit any buffer a handle can reach.
constexpr uint32_t kMaxShift = 24;

uint32_t shiftOf(int32_t intArg) { return static_cast<uint32_t>(intArg) >> 24; }

void rdftfRoutine(const CORVELTask &task) {
    CFFTKit::forward(task.samples(0), static_cast<const SFFTKitDescription *>(task.data[1]), task.data[2]);
}

void rdftiRoutine(const CORVELTask &task) {
    CFFTKit::inverse(task.samples(0), static_cast<const SFFTKitDescription *>(task.data[1]), task.data[2]);
}

void convacquireRoutine(const CORVELTask &task) {
    const int32_t count = task.intArg & kCountMask;
    const uint32_t k = shiftOf(task.intArg);
    if (count < 1 || k > kMaxShift)
        return;
    const int32_t half = int32_t{1} << k;
    double *frame = task.samples(0);
    double *previous = task.samples(1);
    const double *input = task.samples(2);
    const double g = task.realArg;
    for (int32_t i = 0; i < count; ++i) {
        const double x = input[i] * g;
        frame[i + half] = previous[i];
        previous[i] = x;
        frame[i] = x;
    }
}

// A frame whose input is missing is filled as if the input had been silent.
void convacquireSilence(const CORVELTask &task) {
    const int32_t count = task.intArg & kCountMask;
    const uint32_t k = shiftOf(task.intArg);
    if (count < 1 || k > kMaxShift)
        return;
    const int32_t half = int32_t{1} << k;
    double *frame = task.samples(0);
    double *previous = task.samples(1);
    for (int32_t i = 0; i < count; ++i) {
        if (frame != nullptr) {
            frame[i + half] = previous != nullptr ? previous[i] : 0.0;
            frame[i] = 0.0;
        }
        if (previous != nullptr)
            previous[i] = 0.0;
    }
}

int32_t firstBinOf(double realArg) {
    const double first = std::floor(realArg + 0.5);
    return first >= 0.0 && first <= double(kCountMask) ? static_cast<int32_t>(first) : -1;
}

void convmultRoutine(const CORVELTask &task) {
    const uint32_t k = shiftOf(task.intArg);
    if (k > kMaxShift)
        return;
    CFFTKit::multiplyBins(task.samples(0), task.samples(1), task.samples(2), firstBinOf(task.realArg),
                          task.intArg & kCountMask, int32_t{1} << k);
}

void convmultaddRoutine(const CORVELTask &task) {
    const uint32_t k = shiftOf(task.intArg);
    if (k > kMaxShift)
        return;
    CFFTKit::multiplyAddBins(task.samples(0), task.samples(1), task.samples(2), firstBinOf(task.realArg),
                             task.intArg & kCountMask, int32_t{1} << k);
}

// A product with a missing factor is zero over the range.
void convmultSilence(const CORVELTask &task) {
    const uint32_t k = shiftOf(task.intArg);
    double *out = task.samples(0);
    if (out == nullptr || k > kMaxShift)
        return;
    const int32_t pairs = int32_t{1} << k;
    int32_t first = firstBinOf(task.realArg);
    int32_t count = task.intArg & kCountMask;
    if (first < 0 || count < 1 || first + count > pairs + 1)
        return;
    if (first == 0) {
        out[0] = 0.0;
        ++first;
        --count;
    }
    if (count > 0 && first + count == pairs + 1) {
        out[1] = 0.0;
        --count;
    }
    if (count > 0)
        std::memset(out + 2 * first, 0, static_cast<size_t>(count) * 2 * sizeof(double));
}

} // namespace

constinit const CORVELKernel ORVEL_convacquire = {convacquireRoutine, 3, 0x3, "ORVEL_convacquire", convacquireSilence};
constinit const CORVELKernel ORVEL_convmult = {convmultRoutine, 3, 0x1, "ORVEL_convmult", convmultSilence};
// Adding a product with a missing factor adds nothing.
constinit const CORVELKernel ORVEL_convmultadd = {convmultaddRoutine, 3, 0x1, "ORVEL_convmultadd", nullptr};
// A frame that cannot be transformed is silenced over the L doubles that the integer argument carries.
constinit const CORVELKernel ORVEL_rdftf = {rdftfRoutine, 3, 0x7, "ORVEL_rdftf", orvelSilenceFirstBuffer};
constinit const CORVELKernel ORVEL_rdfti = {rdftiRoutine, 3, 0x7, "ORVEL_rdfti", orvelSilenceFirstBuffer};

namespace {

const CORVELKernel *const kSpectralKernels[] = {
    &ORVEL_convacquire, &ORVEL_convmult, &ORVEL_convmultadd, &ORVEL_rdftf, &ORVEL_rdfti,
};

} // namespace

constinit const CORVELKernelArea ORVELSpectralKernelArea = {
    "spectral", kSpectralKernels, static_cast<int32_t>(sizeof kSpectralKernels / sizeof kSpectralKernels[0])};

} // namespace tarn
