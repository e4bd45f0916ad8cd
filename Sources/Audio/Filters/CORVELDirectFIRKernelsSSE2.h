#pragma once

namespace tarn {

struct SORVELDirectFIRPath;

// The direct FIR's code path for every x86-64 processor: two outputs per SSE2 vector.
class CORVELDirectFIRKernelsSSE2 {
public:
    static const SORVELDirectFIRPath &path();
};

} // namespace tarn
