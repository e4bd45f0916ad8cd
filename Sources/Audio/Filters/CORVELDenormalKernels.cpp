#include "Audio/Filters/CORVELDenormalKernels.h"

namespace tarn {
namespace {

// Slightly above 2e-11 / 2^23, so that bit 23 of the generator scales to just over twice the level.
constexpr double kBitScale = 2.38418579101563e-18;

}  // namespace

void CORVELDenormalKernels::addNoise(double *out, std::uint32_t *generator, const double *in, int count) {
    if (count < 1)
        return;
    std::uint32_t r = *generator;
    for (int i = 0; i < count; ++i) {
        r = step(r);
        out[i] = (in[i] - 1e-11) + static_cast<double>(r & 0x800000u) * kBitScale;
    }
    *generator = r;
}

void CORVELDenormalKernels::noise(double *out, std::uint32_t *generator, int count) {
    if (count < 1)
        return;
    std::uint32_t r = *generator;
    for (int i = 0; i < count; ++i) {
        r = step(r);
        out[i] = static_cast<double>((r & 0xFFFFFFu) >> 23) * 2e-11 - 1e-11;
    }
    *generator = r;
}

}  // namespace tarn
