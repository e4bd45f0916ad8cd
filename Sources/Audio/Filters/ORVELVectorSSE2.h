#pragma once
// Two doubles per SSE2 vector, in the shape that the vectorised kernels are written over (see
// ORVELVectorMath.h for the operations a vector type provides). Every x86-64 processor runs it.
#include <emmintrin.h>

namespace tarn {

struct SORVELVectorSSE2 {
    using T = __m128d;
    static constexpr int N = 2;

    static inline T load(const double *p) { return _mm_loadu_pd(p); }
    static inline void store(double *p, T v) { _mm_storeu_pd(p, v); }
    static inline T set1(double v) { return _mm_set1_pd(v); }
    static inline T add(T a, T b) { return _mm_add_pd(a, b); }
    static inline T sub(T a, T b) { return _mm_sub_pd(a, b); }
    static inline T mul(T a, T b) { return _mm_mul_pd(a, b); }
    static inline T div(T a, T b) { return _mm_div_pd(a, b); }
    static inline T sqrt(T a) { return _mm_sqrt_pd(a); }
    static inline T minOf(T a, T b) { return _mm_min_pd(a, b); }
    static inline T maxOf(T a, T b) { return _mm_max_pd(a, b); }
    static inline T cmpEq(T a, T b) { return _mm_cmpeq_pd(a, b); }
    static inline T cmpLt(T a, T b) { return _mm_cmplt_pd(a, b); }
    static inline T bitAnd(T a, T b) { return _mm_and_pd(a, b); }
    static inline T bitOr(T a, T b) { return _mm_or_pd(a, b); }
    static inline T select(T mask, T a, T b) { return _mm_or_pd(_mm_and_pd(mask, a), _mm_andnot_pd(mask, b)); }
    static inline bool allOf(T mask) { return _mm_movemask_pd(mask) == 0x3; }
    static inline T addBits(T a, T b) {
        return _mm_castsi128_pd(_mm_add_epi64(_mm_castpd_si128(a), _mm_castpd_si128(b)));
    }
    static inline T shiftLeft52(T a) { return _mm_castsi128_pd(_mm_slli_epi64(_mm_castpd_si128(a), 52)); }
    static inline T shiftRight52(T a) { return _mm_castsi128_pd(_mm_srli_epi64(_mm_castpd_si128(a), 52)); }
    // What a routine does on its way out to the caller's code: nothing here.
    static inline void leave() {}
};

} // namespace tarn
