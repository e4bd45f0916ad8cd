#include "Audio/Filters/CORVELDedozKernelsAVX512.h"

// GCC's own AVX-512 intrinsics read a deliberately undefined placeholder operand, which its flow analysis takes
// for an uninitialised variable (from the first include of the intrinsics on).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

// Everything the sample loop's header needs besides its own templates comes in before the target switch, so
// that no inline function of another unit is compiled for AVX-512 here.
#include "Audio/Filters/CORVELDedozKernels.h"
#include "Audio/Filters/ORVELKernelHelpers.h"

#include <bit>
#include <cstdint>
#include <immintrin.h>
#include <limits>

// Only the routines between push_options and pop_options use AVX-512; everything else in this unit, path()
// included, stays baseline code. AVX-512 brings fused multiply-adds with it, and GCC would fuse a product and a
// sum on its own in C++: contraction is switched off, so that the lanes round as the SSE2 path's do (clang
// fuses only within one expression, never across the vector type's functions).
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx512f"))), apply_to = function)
#elif defined(__GNUC__)
#pragma GCC push_options
#pragma GCC target("avx512f")
#pragma GCC optimize("fp-contract=off")
#endif

#include "Audio/Filters/CORVELDedozKernelsRun.h"
#include "Audio/Filters/ORVELVectorAVX512.h"

#if defined(__clang__)
#pragma clang attribute pop
#elif defined(__GNUC__)
#pragma GCC pop_options
#endif

namespace tarn {

const SORVELDedozPath &CORVELDedozKernelsAVX512::path() { return TORVELDedozRun<SORVELVectorAVX512>::kPath; }

} // namespace tarn
