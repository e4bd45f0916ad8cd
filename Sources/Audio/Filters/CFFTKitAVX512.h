#pragma once

#include "Audio/Filters/CFFTKit.h"

namespace tarn {

// The kit's code path for processors with AVX-512: transforms and spectral products eight doubles
// at a time (the transforms of the AVX2 path below 128 points). Its routines may only run where
// CFFTKit::isAvailable(CFFTKit::ECodePath::avx512) holds; path() itself runs anywhere.
class CFFTKitAVX512 {
public:
    static const SFFTKitPath &path();
};

} // namespace tarn
