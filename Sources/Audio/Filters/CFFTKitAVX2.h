#pragma once

#include "Audio/Filters/CFFTKit.h"

namespace tarn {

// The kit's code path for processors with AVX2 and FMA. Its routines may only run where
// CFFTKit::isAvailable(CFFTKit::ECodePath::avx2) holds; path() itself runs anywhere.
class CFFTKitAVX2 {
public:
    static const SFFTKitPath &path();
};

} // namespace tarn
