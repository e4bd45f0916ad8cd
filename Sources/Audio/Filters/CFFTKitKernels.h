#pragma once

// Transform and product routines of the FFT kit, written once over a vector type V and instantiated by each
// code-path unit (CFFTKitSSE2, CFFTKitAVX2) after it has defined V. Everything lives in an unnamed namespace on
// purpose: each unit compiles its own copy for its own instruction set, and no copy may be shared between the
// units through the linker.
//
// V provides: type T holding N doubles; load/store (unaligned), set1, add, sub, mul, mulAdd (a*b+c),
// mulSub (a*b-c), reverse (lanes in reverse order), loadInterleaved / storeInterleaved (N complex numbers as
// (re, im) pairs <-> separate re and im vectors), storeTransposed (p[4*l + r] = y_r[l]) and cmul (complex
// products of the N/2 interleaved pairs held in two vectors) with multiplyPair (one pair, rounded exactly as a
// lane of cmul, so that a product does not depend on where a range of pairs starts).
//
// The complex transform of length M = L/2 is a radix-4 Stockham pass sequence on split re/im arrays in the work
// buffer, ping-ponging between two halves, with a radix-2 pass at the end when log2 M is odd. The first pass
// (stride 1) is vectorised over the butterfly index, the others over the stride. The inverse transform reuses
// the forward passes by exchanging the re and im arrays: conj(F(conj z)) = swap(F(swap z)).

#include "Audio/Filters/CFFTKit.h"

#include <cstddef>

