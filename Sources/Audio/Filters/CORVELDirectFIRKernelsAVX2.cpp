#include "Audio/Filters/CORVELDirectFIRKernelsAVX2.h"

// Every header besides the loop's own template comes in before the target switch, so that no inline function of
// another unit is compiled for AVX2 here.
#include <cstdint>
#include <immintrin.h>

// Only the routine between push_options and pop_options uses AVX2 and FMA; path() stays baseline code. Each
// step is one fused multiply-add, explicitly: the compiler contracts nothing by itself (ISO mode), so the sums
// are those of the ordered fused reference, one rounding per tap.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2,fma"))), apply_to = function)
#elif defined(__GNUC__)
#pragma GCC push_options
#pragma GCC target("avx2,fma")
#endif

#include "Audio/Filters/CORVELDirectFIRKernelsRun.h"
#include "Audio/Filters/ORVELVectorAVX2.h"

namespace tarn {
namespace {

// acc + tap * x rounded once.
struct SFusedStep {
    using T = SORVELVectorAVX2::T;
    static inline T step(T acc, T tap, T x) { return _mm256_fmadd_pd(tap, x, acc); }
    static inline double step1(double acc, double tap, double x) {
        return _mm_cvtsd_f64(_mm_fmadd_sd(_mm_set_sd(tap), _mm_set_sd(x), _mm_set_sd(acc)));
    }
};

} // namespace
} // namespace tarn

#if defined(__clang__)
#pragma clang attribute pop
#elif defined(__GNUC__)
#pragma GCC pop_options
#endif

namespace tarn {

const SORVELDirectFIRPath &CORVELDirectFIRKernelsAVX2::path() {
    return TORVELDirectFIRRun<SORVELVectorAVX2, SFusedStep>::kPath;
}

} // namespace tarn
