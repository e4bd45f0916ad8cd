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

// The shared vector with the kit's own steps: fused multiply-adds, lane reversal, interleaving loads and stores,
// the transposing stores and the complex products, eight doubles (four complex numbers) per vector. The
// lane-crossing steps are two-source permutes, one instruction each.
struct VAVX512 : SORVELVectorAVX512 {
    static inline __m512i lanes(long long l0, long long l1, long long l2, long long l3, long long l4, long long l5,
                                long long l6, long long l7) {
        return _mm512_set_epi64(l7, l6, l5, l4, l3, l2, l1, l0);
    }
    // Lanes 0-7 of a and 8-15 of b, picked by the lane numbers in idx.
    static inline T pick(T a, __m512i idx, T b) { return _mm512_permutex2var_pd(a, idx, b); }

    static inline T mulAdd(T a, T b, T c) { return _mm512_fmadd_pd(a, b, c); }
    static inline T mulSub(T a, T b, T c) { return _mm512_fmsub_pd(a, b, c); }
    static inline T reverse(T v) { return pick(v, lanes(7, 6, 5, 4, 3, 2, 1, 0), v); }

    static inline void loadInterleaved(const double *p, T &re, T &im) {
        const T a = load(p), b = load(p + 8);
        re = pick(a, lanes(0, 2, 4, 6, 8, 10, 12, 14), b);
        im = pick(a, lanes(1, 3, 5, 7, 9, 11, 13, 15), b);
    }

    static inline void loadInterleavedReversed(const double *p, T &re, T &im) {
        const T a = load(p), b = load(p + 8);
        re = pick(a, lanes(14, 12, 10, 8, 6, 4, 2, 0), b);
        im = pick(a, lanes(15, 13, 11, 9, 7, 5, 3, 1), b);
    }

    static inline void storeInterleaved(double *p, T re, T im) {
        store(p, pick(re, lanes(0, 8, 1, 9, 2, 10, 3, 11), im));
        store(p + 8, pick(re, lanes(4, 12, 5, 13, 6, 14, 7, 15), im));
    }

    static inline void storeInterleavedReversed(double *p, T re, T im) {
        store(p, pick(re, lanes(7, 15, 6, 14, 5, 13, 4, 12), im));
        store(p + 8, pick(re, lanes(3, 11, 2, 10, 1, 9, 0, 8), im));
    }

    // The rows r[l] = (y0[l], y1[l], y2[l], y3[l]) of four vectors, two to a vector: rows 0 and 1, 2 and 3, 4 and
    // 5, 6 and 7.
    static inline void transposeRows(T y0, T y1, T y2, T y3, T rows[4]) {
        const __m512i lo = lanes(0, 8, 1, 9, 2, 10, 3, 11), hi = lanes(4, 12, 5, 13, 6, 14, 7, 15);
        const __m512i rowsLo = lanes(0, 1, 8, 9, 2, 3, 10, 11), rowsHi = lanes(4, 5, 12, 13, 6, 7, 14, 15);
        // a: (y0, y1) pairs of lanes 0-3, b: of lanes 4-7; c, d the same of (y2, y3).
        const T a = pick(y0, lo, y1), b = pick(y0, hi, y1), c = pick(y2, lo, y3), d = pick(y2, hi, y3);
        rows[0] = pick(a, rowsLo, c);
        rows[1] = pick(a, rowsHi, c);
        rows[2] = pick(b, rowsLo, d);
        rows[3] = pick(b, rowsHi, d);
    }

    // p[4 l + r] = y_r[l].
    static inline void storeTransposed(double *p, T y0, T y1, T y2, T y3) {
        T rows[4];
        transposeRows(y0, y1, y2, y3, rows);
        for (int j = 0; j < 4; ++j)
            store(p + 8 * j, rows[j]);
    }

    // p[stride l + r] = y[r][l], p[stride l + 4 + r] = z[r][l]: the rows of y and z joined into rows of eight.
    static inline void storeTransposedTwice(double *p, std::ptrdiff_t stride, const T *y, const T *z) {
        T rowsY[4], rowsZ[4];
        transposeRows(y[0], y[1], y[2], y[3], rowsY);
        transposeRows(z[0], z[1], z[2], z[3], rowsZ);
        for (int j = 0; j < 4; ++j) {
            store(p + 2 * j * stride, _mm512_shuffle_f64x2(rowsY[j], rowsZ[j], 0x44));
            store(p + (2 * j + 1) * stride, _mm512_shuffle_f64x2(rowsY[j], rowsZ[j], 0xEE));
        }
    }

    // w[0] in lanes 0-3, w[1] in lanes 4-7.
    static inline T splat2(const double *w) {
        return _mm512_insertf64x4(_mm512_set1_pd(w[0]), _mm256_set1_pd(w[1]), 1);
    }

    // lo[0 .. 7] = (a lanes 0-3, b lanes 0-3), hi[0 .. 7] = (a lanes 4-7, b lanes 4-7).
    static inline void storeJoinedHalves(double *lo, double *hi, T a, T b) {
        store(lo, _mm512_shuffle_f64x2(a, b, 0x44));
        store(hi, _mm512_shuffle_f64x2(a, b, 0xEE));
    }

    // Four complex products of (re, im) pairs. A lane rounds exactly as the AVX2 path's lanes and as
    // multiplyPair do: one product, then one fused multiply-add or -subtract.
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

// Half lengths below the shortest that every eight-lane pass takes run the AVX2 path's transforms, which clear
// the upper halves themselves.
constexpr int kMinWideHalf = CFFTKitKernels<VAVX512>::kMinVectorHalf;

// Each routine clears the upper halves on its way out, so that the caller's SSE code pays no transition.
void forwardAVX512(double *data, const double *lower, const double *upper, const SFFTKitDescription *d, double *work) {
    if (d->halfLength < kMinWideHalf) {
        CFFTKitAVX2::path().forward(data, lower, upper, d, work);
        return;
    }
    CFFTKitKernels<VAVX512>::forwardReal(data, lower, upper, d, work);
    _mm256_zeroupper();
}

void inverseAVX512(double *data, const SFFTKitDescription *d, double *work) {
    if (d->halfLength < kMinWideHalf) {
        CFFTKitAVX2::path().inverse(data, d, work);
        return;
    }
    CFFTKitKernels<VAVX512>::inverseReal(data, d, work);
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
                                      &forwardAVX512,
                                      &inverseAVX512,
                                      &CFFTKitKernels<VAVX512>::multiplyEntry,
                                      &CFFTKitKernels<VAVX512>::multiplyAddEntry,
                                      &CFFTKitKernels<VAVX512>::multiplyGroupEntry};
    return kPath;
}

} // namespace tarn