namespace tarn {
namespace {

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
// buffer holding the result. Buffer 0 may be the input itself.
inline int scalarComplexForward(double *const re[2], double *const im[2], int m, const SFFTKitDescription *d) {
    int src = 0, pass = 0;
    int n = m, s = 1;
    while (n >= 4) {
        scalarRadix4(re[src], im[src], re[1 - src], im[1 - src], n, s, n >= 8 ? kitTwiddles(d, pass++) : nullptr);
        src = 1 - src;
        n /= 4;
        s *= 4;
    }
    if (n == 2) {
        scalarRadix2(re[src], im[src], re[1 - src], im[1 - src], s);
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
inline void scalarForwardReal(double *data, const SFFTKitDescription *d, double *work) {
    const int m = d->halfLength;
    double *re[2] = {work, work + 2 * m};
    double *im[2] = {work + m, work + 3 * m};
    for (int k = 0; k < m; ++k) {
        re[0][k] = data[2 * k];
        im[0][k] = data[2 * k + 1];
    }
    const int r = scalarComplexForward(re, im, m, d);
    splitForwardEnds(re[r], im[r], data, m);
    scalarSplitForward(re[r], im[r], data, d, 1);
}

inline void scalarInverseReal(double *data, const SFFTKitDescription *d, double *work) {
    const int m = d->halfLength;
    // Exchanged re and im turn the forward passes into the inverse transform.
    double *re[2] = {work + m, work + 3 * m};
    double *im[2] = {work, work + 2 * m};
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
    // Shortest half length that every vector pass of the sequence can take.
    static constexpr int kMinVectorHalf = 4 * N < 16 ? 16 : 4 * N;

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

    static inline void twiddle(T &yr, T &yi, T wr, T wi) {
        const T r = V::mulSub(yr, wr, V::mul(yi, wi));
        const T i = V::mulAdd(yr, wi, V::mul(yi, wr));
        yr = r;
        yi = i;
    }

    // First pass: sub-length n = M, stride 1, input interleaved (x) or split (xr, xi).
    template <bool kInterleaved>
    static void firstPass(const double *x, const double *xr, const double *xi, double *yr, double *yi, int n,
                          const double *tw) {
        const int m = n / 4;
        for (int p = 0; p < m; p += N) {
            T ar, ai, br, bi, cr, ci, dr, di;
            if constexpr (kInterleaved) {
                V::loadInterleaved(x + 2 * p, ar, ai);
                V::loadInterleaved(x + 2 * (p + m), br, bi);
                V::loadInterleaved(x + 2 * (p + 2 * m), cr, ci);
                V::loadInterleaved(x + 2 * (p + 3 * m), dr, di);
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

    // Middle pass: sub-length n >= 8 with twiddles, stride s >= N.
    static void middlePass(const double *xr, const double *xi, double *yr, double *yi, int n, int s, const double *tw) {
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

    // Last pass of sub-length 2, stride s = M/2.
    template <bool kInterleaved>
    static void lastRadix2(const double *xr, const double *xi, double *yr, double *yi, double *out, int s) {
        for (int q = 0; q < s; q += N) {
            const T ar = V::load(xr + q), ai = V::load(xi + q);
            const T br = V::load(xr + s + q), bi = V::load(xi + s + q);
            storeOut<kInterleaved>(yr, yi, out, q, V::add(ar, br), V::add(ai, bi));
            storeOut<kInterleaved>(yr, yi, out, s + q, V::sub(ar, br), V::sub(ai, bi));
        }
    }

    // Runs the passes after the first one; returns the buffer holding the result (split), or -1 when the last
    // pass wrote `out` interleaved.
    template <bool kInterleavedOut>
    static int remainingPasses(double *const re[2], double *const im[2], int src, double *out, int m,
                               const SFFTKitDescription *d) {
        int n = m / 4, s = 4, pass = 1;
        while (n >= 8) {
            middlePass(re[src], im[src], re[1 - src], im[1 - src], n, s, kitTwiddles(d, pass++));
            src = 1 - src;
            n /= 4;
            s *= 4;
        }
        if (n == 4)
            lastRadix4<kInterleavedOut>(re[src], im[src], re[1 - src], im[1 - src], out, s);
        else
            lastRadix2<kInterleavedOut>(re[src], im[src], re[1 - src], im[1 - src], out, s);
        return kInterleavedOut ? -1 : 1 - src;
    }

    static void splitForward(const double *zr, const double *zi, double *data, const SFFTKitDescription *d) {
        const int m = d->halfLength;
        const double *tr = kitSplitTwiddles(d);
        const double *ti = tr + d->splitCount;
        const T half = V::set1(0.5);
        splitForwardEnds(zr, zi, data, m);
        int k = 1;
        for (; k + N <= m / 2; k += N) {
            const int j = m - k - (N - 1);
            const T ar = V::load(zr + k), ai = V::load(zi + k);
            const T br = V::reverse(V::load(zr + j)), ci = V::reverse(V::load(zi + j));
            const T sr = V::add(ar, br), si = V::sub(ai, ci);
            const T dr = V::sub(ar, br), di = V::add(ai, ci);
            const T wr = V::load(tr + k), wi = V::load(ti + k);
            const T ur = V::mulSub(dr, wr, V::mul(di, wi));
            const T ui = V::mulAdd(dr, wi, V::mul(di, wr));
            V::storeInterleaved(data + 2 * k, V::mul(half, V::add(sr, ur)), V::mul(half, V::add(si, ui)));
            V::storeInterleaved(data + 2 * j, V::reverse(V::mul(half, V::sub(sr, ur))),
                                V::reverse(V::mul(half, V::sub(ui, si))));
        }
        scalarSplitForward(zr, zi, data, d, k);
    }

    static void splitInverse(const double *data, double *zr, double *zi, const SFFTKitDescription *d) {
        const int m = d->halfLength;
        const double *tr = kitSplitTwiddles(d);
        const double *ti = tr + d->splitCount;
        splitInverseEnds(data, zr, zi, m);
        int k = 1;
        for (; k + N <= m / 2; k += N) {
            const int j = m - k - (N - 1);
            T ar, ai, pr, pi;
            V::loadInterleaved(data + 2 * k, ar, ai);
            V::loadInterleaved(data + 2 * j, pr, pi);
            const T br = V::reverse(pr), ci = V::reverse(pi);
            const T sr = V::add(ar, br), si = V::sub(ai, ci);
            const T dr = V::sub(ar, br), di = V::add(ai, ci);
            const T wr = V::load(tr + k), wi = V::load(ti + k);
            const T ur = V::mulAdd(dr, wr, V::mul(di, wi));
            const T ui = V::mulSub(di, wr, V::mul(dr, wi));
            V::store(zr + k, V::add(sr, ur));
            V::store(zi + k, V::add(si, ui));
            V::store(zr + j, V::reverse(V::sub(sr, ur)));
            V::store(zi + j, V::reverse(V::sub(ui, si)));
        }
        scalarSplitInverse(data, zr, zi, d, k);
    }

    static void forwardReal(double *data, const SFFTKitDescription *d, double *work) {
        const int m = d->halfLength;
        if (m < kMinVectorHalf) {
            scalarForwardReal(data, d, work);
            return;
        }
        double *re[2] = {work, work + 2 * m};
        double *im[2] = {work + m, work + 3 * m};
        firstPass<true>(data, nullptr, nullptr, re[0], im[0], m, kitTwiddles(d, 0));
        const int r = remainingPasses<false>(re, im, 0, nullptr, m, d);
        splitForward(re[r], im[r], data, d);
    }

    static void inverseReal(double *data, const SFFTKitDescription *d, double *work) {
        const int m = d->halfLength;
        if (m < kMinVectorHalf) {
            scalarInverseReal(data, d, work);
            return;
        }
        double *re[2] = {work + m, work + 3 * m};
        double *im[2] = {work, work + 2 * m};
        splitInverse(data, im[0], re[0], d);
        firstPass<false>(nullptr, re[0], im[0], re[1], im[1], m, kitTwiddles(d, 0));
        remainingPasses<true>(re, im, 1, data, m, d);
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
};

} // namespace
} // namespace tarn
