#pragma once
// Eight doubles per AVX-512 vector, in the shape that the vectorised kernels are written over (see
// ORVELVectorMath.h). A unit includes this header only between its AVX-512 target switch (and after every other
// header), so that these functions are compiled for AVX-512 and nothing else is. Only foundation instructions
// are used. Lane masks are vectors (every bit of a lane set or clear) as on the other paths, not mask registers,
// so that the kernels written over the vector types take this one unchanged. None of the functions fuses a
// multiply and an add: where a unit keeps FMA off (the triode's), its lanes round as the SSE2 vectors' do.
#include <immintrin.h>

namespace tarn {

struct SORVELVectorAVX512 {
    using T = __m512d;
    static constexpr int N = 8;

    static inline T load(const double *p) { return _mm512_loadu_pd(p); }
    static inline void store(double *p, T v) { _mm512_storeu_pd(p, v); }
    static inline T set1(double v) { return _mm512_set1_pd(v); }
    static inline T add(T a, T b) { return _mm512_add_pd(a, b); }
    static inline T sub(T a, T b) { return _mm512_sub_pd(a, b); }
    static inline T mul(T a, T b) { return _mm512_mul_pd(a, b); }
    static inline T div(T a, T b) { return _mm512_div_pd(a, b); }
    static inline T sqrt(T a) { return _mm512_sqrt_pd(a); }
    static inline T minOf(T a, T b) { return _mm512_min_pd(a, b); }
    static inline T maxOf(T a, T b) { return _mm512_max_pd(a, b); }
    static inline T fromMask(__mmask8 m) { return _mm512_castsi512_pd(_mm512_maskz_set1_epi64(m, -1)); }
    static inline __mmask8 toMask(T v) {
        return _mm512_test_epi64_mask(_mm512_castpd_si512(v), _mm512_castpd_si512(v));
    }
    static inline T cmpEq(T a, T b) { return fromMask(_mm512_cmp_pd_mask(a, b, _CMP_EQ_OQ)); }
    static inline T cmpLt(T a, T b) { return fromMask(_mm512_cmp_pd_mask(a, b, _CMP_LT_OQ)); }
    static inline T bitAnd(T a, T b) {
        return _mm512_castsi512_pd(_mm512_and_si512(_mm512_castpd_si512(a), _mm512_castpd_si512(b)));
    }
    static inline T bitOr(T a, T b) {
        return _mm512_castsi512_pd(_mm512_or_si512(_mm512_castpd_si512(a), _mm512_castpd_si512(b)));
    }
    static inline T select(T mask, T a, T b) { return _mm512_mask_blend_pd(toMask(mask), b, a); }
    static inline bool allOf(T mask) { return toMask(mask) == 0xFF; }
    static inline T addBits(T a, T b) {
        return _mm512_castsi512_pd(_mm512_add_epi64(_mm512_castpd_si512(a), _mm512_castpd_si512(b)));
    }
    static inline T shiftLeft52(T a) { return _mm512_castsi512_pd(_mm512_slli_epi64(_mm512_castpd_si512(a), 52)); }
    static inline T shiftRight52(T a) { return _mm512_castsi512_pd(_mm512_srli_epi64(_mm512_castpd_si512(a), 52)); }
    // On the way out of a routine: the upper parts cleared, so that the caller's SSE code pays no transition.
    static inline void leave() { _mm256_zeroupper(); }
};

} // namespace tarn
