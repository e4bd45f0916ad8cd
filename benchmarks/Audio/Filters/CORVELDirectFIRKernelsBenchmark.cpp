// The direct FIR on a block of dense input with the resampler's soft low-pass length (54 taps), on each code path:
// every output, and only the outputs that a two-times decimator after it keeps (parity 0 and parity 1 with the
// first output).

#include "Audio/Filters/CFFTKit.h"
#include "Audio/Filters/CORVELDirectFIRKernels.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

using namespace tarn;
using K = CORVELDirectFIRKernels;

namespace {

constexpr int kTaps = 54;

// parity -1: every output.
void runKernel(benchmark::State &state, CFFTKit::ECodePath path, int parity) {
    if (!CFFTKit::isAvailable(path)) {
        state.SkipWithError("code path not available");
        return;
    }
    // The active code path is restored after the run, so the choice made here does not leak into
    // the next benchmark.
    const CFFTKit::ECodePath saved = CFFTKit::codePath();
    CFFTKit::selectCodePath(path);
    const int n = static_cast<int>(state.range(0));
    // `x` holds `n + kTaps - 1` samples, so each of the n outputs has a full history of 54 inputs.
    // For n = 512 that is 565 input samples.
    std::vector<double> x(n + kTaps - 1), h(kTaps), y(n);
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = 0.8 * std::cos(0.013 * double(i)) + 0.1 * std::cos(0.21 * double(i));
    // The taps `sin(0.3(k+1))/(k+1)` shrink with k and are nonzero for these k.
    for (int k = 0; k < kTaps; ++k)
        h[k] = std::sin(0.3 * (k + 1)) / (k + 1);
    for (auto _ : state) {
        // A negative parity computes every output. Otherwise `processKept` is called with parity 0
        // or 1.
        if (parity < 0)
            K::process(y.data(), x.data(), h.data(), kTaps, n);
        else
            K::processKept(y.data(), x.data(), h.data(), kTaps, n, parity);
        benchmark::DoNotOptimize(y.data());
    }
    // Items count all n positions even for the kept variants, so those figures compare per input
    // block rather than per output computed.
    state.SetItemsProcessed(state.iterations() * state.range(0));
    CFFTKit::selectCodePath(saved);
}

void BM_DirectFIRFullSSE2(benchmark::State &state) { runKernel(state, CFFTKit::ECodePath::sse2, -1); }
void BM_DirectFIRKeptEvenSSE2(benchmark::State &state) { runKernel(state, CFFTKit::ECodePath::sse2, 0); }
void BM_DirectFIRKeptOddSSE2(benchmark::State &state) { runKernel(state, CFFTKit::ECodePath::sse2, 1); }
void BM_DirectFIRFullAVX2(benchmark::State &state) { runKernel(state, CFFTKit::ECodePath::avx2, -1); }
void BM_DirectFIRKeptEvenAVX2(benchmark::State &state) { runKernel(state, CFFTKit::ECodePath::avx2, 0); }
void BM_DirectFIRKeptOddAVX2(benchmark::State &state) { runKernel(state, CFFTKit::ECodePath::avx2, 1); }
void BM_DirectFIRFullAVX512(benchmark::State &state) { runKernel(state, CFFTKit::ECodePath::avx512, -1); }
void BM_DirectFIRKeptEvenAVX512(benchmark::State &state) { runKernel(state, CFFTKit::ECodePath::avx512, 0); }
void BM_DirectFIRKeptOddAVX512(benchmark::State &state) { runKernel(state, CFFTKit::ECodePath::avx512, 1); }

} // namespace

// Every variant runs on 512 and on 1024 outputs.
BENCHMARK(BM_DirectFIRFullSSE2)->Arg(512)->Arg(1024);
BENCHMARK(BM_DirectFIRKeptEvenSSE2)->Arg(512)->Arg(1024);
BENCHMARK(BM_DirectFIRKeptOddSSE2)->Arg(512)->Arg(1024);
BENCHMARK(BM_DirectFIRFullAVX2)->Arg(512)->Arg(1024);
BENCHMARK(BM_DirectFIRKeptEvenAVX2)->Arg(512)->Arg(1024);
BENCHMARK(BM_DirectFIRKeptOddAVX2)->Arg(512)->Arg(1024);
BENCHMARK(BM_DirectFIRFullAVX512)->Arg(512)->Arg(1024);
BENCHMARK(BM_DirectFIRKeptEvenAVX512)->Arg(512)->Arg(1024);
BENCHMARK(BM_DirectFIRKeptOddAVX512)->Arg(512)->Arg(1024);
