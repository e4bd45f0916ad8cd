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

#include "Audio/Filters/ORVELVectorAVX2.h"

namespace tarn {
namespace {

// The shared vector with the transforms' own steps: fused multiply-adds, lane reversal, interleaving loads and
// stores and the complex products.
struct VAVX2 : SORVELVectorAVX2 {
    static inline T mulAdd(T a, T b, T c) { return _mm256_fmadd_pd(a, b, c); }
    static inline T mulSub(T a, T b, T c) { return _mm256_fmsub_pd(a, b, c); }
    static inline T reverse(T v) { return _mm256_permute4x64_pd(v, 0x1B); }

    // Deinterleaving loads leave the lane-crossing half of the work to 128-bit loads and inserts from memory,
    // which run beside the one port that serves the lane-crossing shuffles.
    static inline T loadHalves(const double *lo, const double *hi) {
        return _mm256_insertf128_pd(_mm256_castpd128_pd256(_mm_loadu_pd(lo)), _mm_loadu_pd(hi), 1);
    }

    static inline void loadInterleaved(const double *p, T &re, T &im) {
        const T t0 = loadHalves(p, p + 4), t1 = loadHalves(p + 2, p + 6);
        re = _mm256_unpacklo_pd(t0, t1);
        im = _mm256_unpackhi_pd(t0, t1);
    }

    static inline void loadInterleavedReversed(const double *p, T &re, T &im) {
        const T t0 = loadHalves(p + 6, p + 2), t1 = loadHalves(p + 4, p);
        re = _mm256_unpacklo_pd(t0, t1);
        im = _mm256_unpackhi_pd(t0, t1);
    }

    static inline void storeInterleaved(double *p, T re, T im) {
        const T lo = _mm256_unpacklo_pd(re, im), hi = _mm256_unpackhi_pd(re, im);
        _mm256_storeu_pd(p, _mm256_permute2f128_pd(lo, hi, 0x20));
        _mm256_storeu_pd(p + 4, _mm256_permute2f128_pd(lo, hi, 0x31));
    }

    static inline void storeInterleavedReversed(double *p, T re, T im) {
        const T lo = _mm256_unpacklo_pd(re, im), hi = _mm256_unpackhi_pd(re, im);
        _mm256_storeu_pd(p, _mm256_permute2f128_pd(hi, lo, 0x31));
        _mm256_storeu_pd(p + 4, _mm256_permute2f128_pd(hi, lo, 0x20));
    }

    static inline void storeTransposedStrided(double *p, std::ptrdiff_t stride, T y0, T y1, T y2, T y3) {
        const T t0 = _mm256_unpacklo_pd(y0, y1), t1 = _mm256_unpackhi_pd(y0, y1);
        const T t2 = _mm256_unpacklo_pd(y2, y3), t3 = _mm256_unpackhi_pd(y2, y3);
        _mm256_storeu_pd(p, _mm256_permute2f128_pd(t0, t2, 0x20));
        _mm256_storeu_pd(p + stride, _mm256_permute2f128_pd(t1, t3, 0x20));
        _mm256_storeu_pd(p + 2 * stride, _mm256_permute2f128_pd(t0, t2, 0x31));
        _mm256_storeu_pd(p + 3 * stride, _mm256_permute2f128_pd(t1, t3, 0x31));
    }
    static inline void storeTransposed(double *p, T y0, T y1, T y2, T y3) {
        storeTransposedStrided(p, 4, y0, y1, y2, y3);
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

// The same with the lane-crossing half of the interleaving stores and transposes left to 128-bit stores and
// extracts to memory as well. Where a transform stays in the first-level cache, the shuffles bound the passes
// that interleave and the stores have room. Once the passes stream from the next cache, the forward
// transform's joined split, with its sixteen output streams, does better with the shuffles; the inverse does not.
struct VAVX2Halves : VAVX2 {
    static inline void storeHalves(double *lo, double *hi, T v) {
        _mm_storeu_pd(lo, _mm256_castpd256_pd128(v));
        _mm_storeu_pd(hi, _mm256_extractf128_pd(v, 1));
    }

    static inline void storeInterleaved(double *p, T re, T im) {
        storeHalves(p, p + 4, _mm256_unpacklo_pd(re, im));
        storeHalves(p + 2, p + 6, _mm256_unpackhi_pd(re, im));
    }

    static inline void storeInterleavedReversed(double *p, T re, T im) {
        storeHalves(p + 6, p + 2, _mm256_unpacklo_pd(re, im));
        storeHalves(p + 4, p, _mm256_unpackhi_pd(re, im));
    }

    static inline void storeTransposedStrided(double *p, std::ptrdiff_t stride, T y0, T y1, T y2, T y3) {
        const T t0 = _mm256_unpacklo_pd(y0, y1), t1 = _mm256_unpackhi_pd(y0, y1);
        const T t2 = _mm256_unpacklo_pd(y2, y3), t3 = _mm256_unpackhi_pd(y2, y3);
        storeHalves(p, p + 2 * stride, t0);
        storeHalves(p + 2, p + 2 * stride + 2, t2);
        storeHalves(p + stride, p + 3 * stride, t1);
        storeHalves(p + stride + 2, p + 3 * stride + 2, t3);
    }
    static inline void storeTransposed(double *p, T y0, T y1, T y2, T y3) {
        storeTransposedStrided(p, 4, y0, y1, y2, y3);
    }
};

} // namespace
} // namespace tarn

#include "Audio/Filters/CFFTKitKernels.h"

namespace tarn {
namespace {

// Half lengths up to this one keep their passes in the first-level cache; beyond it the forward transform, whose
// last pass joins the split, takes the shuffles.
constexpr int kCachedHalf = 512;

void forwardAVX2(double *data, const double *lower, const double *upper, const SFFTKitDescription *d, double *work) {
    if (d->halfLength <= kCachedHalf)
        CFFTKitKernels<VAVX2Halves>::forwardReal(data, lower, upper, d, work);
    else
        CFFTKitKernels<VAVX2>::forwardReal(data, lower, upper, d, work);
    _mm256_zeroupper();
}

// The inverse takes the half-width stores at every length: its joined split and first pass transpose with few
// other stores, and its last pass interleaves into the spectrum's own array.
void inverseAVX2(double *data, const SFFTKitDescription *d, double *work) {
    CFFTKitKernels<VAVX2Halves>::inverseReal(data, d, work);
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
    static const SFFTKitPath kPath = {static_cast<int>(CFFTKit::ECodePath::avx2),
                                      &forwardAVX2,
                                      &inverseAVX2,
                                      &CFFTKitKernels<VAVX2>::multiplyEntry,
                                      &CFFTKitKernels<VAVX2>::multiplyAddEntry,
                                      &CFFTKitKernels<VAVX2>::multiplyGroupEntry};
    return kPath;
}

} // namespace tarn
