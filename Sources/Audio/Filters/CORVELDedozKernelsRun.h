#pragma once
// The triode kernel's sample loop and its ln and exp over a vector type V (see ORVELVectorMath.h), included by
// the SSE2 and AVX2 units, which each instantiate it once.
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

    static inline T sample(const SValues &v, T s, T h) {
        T e = V::add(V::sqrt(V::add(V::mul(h, h), V::mul(s, s))), V::set1(1e-20));
        e = V::maxOf(v.floor, e);
        const T ia = V::add(V::div(V::mul(v.currentSwing, h), e), v.i0);
        const T ep = V::add(V::div(V::mul(v.voltageSwing, s), e), v.vBias);
        const T e1 = M::exp(V::mul(M::log(V::mul(ia, v.kG1)), v.invX));
        const T lnTerm = M::log(V::sub(M::exp(V::div(V::mul(e1, v.kP), ep)), V::set1(1.0)));
        const T eg = V::mul(V::sub(V::mul(lnTerm, v.invKP), v.invMu), V::sqrt(V::add(V::mul(ep, ep), v.kVB)));
        const T y = V::mul(V::mul(V::sub(eg, v.eg0), v.outScale), e);
        // y - y is 0 exactly for finite y and NaN otherwise.
        return V::bitAnd(V::cmpEq(V::sub(y, y), V::set1(0.0)), y);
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
        for (; i + V::N <= count; i += V::N)
            V::store(out + i, sample(v, V::load(signal + i), V::load(partner + i)));
        if (i < count) {
            // The last samples in a padded vector: every lane runs the same operations.
            double s[V::N] = {}, h[V::N] = {}, y[V::N];
            for (int j = 0; j < count - i; ++j) {
                s[j] = signal[i + j];
                h[j] = partner[i + j];
            }
            V::store(y, sample(v, V::load(s), V::load(h)));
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

    static constexpr SORVELDedozPath kPath = {process, apply<M::log>, apply<M::exp>};
};

} // namespace tarn
