#include "Audio/Filters/CORVELDirectFIRKernels.h"

#include "Audio/Filters/CFFTKit.h"
#include "Audio/Filters/CORVELDirectFIRKernelsAVX2.h"
#include "Audio/Filters/CORVELDirectFIRKernelsAVX512.h"
#include "Audio/Filters/CORVELDirectFIRKernelsRun.h"
#include "Audio/Filters/CORVELDirectFIRKernelsSSE2.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace tarn {

namespace {

// The code path follows the FFT kit's choice, so one switch serves every vectorised kernel.
const SORVELDirectFIRPath &currentPath() {
    switch (CFFTKit::codePath()) {
    case CFFTKit::ECodePath::avx512:
        return CORVELDirectFIRKernelsAVX512::path();
    case CFFTKit::ECodePath::avx2:
        return CORVELDirectFIRKernelsAVX2::path();
    default:
        return CORVELDirectFIRKernelsSSE2::path();
    }
}

// Outputs per pass of the zero-stuffed form, whose scratch arrays live on the stack.
constexpr int32_t kPiece = 512;

// 0 when the samples x[0], x[2], ... below n are all zero (either sign), 1 when x[1], x[3], ... are (0 when both
// are), -1 when neither are. The bits are gathered in runs that vectorise, with a look after each run.
int32_t zeroParity(const double *x, int32_t n) {
    constexpr int32_t kRun = 64;
    uint64_t even = 0, odd = 0;
    int32_t i = 0;
    for (; i + kRun <= n; i += kRun) {
        for (int32_t k = 0; k < kRun; k += 2) {
            even |= std::bit_cast<uint64_t>(x[i + k]);
            odd |= std::bit_cast<uint64_t>(x[i + k + 1]);
        }
        // Shifting drops the sign bits.
        if ((even << 1) != 0 && (odd << 1) != 0)
            return -1;
    }
    for (; i < n; ++i)
        ((i & 1) != 0 ? odd : even) |= std::bit_cast<uint64_t>(x[i]);
    return (even << 1) == 0 ? 0 : ((odd << 1) == 0 ? 1 : -1);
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

// Keep: -1 for every output, 0 or 1 for only the outputs of that parity, those that a decimator after it keeps.
template <int32_t Keep>
void firdirectRoutine(const CORVELTask &task) {
    int32_t taps = 0, history = 0;
    const int32_t count = task.intArg;
    if (count < 1 || !shapeOf(task, taps, history))
        return;
    double *window = task.samples(1);
    std::memcpy(window + history, task.samples(2), static_cast<size_t>(count) * sizeof(double));
    if constexpr (Keep < 0)
        CORVELDirectFIRKernels::process(task.samples(0), window, task.samples(3), taps, count);
    else
        CORVELDirectFIRKernels::processKept(task.samples(0), window, task.samples(3), taps, count, Keep);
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

namespace {

// Every other sample of x is zero (a zero-stuffed signal; `zeros` is the parity of the zero ones): each output
// meets only the taps of one parity, so the even and the odd outputs are two FIRs of half the taps over the
// compacted samples. Only products of exact zeros are left out, so the sums come out as the full ones do.
// `keep` as for CORVELDirectFIRKernels::processKept, or -1 for every output.
void processStuffed(const SORVELDirectFIRPath &path, double *y, const double *x, const double *g, int32_t taps,
                    int32_t count, int32_t zeros, int32_t keep) {
    const int32_t e = 1 - zeros;
    int32_t phaseTaps[2], skip[2];
    double phaseG[2][CORVELDirectFIRKernels::kMaxTaps / 2 + 1];
    for (int32_t c = 0; c < 2; ++c) {
        const int32_t first = (e - c) & 1;
        phaseTaps[c] = (taps - first + 1) / 2;
        for (int32_t m = 0; m < phaseTaps[c]; ++m)
            phaseG[c][m] = g[2 * m + first];
        skip[c] = c == 1 && e == 0 ? 1 : 0;
    }
    double u[kPiece / 2 + CORVELDirectFIRKernels::kMaxTaps / 2 + 2], even[kPiece / 2], odd[kPiece / 2];
    double *phaseOut[2] = {even, odd};
    for (int32_t i0 = 0; i0 < count; i0 += kPiece) {
        const int32_t n = count - i0 < kPiece ? count - i0 : kPiece;
        const int32_t compacted = (n + taps - 1 - e + 1) / 2;
        const double *in = x + i0 + e;
        for (int32_t q = 0; q < compacted; ++q)
            u[q] = in[2 * q];
        for (int32_t c = 0; c < 2; ++c) {
            const int32_t outputs = keep < 0 || c == keep ? (n - c + 1) / 2 : 0;
            if (phaseTaps[c] > 0)
                path.process(phaseOut[c], u + skip[c], phaseG[c], phaseTaps[c], outputs);
            else
                for (int32_t r = 0; r < outputs; ++r)
                    phaseOut[c][r] = 0.0;
        }
        double *out = y + i0;
        if (keep < 0) {
            for (int32_t r = 0; r < n / 2; ++r) {
                out[2 * r] = even[r];
                out[2 * r + 1] = odd[r];
            }
            if ((n & 1) != 0)
                out[n - 1] = even[n / 2];
            continue;
        }
        const double *kept = phaseOut[keep];
        for (int32_t i = 0; i < n; ++i)
            out[i] = (i & 1) == keep ? kept[i / 2] : 0.0;
    }
}

// The sums of a path over the reversed impulse g, after the form the input takes.
void processOutputs(double *y, const double *x, const double *h, int32_t taps, int32_t count, int32_t keep) {
    const SORVELDirectFIRPath &path = currentPath();
    // The path sums g[j] x[i + j]: the impulse reversed, oldest sample first.
    double g[CORVELDirectFIRKernels::kMaxTaps];
    for (int32_t j = 0; j < taps; ++j)
        g[j] = h[taps - 1 - j];
    const int32_t span = count + taps - 1;
    const int32_t zeros = zeroParity(x, span);
    if (zeros >= 0 && taps >= 2) {
        processStuffed(path, y, x, g, taps, count, zeros, keep);
        return;
    }
    if (keep < 0) {
        path.process(y, x, g, taps, count);
        return;
    }
    // The kept outputs of dense input: the path splits x into its even and odd samples, run by run, so
    // that it sums contiguous vectors.
    constexpr int32_t run = SORVELDirectFIRPath::kKeptRun;
    double scratch[SORVELDirectFIRPath::kKeptScratch + CORVELDirectFIRKernels::kMaxTaps];
    for (int32_t i0 = 0; i0 < count; i0 += run)
        path.processKept(y + i0, x + i0, g, taps, count - i0 < run ? count - i0 : run, keep, scratch);
}

} // namespace

void CORVELDirectFIRKernels::process(double *y, const double *x, const double *h, int32_t taps, int32_t count) {
    if (count < 1 || taps < 1 || taps > kMaxTaps)
        return;
    processOutputs(y, x, h, taps, count, -1);
}

void CORVELDirectFIRKernels::processKept(double *y, const double *x, const double *h, int32_t taps, int32_t count,
                                         int32_t parity) {
    if (count < 1 || taps < 1 || taps > kMaxTaps)
        return;
    processOutputs(y, x, h, taps, count, parity & 1);
}

constinit const CORVELKernel ORVEL_firdirect = {firdirectRoutine<-1>, 4, 0x3, "ORVEL_firdirect", firdirectSilence};
constinit const CORVELKernel ORVEL_firdirecteven = {firdirectRoutine<0>, 4, 0x3, "ORVEL_firdirecteven",
                                                    firdirectSilence};
constinit const CORVELKernel ORVEL_firdirectodd = {firdirectRoutine<1>, 4, 0x3, "ORVEL_firdirectodd", firdirectSilence};

namespace {
const CORVELKernel *const kDirectFIRKernels[] = {&ORVEL_firdirect, &ORVEL_firdirecteven, &ORVEL_firdirectodd};
} // namespace

constinit const CORVELKernelArea ORVELDirectFIRKernelArea = {
    "direct FIR", kDirectFIRKernels, static_cast<int32_t>(sizeof kDirectFIRKernels / sizeof kDirectFIRKernels[0])};

} // namespace tarn
