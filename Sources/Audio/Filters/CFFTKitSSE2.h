#pragma once

#include "Audio/Filters/CFFTKit.h"

namespace tarn {

// The kit's baseline code path: SSE2, which every x86-64 processor has.
class CFFTKitSSE2 {
public:
    static const SFFTKitPath &path();
};

} // namespace tarn
