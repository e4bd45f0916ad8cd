// Real FFT of the kit against FFTW, per order and direction. The kit transforms in place; FFTW runs its
// preferred out-of-place r2c/c2r plans made with FFTW_MEASURE. Each loop repeats the transform on its own
// output, as FFT benchmarks usually do; the data start at zero so that they stay finite (the arithmetic costs
// the same for any normal operands, and zeros never produce denormals).

#include "Audio/Filters/CFFTKit.h"

#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <cstdint>
#include <vector>

using tarn::CFFTKit;
using tarn::SFFTKitDescription;

namespace {

double *aligned(std::vector<double> &v) {
    auto a = reinterpret_cast<std::uintptr_t>(v.data());
    return reinterpret_cast<double *>((a + 63) / 64 * 64);
}

void kitTransform(benchmark::State &state, bool forward) {
    const int order = static_cast<int>(state.range(0));
    const auto path = static_cast<CFFTKit::ECodePath>(state.range(1));
    if (CFFTKit::selectCodePath(path) != CFFTKit::EStatus::ok) {
        state.SkipWithError("code path not available");
        return;
    }
    int descBytes = 0, initBytes = 0, workBytes = 0;
    CFFTKit::getSizes(order, &descBytes, &initBytes, &workBytes);
    std::vector<double> descBlock(descBytes / 8 + 1), workBlock(workBytes / 8 + 1), dataBlock((1 << order) + 8);
    SFFTKitDescription *d = nullptr;
    CFFTKit::init(order, descBlock.data(), descBytes, nullptr, &d);
    double *data = aligned(dataBlock);
    for (auto _ : state) {
        if (forward)
            CFFTKit::forward(data, d, workBlock.data());
        else
            CFFTKit::inverse(data, d, workBlock.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
    CFFTKit::selectCodePath(CFFTKit::ECodePath::automatic);
}

void fftwTransform(benchmark::State &state, bool forward) {
    const int n = 1 << state.range(0);
    double *real = fftw_alloc_real(n);
    fftw_complex *spectrum = fftw_alloc_complex(n / 2 + 1);
    fftw_plan plan = forward ? fftw_plan_dft_r2c_1d(n, real, spectrum, FFTW_MEASURE)
                             : fftw_plan_dft_c2r_1d(n, spectrum, real, FFTW_MEASURE);
    for (int i = 0; i < n; ++i)
        real[i] = 0.0;
    for (int i = 0; i <= n / 2; ++i)
        spectrum[i][0] = spectrum[i][1] = 0.0;
    for (auto _ : state) {
        fftw_execute(plan);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
    fftw_destroy_plan(plan);
    fftw_free(spectrum);
    fftw_free(real);
}

void BM_KitForward(benchmark::State &state) { kitTransform(state, true); }
void BM_KitInverse(benchmark::State &state) { kitTransform(state, false); }
void BM_FftwForward(benchmark::State &state) { fftwTransform(state, true); }
void BM_FftwInverse(benchmark::State &state) { fftwTransform(state, false); }

void kitOrders(benchmark::internal::Benchmark *b) {
    b->ArgNames({"order", "path"});
    for (int path : {static_cast<int>(CFFTKit::ECodePath::sse2), static_cast<int>(CFFTKit::ECodePath::avx2),
                     static_cast<int>(CFFTKit::ECodePath::avx512)})
        for (int order = 6; order <= 16; ++order)
            b->Args({order, path});
}

void fftwOrders(benchmark::internal::Benchmark *b) {
    b->ArgName("order");
    for (int order = 6; order <= 16; ++order)
        b->Arg(order);
}

} // namespace

BENCHMARK(BM_KitForward)->Apply(kitOrders);
BENCHMARK(BM_KitInverse)->Apply(kitOrders);
BENCHMARK(BM_FftwForward)->Apply(fftwOrders);
BENCHMARK(BM_FftwInverse)->Apply(fftwOrders);

namespace {

// The spectral products of one convolution frame with P impulse partitions of L = 256 (129 bins), the first
// partition overwritten and the rest accumulated: one call per partition against the single sweep. The
// spectra start `stagger` doubles apart beyond their length (0: packed back to back).
struct PartitionSet {
    std::vector<double> block;
    std::vector<double *> acc;
    std::vector<const double *> impulse;
    double *x = nullptr;
    PartitionSet(int partitions, int pairs, int stagger) : block((2 * partitions + 1) * (2 * pairs + stagger) + 8) {
        double *p = aligned(block);
        for (std::size_t i = 0; i < block.size() - 8; ++i)
            block[i] = 1e-3 * double(i % 97);
        x = p;
        for (int j = 0; j < partitions; ++j) {
            impulse.push_back(p + (1 + j) * (2 * pairs + stagger));
            acc.push_back(p + (1 + partitions + j) * (2 * pairs + stagger));
        }
    }
};

void BM_PartitionProductsEach(benchmark::State &state) {
    const int partitions = static_cast<int>(state.range(0)), pairs = 128;
    PartitionSet set(partitions, pairs, static_cast<int>(state.range(1)));
    for (auto _ : state) {
        for (int j = 0; j < partitions; ++j) {
            if (j + 1 < partitions)
                CFFTKit::multiplyAddBins(set.acc[j], set.x, set.impulse[j], 0, pairs + 1, pairs);
            else
                CFFTKit::multiplyBins(set.acc[j], set.x, set.impulse[j], 0, pairs + 1, pairs);
        }
        benchmark::ClobberMemory();
    }
}

void BM_PartitionProductsSweep(benchmark::State &state) {
    const int partitions = static_cast<int>(state.range(0)), pairs = 128;
    const auto path = static_cast<CFFTKit::ECodePath>(state.range(2));
    if (CFFTKit::selectCodePath(path) != CFFTKit::EStatus::ok) {
        state.SkipWithError("code path not available");
        return;
    }
    PartitionSet set(partitions, pairs, static_cast<int>(state.range(1)));
    for (auto _ : state) {
        CFFTKit::multiplyPartitions(set.acc.data(), set.x, set.impulse.data(), partitions, partitions - 1, pairs);
        benchmark::ClobberMemory();
    }
    CFFTKit::selectCodePath(CFFTKit::ECodePath::automatic);
}

} // namespace

BENCHMARK(BM_PartitionProductsEach)->ArgsProduct({{3, 5, 8}, {0, 40}});
BENCHMARK(BM_PartitionProductsSweep)
    ->ArgNames({"partitions", "stagger", "path"})
    ->ArgsProduct({{3, 5, 8},
                   {0, 40},
                   {static_cast<int>(CFFTKit::ECodePath::sse2), static_cast<int>(CFFTKit::ECodePath::avx2),
                    static_cast<int>(CFFTKit::ECodePath::avx512)}});
