#pragma once

namespace tarn {

struct SORVELBiquadPath;

// The biquad kernels' code path for processors with fused multiply-adds (the AVX2 and AVX-512 paths): the steady
// recurrence adds w1 c3 to the rest in one fused step, which shortens the chain from one w to the next; the
// output sums and the fades round as on the plain path. Its routines may only run where
// CFFTKit::isAvailable(CFFTKit::ECodePath::avx2) holds; path() itself runs anywhere.
class CORVELBiquadKernelsFMA {
public:
    static const SORVELBiquadPath &path();
};

} // namespace tarn
