// The triode kernel per block of a 352.8 kHz stream (8x oversampling) on each code path, against the same
// equations sample by sample around the C library's ln and exp (the yardstick the kernel's own vectorised pair
// replaced), and the kernel's ln and exp alone against the C library's.

#include "Audio/Filters/CFFTKit.h"
#include "Audio/Filters/CORVELDedozKernels.h"
#include "Audio/Filters/ORVELKernelHelpers.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

using namespace tarn;
using K = CORVELDedozKernels;

namespace {

// The record's initializer sets its first 13 values, and the rest of its `kRecordSize` slots are
// zero. The mode is written as 1 before `prepare` runs on the record.
struct Block {
    double record[K::kRecordSize] = {58.5, 1.23, 659, 267, 1849, 0.5, 5.5, 180, 1.0, 0.6216, 0.0, 0.5012, 0.5012};
    std::vector<double> s, h, y;

    explicit Block(int n) : s(n), h(n), y(n) {
        writeRecordInt32(record, K::kMode, 1);
        K::prepare(record);
        for (int i = 0; i < n; ++i) {
            // `s` and `h` are the cosine and sine of the same two tones. Their joint magnitude is
            // at most 0.8 + 0.1 = 0.9.
            s[i] = 0.8 * std::cos(0.013 * i) + 0.1 * std::cos(0.21 * i);
            h[i] = 0.8 * std::sin(0.013 * i) + 0.1 * std::sin(0.21 * i);
        }
    }
};

// The selected code path is saved and restored at the end, so later benchmarks run on the path
// that was active before. An unavailable path skips the benchmark.
void runKernel(benchmark::State &state, CFFTKit::ECodePath path) {
    if (!CFFTKit::isAvailable(path)) {
        state.SkipWithError("code path not available");
        return;
    }
    const CFFTKit::ECodePath saved = CFFTKit::codePath();
    CFFTKit::selectCodePath(path);
    Block b(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        // The kernel reads and writes `n` samples per call, with `n` taken from `range(0)`.
        K::process(b.y.data(), b.record, b.s.data(), b.h.data(), static_cast<int>(b.y.size()));
        benchmark::DoNotOptimize(b.y.data());
    }
    // Items are samples, so every benchmark here reports a per-sample rate.
    state.SetItemsProcessed(state.iterations() * state.range(0));
    CFFTKit::selectCodePath(saved);
}

void BM_DedozSSE2(benchmark::State &state) { runKernel(state, CFFTKit::ECodePath::sse2); }
void BM_DedozAVX2(benchmark::State &state) { runKernel(state, CFFTKit::ECodePath::avx2); }
void BM_DedozAVX512(benchmark::State &state) { runKernel(state, CFFTKit::ECodePath::avx512); }

void BM_DedozLibrary(benchmark::State &state) {
    Block b(static_cast<int>(state.range(0)));
    const double *r = b.record;
    for (auto _ : state) {
        for (std::size_t i = 0; i < b.y.size(); ++i) {
            const double s = b.s[i], h = b.h[i];
            // `1e-20` keeps `e` above zero, and the clamp keeps it at least 1. With these inputs
            // the magnitude never passes 0.9, so `e` is always 1.0 here.
            double e = std::sqrt(h * h + s * s) + 1e-20;
            e = e < 1.0 ? 1.0 : e;
            const double ia = (r[K::kCurrentSwing] * h) / e + r[K::kI0];
            const double ep = (r[K::kVoltageSwing] * s) / e + r[K::kVBias];
            const double e1 = std::exp(std::log(ia * r[K::kKG1]) * r[K::kInvX]);
            const double eg = (std::log(std::exp(e1 * r[K::kKP] / ep) - 1.0) * r[K::kInvKP] - r[K::kInvMu]) *
                              std::sqrt(ep * ep + r[K::kKVB]);
            const double v = ((eg - r[K::kEg0]) * r[K::kOutScale]) * e;
            // A result that is not finite, for instance after a log of a non-positive value, is
            // written as 0.
            b.y[i] = std::isfinite(v) ? v : 0.0;
        }
        benchmark::DoNotOptimize(b.y.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// `x` runs from 0.01 to 0.01 + 0.37 × 511 = 189.08. The kernel's log and then its exp are applied
// in place on `y`, a round trip back to `x`.
void BM_OwnLnExp(benchmark::State &state) {
    std::vector<double> x(512), y(512);
    for (int i = 0; i < 512; ++i)
        x[i] = 0.01 + 0.37 * i;
    for (auto _ : state) {
        K::log(y.data(), x.data(), 512);
        K::exp(y.data(), y.data(), 512);
        benchmark::DoNotOptimize(y.data());
    }
    state.SetItemsProcessed(state.iterations() * 512);
}

void BM_LibraryLnExp(benchmark::State &state) {
    std::vector<double> x(512), y(512);
    for (int i = 0; i < 512; ++i)
        x[i] = 0.01 + 0.37 * i;
    for (auto _ : state) {
        // This is the same round trip through the C library, one sample at a time.
        for (int i = 0; i < 512; ++i)
            y[i] = std::exp(std::log(x[i]));
        benchmark::DoNotOptimize(y.data());
    }
    state.SetItemsProcessed(state.iterations() * 512);
}

} // namespace

// Each kernel path and the library loop run on 64 and on 4096 samples.
BENCHMARK(BM_DedozSSE2)->Arg(64)->Arg(4096);
BENCHMARK(BM_DedozAVX2)->Arg(64)->Arg(4096);
BENCHMARK(BM_DedozAVX512)->Arg(64)->Arg(4096);
BENCHMARK(BM_DedozLibrary)->Arg(64)->Arg(4096);
BENCHMARK(BM_OwnLnExp);
BENCHMARK(BM_LibraryLnExp);
