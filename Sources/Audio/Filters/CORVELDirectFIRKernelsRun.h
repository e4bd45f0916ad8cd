#pragma once
// The direct FIR's sample loop over a vector type V (ORVELVectorSSE2.h, ORVELVectorAVX2.h) and a multiply-add
// step M, included by the SSE2 and AVX2 units, which each instantiate it once: the SSE2 unit multiplies and
// then adds (SORVELMultiplyThenAdd), the AVX2 unit fuses the two into one rounding.
#include <cstdint>

namespace tarn {

// y[i] = sum over j < taps of g[j] * x[i + j] for i below count, summed in order of j, each step through the
// path's multiply-add.
struct SORVELDirectFIRPath {
    void (*process)(double *y, const double *x, const double *g, std::int32_t taps, std::int32_t count);
};

// The step acc + tap * x with the product rounded before the sum: on vectors and on single samples.
template <class V>
struct SORVELMultiplyThenAdd {
    using T = typename V::T;
    static inline T step(T acc, T tap, T x) { return V::add(acc, V::mul(tap, x)); }
    static inline double step1(double acc, double tap, double x) { return acc + tap * x; }
};

template <class V, class M>
struct TORVELDirectFIRRun {
    using T = typename V::T;

    // Outputs per sweep over the taps: K vectors, each its own chain of additions, so that the adder's latency
    // is hidden and every tap is read once per K vectors.
    static constexpr int kVectors = 8;

    template <int K>
    static inline void sweep(double *y, const double *x, const double *g, std::int32_t taps) {
        T acc[K];
        for (int k = 0; k < K; ++k)
            acc[k] = V::set1(0.0);
        for (std::int32_t j = 0; j < taps; ++j) {
            const T tap = V::set1(g[j]);
            for (int k = 0; k < K; ++k)
                acc[k] = M::step(acc[k], tap, V::load(x + j + k * V::N));
        }
        for (int k = 0; k < K; ++k)
            V::store(y + k * V::N, acc[k]);
    }

    static void process(double *y, const double *x, const double *g, std::int32_t taps, std::int32_t count) {
        std::int32_t i = 0;
        for (; i + kVectors * V::N <= count; i += kVectors * V::N)
            sweep<kVectors>(y + i, x + i, g, taps);
        for (; i + V::N <= count; i += V::N)
            sweep<1>(y + i, x + i, g, taps);
        // The last outputs one by one, through the same step in the same order as a lane.
        for (; i < count; ++i) {
            double sum = 0.0;
            for (std::int32_t j = 0; j < taps; ++j)
                sum = M::step1(sum, g[j], x[i + j]);
            y[i] = sum;
        }
    }

    static constexpr SORVELDirectFIRPath kPath = {process};
};

} // namespace tarn
