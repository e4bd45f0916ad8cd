#pragma once

// Transform and product routines of the FFT kit, written once over a vector type V and instantiated by each
// code-path unit (CFFTKitSSE2, CFFTKitAVX2, CFFTKitAVX512) after it has defined V. Everything lives in an unnamed
// namespace on purpose: each unit compiles its own copy for its own instruction set, and no copy may be shared
// between the units through the linker.
//
// V provides: type T holding N doubles; load/store (unaligned), set1, add, sub, mul, mulAdd (a*b+c),
// mulSub (a*b-c), reverse (lanes in reverse order), loadInterleaved / storeInterleaved (N complex numbers as
// (re, im) pairs <-> separate re and im vectors) and their Reversed forms (the pairs in memory in the opposite
// order to the lanes), storeTransposed (p[4*l + r] = y_r[l]), storeTransposedStrided (p[stride*l + r] = y_r[l])
// and cmul (complex products of the N/2 interleaved pairs held in two vectors) with multiplyPair (one pair,
// rounded exactly as a lane of cmul, so that a product does not depend on where a range of pairs starts), and
// leave() (what a routine does before it returns to code of another instruction set).
// With eight lanes V provides instead of storeTransposedStrided storeTransposedTwice (two sets of four rows
// side by side), and splat2 (w[0] in the low half of the lanes, w[1] in the high half) and storeJoinedHalves
// (the low halves of two vectors to one place, the high halves to another) for the stride-4 passes.
//
// The complex transform of length M = L/2 is a Stockham pass sequence on split re/im arrays in the work buffer,
// ping-ponging between two halves: radix-4 passes with a radix-8 one at the end when log2 M is odd, or for the
// long transforms radix-4 passes for what radix 8 leaves, then radix-8 passes. From 2048 points on, the code
// with four lanes or more joins the split of the real transform to the last pass of the forward and to the first
// of the inverse, runs two consecutive twiddled radix-8 passes as one sweep, and from 16384 points on the forward
// runs its first two passes (both radix 4) as one sweep.
// The first pass (stride 1) is vectorised over the butterfly index, the others over the stride; with eight lanes
// the stride-4 passes hold two butterflies per vector. The inverse transform reuses the forward passes by
// exchanging the re and im arrays: conj(F(conj z)) = swap(F(swap z)).

#include "Audio/Filters/CFFTKit.h"

#include <cstddef>

