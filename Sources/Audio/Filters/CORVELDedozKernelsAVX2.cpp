#include "Audio/Filters/CORVELDedozKernelsAVX2.h"

// Everything the sample loop's header needs besides its own templates comes in before the target switch, so
// that no inline function of another unit is compiled for AVX2 here.
#include "Audio/Filters/CORVELDedozKernels.h"
#include "Audio/Filters/ORVELKernelHelpers.h"

#include <bit>
#include <cstdint>
#include <immintrin.h>
#include <limits>

// Only the routines between push_options and pop_options use AVX2; everything else in this unit, path()
// included, stays baseline code. FMA stays off, so that no multiply and add are fused and the lanes round as
// the SSE2 path's do.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#elif defined(__GNUC__)
#pragma GCC push_options
#pragma GCC target("avx2")
#endif

namespace tarn {
namespace {

struct VAVX2 {
    using T = __m256d;
    static constexpr int N = 4;

    static inline T load(const double *p) { return _mm256_loadu_pd(p); }
    static inline void store(double *p, T v) { _mm256_storeu_pd(p, v); }
    static inline T set1(double v) { return _mm256_set1_pd(v); }
    static inline T add(T a, T b) { return _mm256_add_pd(a, b); }
    static inline T sub(T a, T b) { return _mm256_sub_pd(a, b); }
    static inline T mul(T a, T b) { return _mm256_mul_pd(a, b); }
    static inline T div(T a, T b) { return _mm256_div_pd(a, b); }
    static inline T sqrt(T a) { return _mm256_sqrt_pd(a); }
    static inline T minOf(T a, T b) { return _mm256_min_pd(a, b); }
    static inline T maxOf(T a, T b) { return _mm256_max_pd(a, b); }
    static inline T cmpEq(T a, T b) { return _mm256_cmp_pd(a, b, _CMP_EQ_OQ); }
    static inline T cmpLt(T a, T b) { return _mm256_cmp_pd(a, b, _CMP_LT_OQ); }
    static inline T bitAnd(T a, T b) { return _mm256_and_pd(a, b); }
    static inline T bitOr(T a, T b) { return _mm256_or_pd(a, b); }
    static inline T select(T mask, T a, T b) { return _mm256_blendv_pd(b, a, mask); }
    static inline T addBits(T a, T b) {
        return _mm256_castsi256_pd(_mm256_add_epi64(_mm256_castpd_si256(a), _mm256_castpd_si256(b)));
    }
    static inline T shiftLeft52(T a) { return _mm256_castsi256_pd(_mm256_slli_epi64(_mm256_castpd_si256(a), 52)); }
    static inline T shiftRight52(T a) { return _mm256_castsi256_pd(_mm256_srli_epi64(_mm256_castpd_si256(a), 52)); }
};

} // namespace
} // namespace tarn

#include "Audio/Filters/CORVELDedozKernelsRun.h"

namespace tarn {
namespace {

using Run = TORVELDedozRun<VAVX2>;

// Each routine clears the upper halves on its way out, so that the caller's SSE code pays no transition.
void processAVX2(double *out, const double *record, const double *signal, const double *partner, int count) {
    Run::process(out, record, signal, partner, count);
    _mm256_zeroupper();
}

void logAVX2(double *out, const double *in, int count) {
    Run::apply<Run::M::log>(out, in, count);
    _mm256_zeroupper();
}

void expAVX2(double *out, const double *in, int count) {
    Run::apply<Run::M::exp>(out, in, count);
    _mm256_zeroupper();
}

} // namespace
} // namespace tarn

#if defined(__clang__)
#pragma clang attribute pop
#elif defined(__GNUC__)
#pragma GCC pop_options
#endif

namespace tarn {

const SORVELDedozPath &CORVELDedozKernelsAVX2::path() {
    static const SORVELDedozPath kPath = {&processAVX2, &logAVX2, &expAVX2};
    return kPath;
}

} // namespace tarn
