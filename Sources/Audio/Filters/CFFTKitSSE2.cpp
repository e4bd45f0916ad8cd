/*
 * Supplies the FFT kit's SSE2 code path by instantiating the shared transform kernels over a
 * two-lane double vector whose extra steps use SSE2 intrinsics only. The kernels call these static
 * helpers for arithmetic and data movement, and path() publishes their entry points in one table.
 */
#include "Audio/Filters/CFFTKitSSE2.h"

#include "Audio/Filters/ORVELVectorSSE2.h"

#include <cstddef>
#include <emmintrin.h>

namespace tarn {
namespace {

// The shared vector with the transforms' own steps: multiply-adds (a multiply, then an add), lane reversal,
// interleaving loads and stores and the complex products.
struct VSSE2 : SORVELVectorSSE2 {
    static inline T mulAdd(T a, T b, T c) { return _mm_add_pd(_mm_mul_pd(a, b), c); }
    static inline T mulSub(T a, T b, T c) { return _mm_sub_pd(_mm_mul_pd(a, b), c); }
    static inline T reverse(T v) { return _mm_shuffle_pd(v, v, 1); }

    // Splits two complex values stored re0, im0, re1, im1 into re = {re0, re1} and im = {im0,
    // im1}; storeInterleaved writes them back the same way.
    static inline void loadInterleaved(const double *p, T &re, T &im) {
        const T v0 = _mm_loadu_pd(p), v1 = _mm_loadu_pd(p + 2);
        re = _mm_unpacklo_pd(v0, v1);
        im = _mm_unpackhi_pd(v0, v1);
    }

    static inline void storeInterleaved(double *p, T re, T im) {
        _mm_storeu_pd(p, _mm_unpacklo_pd(re, im));
        _mm_storeu_pd(p + 2, _mm_unpackhi_pd(re, im));
    }

    // The same split with the two values swapped: re = {re1, re0}, im = {im1, im0};
    // storeInterleavedReversed restores the stored order.
    static inline void loadInterleavedReversed(const double *p, T &re, T &im) {
        const T v0 = _mm_loadu_pd(p), v1 = _mm_loadu_pd(p + 2);
        re = _mm_unpacklo_pd(v1, v0);
        im = _mm_unpackhi_pd(v1, v0);
    }

    static inline void storeInterleavedReversed(double *p, T re, T im) {
        _mm_storeu_pd(p, _mm_unpackhi_pd(re, im));
        _mm_storeu_pd(p + 2, _mm_unpacklo_pd(re, im));
    }

    // Lane 0 of y0..y3 becomes the four doubles at p and lane 1 the four at p + stride; with
    // stride 4, as storeTransposed uses, that is eight contiguous doubles.
    static inline void storeTransposedStrided(double *p, std::ptrdiff_t stride, T y0, T y1, T y2, T y3) {
        _mm_storeu_pd(p, _mm_unpacklo_pd(y0, y1));
        _mm_storeu_pd(p + 2, _mm_unpacklo_pd(y2, y3));
        _mm_storeu_pd(p + stride, _mm_unpackhi_pd(y0, y1));
        _mm_storeu_pd(p + stride + 2, _mm_unpackhi_pd(y2, y3));
    }
    static inline void storeTransposed(double *p, T y0, T y1, T y2, T y3) {
        storeTransposedStrided(p, 4, y0, y1, y2, y3);
    }

    // One complex product of (re, im) pairs.
    static inline T cmul(T a, T b) {
        // For a = (ar, ai) and b = (br, bi), t = (ai bi, ar bi); the xor flips only lane 0 because
        // set_pd lists the high lane first. The sum is (ar br - ai bi, ai br + ar bi), e.g.
        // (1+2i)(3+4i) = -5+10i.
        const T bre = _mm_unpacklo_pd(b, b), bim = _mm_unpackhi_pd(b, b);
        const T t = _mm_mul_pd(_mm_shuffle_pd(a, a, 1), bim);
        return _mm_add_pd(_mm_mul_pd(a, bre), _mm_xor_pd(t, _mm_set_pd(0.0, -0.0)));
    }

    static inline void multiplyPair(double *dst, const double *a, const double *b, bool accumulate) {
        const T p = cmul(_mm_loadu_pd(a), _mm_loadu_pd(b));
        _mm_storeu_pd(dst, accumulate ? _mm_add_pd(_mm_loadu_pd(dst), p) : p);
    }
};

} // namespace
} // namespace tarn

#include "Audio/Filters/CFFTKitKernels.h"

namespace tarn {

const SFFTKitPath &CFFTKitSSE2::path() {
    using K = CFFTKitKernels<VSSE2>;
    // A function-local static, so the table is built on the first call and the same reference is
    // returned on every later one.
    static const SFFTKitPath kPath = {static_cast<int>(CFFTKit::ECodePath::sse2),
                                      &K::forwardReal,
                                      &K::inverseReal,
                                      &K::multiplyEntry,
                                      &K::multiplyAddEntry,
                                      &K::multiplyGroupEntry};
    return kPath;
}

} // namespace tarn