namespace tarn {
namespace {

// Array a (0 .. 3) of the work buffer, M doubles each. The arrays start kFFTKitWorkStagger doubles (five lines)
// apart beyond their length, so that no two of them begin at the same offset modulo 4 KiB: the streams of a pass
// would otherwise meet in the same cache sets and stall loads on stores to addresses that alias them.
inline double *workArray(double *work, int m, int a) {
    return work + static_cast<std::ptrdiff_t>(a) * (m + kFFTKitWorkStagger);
}

inline const double *kitTwiddles(const SFFTKitDescription *d, int pass) {
    return reinterpret_cast<const double *>(reinterpret_cast<const char *>(d) + d->passTwiddles[pass]);
}

inline const double *kitSplitTwiddles(const SFFTKitDescription *d) {
    return reinterpret_cast<const double *>(reinterpret_cast<const char *>(d) + d->splitTwiddles);
}

// Scalar passes of any shape; they serve the small lengths and the tails of the vector loops.

inline void scalarRadix4(const double *xr, const double *xi, double *yr, double *yi, int n, int s, const double *tw) {
    const int m = n / 4;
    for (int p = 0; p < m; ++p) {
        double w1r = 1, w1i = 0, w2r = 1, w2i = 0, w3r = 1, w3i = 0;
        if (tw) {
            w1r = tw[p];
            w1i = tw[m + p];
            w2r = tw[2 * m + p];
            w2i = tw[3 * m + p];
            w3r = tw[4 * m + p];
            w3i = tw[5 * m + p];
        }
        for (int q = 0; q < s; ++q) {
            const std::ptrdiff_t ia = q + static_cast<std::ptrdiff_t>(s) * p;
            const std::ptrdiff_t sm = static_cast<std::ptrdiff_t>(s) * m;
            const double ar = xr[ia], ai = xi[ia];
            const double br = xr[ia + sm], bi = xi[ia + sm];
            const double cr = xr[ia + 2 * sm], ci = xi[ia + 2 * sm];
            const double dr = xr[ia + 3 * sm], di = xi[ia + 3 * sm];
            const double apcR = ar + cr, apcI = ai + ci, amcR = ar - cr, amcI = ai - ci;
            const double bpdR = br + dr, bpdI = bi + di, bmdR = br - dr, bmdI = bi - di;
            const double y1r = amcR + bmdI, y1i = amcI - bmdR;
            const double y2r = apcR - bpdR, y2i = apcI - bpdI;
            const double y3r = amcR - bmdI, y3i = amcI + bmdR;
            const std::ptrdiff_t o = q + static_cast<std::ptrdiff_t>(s) * 4 * p;
            yr[o] = apcR + bpdR;
            yi[o] = apcI + bpdI;
            yr[o + s] = y1r * w1r - y1i * w1i;
            yi[o + s] = y1r * w1i + y1i * w1r;
            yr[o + 2 * s] = y2r * w2r - y2i * w2i;
            yi[o + 2 * s] = y2r * w2i + y2i * w2r;
            yr[o + 3 * s] = y3r * w3r - y3i * w3i;
            yi[o + 3 * s] = y3r * w3i + y3i * w3r;
        }
    }
}

inline void scalarRadix2(const double *xr, const double *xi, double *yr, double *yi, int s) {
    for (int q = 0; q < s; ++q) {
        const double ar = xr[q], ai = xi[q], br = xr[q + s], bi = xi[q + s];
        yr[q] = ar + br;
        yi[q] = ai + bi;
        yr[q + s] = ar - br;
        yi[q + s] = ai - bi;
    }
}

// Complex forward transform of M points from (re, im) into one of the two buffers; returns the index of the
// buffer holding the result. Buffer 0 may be the input itself. It serves only the short lengths, whose passes
// are radix 4 with a radix-2 one at the end.
inline int scalarComplexForward(double *const re[2], double *const im[2], int m, const SFFTKitDescription *d) {
    int src = 0;
    int n = m, s = 1;
    for (int pass = 0; pass < d->passCount; ++pass) {
        if (d->passRadix[pass] == 4) {
            scalarRadix4(re[src], im[src], re[1 - src], im[1 - src], n, s, n > 4 ? kitTwiddles(d, pass) : nullptr);
            n /= 4;
            s *= 4;
        } else {
            scalarRadix2(re[src], im[src], re[1 - src], im[1 - src], s);
            n /= 2;
            s *= 2;
        }
        src = 1 - src;
    }
    return src;
}

inline void scalarSplitForward(const double *zr, const double *zi, double *data, const SFFTKitDescription *d,
                               int kBegin) {
    const int m = d->halfLength;
    const double *tr = kitSplitTwiddles(d);
    const double *ti = tr + d->splitCount;
    for (int k = kBegin; k < m / 2; ++k) {
        const int j = m - k;
        const double sr = zr[k] + zr[j], si = zi[k] - zi[j];
        const double dr = zr[k] - zr[j], di = zi[k] + zi[j];
        const double ur = dr * tr[k] - di * ti[k], ui = dr * ti[k] + di * tr[k];
        data[2 * k] = 0.5 * (sr + ur);
        data[2 * k + 1] = 0.5 * (si + ui);
        data[2 * j] = 0.5 * (sr - ur);
        data[2 * j + 1] = 0.5 * (ui - si);
    }
}

inline void scalarSplitInverse(const double *data, double *zr, double *zi, const SFFTKitDescription *d, int kBegin) {
    const int m = d->halfLength;
    const double *tr = kitSplitTwiddles(d);
    const double *ti = tr + d->splitCount;
    for (int k = kBegin; k < m / 2; ++k) {
        const int j = m - k;
        const double sr = data[2 * k] + data[2 * j], si = data[2 * k + 1] - data[2 * j + 1];
        const double dr = data[2 * k] - data[2 * j], di = data[2 * k + 1] + data[2 * j + 1];
        const double ur = dr * tr[k] + di * ti[k], ui = di * tr[k] - dr * ti[k];
        zr[k] = sr + ur;
        zi[k] = si + ui;
        zr[j] = sr - ur;
        zi[j] = ui - si;
    }
}

// Bins k (0 < k < M/2) and M-k from the points z[k] and z[M-k].
inline void scalarSplitForwardPoint(double *data, const double *tr, const double *ti, int m, int k, double zkr,
                                    double zki, double zjr, double zji) {
    const int j = m - k;
    const double sr = zkr + zjr, si = zki - zji;
    const double dr = zkr - zjr, di = zki + zji;
    const double ur = dr * tr[k] - di * ti[k], ui = dr * ti[k] + di * tr[k];
    data[2 * k] = 0.5 * (sr + ur);
    data[2 * k + 1] = 0.5 * (si + ui);
    data[2 * j] = 0.5 * (sr - ur);
    data[2 * j + 1] = 0.5 * (ui - si);
}

// The split of bin k (0 < k < M/2) into the points z[k] and z[M-k].
inline void scalarSplitInversePoint(const double *data, const double *tr, const double *ti, int m, int k, double &zkr,
                                    double &zki, double &zjr, double &zji) {
    const int j = m - k;
    const double sr = data[2 * k] + data[2 * j], si = data[2 * k + 1] - data[2 * j + 1];
    const double dr = data[2 * k] - data[2 * j], di = data[2 * k + 1] + data[2 * j + 1];
    const double ur = dr * tr[k] + di * ti[k], ui = di * tr[k] - dr * ti[k];
    zkr = sr + ur;
    zki = si + ui;
    zjr = sr - ur;
    zji = ui - si;
}

// Butterfly p of the first radix-4 pass of the inverse (n = M, stride 1) from its four split points.
inline void scalarFirstInverseButterfly(double *yr, double *yi, const double *tw, int m4, int p, const double *zr,
                                        const double *zi) {
    // The inverse runs the forward passes on exchanged re and im.
    const double ar = zi[0], ai = zr[0], br = zi[1], bi = zr[1];
    const double cr = zi[2], ci = zr[2], dr = zi[3], di = zr[3];
    const double apcR = ar + cr, apcI = ai + ci, amcR = ar - cr, amcI = ai - ci;
    const double bpdR = br + dr, bpdI = bi + di, bmdR = br - dr, bmdI = bi - di;
    const double y1r = amcR + bmdI, y1i = amcI - bmdR;
    const double y2r = apcR - bpdR, y2i = apcI - bpdI;
    const double y3r = amcR - bmdI, y3i = amcI + bmdR;
    const double w1r = tw[p], w1i = tw[m4 + p], w2r = tw[2 * m4 + p], w2i = tw[3 * m4 + p];
    const double w3r = tw[4 * m4 + p], w3i = tw[5 * m4 + p];
    yr[4 * p] = apcR + bpdR;
    yi[4 * p] = apcI + bpdI;
    yr[4 * p + 1] = y1r * w1r - y1i * w1i;
    yi[4 * p + 1] = y1r * w1i + y1i * w1r;
    yr[4 * p + 2] = y2r * w2r - y2i * w2i;
    yi[4 * p + 2] = y2r * w2i + y2i * w2r;
    yr[4 * p + 3] = y3r * w3r - y3i * w3i;
    yi[4 * p + 3] = y3r * w3i + y3i * w3r;
}

// DC and Nyquist from Z[0], and bin M/2 from Z[M/2] (its split partner is itself).
inline void splitForwardEnds(const double *zr, const double *zi, double *data, int m) {
    const double r0 = zr[0], i0 = zi[0];
    data[0] = r0 + i0;
    data[1] = r0 - i0;
    if (m >= 2) {
        data[m] = zr[m / 2];
        data[m + 1] = -zi[m / 2];
    }
}

inline void splitInverseEnds(const double *data, double *zr, double *zi, int m) {
    const double dc = data[0], ny = data[1];
    zr[0] = dc + ny;
    zi[0] = dc - ny;
    if (m >= 2) {
        zr[m / 2] = 2.0 * data[m];
        zi[m / 2] = -2.0 * data[m + 1];
    }
}

// Whole transforms without vectors, for lengths too short for the vector passes.
// The forward transforms read the signal's lower and upper halves from `lower` and `upper` (data and
// data + L/2 for a transform in place) and write the packed spectrum to data.
inline void scalarForwardReal(double *data, const double *lower, const double *upper, const SFFTKitDescription *d,
                              double *work) {
    const int m = d->halfLength;
    double *re[2] = {workArray(work, m, 0), workArray(work, m, 2)};
    double *im[2] = {workArray(work, m, 1), workArray(work, m, 3)};
    // Pairs may straddle the halves only when L = 2.
    for (int k = 0; k < m; ++k) {
        re[0][k] = 2 * k < m ? lower[2 * k] : upper[2 * k - m];
        im[0][k] = 2 * k + 1 < m ? lower[2 * k + 1] : upper[2 * k + 1 - m];
    }
    const int r = scalarComplexForward(re, im, m, d);
    splitForwardEnds(re[r], im[r], data, m);
    scalarSplitForward(re[r], im[r], data, d, 1);
}

inline void scalarInverseReal(double *data, const SFFTKitDescription *d, double *work) {
    const int m = d->halfLength;
    // Exchanged re and im turn the forward passes into the inverse transform.
    double *re[2] = {workArray(work, m, 1), workArray(work, m, 3)};
    double *im[2] = {workArray(work, m, 0), workArray(work, m, 2)};
    splitInverseEnds(data, im[0], re[0], m);
    scalarSplitInverse(data, im[0], re[0], d, 1);
    const int r = scalarComplexForward(re, im, m, d);
    for (int k = 0; k < m; ++k) {
        data[2 * k] = im[r][k];
        data[2 * k + 1] = re[r][k];
    }
}

template <class V>
struct CFFTKitKernels {
    using T = typename V::T;
    static constexpr int N = V::N;
    // Shortest half length that every vector pass of the sequence can take. Eight lanes need the last pass's
    // stride (M/8 or M/4) to fill a vector; the second pass (stride 4) takes two butterflies per vector there.
    static constexpr int kMinVectorHalf = N <= 4 ? 16 : 8 * N;
    // Shortest half length whose forward transform runs its first two passes as one sweep.
    static constexpr int kPairedFirstHalf = 8192;

    struct SQuad {
        T y0r, y0i, y1r, y1i, y2r, y2i, y3r, y3i;
    };

    static inline SQuad butterfly(T ar, T ai, T br, T bi, T cr, T ci, T dr, T di) {
        const T apcR = V::add(ar, cr), apcI = V::add(ai, ci), amcR = V::sub(ar, cr), amcI = V::sub(ai, ci);
        const T bpdR = V::add(br, dr), bpdI = V::add(bi, di), bmdR = V::sub(br, dr), bmdI = V::sub(bi, di);
        SQuad y;
        y.y0r = V::add(apcR, bpdR);
        y.y0i = V::add(apcI, bpdI);
        y.y1r = V::add(amcR, bmdI);
        y.y1i = V::sub(amcI, bmdR);
        y.y2r = V::sub(apcR, bpdR);
        y.y2i = V::sub(apcI, bpdI);
        y.y3r = V::sub(amcR, bmdI);
        y.y3i = V::add(amcI, bmdR);
        return y;
    }

