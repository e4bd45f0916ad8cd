#pragma once

namespace tarn {

struct SORVELDirectFIRPath;

// The direct FIR's code path for processors with AVX2: four outputs per vector, each multiply and add fused into
// one rounding (so the sums differ from the SSE2 path's by rounding only). Its routine may only run where
// CFFTKit::isAvailable(CFFTKit::ECodePath::avx2) holds; path() itself runs anywhere.
class CORVELDirectFIRKernelsAVX2 {
public:
    static const SORVELDirectFIRPath &path();
};

} // namespace tarn
