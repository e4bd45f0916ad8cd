#pragma once

namespace tarn {

struct SORVELDedozPath;

// The triode kernel's code path for processors with AVX-512: eight samples per vector, the same operations as the
// SSE2 path (no fused multiply-adds), so the same bits. Its routines may only run where
// CFFTKit::isAvailable(CFFTKit::ECodePath::avx512) holds; path() itself runs anywhere.
class CORVELDedozKernelsAVX512 {
public:
    static const SORVELDedozPath &path();
};

} // namespace tarn