    // Eight-point transform in place: x_k <- sum_j x_j e^(-2 pi i jk / 8), as two four-point transforms of the
    // sums and of the twiddled differences of the halves.
    static inline void butterfly8(T *xr, T *xi) {
        const T h = V::set1(0.70710678118654752440);
        const T nh = V::set1(-0.70710678118654752440);
        const T a0r = V::add(xr[0], xr[4]), a0i = V::add(xi[0], xi[4]);
        const T a1r = V::add(xr[1], xr[5]), a1i = V::add(xi[1], xi[5]);
        const T a2r = V::add(xr[2], xr[6]), a2i = V::add(xi[2], xi[6]);
        const T a3r = V::add(xr[3], xr[7]), a3i = V::add(xi[3], xi[7]);
        const T b0r = V::sub(xr[0], xr[4]), b0i = V::sub(xi[0], xi[4]);
        const T t1r = V::sub(xr[1], xr[5]), t1i = V::sub(xi[1], xi[5]);
        const T t2r = V::sub(xr[2], xr[6]), t2i = V::sub(xi[2], xi[6]);
        const T t3r = V::sub(xr[3], xr[7]), t3i = V::sub(xi[3], xi[7]);
        // t1 (1 - i)/sqrt 2, t2 (-i), t3 (-1 - i)/sqrt 2
        const T b1r = V::mul(V::add(t1r, t1i), h), b1i = V::mul(V::sub(t1i, t1r), h);
        const T b3r = V::mul(V::sub(t3i, t3r), h), b3i = V::mul(V::add(t3r, t3i), nh);
        const SQuad e = butterfly(a0r, a0i, a1r, a1i, a2r, a2i, a3r, a3i);
        const SQuad o = butterfly(b0r, b0i, b1r, b1i, t2i, V::sub(V::set1(0.0), t2r), b3r, b3i);
        xr[0] = e.y0r;
        xi[0] = e.y0i;
        xr[2] = e.y1r;
        xi[2] = e.y1i;
        xr[4] = e.y2r;
        xi[4] = e.y2i;
        xr[6] = e.y3r;
        xi[6] = e.y3i;
        xr[1] = o.y0r;
        xi[1] = o.y0i;
        xr[3] = o.y1r;
        xi[3] = o.y1i;
        xr[5] = o.y2r;
        xi[5] = o.y2i;
        xr[7] = o.y3r;
        xi[7] = o.y3i;
    }

    static inline void twiddle(T &yr, T &yi, T wr, T wi) {
        const T r = V::mulSub(yr, wr, V::mul(yi, wi));
        const T i = V::mulAdd(yr, wi, V::mul(yi, wr));
        yr = r;
        yi = i;
    }

    // First pass: sub-length n = M, stride 1, input interleaved (the first n points from x, the others from
    // xUpper) or split (xr, xi).
    template <bool kInterleaved>
    static void firstPass(const double *x, const double *xUpper, const double *xr, const double *xi, double *yr,
                          double *yi, int n, const double *tw) {
        const int m = n / 4;
        for (int p = 0; p < m; p += N) {
            T ar, ai, br, bi, cr, ci, dr, di;
            if constexpr (kInterleaved) {
                V::loadInterleaved(x + 2 * p, ar, ai);
                V::loadInterleaved(x + 2 * (p + m), br, bi);
                V::loadInterleaved(xUpper + 2 * p, cr, ci);
                V::loadInterleaved(xUpper + 2 * (p + m), dr, di);
            } else {
                ar = V::load(xr + p);
                ai = V::load(xi + p);
                br = V::load(xr + p + m);
                bi = V::load(xi + p + m);
                cr = V::load(xr + p + 2 * m);
                ci = V::load(xi + p + 2 * m);
                dr = V::load(xr + p + 3 * m);
                di = V::load(xi + p + 3 * m);
            }
            SQuad y = butterfly(ar, ai, br, bi, cr, ci, dr, di);
            twiddle(y.y1r, y.y1i, V::load(tw + p), V::load(tw + m + p));
            twiddle(y.y2r, y.y2i, V::load(tw + 2 * m + p), V::load(tw + 3 * m + p));
            twiddle(y.y3r, y.y3i, V::load(tw + 4 * m + p), V::load(tw + 5 * m + p));
            V::storeTransposed(yr + 4 * p, y.y0r, y.y1r, y.y2r, y.y3r);
            V::storeTransposed(yi + 4 * p, y.y0i, y.y1i, y.y2i, y.y3i);
        }
    }

    // The first two passes, both radix 4, in one sweep: the pass over the whole length n = M (stride 1) and the
    // one after it (stride 4). Butterflies p .. p+N-1 of the second pass take the outputs of the first pass's
    // butterflies p + j M/16, j < 4, which stay in registers and on the stack between the two instead of going
    // through the work buffer. The arithmetic is that of the two passes one after the other, bit for bit.
    // Needs M/16 to be a multiple of N.
    static void firstPassPair(const double *lower, const double *upper, double *yr, double *yi, int n,
                              const double *tw1, const double *tw2) {
        const int m1 = n / 4, m2 = m1 / 4;
        for (int p = 0; p < m2; p += N) {
            // [j][k]: output k of first-pass butterfly j, then output j of second-pass butterfly k.
            T zr[4][4], zi[4][4];
            for (int j = 0; j < 4; ++j) {
                const int b = p + j * m2;
                T ar, ai, br, bi, cr, ci, dr, di;
                V::loadInterleaved(lower + 2 * b, ar, ai);
                V::loadInterleaved(lower + 2 * (b + m1), br, bi);
                V::loadInterleaved(upper + 2 * b, cr, ci);
                V::loadInterleaved(upper + 2 * (b + m1), dr, di);
                SQuad y = butterfly(ar, ai, br, bi, cr, ci, dr, di);
                twiddle(y.y1r, y.y1i, V::load(tw1 + b), V::load(tw1 + m1 + b));
                twiddle(y.y2r, y.y2i, V::load(tw1 + 2 * m1 + b), V::load(tw1 + 3 * m1 + b));
                twiddle(y.y3r, y.y3i, V::load(tw1 + 4 * m1 + b), V::load(tw1 + 5 * m1 + b));
                zr[j][0] = y.y0r;
                zi[j][0] = y.y0i;
                zr[j][1] = y.y1r;
                zi[j][1] = y.y1i;
                zr[j][2] = y.y2r;
                zi[j][2] = y.y2i;
                zr[j][3] = y.y3r;
                zi[j][3] = y.y3i;
            }
            for (int q = 0; q < 4; ++q) {
                SQuad y = butterfly(zr[0][q], zi[0][q], zr[1][q], zi[1][q], zr[2][q], zi[2][q], zr[3][q], zi[3][q]);
                twiddle(y.y1r, y.y1i, V::load(tw2 + p), V::load(tw2 + m2 + p));
                twiddle(y.y2r, y.y2i, V::load(tw2 + 2 * m2 + p), V::load(tw2 + 3 * m2 + p));
                twiddle(y.y3r, y.y3i, V::load(tw2 + 4 * m2 + p), V::load(tw2 + 5 * m2 + p));
                zr[0][q] = y.y0r;
                zi[0][q] = y.y0i;
                zr[1][q] = y.y1r;
                zi[1][q] = y.y1i;
                zr[2][q] = y.y2r;
                zi[2][q] = y.y2i;
                zr[3][q] = y.y3r;
                zi[3][q] = y.y3i;
            }
            // Point q + 4k of second-pass butterfly p + l goes to 16 (p + l) + 4k + q. Eight lanes write the rows
            // of k and k + 1 together, whole vectors of 4k .. 4k + 7.
            if constexpr (N == 8) {
                for (int k = 0; k < 4; k += 2) {
                    double *outR = yr + static_cast<std::ptrdiff_t>(16) * p + 4 * k;
                    double *outI = yi + static_cast<std::ptrdiff_t>(16) * p + 4 * k;
                    V::storeTransposedTwice(outR, 16, zr[k], zr[k + 1]);
                    V::storeTransposedTwice(outI, 16, zi[k], zi[k + 1]);
                }
            } else {
                for (int k = 0; k < 4; ++k) {
                    double *outR = yr + static_cast<std::ptrdiff_t>(16) * p + 4 * k;
                    double *outI = yi + static_cast<std::ptrdiff_t>(16) * p + 4 * k;
                    V::storeTransposedStrided(outR, 16, zr[k][0], zr[k][1], zr[k][2], zr[k][3]);
                    V::storeTransposedStrided(outI, 16, zi[k][0], zi[k][1], zi[k][2], zi[k][3]);
                }
            }
        }
    }

