#pragma once

namespace tarn {

struct SORVELDedozPath;

// The triode kernel's code path for every x86-64 processor: two samples per SSE2 vector.
class CORVELDedozKernelsSSE2 {
public:
    static const SORVELDedozPath &path();
};

} // namespace tarn
