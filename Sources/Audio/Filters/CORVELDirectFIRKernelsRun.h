#pragma once
// The direct FIR's sample loop over a vector type V (ORVELVectorSSE2.h, ORVELVectorAVX2.h, ORVELVectorAVX512.h)
// and a multiply-add step M, included by the SSE2, AVX2 and AVX-512 units, which each instantiate it once: the
// SSE2 unit multiplies and then adds (SORVELMultiplyThenAdd), the other two fuse the two into one rounding.
#include <cstdint>

namespace tarn {

// process: y[i] = sum over j < taps of g[j] * x[i + j] for i below count, summed in order of j, each step
// through the path's multiply-add.
// processKept: process's outputs at the positions of one parity (keep 0 or 1) for count up to kKeptRun,
// every other output 0.0; x is split into its even and odd samples in `scratch` (at least kKeptScratch +
// taps doubles) and the halves run through the run's processSplit.
struct SORVELDirectFIRPath {
    static constexpr std::int32_t kKeptRun = 512;
    static constexpr std::int32_t kKeptScratch = 3 * (kKeptRun / 2 + 2);

    void (*process)(double *y, const double *x, const double *g, std::int32_t taps, std::int32_t count);
    void (*processKept)(double *y, const double *x, const double *g, std::int32_t taps, std::int32_t count,
                        std::int32_t keep, double *scratch);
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

    // The sweep of processSplit: the taps in pairs, the even one on the even half, the odd one on the odd half.
    template <int K>
    static inline void sweepSplit(double *y, const double *xe, const double *xo, const double *g, std::int32_t taps) {
        T acc[K];
        for (int k = 0; k < K; ++k)
            acc[k] = V::set1(0.0);
        std::int32_t j = 0;
        for (; j + 1 < taps; j += 2) {
            const std::int32_t m = j / 2;
            const T even = V::set1(g[j]);
            for (int k = 0; k < K; ++k)
                acc[k] = M::step(acc[k], even, V::load(xe + m + k * V::N));
            const T odd = V::set1(g[j + 1]);
            for (int k = 0; k < K; ++k)
                acc[k] = M::step(acc[k], odd, V::load(xo + m + k * V::N));
        }
        if (j < taps) {
            const T last = V::set1(g[j]);
            for (int k = 0; k < K; ++k)
                acc[k] = M::step(acc[k], last, V::load(xe + j / 2 + k * V::N));
        }
        for (int k = 0; k < K; ++k)
            V::store(y + k * V::N, acc[k]);
    }

    // The sums of process at every second position of x, with x given as its two halves: y[r] = sum over
    // j < taps of g[j] * (j even ? xe[r + j / 2] : xo[r + j / 2]), in order of j. With xe[q] = x[2 q] and
    // xo[q] = x[2 q + 1], y[r] holds the bits of process's output 2 r.
    static void processSplit(double *y, const double *xe, const double *xo, const double *g, std::int32_t taps,
                             std::int32_t count) {
        std::int32_t r = 0;
        for (; r + kVectors * V::N <= count; r += kVectors * V::N)
            sweepSplit<kVectors>(y + r, xe + r, xo + r, g, taps);
        for (; r + V::N <= count; r += V::N)
            sweepSplit<1>(y + r, xe + r, xo + r, g, taps);
        for (; r < count; ++r) {
            double sum = 0.0;
            for (std::int32_t j = 0; j < taps; ++j)
                sum = M::step1(sum, g[j], (j & 1) == 0 ? xe[r + j / 2] : xo[r + j / 2]);
            y[r] = sum;
        }
    }

    // The loops that split and merge keep to pairs of samples at fixed offsets, which the compiler vectorises.
    template <std::int32_t Keep>
    static inline void keptOf(double *y, const double *x, const double *g, std::int32_t taps, std::int32_t count,
                              double *scratch) {
        const std::int32_t outputs = (count - Keep + 1) / 2;
        if (outputs <= 0) {
            y[0] = 0.0;
            return;
        }
        // The sums read in[2 r + j] for r below outputs and j below taps: the even samples up to what the last
        // tap of even index meets, the odd ones up to what the last tap of odd index meets.
        const double *in = x + Keep;
        const std::int32_t evens = outputs + (taps - 1) / 2;
        const std::int32_t odds = taps > 1 ? outputs + (taps - 2) / 2 : 0;
        double *xe = scratch;
        double *xo = scratch + evens;
        double *kept = xo + odds;
        std::int32_t q = 0;
        for (; q < odds; ++q) {
            xe[q] = in[2 * q];
            xo[q] = in[2 * q + 1];
        }
        for (; q < evens; ++q)
            xe[q] = in[2 * q];
        processSplit(kept, xe, xo, g, taps, outputs);
        const std::int32_t whole = count / 2;
        for (std::int32_t r = 0; r < whole; ++r) {
            y[2 * r + Keep] = kept[r];
            y[2 * r + 1 - Keep] = 0.0;
        }
        if ((count & 1) != 0)
            y[count - 1] = Keep == 0 ? kept[whole] : 0.0;
    }

    static void processKept(double *y, const double *x, const double *g, std::int32_t taps, std::int32_t count,
                            std::int32_t keep, double *scratch) {
        if (keep == 0)
            keptOf<0>(y, x, g, taps, count, scratch);
        else
            keptOf<1>(y, x, g, taps, count, scratch);
    }

    // The path's entries: each leaves the vector unit as the caller expects it (V::leave).
    static void processEntry(double *y, const double *x, const double *g, std::int32_t taps, std::int32_t count) {
        process(y, x, g, taps, count);
        V::leave();
    }

    static void processKeptEntry(double *y, const double *x, const double *g, std::int32_t taps, std::int32_t count,
                                 std::int32_t keep, double *scratch) {
        processKept(y, x, g, taps, count, keep, scratch);
        V::leave();
    }

    static constexpr SORVELDirectFIRPath kPath = {processEntry, processKeptEntry};
};

} // namespace tarn