    // The first pass of the forward transform, or the first two as one sweep where that pays: for the long
    // transforms, whose passes stream from the second-level cache, when both are radix 4. Shorter ones run
    // faster pass by pass. Returns the index of the next pass.
    static int forwardLeadingPasses(const double *lower, const double *upper, double *yr, double *yi,
                                    const SFFTKitDescription *d) {
        const int m = d->halfLength;
        if (m >= kPairedFirstHalf && d->passCount >= 3 && d->passRadix[0] == 4 && d->passRadix[1] == 4 && m / 16 >= N) {
            firstPassPair(lower, upper, yr, yi, m, kitTwiddles(d, 0), kitTwiddles(d, 1));
            return 2;
        }
        firstPass<true>(lower, upper, nullptr, nullptr, yr, yi, m, kitTwiddles(d, 0));
        return 1;
    }

    // Middle pass: sub-length n >= 8 with twiddles, stride s >= N, or s = 4 with N = 8. The second pass of every
    // transform has stride 4, a butterfly of a vector or two, or two butterflies per vector of eight: its own copy,
    // with the stride known, runs without the inner loop.
    static void middlePass(const double *xr, const double *xi, double *yr, double *yi, int n, int s, const double *tw) {
        if (s == 4)
            middlePassOf<4>(xr, xi, yr, yi, n, s, tw);
        else
            middlePassOf<0>(xr, xi, yr, yi, n, s, tw);
    }

    // kStride: the stride s when it is known in advance, else 0.
    template <int kStride>
    static inline void middlePassOf(const double *xr, const double *xi, double *yr, double *yi, int n, int sv,
                                    const double *tw) {
        if constexpr (kStride != 0 && kStride < N) {
            narrowPass4(xr, xi, yr, yi, n, tw);
            return;
        }
        const int s = kStride ? kStride : sv;
        const int m = n / 4;
        const std::ptrdiff_t sm = static_cast<std::ptrdiff_t>(s) * m;
        for (int p = 0; p < m; ++p) {
            const T w1r = V::set1(tw[p]), w1i = V::set1(tw[m + p]);
            const T w2r = V::set1(tw[2 * m + p]), w2i = V::set1(tw[3 * m + p]);
            const T w3r = V::set1(tw[4 * m + p]), w3i = V::set1(tw[5 * m + p]);
            const double *ar = xr + static_cast<std::ptrdiff_t>(s) * p;
            const double *ai = xi + static_cast<std::ptrdiff_t>(s) * p;
            double *outR = yr + static_cast<std::ptrdiff_t>(s) * 4 * p;
            double *outI = yi + static_cast<std::ptrdiff_t>(s) * 4 * p;
            for (int q = 0; q < s; q += N) {
                SQuad y = butterfly(V::load(ar + q), V::load(ai + q), V::load(ar + sm + q), V::load(ai + sm + q),
                                    V::load(ar + 2 * sm + q), V::load(ai + 2 * sm + q), V::load(ar + 3 * sm + q),
                                    V::load(ai + 3 * sm + q));
                twiddle(y.y1r, y.y1i, w1r, w1i);
                twiddle(y.y2r, y.y2i, w2r, w2i);
                twiddle(y.y3r, y.y3i, w3r, w3i);
                V::store(outR + q, y.y0r);
                V::store(outI + q, y.y0i);
                V::store(outR + s + q, y.y1r);
                V::store(outI + s + q, y.y1i);
                V::store(outR + 2 * s + q, y.y2r);
                V::store(outI + 2 * s + q, y.y2i);
                V::store(outR + 3 * s + q, y.y3r);
                V::store(outI + 3 * s + q, y.y3i);
            }
        }
    }

    // Middle pass of radix 8: sub-length n >= 16 with twiddles, stride s >= N; stride 4 in its own copy as above.
    static void middlePass8(const double *xr, const double *xi, double *yr, double *yi, int n, int s,
                            const double *tw) {
        if (s == 4)
            middlePass8Of<4>(xr, xi, yr, yi, n, s, tw);
        else
            middlePass8Of<0>(xr, xi, yr, yi, n, s, tw);
    }

    template <int kStride>
    static inline void middlePass8Of(const double *xr, const double *xi, double *yr, double *yi, int n, int sv,
                                     const double *tw) {
        if constexpr (kStride != 0 && kStride < N) {
            narrowPass8(xr, xi, yr, yi, n, tw);
            return;
        }
        const int s = kStride ? kStride : sv;
        const int m = n / 8;
        const std::ptrdiff_t sm = static_cast<std::ptrdiff_t>(s) * m;
        for (int p = 0; p < m; ++p) {
            const double *inR = xr + static_cast<std::ptrdiff_t>(s) * p;
            const double *inI = xi + static_cast<std::ptrdiff_t>(s) * p;
            double *outR = yr + static_cast<std::ptrdiff_t>(s) * 8 * p;
            double *outI = yi + static_cast<std::ptrdiff_t>(s) * 8 * p;
            for (int q = 0; q < s; q += N) {
                T r[8], i[8];
                for (int j = 0; j < 8; ++j) {
                    r[j] = V::load(inR + j * sm + q);
                    i[j] = V::load(inI + j * sm + q);
                }
                butterfly8(r, i);
                V::store(outR + q, r[0]);
                V::store(outI + q, i[0]);
                for (int k = 1; k < 8; ++k) {
                    twiddle(r[k], i[k], V::set1(tw[(2 * k - 2) * m + p]), V::set1(tw[(2 * k - 1) * m + p]));
                    V::store(outR + static_cast<std::ptrdiff_t>(k) * s + q, r[k]);
                    V::store(outI + static_cast<std::ptrdiff_t>(k) * s + q, i[k]);
                }
            }
        }
    }

