#include "Audio/Filters/CORVELBiquadKernelsFMA.h"

// Every header besides the loops' own template comes in before the target switch, so that no inline function of
// another unit is compiled for FMA here.
#include "Audio/Filters/CORVELBiquadKernels.h"
#include "Audio/Filters/ORVELKernelHelpers.h"

#include <cmath>
#include <immintrin.h>
#include <numbers>

// Only the routines between push_options and pop_options use FMA; path() stays baseline code. GCC would fuse
// products and sums on its own in C++: contraction is off, so that the only fused step is the explicit one.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2,fma"))), apply_to = function)
#elif defined(__GNUC__)
#pragma GCC push_options
#pragma GCC target("avx2,fma")
#pragma GCC optimize("fp-contract=off")
#endif

#include "Audio/Filters/CORVELBiquadKernelsRun.h"

namespace tarn {
namespace {

// w = fma(w1, c3, x + c4 w2): one rounding for the last product and sum.
struct SFusedStep {
    static inline double next(double x, double w1, double w2, double c3, double c4) {
        return _mm_cvtsd_f64(_mm_fmadd_sd(_mm_set_sd(w1), _mm_set_sd(c3), _mm_set_sd(x + c4 * w2)));
    }
    static inline ORVELLanePair next(ORVELLanePair x, ORVELLanePair w1, ORVELLanePair w2, ORVELLanePair c3,
                                     ORVELLanePair c4) {
        return _mm_fmadd_pd(w1, c3, x + c4 * w2);
    }
};

} // namespace
} // namespace tarn

#if defined(__clang__)
#pragma clang attribute pop
#elif defined(__GNUC__)
#pragma GCC pop_options
#endif

namespace tarn {

const SORVELBiquadPath &CORVELBiquadKernelsFMA::path() { return TORVELBiquadRun<SFusedStep>::kPath; }

} // namespace tarn
