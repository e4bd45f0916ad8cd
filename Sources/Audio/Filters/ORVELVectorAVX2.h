#pragma once
// Four doubles per AVX2 vector, in the shape that the vectorised kernels are written over (see
// ORVELVectorMath.h). A unit includes this header only between its AVX2 target switch (and after every other
// header), so that these functions are compiled for AVX2 and nothing else is. None of them fuses a multiply and
// an add: where a unit keeps FMA off (the triode's), its lanes round as the SSE2 vectors' do.
#include <immintrin.h>

namespace tarn {

struct SORVELVectorAVX2 {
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
    static inline bool allOf(T mask) { return _mm256_movemask_pd(mask) == 0xF; }
    static inline T addBits(T a, T b) {
        return _mm256_castsi256_pd(_mm256_add_epi64(_mm256_castpd_si256(a), _mm256_castpd_si256(b)));
    }
    static inline T shiftLeft52(T a) { return _mm256_castsi256_pd(_mm256_slli_epi64(_mm256_castpd_si256(a), 52)); }
    static inline T shiftRight52(T a) { return _mm256_castsi256_pd(_mm256_srli_epi64(_mm256_castpd_si256(a), 52)); }
    // On the way out of a routine: the upper halves cleared, so that the caller's SSE code pays no transition.
    static inline void leave() { _mm256_zeroupper(); }
};

} // namespace tarn