    // The stride-4 passes with eight lanes: lanes 0-3 hold butterfly p, lanes 4-7 butterfly p + 1, whose
    // outputs lie 4s (radix 4) or 8s (radix 8) further on. Outputs k and k + 1 of a butterfly are adjacent, so
    // their halves are joined into whole vectors (V::splat2 gives each half of the lanes its butterfly's twiddle,
    // V::storeJoinedHalves writes the low halves of two vectors to one place and the high halves to another).
    static void narrowPass4(const double *xr, const double *xi, double *yr, double *yi, int n, const double *tw) {
        static_assert(N == 8, "two butterflies of stride 4 per vector");
        constexpr int s = 4;
        const int m = n / 4;
        const std::ptrdiff_t sm = static_cast<std::ptrdiff_t>(s) * m;
        for (int p = 0; p < m; p += 2) {
            const double *ar = xr + s * p, *ai = xi + s * p;
            SQuad y = butterfly(V::load(ar), V::load(ai), V::load(ar + sm), V::load(ai + sm), V::load(ar + 2 * sm),
                                V::load(ai + 2 * sm), V::load(ar + 3 * sm), V::load(ai + 3 * sm));
            twiddle(y.y1r, y.y1i, V::splat2(tw + p), V::splat2(tw + m + p));
            twiddle(y.y2r, y.y2i, V::splat2(tw + 2 * m + p), V::splat2(tw + 3 * m + p));
            twiddle(y.y3r, y.y3i, V::splat2(tw + 4 * m + p), V::splat2(tw + 5 * m + p));
            double *outR = yr + 4 * s * p, *outI = yi + 4 * s * p;
            V::storeJoinedHalves(outR, outR + 4 * s, y.y0r, y.y1r);
            V::storeJoinedHalves(outI, outI + 4 * s, y.y0i, y.y1i);
            V::storeJoinedHalves(outR + 2 * s, outR + 6 * s, y.y2r, y.y3r);
            V::storeJoinedHalves(outI + 2 * s, outI + 6 * s, y.y2i, y.y3i);
        }
    }

    static void narrowPass8(const double *xr, const double *xi, double *yr, double *yi, int n, const double *tw) {
        static_assert(N == 8, "two butterflies of stride 4 per vector");
        constexpr int s = 4;
        const int m = n / 8;
        const std::ptrdiff_t sm = static_cast<std::ptrdiff_t>(s) * m;
        for (int p = 0; p < m; p += 2) {
            T r[8], i[8];
            for (int j = 0; j < 8; ++j) {
                r[j] = V::load(xr + s * p + j * sm);
                i[j] = V::load(xi + s * p + j * sm);
            }
            butterfly8(r, i);
            for (int k = 1; k < 8; ++k)
                twiddle(r[k], i[k], V::splat2(tw + (2 * k - 2) * m + p), V::splat2(tw + (2 * k - 1) * m + p));
            double *outR = yr + 8 * s * p, *outI = yi + 8 * s * p;
            for (int k = 0; k < 8; k += 2) {
                V::storeJoinedHalves(outR + k * s, outR + (8 + k) * s, r[k], r[k + 1]);
                V::storeJoinedHalves(outI + k * s, outI + (8 + k) * s, i[k], i[k + 1]);
            }
        }
    }

    // The two radix-8 passes of middlePass8Pair from stride 4 with eight lanes: the first pass as in narrowPass8,
    // two butterflies p and p + 1 per vector, so the sweep runs second-pass butterflies pb and pb + 1 together.
    // Second-pass point q + 4k of butterfly pb takes output k of first-pass butterfly (pb + j n/64, q), which is
    // the low half of output k of the vector holding pb + j n/64 and its neighbour; pb + 1 takes the high halves.
    // Outputs k and k + 1 are joined into one vector of the second pass's input. Needs n/64 even.
    static void narrowPass8Pair(const double *xr, const double *xi, double *yr, double *yi, int n, const double *twA,
                                const double *twB) {
        static_assert(N == 8, "two butterflies of stride 4 per vector");
        constexpr int s = 4;
        const int mA = n / 8, mB = n / 64;
        const std::ptrdiff_t smA = static_cast<std::ptrdiff_t>(s) * mA;
        // [h][j][c][re, im]: input j of second-pass butterfly pb + h at points 8c .. 8c + 7.
        alignas(64) double stage[2][8][4][2][N];
        for (int pb = 0; pb < mB; pb += 2) {
            for (int j = 0; j < 8; ++j) {
                const int p = pb + j * mB;
                T r[8], i[8];
                for (int t = 0; t < 8; ++t) {
                    r[t] = V::load(xr + s * p + t * smA);
                    i[t] = V::load(xi + s * p + t * smA);
                }
                butterfly8(r, i);
                for (int k = 1; k < 8; ++k)
                    twiddle(r[k], i[k], V::splat2(twA + (2 * k - 2) * mA + p), V::splat2(twA + (2 * k - 1) * mA + p));
                for (int c = 0; c < 4; ++c) {
                    V::storeJoinedHalves(stage[0][j][c][0], stage[1][j][c][0], r[2 * c], r[2 * c + 1]);
                    V::storeJoinedHalves(stage[0][j][c][1], stage[1][j][c][1], i[2 * c], i[2 * c + 1]);
                }
            }
            for (int h = 0; h < 2; ++h) {
                const int q = pb + h;
                for (int c = 0; c < 4; ++c) {
                    T r[8], i[8];
                    for (int j = 0; j < 8; ++j) {
                        r[j] = V::load(stage[h][j][c][0]);
                        i[j] = V::load(stage[h][j][c][1]);
                    }
                    butterfly8(r, i);
                    // Output k2 of second-pass point 8c + l of butterfly q goes to 8c + l + 8s (8 q + k2).
                    double *outR = yr + 8 * c + static_cast<std::ptrdiff_t>(64 * s) * q;
                    double *outI = yi + 8 * c + static_cast<std::ptrdiff_t>(64 * s) * q;
                    V::store(outR, r[0]);
                    V::store(outI, i[0]);
                    for (int k2 = 1; k2 < 8; ++k2) {
                        twiddle(r[k2], i[k2], V::set1(twB[(2 * k2 - 2) * mB + q]), V::set1(twB[(2 * k2 - 1) * mB + q]));
                        V::store(outR + 8 * s * k2, r[k2]);
                        V::store(outI + 8 * s * k2, i[k2]);
                    }
                }
            }
        }
    }

    // Two radix-8 middle passes in one sweep: sub-length n with stride s, then n/8 with stride 8s. Butterfly
    // (p, q + ks) of the second pass takes output k of the first pass's butterflies (p + j n/64, q), j < 8, which
    // wait on the stack between the two. The arithmetic is that of the two passes one after the other.
    static void middlePass8Pair(const double *xr, const double *xi, double *yr, double *yi, int n, int s,
                                const double *twA, const double *twB) {
        const int mA = n / 8, mB = n / 64;
        const std::ptrdiff_t smA = static_cast<std::ptrdiff_t>(s) * mA;
        alignas(64) double stage[8][8][2][N];
        for (int pb = 0; pb < mB; ++pb) {
            for (int q = 0; q < s; q += N) {
                for (int j = 0; j < 8; ++j) {
                    const int p = pb + j * mB;
                    const double *inR = xr + static_cast<std::ptrdiff_t>(s) * p + q;
                    const double *inI = xi + static_cast<std::ptrdiff_t>(s) * p + q;
                    T r[8], i[8];
                    for (int t = 0; t < 8; ++t) {
                        r[t] = V::load(inR + t * smA);
                        i[t] = V::load(inI + t * smA);
                    }
                    butterfly8(r, i);
                    V::store(stage[j][0][0], r[0]);
                    V::store(stage[j][0][1], i[0]);
                    for (int k = 1; k < 8; ++k) {
                        twiddle(r[k], i[k], V::set1(twA[(2 * k - 2) * mA + p]), V::set1(twA[(2 * k - 1) * mA + p]));
                        V::store(stage[j][k][0], r[k]);
                        V::store(stage[j][k][1], i[k]);
                    }
                }
                for (int k = 0; k < 8; ++k) {
                    T r[8], i[8];
                    for (int j = 0; j < 8; ++j) {
                        r[j] = V::load(stage[j][k][0]);
                        i[j] = V::load(stage[j][k][1]);
                    }
                    butterfly8(r, i);
                    // Second-pass point q + ks of butterfly pb, output k2, goes to q + ks + 8s (8 pb + k2).
                    double *outR = yr + q + static_cast<std::ptrdiff_t>(s) * (k + 64 * pb);
                    double *outI = yi + q + static_cast<std::ptrdiff_t>(s) * (k + 64 * pb);
                    V::store(outR, r[0]);
                    V::store(outI, i[0]);
                    for (int k2 = 1; k2 < 8; ++k2) {
                        twiddle(r[k2], i[k2], V::set1(twB[(2 * k2 - 2) * mB + pb]),
                                V::set1(twB[(2 * k2 - 1) * mB + pb]));
                        V::store(outR + static_cast<std::ptrdiff_t>(8 * s) * k2, r[k2]);
                        V::store(outI + static_cast<std::ptrdiff_t>(8 * s) * k2, i[k2]);
                    }
                }
            }
        }
    }

