#pragma once
// The vector code paths that this processor runs, the baseline first, and their names for test traces.
#include "Audio/Filters/CFFTKit.h"

#include <string>
#include <vector>

namespace tarn::test {

inline std::vector<CFFTKit::ECodePath> availableCodePaths() {
    std::vector<CFFTKit::ECodePath> paths;
    for (CFFTKit::ECodePath path : {CFFTKit::ECodePath::sse2, CFFTKit::ECodePath::avx2, CFFTKit::ECodePath::avx512})
        if (CFFTKit::isAvailable(path))
            paths.push_back(path);
    return paths;
}

// a * b + c rounded once, by the processor's own instruction (the C runtimes' fma is not exact everywhere); only
// for the code paths of processors with fused multiply-adds.
__attribute__((target("fma"))) inline double fusedMultiplyAdd(double a, double b, double c) {
    return __builtin_fma(a, b, c);
}

inline std::string codePathName(CFFTKit::ECodePath path) {
    switch (path) {
    case CFFTKit::ECodePath::automatic:
        return "automatic";
    case CFFTKit::ECodePath::sse2:
        return "sse2";
    case CFFTKit::ECodePath::avx2:
        return "avx2";
    case CFFTKit::ECodePath::avx512:
        return "avx512";
    }
    return "?";
}

} // namespace tarn::test
