#pragma once

namespace tarn {

struct SORVELDirectFIRPath;

// The direct FIR's code path for processors with AVX2: four outputs per vector, the same operations as the SSE2
// path (no fused multiply-adds), so the same bits. Its routine may only run where
// CFFTKit::isAvailable(CFFTKit::ECodePath::avx2) holds; path() itself runs anywhere.
class CORVELDirectFIRKernelsAVX2 {
public:
    static const SORVELDirectFIRPath &path();
};

} // namespace tarn