    static void pass8Pair(const double *xr, const double *xi, double *yr, double *yi, int n, int s, const double *twA,
                          const double *twB) {
        if constexpr (N > 4) {
            if (s < N) {
                narrowPass8Pair(xr, xi, yr, yi, n, twA, twB);
                return;
            }
        }
        middlePass8Pair(xr, xi, yr, yi, n, s, twA, twB);
    }

    // Stores the output of a last pass: split, or interleaved with re and im exchanged (the inverse).
    template <bool kInterleaved>
    static inline void storeOut(double *yr, double *yi, double *out, std::ptrdiff_t at, T vr, T vi) {
        if constexpr (kInterleaved) {
            V::storeInterleaved(out + 2 * at, vi, vr);
        } else {
            V::store(yr + at, vr);
            V::store(yi + at, vi);
        }
    }

    // Last pass of sub-length 4 (no twiddles), stride s = M/4.
    template <bool kInterleaved>
    static void lastRadix4(const double *xr, const double *xi, double *yr, double *yi, double *out, int s) {
        for (int q = 0; q < s; q += N) {
            const SQuad y = butterfly(V::load(xr + q), V::load(xi + q), V::load(xr + s + q), V::load(xi + s + q),
                                      V::load(xr + 2 * s + q), V::load(xi + 2 * s + q), V::load(xr + 3 * s + q),
                                      V::load(xi + 3 * s + q));
            storeOut<kInterleaved>(yr, yi, out, q, y.y0r, y.y0i);
            storeOut<kInterleaved>(yr, yi, out, s + q, y.y1r, y.y1i);
            storeOut<kInterleaved>(yr, yi, out, 2 * s + q, y.y2r, y.y2i);
            storeOut<kInterleaved>(yr, yi, out, 3 * s + q, y.y3r, y.y3i);
        }
    }

    // Last pass of sub-length 8 (no twiddles), stride s = M/8.
    template <bool kInterleaved>
    static void lastRadix8(const double *xr, const double *xi, double *yr, double *yi, double *out, int s) {
        for (int q = 0; q < s; q += N) {
            T r[8], i[8];
            for (int j = 0; j < 8; ++j) {
                r[j] = V::load(xr + static_cast<std::ptrdiff_t>(j) * s + q);
                i[j] = V::load(xi + static_cast<std::ptrdiff_t>(j) * s + q);
            }
            butterfly8(r, i);
            for (int k = 0; k < 8; ++k)
                storeOut<kInterleaved>(yr, yi, out, static_cast<std::ptrdiff_t>(k) * s + q, r[k], i[k]);
        }
    }

    // Runs the twiddled passes from pass `start` (1 or 2) on; returns the buffer holding their result and, through
    // s, the stride of the last pass.
    static int middlePasses(double *const re[2], double *const im[2], int src, int m, const SFFTKitDescription *d,
                            int &s, int start) {
        // The passes before `start` are radix 4: the first pass of the vector code always is, and so is the second
        // where firstPassPair took it.
        int n = m >> (2 * start);
        s = 1 << (2 * start);
        const int last = d->passCount - 1;
        for (int pass = start; pass < last; ++pass) {
            // Consecutive twiddled radix-8 passes go in pairs, one sweep through the work buffer for each pair
            // (from stride 4 with eight lanes where n/64 is even).
            if (N >= 4 && d->passRadix[pass] == 8 && pass + 1 < last && d->passRadix[pass + 1] == 8 && n >= 64 &&
                (s >= N || n >= 128)) {
                pass8Pair(re[src], im[src], re[1 - src], im[1 - src], n, s, kitTwiddles(d, pass),
                          kitTwiddles(d, pass + 1));
                n /= 64;
                s *= 64;
                ++pass;
            } else if (d->passRadix[pass] == 8) {
                middlePass8(re[src], im[src], re[1 - src], im[1 - src], n, s, kitTwiddles(d, pass));
                n /= 8;
                s *= 8;
            } else {
                middlePass(re[src], im[src], re[1 - src], im[1 - src], n, s, kitTwiddles(d, pass));
                n /= 4;
                s *= 4;
            }
            src = 1 - src;
        }
        return src;
    }

    // Runs the passes after the first one; returns the buffer holding the result (split), or -1 when the last
    // pass wrote `out` interleaved.
    template <bool kInterleavedOut>
    static int remainingPasses(double *const re[2], double *const im[2], int src, double *out, int m,
                               const SFFTKitDescription *d, int start) {
        int s = 0;
        src = middlePasses(re, im, src, m, d, s, start);
        if (d->passRadix[d->passCount - 1] == 8)
            lastRadix8<kInterleavedOut>(re[src], im[src], re[1 - src], im[1 - src], out, s);
        else
            lastRadix4<kInterleavedOut>(re[src], im[src], re[1 - src], im[1 - src], out, s);
        return kInterleavedOut ? -1 : 1 - src;
    }

    static inline void lastButterflies8(const double *xr, const double *xi, int s, int q, T *r, T *i) {
        for (int j = 0; j < 8; ++j) {
            r[j] = V::load(xr + static_cast<std::ptrdiff_t>(j) * s + q);
            i[j] = V::load(xi + static_cast<std::ptrdiff_t>(j) * s + q);
        }
        butterfly8(r, i);
    }

    // Bins kb .. kb+N-1 (below M/2) and their partners from the points z[kb ..] and the partner points z[M-k],
    // the latter in ascending order from M - kb - (N-1).
    static inline void splitForwardBlock(double *data, const double *tr, const double *ti, int mm, int kb, T ar, T ai,
                                         T pr, T pi) {
        const int j = mm - kb - (N - 1);
        const T half = V::set1(0.5);
        const T br = V::reverse(pr), ci = V::reverse(pi);
        const T sr = V::add(ar, br), si = V::sub(ai, ci);
        const T dr = V::sub(ar, br), di = V::add(ai, ci);
        const T wr = V::load(tr + kb), wi = V::load(ti + kb);
        const T ur = V::mulSub(dr, wr, V::mul(di, wi));
        const T ui = V::mulAdd(dr, wi, V::mul(di, wr));
        V::storeInterleaved(data + 2 * kb, V::mul(half, V::add(sr, ur)), V::mul(half, V::add(si, ui)));
        V::storeInterleavedReversed(data + 2 * j, V::mul(half, V::sub(sr, ur)), V::mul(half, V::sub(ui, si)));
    }

