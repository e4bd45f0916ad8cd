#pragma once

namespace tarn {

struct SORVELDirectFIRPath;

// The direct FIR's code path for processors with AVX-512: eight outputs per vector, each through the same fused
// multiply-adds in the same order as on the AVX2 path, so the same bits. Its routine may only run where
// CFFTKit::isAvailable(CFFTKit::ECodePath::avx512) holds; path() itself runs anywhere.
class CORVELDirectFIRKernelsAVX512 {
public:
    static const SORVELDirectFIRPath &path();
};

} // namespace tarn
