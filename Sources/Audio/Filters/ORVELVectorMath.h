#pragma once
// Natural logarithm and exponential of doubles, written once over a vector type V (the SSE2, AVX2 and AVX-512
// units of the triode kernel give it). Every lane goes through the same IEEE operations in the same order, with no
// fused multiply-add anywhere, so every code path and every platform gives the same bits; the C runtimes'
// ln and exp differ between platforms.
//
// V provides: T, N, load, store, set1, add, sub, mul, div, sqrt, minOf(a, b) = a < b ? a : b and maxOf(a, b) =
// a > b ? a : b (b when either is NaN), the lane masks cmpEq and cmpLt (ordered), allOf(mask) (every lane set),
// bitAnd, bitOr, select(mask, a, b), on the 64-bit patterns of the lanes addBits, shiftLeft52 and shiftRight52
// (logical), and leave() (what a routine does before it returns to code of another instruction set).
//
// ln: x = 2^k m with m in [sqrt(1/2), sqrt(2)), f = m - 1, s = f / (2 + f), ln(1 + f) = f - f^2/2 + s (f^2/2 +
//   R(s^2)) with R a minimax polynomial of degree 14 in s; below 1 ulp over all doubles. Subnormals are scaled
//   first; ln(+-0) = -inf, ln(+inf) = +inf, ln of a negative number or NaN is NaN.
// exp: x = k ln2 + r with |r| <= ln2 / 2 and ln2 split so that k ln2hi is exact, exp(r) = 1 + r + r c / (2 - c)
//   with c = r - r^2 P(r^2), P a minimax polynomial of degree 8 in r; below 1 ulp. The scale 2^k goes on in two
//   halves, so that results in the subnormal range round once. Beyond 709.78 the result is +inf, below
//   -745.14 it is 0, NaN stays NaN.
#include <bit>
#include <cstdint>
#include <limits>

namespace tarn {

template <class V>
struct TORVELVectorMath {
    using T = typename V::T;

    static inline T fromBits(std::uint64_t bits) { return V::set1(std::bit_cast<double>(bits)); }

    // ln and exp of whole vectors whose lanes all lie in their plain ranges (ln: normal positive numbers; exp:
    // arguments whose result is a normal number) skip the handling of the other values: the same bits for
    // those lanes, fewer operations for the signals a kernel meets all the time.
    static inline T log(T x) {
        const T plain = V::bitAnd(V::cmpLt(V::set1(0x1p-1022), x), V::cmpLt(x, V::set1(kMaxFinite)));
        return V::allOf(plain) ? logOf<false>(x) : logOf<true>(x);
    }

    static inline T exp(T x) {
        const T plain = V::bitAnd(V::cmpLt(V::set1(-708.0), x), V::cmpLt(x, V::set1(709.0)));
        return V::allOf(plain) ? expOf<false>(x) : expOf<true>(x);
    }

    static constexpr double kMaxFinite = std::numeric_limits<double>::max();

