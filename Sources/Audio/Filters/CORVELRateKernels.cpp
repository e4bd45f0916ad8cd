#include "Audio/Filters/CORVELRateKernels.h"

namespace tarn {

void CORVELRateKernels::interpolate2(double *out, const double *in, int count) {
    for (int i = 0; i < count; ++i) {
        const double x = in[i];
        out[2 * i] = x + x;
        out[2 * i + 1] = +0.0;
    }
}

void CORVELRateKernels::decimate2(double *out, const double *in, int count) {
    for (int i = 0; i < count; ++i)
        out[i] = in[2 * i];
}

void CORVELRateKernels::decimate2Odd(double *out, const double *in, int count) {
    for (int i = 0; i < count; ++i)
        out[i] = in[2 * i + 1];
}

}  // namespace tarn