    // The last radix-8 pass of the forward transform (stride s = M/8) with the split joined to it, so that the
    // points of the complex transform never go through memory. Butterfly q (0 < q < s/2) gives the points
    // q + ks and butterfly s - q their partners, so each block of butterflies is done with its mirror block;
    // butterflies 0 and s/2 are their own mirrors and are split without vectors. The last block may overlap the
    // one before it: both write the same values.
    static void lastSplitForward(const double *xr, const double *xi, double *data, const SFFTKitDescription *d) {
        const int mm = d->halfLength, s = mm / 8, h = s / 2;
        const double *tr = kitSplitTwiddles(d);
        const double *ti = tr + d->splitCount;
        alignas(64) double points[2][8][2][N];
        for (int q = 1;; q += N) {
            if (q + N > h)
                q = h - N;
            const int q2 = s - q - (N - 1);
            for (int b = 0; b < 2; ++b) {
                T r[8], i[8];
                lastButterflies8(xr, xi, s, b ? q2 : q, r, i);
                for (int k = 0; k < 8; ++k) {
                    V::store(points[b][k][0], r[k]);
                    V::store(points[b][k][1], i[k]);
                }
            }
            for (int k = 0; k < 8; ++k) {
                const int b = k < 4 ? 0 : 1, kk = k & 3;
                splitForwardBlock(data, tr, ti, mm, (b ? q2 : q) + kk * s, V::load(points[b][kk][0]),
                                  V::load(points[b][kk][1]), V::load(points[1 - b][7 - kk][0]),
                                  V::load(points[1 - b][7 - kk][1]));
            }
            if (q == h - N)
                break;
        }
        // Lane 0 of the blocks at 0 and s/2.
        double zr[2][8], zi[2][8];
        for (int b = 0; b < 2; ++b) {
            T r[8], i[8];
            lastButterflies8(xr, xi, s, b * h, r, i);
            for (int k = 0; k < 8; ++k) {
                double lr[N], li[N];
                V::store(lr, r[k]);
                V::store(li, i[k]);
                zr[b][k] = lr[0];
                zi[b][k] = li[0];
            }
        }
        // Butterfly 0: DC and Nyquist from z[0], bin M/2 from z[4s]; the points ks and (8-k)s are partners.
        data[0] = zr[0][0] + zi[0][0];
        data[1] = zr[0][0] - zi[0][0];
        data[mm] = zr[0][4];
        data[mm + 1] = -zi[0][4];
        for (int k = 1; k < 4; ++k)
            scalarSplitForwardPoint(data, tr, ti, mm, k * s, zr[0][k], zi[0][k], zr[0][8 - k], zi[0][8 - k]);
        // Butterfly s/2: the points s/2 + ks and s/2 + (7-k)s are partners.
        for (int k = 0; k < 4; ++k)
            scalarSplitForwardPoint(data, tr, ti, mm, h + k * s, zr[1][k], zi[1][k], zr[1][7 - k], zi[1][7 - k]);
    }

    // Whether a vector block of the split starts at bin k (bins k .. k+N-1, below M/2). Eight lanes leave up to
    // seven bins over: k then moves back so that one more block ends at M/2 - 1, overlapping the one before it,
    // which writes the same values. Where it is false, k is the first bin left to the scalar code.
    static bool splitBlockAt(int &k, int m) {
        if (N >= 8 && k < m / 2 && k + N > m / 2 && m / 2 > N)
            k = m / 2 - N;
        return k + N <= m / 2;
    }

    static void splitForward(const double *zr, const double *zi, double *data, const SFFTKitDescription *d) {
        const int m = d->halfLength;
        const double *tr = kitSplitTwiddles(d);
        const double *ti = tr + d->splitCount;
        splitForwardEnds(zr, zi, data, m);
        int k = 1;
        for (; splitBlockAt(k, m); k += N) {
            const int j = m - k - (N - 1);
            splitForwardBlock(data, tr, ti, m, k, V::load(zr + k), V::load(zi + k), V::load(zr + j), V::load(zi + j));
        }
        scalarSplitForward(zr, zi, data, d, k);
    }

    static void splitInverse(const double *data, double *zr, double *zi, const SFFTKitDescription *d) {
        const int m = d->halfLength;
        const double *tr = kitSplitTwiddles(d);
        const double *ti = tr + d->splitCount;
        splitInverseEnds(data, zr, zi, m);
        int k = 1;
        for (; splitBlockAt(k, m); k += N) {
            const int j = m - k - (N - 1);
            T zkr, zki, zjr, zji;
            splitInverseBlock(data, tr, ti, m, k, zkr, zki, zjr, zji);
            V::store(zr + k, zkr);
            V::store(zi + k, zki);
            V::store(zr + j, zjr);
            V::store(zi + j, zji);
        }
        scalarSplitInverse(data, zr, zi, d, k);
    }

    static void forwardReal(double *data, const double *lower, const double *upper, const SFFTKitDescription *d,
                            double *work) {
        const int m = d->halfLength;
        if (m < kMinVectorHalf) {
            scalarForwardReal(data, lower, upper, d, work);
            return;
        }
        double *re[2] = {workArray(work, m, 0), workArray(work, m, 2)};
        double *im[2] = {workArray(work, m, 1), workArray(work, m, 3)};
        // As in the inverse, the joined split pays only with wide vectors beyond the first-level cache; those
        // transforms end in a radix-8 pass.
        if (N >= 4 && m >= 2048) {
            const int next = forwardLeadingPasses(lower, upper, re[0], im[0], d);
            int s = 0;
            const int src = middlePasses(re, im, 0, m, d, s, next);
            lastSplitForward(re[src], im[src], data, d);
            return;
        }
        firstPass<true>(lower, upper, nullptr, nullptr, re[0], im[0], m, kitTwiddles(d, 0));
        const int r = remainingPasses<false>(re, im, 0, nullptr, m, d, 1);
        splitForward(re[r], im[r], data, d);
    }

    // The split of one block of bins k = kb .. kb+N-1 (all below M/2) of a packed spectrum into the points z[k]
    // and their partners z[M-k], the latter in ascending order from M - kb - (N-1).
    static inline void splitInverseBlock(const double *data, const double *tr, const double *ti, int mm, int kb, T &zkr,
                                         T &zki, T &zjr, T &zji) {
        const int j = mm - kb - (N - 1);
        T ar, ai, br, ci;
        V::loadInterleaved(data + 2 * kb, ar, ai);
        V::loadInterleavedReversed(data + 2 * j, br, ci);
        const T sr = V::add(ar, br), si = V::sub(ai, ci);
        const T dr = V::sub(ar, br), di = V::add(ai, ci);
        const T wr = V::load(tr + kb), wi = V::load(ti + kb);
        const T ur = V::mulAdd(dr, wr, V::mul(di, wi));
        const T ui = V::mulSub(di, wr, V::mul(dr, wi));
        zkr = V::add(sr, ur);
        zki = V::add(si, ui);
        zjr = V::reverse(V::sub(sr, ur));
        zji = V::reverse(V::sub(ui, si));
    }

    // The first radix-4 pass of the inverse for the butterflies p .. p+N-1 from points z that are already split;
    // the inverse runs the forward passes on exchanged re and im.
    static inline void firstInverseButterflies(double *yr, double *yi, const double *tw, int m, int p, const T *zr,
                                               const T *zi) {
        SQuad y = butterfly(zi[0], zr[0], zi[1], zr[1], zi[2], zr[2], zi[3], zr[3]);
        twiddle(y.y1r, y.y1i, V::load(tw + p), V::load(tw + m + p));
        twiddle(y.y2r, y.y2i, V::load(tw + 2 * m + p), V::load(tw + 3 * m + p));
        twiddle(y.y3r, y.y3i, V::load(tw + 4 * m + p), V::load(tw + 5 * m + p));
        V::storeTransposed(yr + 4 * p, y.y0r, y.y1r, y.y2r, y.y3r);
        V::storeTransposed(yi + 4 * p, y.y0i, y.y1i, y.y2i, y.y3i);
    }

