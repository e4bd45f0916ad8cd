#include "Audio/Filters/CFFTKitAVX2.h"

#include <cstddef>
#include <immintrin.h>

// Only the routines between push_options and pop_options use AVX2 and FMA; everything else in this unit,
// path() included, stays baseline code that runs on any x86-64 processor.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2,fma"))), apply_to = function)
#elif defined(__GNUC__)
#pragma GCC push_options
#pragma GCC target("avx2,fma")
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
    static inline T mulAdd(T a, T b, T c) { return _mm256_fmadd_pd(a, b, c); }
    static inline T mulSub(T a, T b, T c) { return _mm256_fmsub_pd(a, b, c); }
    static inline T reverse(T v) { return _mm256_permute4x64_pd(v, 0x1B); }

    static inline void loadInterleaved(const double *p, T &re, T &im) {
        const T v0 = _mm256_loadu_pd(p), v1 = _mm256_loadu_pd(p + 4);
        const T t0 = _mm256_permute2f128_pd(v0, v1, 0x20), t1 = _mm256_permute2f128_pd(v0, v1, 0x31);
        re = _mm256_unpacklo_pd(t0, t1);
        im = _mm256_unpackhi_pd(t0, t1);
    }

    static inline void storeInterleaved(double *p, T re, T im) {
        const T lo = _mm256_unpacklo_pd(re, im), hi = _mm256_unpackhi_pd(re, im);
        _mm256_storeu_pd(p, _mm256_permute2f128_pd(lo, hi, 0x20));
        _mm256_storeu_pd(p + 4, _mm256_permute2f128_pd(lo, hi, 0x31));
    }

    static inline void storeTransposed(double *p, T y0, T y1, T y2, T y3) {
        const T t0 = _mm256_unpacklo_pd(y0, y1), t1 = _mm256_unpackhi_pd(y0, y1);
        const T t2 = _mm256_unpacklo_pd(y2, y3), t3 = _mm256_unpackhi_pd(y2, y3);
        _mm256_storeu_pd(p, _mm256_permute2f128_pd(t0, t2, 0x20));
        _mm256_storeu_pd(p + 4, _mm256_permute2f128_pd(t1, t3, 0x20));
        _mm256_storeu_pd(p + 8, _mm256_permute2f128_pd(t0, t2, 0x31));
        _mm256_storeu_pd(p + 12, _mm256_permute2f128_pd(t1, t3, 0x31));
    }

    // Two complex products of (re, im) pairs.
    static inline T cmul(T a, T b) {
        const T bre = _mm256_movedup_pd(b), bim = _mm256_permute_pd(b, 0xF);
        return _mm256_fmaddsub_pd(a, bre, _mm256_mul_pd(_mm256_permute_pd(a, 0x5), bim));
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

void forwardAVX2(double *data, const SFFTKitDescription *d, double *work) {
    CFFTKitKernels<VAVX2>::forwardReal(data, d, work);
    _mm256_zeroupper();
}

void inverseAVX2(double *data, const SFFTKitDescription *d, double *work) {
    CFFTKitKernels<VAVX2>::inverseReal(data, d, work);
    _mm256_zeroupper();
}

void multiplyAVX2(double *dst, const double *a, const double *b, int pairs) {
    CFFTKitKernels<VAVX2>::multiply(dst, a, b, pairs);
    _mm256_zeroupper();
}

void multiplyAddAVX2(double *dst, const double *a, const double *b, int pairs) {
    CFFTKitKernels<VAVX2>::multiplyAdd(dst, a, b, pairs);
    _mm256_zeroupper();
}

void multiplyGroupAVX2(double *const *dst, const double *a, const double *const *b, int count, int fresh,
                       int pairs) {
    CFFTKitKernels<VAVX2>::multiplyGroup(dst, a, b, count, fresh, pairs);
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

const SFFTKitPath &CFFTKitAVX2::path() {
    static const SFFTKitPath kPath = {static_cast<int>(CFFTKit::ECodePath::avx2), &forwardAVX2, &inverseAVX2,
                                      &multiplyAVX2, &multiplyAddAVX2, &multiplyGroupAVX2};
    return kPath;
}

} // namespace tarn
