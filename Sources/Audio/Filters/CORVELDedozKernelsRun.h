#pragma once
// The triode kernel's sample loop and its ln and exp over a vector type V (see ORVELVectorMath.h), included by
// the SSE2, AVX2 and AVX-512 units, which each instantiate it once.
#include "Audio/Filters/CORVELDedozKernels.h"
#include "Audio/Filters/ORVELKernelHelpers.h"
#include "Audio/Filters/ORVELVectorMath.h"

#include <limits>

namespace tarn {

// The routines of the triode kernel that differ by instruction set; all paths give the same bits.
struct SORVELDedozPath {
    void (*process)(double *out, const double *record, const double *signal, const double *partner, int count);
    void (*log)(double *out, const double *in, int count);
    void (*exp)(double *out, const double *in, int count);
};

template <class V>
struct TORVELDedozRun {
    using T = typename V::T;
    using M = TORVELVectorMath<V>;
    using K = CORVELDedozKernels;

    struct SValues {
        T invX, kG1, kP, kVB, invKP, invMu, i0, vBias, eg0, outScale, voltageSwing, currentSwing, floor;
    };

    // One run of at most kRun samples (a multiple of N; the caller pads the last one) in passes over the whole run,
    // each a loop of independent vectors, so that the processor overlaps the long chains of ln and exp of many
    // samples. Every sample goes through the same operations in the same order as in one pass.
    static constexpr int kRun = 64;

    static inline void run(const SValues &v, double *out, const double *signal, const double *partner, int n) {
        alignas(32) double env[kRun], ep[kRun], t[kRun];
        for (int i = 0; i < n; i += V::N) {
            const T s = V::load(signal + i), h = V::load(partner + i);
            T e = V::add(V::sqrt(V::add(V::mul(h, h), V::mul(s, s))), V::set1(1e-20));
            e = V::maxOf(v.floor, e);
            V::store(env + i, e);
            // One division serves both swings: the divider is the busiest unit of this loop.
            const T re = V::div(V::set1(1.0), e);
            const T ia = V::add(V::mul(V::mul(v.currentSwing, h), re), v.i0);
            V::store(ep + i, V::add(V::mul(V::mul(v.voltageSwing, s), re), v.vBias));
            V::store(t + i, M::log(V::mul(ia, v.kG1)));
        }
        for (int i = 0; i < n; i += V::N) {
            const T e1 = M::exp(V::mul(V::load(t + i), v.invX));
            V::store(t + i, V::div(V::mul(e1, v.kP), V::load(ep + i)));
        }
        for (int i = 0; i < n; i += V::N)
            V::store(t + i, V::sub(M::exp(V::load(t + i)), V::set1(1.0)));
        for (int i = 0; i < n; i += V::N) {
            const T lnTerm = M::log(V::load(t + i));
            const T p = V::load(ep + i);
            const T eg = V::mul(V::sub(V::mul(lnTerm, v.invKP), v.invMu), V::sqrt(V::add(V::mul(p, p), v.kVB)));
            const T y = V::mul(V::mul(V::sub(eg, v.eg0), v.outScale), V::load(env + i));
            // y - y is 0 exactly for finite y and NaN otherwise.
            V::store(out + i, V::bitAnd(V::cmpEq(V::sub(y, y), V::set1(0.0)), y));
        }
    }

    static void process(double *out, const double *record, const double *signal, const double *partner, int count) {
        SValues v;
        v.invX = V::set1(record[K::kInvX]);
        v.kG1 = V::set1(record[K::kKG1]);
        v.kP = V::set1(record[K::kKP]);
        v.kVB = V::set1(record[K::kKVB]);
        v.invKP = V::set1(record[K::kInvKP]);
        v.invMu = V::set1(record[K::kInvMu]);
        v.i0 = V::set1(record[K::kI0]);
        v.vBias = V::set1(record[K::kVBias]);
        v.eg0 = V::set1(record[K::kEg0]);
        v.outScale = V::set1(record[K::kOutScale]);
        v.voltageSwing = V::set1(record[K::kVoltageSwing]);
        v.currentSwing = V::set1(record[K::kCurrentSwing]);
        // The level-dependent mode holds the envelope at 1 or above; the floor of -inf keeps it as it is.
        v.floor = V::set1(readRecordInt32(record, K::kMode) != 0 ? 1.0 : -std::numeric_limits<double>::infinity());
        int i = 0;
        for (; i + kRun <= count; i += kRun)
            run(v, out + i, signal + i, partner + i, kRun);
        const int rest = count - i;
        const int whole = rest / V::N * V::N;
        if (whole > 0)
            run(v, out + i, signal + i, partner + i, whole);
        i += whole;
        if (i < count) {
            // The last samples in a padded vector: every lane runs the same operations.
            double s[V::N] = {}, h[V::N] = {}, y[V::N];
            for (int j = 0; j < count - i; ++j) {
                s[j] = signal[i + j];
                h[j] = partner[i + j];
            }
            run(v, y, s, h, V::N);
            for (int j = 0; j < count - i; ++j)
                out[i + j] = y[j];
        }
    }

    template <T (*F)(T)>
    static void apply(double *out, const double *in, int count) {
        int i = 0;
        for (; i + V::N <= count; i += V::N)
            V::store(out + i, F(V::load(in + i)));
        if (i < count) {
            double x[V::N] = {}, y[V::N];
            for (int j = 0; j < count - i; ++j)
                x[j] = in[i + j];
            V::store(y, F(V::load(x)));
            for (int j = 0; j < count - i; ++j)
                out[i + j] = y[j];
        }
    }

    // The path's entries: each leaves the vector unit as the caller expects it (V::leave).
    static void processEntry(double *out, const double *record, const double *signal, const double *partner,
                             int count) {
        process(out, record, signal, partner, count);
        V::leave();
    }

    template <T (*F)(T)>
    static void applyEntry(double *out, const double *in, int count) {
        apply<F>(out, in, count);
        V::leave();
    }

    static constexpr SORVELDedozPath kPath = {processEntry, applyEntry<M::log>, applyEntry<M::exp>};
};

} // namespace tarn
