#pragma once

namespace tarn {

struct SORVELDedozPath;

// The triode kernel's code path for processors with AVX2: four samples per vector, the same operations as the
// SSE2 path (no fused multiply-adds), so the same bits. Its routines may only run where
// CFFTKit::isAvailable(CFFTKit::ECodePath::avx2) holds; path() itself runs anywhere.
class CORVELDedozKernelsAVX2 {
public:
    static const SORVELDedozPath &path();
};

} // namespace tarn
