#include "Audio/Filters/CFFTKitAVX512.h"

// GCC's own AVX-512 intrinsics read a deliberately undefined placeholder operand, which its flow analysis takes
// for an uninitialised variable (from the first include of the intrinsics on).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include "Audio/Filters/CFFTKitAVX2.h"

#include <cstddef>
#include <immintrin.h>

// Only the routines between push_options and pop_options use AVX-512 and FMA; everything else in this unit,
// path() included, stays baseline code that runs on any x86-64 processor.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx512f,fma"))), apply_to = function)
#elif defined(__GNUC__)
#pragma GCC push_options
#pragma GCC target("avx512f,fma")
#endif

#include "Audio/Filters/ORVELVectorAVX512.h"

namespace tarn {
namespace {

// The products of the kit over the shared vector: four complex numbers per vector. A lane of cmul rounds
// exactly as the AVX2 path's lanes and as multiplyPair do: one product, then one fused multiply-add or -subtract.
struct VAVX512 : SORVELVectorAVX512 {
    static inline T cmul(T a, T b) {
        const T bre = _mm512_unpacklo_pd(b, b), bim = _mm512_unpackhi_pd(b, b);
        return _mm512_fmaddsub_pd(a, bre, _mm512_mul_pd(_mm512_shuffle_pd(a, a, 0x55), bim));
    }

    static inline void multiplyPair(double *dst, const double *a, const double *b, bool accumulate) {
        const __m128d va = _mm_loadu_pd(a), vb = _mm_loadu_pd(b);
        const __m128d p =
            _mm_fmaddsub_pd(va, _mm_movedup_pd(vb), _mm_mul_pd(_mm_permute_pd(va, 0x1), _mm_permute_pd(vb, 0x3)));
        _mm_storeu_pd(dst, accumulate ? _mm_add_pd(_mm_loadu_pd(dst), p) : p);
    }
};

} // namespace
} // namespace tarn

#include "Audio/Filters/CFFTKitKernels.h"

namespace tarn {
namespace {

// Each routine clears the upper halves on its way out, so that the caller's SSE code pays no transition.
void multiplyAVX512(double *dst, const double *a, const double *b, int pairs) {
    CFFTKitKernels<VAVX512>::multiply(dst, a, b, pairs);
    _mm256_zeroupper();
}

void multiplyAddAVX512(double *dst, const double *a, const double *b, int pairs) {
    CFFTKitKernels<VAVX512>::multiplyAdd(dst, a, b, pairs);
    _mm256_zeroupper();
}

void multiplyGroupAVX512(double *const *dst, const double *a, const double *const *b, int count, int fresh, int pairs) {
    CFFTKitKernels<VAVX512>::multiplyGroup(dst, a, b, count, fresh, pairs);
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

const SFFTKitPath &CFFTKitAVX512::path() {
    static const SFFTKitPath kPath = {static_cast<int>(CFFTKit::ECodePath::avx512),
                                      CFFTKitAVX2::path().forward,
                                      CFFTKitAVX2::path().inverse,
                                      &multiplyAVX512,
                                      &multiplyAddAVX512,
                                      &multiplyGroupAVX512};
    return kPath;
}

} // namespace tarn
