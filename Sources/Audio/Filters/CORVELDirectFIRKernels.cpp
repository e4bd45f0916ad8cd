#include "Audio/Filters/CORVELDirectFIRKernels.h"

#include "Audio/Filters/CFFTKit.h"
#include "Audio/Filters/CORVELDirectFIRKernelsAVX2.h"
#include "Audio/Filters/CORVELDirectFIRKernelsRun.h"
#include "Audio/Filters/CORVELDirectFIRKernelsSSE2.h"

#include <cmath>
#include <cstring>

namespace tarn {

namespace {

// The code path follows the FFT kit's choice, so one switch serves every vectorised kernel.
const SORVELDirectFIRPath &currentPath() {
    return CFFTKit::codePath() == CFFTKit::ECodePath::avx2 ? CORVELDirectFIRKernelsAVX2::path()
                                                           : CORVELDirectFIRKernelsSSE2::path();
}

// The tap count and history of a firdirect task; false for a real argument outside their ranges.
bool shapeOf(const CORVELTask &task, int32_t &taps, int32_t &history) {
    const double packed = task.realArg;
    if (!(packed >= 0.0 && packed < 65536.0 * (CORVELDirectFIRKernels::kMaxHistory + 1.0)) ||
        packed != std::floor(packed))
        return false;
    const int64_t bits = static_cast<int64_t>(packed);
    taps = static_cast<int32_t>(bits & 0xFFFF);
    history = static_cast<int32_t>(bits >> 16);
    return taps >= 1 && taps <= CORVELDirectFIRKernels::kMaxTaps && history >= taps - 1;
}

void firdirectRoutine(const CORVELTask &task) {
    int32_t taps = 0, history = 0;
    const int32_t count = task.intArg;
    if (count < 1 || !shapeOf(task, taps, history))
        return;
    double *window = task.samples(1);
    std::memcpy(window + history, task.samples(2), static_cast<size_t>(count) * sizeof(double));
    CORVELDirectFIRKernels::process(task.samples(0), window, task.samples(3), taps, count);
}

// A block whose buffers are not all there gives silence and enters the window as silence.
void firdirectSilence(const CORVELTask &task) {
    int32_t taps = 0, history = 0;
    const int32_t count = task.intArg;
    if (count < 1 || !shapeOf(task, taps, history))
        return;
    if (task.data[0] != nullptr)
        std::memset(task.data[0], 0, static_cast<size_t>(count) * sizeof(double));
    if (task.data[1] != nullptr)
        std::memset(task.samples(1) + history, 0, static_cast<size_t>(count) * sizeof(double));
}

} // namespace

void CORVELDirectFIRKernels::process(double *y, const double *x, const double *h, int32_t taps, int32_t count) {
    if (count > 0 && taps > 0)
        currentPath().process(y, x, h, taps, count);
}

constinit const CORVELKernel ORVEL_firdirect = {firdirectRoutine, 4, 0x3, "ORVEL_firdirect", firdirectSilence};

namespace {
const CORVELKernel *const kDirectFIRKernels[] = {&ORVEL_firdirect};
} // namespace

constinit const CORVELKernelArea ORVELDirectFIRKernelArea = {
    "direct FIR", kDirectFIRKernels, static_cast<int32_t>(sizeof kDirectFIRKernels / sizeof kDirectFIRKernels[0])};

} // namespace tarn
