#pragma once

#include "Audio/CORVELKernel.h"

#include <cstdint>

namespace tarn {

// Anti-denormal noise of +-1e-11, its sign taken from bit 23 of a linear congruential generator
// r = r * 30013 + 30011 (mod 2^32) that steps once before every sample. The generator state is a u32 that the
// caller keeps from block to block.
class CORVELDenormalKernels {
public:
    static constexpr double kLevel = 1e-11;

    // out[i] = in[i] +- 1e-11. `out` may be `in` itself. A count below 1 does nothing.
    static void addNoise(double *out, std::uint32_t *generator, const double *in, int count);

    // out[i] = +-1e-11 alone. A count below 1 does nothing.
    static void noise(double *out, std::uint32_t *generator, int count);

    static std::uint32_t step(std::uint32_t r) { return r * 30013u + 30011u; }
};

// Kernels (integer argument the sample count): denorm (output, generator state, input) and denormn (output,
// generator state). The generator state is the first four bytes of its buffer.
extern const CORVELKernel ORVEL_denorm;
extern const CORVELKernel ORVEL_denormn;

extern const CORVELKernelArea ORVELDenormalKernelArea;

} // namespace tarn
