#include "Audio/Filters/CORVELDirectFIRKernelsAVX2.h"

// Every header besides the loop's own template comes in before the target switch, so that no inline function of
// another unit is compiled for AVX2 here.
#include <cstdint>
#include <immintrin.h>

// Only the routine between push_options and pop_options uses AVX2; path() stays baseline code. FMA stays off,
// so that no multiply and add are fused and the lanes round as the SSE2 path's do.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#elif defined(__GNUC__)
#pragma GCC push_options
#pragma GCC target("avx2")
#endif

#include "Audio/Filters/CORVELDirectFIRKernelsRun.h"
#include "Audio/Filters/ORVELVectorAVX2.h"

namespace tarn {
namespace {

// Clears the upper halves on its way out, so that the caller's SSE code pays no transition.
void processAVX2(double *y, const double *x, const double *h, std::int32_t taps, std::int32_t count) {
    TORVELDirectFIRRun<SORVELVectorAVX2>::process(y, x, h, taps, count);
    _mm256_zeroupper();
}

} // namespace
} // namespace tarn

#if defined(__clang__)
#pragma clang attribute pop
#elif defined(__GNUC__)
#pragma GCC pop_options
#endif

namespace tarn {

const SORVELDirectFIRPath &CORVELDirectFIRKernelsAVX2::path() {
    static const SORVELDirectFIRPath kPath = {&processAVX2};
    return kPath;
}

} // namespace tarn