    // The split of the packed spectrum fused into the first pass of the inverse, so the split points never go
    // through memory. Butterfly p (0 < p < M/8) reads the points p + jM/4 and butterfly M/4 - p their partners,
    // so each block of butterflies is done with its mirror block; butterflies 0 and M/8 are their own mirrors
    // and are done without vectors. The last block may overlap the one before it: both write the same values.
    static void splitFirstInverse(const double *data, double *yr, double *yi, const SFFTKitDescription *d) {
        const int mm = d->halfLength, m = mm / 4, h = m / 2;
        const double *tr = kitSplitTwiddles(d);
        const double *ti = tr + d->splitCount;
        const double *tw = kitTwiddles(d, 0);
        for (int p = 1;; p += N) {
            if (p + N > h)
                p = h - N;
            const int q = m - p - (N - 1);
            T ar[4], ai[4], br[4], bi[4];
            splitInverseBlock(data, tr, ti, mm, p, ar[0], ai[0], br[3], bi[3]);
            splitInverseBlock(data, tr, ti, mm, p + m, ar[1], ai[1], br[2], bi[2]);
            splitInverseBlock(data, tr, ti, mm, q, br[0], bi[0], ar[3], ai[3]);
            splitInverseBlock(data, tr, ti, mm, q + m, br[1], bi[1], ar[2], ai[2]);
            firstInverseButterflies(yr, yi, tw, m, p, ar, ai);
            firstInverseButterflies(yr, yi, tw, m, q, br, bi);
            if (p == h - N)
                break;
        }
        double zr[4], zi[4];
        // Butterfly 0: DC and Nyquist give z[0] and z[M/2]; z[M/4] and z[3M/4] are partners.
        zr[0] = data[0] + data[1];
        zi[0] = data[0] - data[1];
        zr[2] = 2.0 * data[mm];
        zi[2] = -2.0 * data[mm + 1];
        scalarSplitInversePoint(data, tr, ti, mm, m, zr[1], zi[1], zr[3], zi[3]);
        scalarFirstInverseButterfly(yr, yi, tw, m, 0, zr, zi);
        // Butterfly M/8: the points M/8, 3M/8 and their partners 7M/8, 5M/8.
        scalarSplitInversePoint(data, tr, ti, mm, h, zr[0], zi[0], zr[3], zi[3]);
        scalarSplitInversePoint(data, tr, ti, mm, h + m, zr[1], zi[1], zr[2], zi[2]);
        scalarFirstInverseButterfly(yr, yi, tw, m, h, zr, zi);
    }

    static void inverseReal(double *data, const SFFTKitDescription *d, double *work) {
        const int m = d->halfLength;
        if (m < kMinVectorHalf) {
            scalarInverseReal(data, d, work);
            return;
        }
        double *re[2] = {workArray(work, m, 1), workArray(work, m, 3)};
        double *im[2] = {workArray(work, m, 0), workArray(work, m, 2)};
        // Fused, the split saves a sweep through memory but costs registers, which pays only with wide vectors
        // once the transform no longer fits the first-level cache.
        if (N >= 4 && m >= 2048) {
            splitFirstInverse(data, re[1], im[1], d);
        } else {
            splitInverse(data, im[0], re[0], d);
            firstPass<false>(nullptr, nullptr, re[0], im[0], re[1], im[1], m, kitTwiddles(d, 0));
        }
        remainingPasses<true>(re, im, 1, data, m, d, 1);
    }

    // The products as a path's entries: each leaves the vector unit as the caller expects it (V::leave).
    static void multiplyEntry(double *dst, const double *a, const double *b, int pairs) {
        multiply(dst, a, b, pairs);
        V::leave();
    }

    static void multiplyAddEntry(double *dst, const double *a, const double *b, int pairs) {
        multiplyAdd(dst, a, b, pairs);
        V::leave();
    }

    static void multiplyGroupEntry(double *const *dst, const double *a, const double *const *b, int count, int fresh,
                                   int pairs) {
        multiplyGroup(dst, a, b, count, fresh, pairs);
        V::leave();
    }

    static void multiply(double *dst, const double *a, const double *b, int pairs) {
        constexpr int kPairs = N / 2;
        int k = 0;
        for (; k + kPairs <= pairs; k += kPairs)
            V::store(dst + 2 * k, V::cmul(V::load(a + 2 * k), V::load(b + 2 * k)));
        for (; k < pairs; ++k)
            V::multiplyPair(dst + 2 * k, a + 2 * k, b + 2 * k, false);
    }

    static void multiplyAdd(double *dst, const double *a, const double *b, int pairs) {
        constexpr int kPairs = N / 2;
        int k = 0;
        for (; k + kPairs <= pairs; k += kPairs)
            V::store(dst + 2 * k, V::add(V::load(dst + 2 * k), V::cmul(V::load(a + 2 * k), V::load(b + 2 * k))));
        for (; k < pairs; ++k)
            V::multiplyPair(dst + 2 * k, a + 2 * k, b + 2 * k, true);
    }

    // The pairs of `a` are loaded once for all partitions of the group, four vectors at a time, so that each
    // partition's products run as four independent chains.
    static void multiplyGroup(double *const *dst, const double *a, const double *const *b, int count, int fresh,
                              int pairs) {
        constexpr int kPairs = N / 2;
        constexpr int kStep = 4 * kPairs;
        double *d[kFFTKitMaxPartitionGroup];
        const double *h[kFFTKitMaxPartitionGroup];
        for (int j = 0; j < count; ++j) {
            d[j] = dst[j];
            h[j] = b[j];
        }
        int k = 0;
        for (; k + kStep <= pairs; k += kStep) {
            const double *x = a + 2 * k;
            const T x0 = V::load(x), x1 = V::load(x + N), x2 = V::load(x + 2 * N), x3 = V::load(x + 3 * N);
            for (int j = 0; j < count; ++j) {
                double *o = d[j] + 2 * k;
                const double *y = h[j] + 2 * k;
                T p0 = V::cmul(x0, V::load(y)), p1 = V::cmul(x1, V::load(y + N));
                T p2 = V::cmul(x2, V::load(y + 2 * N)), p3 = V::cmul(x3, V::load(y + 3 * N));
                if (j < fresh) {
                    p0 = V::add(V::load(o), p0);
                    p1 = V::add(V::load(o + N), p1);
                    p2 = V::add(V::load(o + 2 * N), p2);
                    p3 = V::add(V::load(o + 3 * N), p3);
                }
                V::store(o, p0);
                V::store(o + N, p1);
                V::store(o + 2 * N, p2);
                V::store(o + 3 * N, p3);
            }
        }
        for (; k + kPairs <= pairs; k += kPairs) {
            const T x = V::load(a + 2 * k);
            for (int j = 0; j < count; ++j) {
                const T p = V::cmul(x, V::load(h[j] + 2 * k));
                V::store(d[j] + 2 * k, j < fresh ? V::add(V::load(d[j] + 2 * k), p) : p);
            }
        }
        for (; k < pairs; ++k)
            for (int j = 0; j < count; ++j)
                V::multiplyPair(d[j] + 2 * k, a + 2 * k, h[j] + 2 * k, j < fresh);
    }
};

} // namespace
} // namespace tarn