    template <bool kAnyValue>
    static inline T logOf(T x) {
        constexpr double kLn2Hi = 6.93147180369123816490e-01, kLn2Lo = 1.90821492927058770002e-10;
        constexpr double kLg1 = 6.666666666666735130e-01, kLg2 = 3.999999999940941908e-01;
        constexpr double kLg3 = 2.857142874366239149e-01, kLg4 = 2.222219843214978396e-01;
        constexpr double kLg5 = 1.818357216161805012e-01, kLg6 = 1.531383769920937332e-01;
        constexpr double kLg7 = 1.479819860511658591e-01;
        constexpr double kInf = std::numeric_limits<double>::infinity();
        // The high word of sqrt(1/2): adding 1.0's high word minus it moves the exponent up by one exactly from
        // mantissas of sqrt(1/2) on, so that m lands in [sqrt(1/2), sqrt(2)).
        constexpr std::uint64_t kSqrtHalfHigh = std::uint64_t{0x3fe6a09e} << 32;
        constexpr std::uint64_t kOneHigh = std::uint64_t{0x3ff00000} << 32;

        T xs = x, bias = V::set1(1023.0);
        if constexpr (kAnyValue) {
            const T tiny = V::cmpLt(x, V::set1(0x1p-1022));
            xs = V::select(tiny, V::mul(x, V::set1(0x1p54)), x);
            bias = V::select(tiny, V::set1(1023.0 + 54.0), V::set1(1023.0));
        }
        const T u = V::addBits(xs, fromBits(kOneHigh - kSqrtHalfHigh));
        // The exponent field as a double: its bits under those of 2^52, less 2^52.
        const T two52 = V::set1(0x1p52);
        const T dk = V::sub(V::sub(V::bitOr(V::shiftRight52(u), two52), two52), bias);
        const T m = V::addBits(V::bitAnd(u, fromBits(0x000fffffffffffffu)), fromBits(kSqrtHalfHigh));

        const T f = V::sub(m, V::set1(1.0));
        const T hfsq = V::mul(V::mul(V::set1(0.5), f), f);
        const T s = V::div(f, V::add(V::set1(2.0), f));
        const T z = V::mul(s, s);
        const T w = V::mul(z, z);
        const T t1 = V::mul(w, V::add(V::set1(kLg2), V::mul(w, V::add(V::set1(kLg4), V::mul(w, V::set1(kLg6))))));
        const T t2 = V::mul(
            z, V::add(V::set1(kLg1),
                      V::mul(w, V::add(V::set1(kLg3), V::mul(w, V::add(V::set1(kLg5), V::mul(w, V::set1(kLg7))))))));
        const T r = V::add(t2, t1);
        const T y = V::add(V::add(V::sub(V::add(V::mul(s, V::add(hfsq, r)), V::mul(dk, V::set1(kLn2Lo))), hfsq), f),
                           V::mul(dk, V::set1(kLn2Hi)));

        if constexpr (!kAnyValue)
            return y;
        const T inf = V::set1(kInf);
        const T regular = V::bitAnd(V::cmpLt(V::set1(0.0), x), V::cmpLt(x, inf));
        T special = V::select(V::cmpEq(x, inf), inf, V::set1(std::numeric_limits<double>::quiet_NaN()));
        special = V::select(V::cmpEq(x, V::set1(0.0)), V::set1(-kInf), special);
        return V::select(regular, y, special);
    }

    template <bool kAnyValue>
    static inline T expOf(T x) {
        constexpr double kLn2Hi = 6.93147180369123816490e-01, kLn2Lo = 1.90821492927058770002e-10;
        constexpr double kInvLn2 = 1.44269504088896338700e+00;
        constexpr double kP1 = 1.66666666666666019037e-01, kP2 = -2.77777777770155933842e-03;
        constexpr double kP3 = 6.61375632143793436117e-05, kP4 = -1.65339022054652515390e-06;
        constexpr double kP5 = 4.13813679705723846039e-08;
        // Adding and taking away 1.5 2^52 rounds to an integer, which then sits in the low bits.
        constexpr double kShift = 0x1.8p52;

        // Clamped where the result is +inf or 0 anyway, so that k stays within two normal half scales; NaN
        // passes the clamps (the second operand wins).
        const T xc = kAnyValue ? V::maxOf(V::set1(-746.0), V::minOf(V::set1(710.0), x)) : x;
        const T shift = V::set1(kShift);
        const T k = V::sub(V::add(V::mul(xc, V::set1(kInvLn2)), shift), shift);
        const T hi = V::sub(xc, V::mul(k, V::set1(kLn2Hi)));
        const T lo = V::mul(k, V::set1(kLn2Lo));
        const T r = V::sub(hi, lo);
        const T rr = V::mul(r, r);
        const T p =
            V::add(V::set1(kP1),
                   V::mul(rr, V::add(V::set1(kP2),
                                     V::mul(rr, V::add(V::set1(kP3),
                                                       V::mul(rr, V::add(V::set1(kP4), V::mul(rr, V::set1(kP5)))))))));
        const T c = V::sub(r, V::mul(rr, p));
        const T y = V::add(V::set1(1.0), V::add(V::sub(V::div(V::mul(r, c), V::sub(V::set1(2.0), c)), lo), hi));

        const T biased = V::set1(kShift + 1023.0);
        // A normal result takes 2^k in one product; each of two halves would round it the same way.
        if constexpr (!kAnyValue)
            return V::mul(y, V::shiftLeft52(V::add(k, biased)));
        // 2^k = 2^k1 2^k2 with k1 about k / 2: both halves are normal numbers for every clamped k.
        const T k1 = V::sub(V::add(V::mul(k, V::set1(0.5)), shift), shift);
        const T k2 = V::sub(k, k1);
        const T scale1 = V::shiftLeft52(V::add(k1, biased));
        const T scale2 = V::shiftLeft52(V::add(k2, biased));
        return V::mul(V::mul(y, scale1), scale2);
    }
};

} // namespace tarn
