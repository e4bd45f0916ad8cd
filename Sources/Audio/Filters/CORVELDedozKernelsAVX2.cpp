#include "Audio/Filters/CORVELDedozKernelsAVX2.h"

// Everything the sample loop's header needs besides its own templates comes in before the target switch, so
// that no inline function of another unit is compiled for AVX2 here.
#include "Audio/Filters/CORVELDedozKernels.h"
#include "Audio/Filters/ORVELKernelHelpers.h"

#include <bit>
#include <cstdint>
#include <immintrin.h>
#include <limits>

// Only the routines between push_options and pop_options use AVX2; everything else in this unit, path()
// included, stays baseline code. FMA stays off, so that no multiply and add are fused and the lanes round as
// the SSE2 path's do.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#elif defined(__GNUC__)
#pragma GCC push_options
#pragma GCC target("avx2")
#endif

#include "Audio/Filters/CORVELDedozKernelsRun.h"
#include "Audio/Filters/ORVELVectorAVX2.h"

#if defined(__clang__)
#pragma clang attribute pop
#elif defined(__GNUC__)
#pragma GCC pop_options
#endif

namespace tarn {

const SORVELDedozPath &CORVELDedozKernelsAVX2::path() { return TORVELDedozRun<SORVELVectorAVX2>::kPath; }

} // namespace tarn
