/*
 * Hands out the direct FIR path over SSE2 vectors, each product rounded before its sum.
 */
#include "Audio/Filters/CORVELDirectFIRKernelsSSE2.h"

#include "Audio/Filters/CORVELDirectFIRKernelsRun.h"
#include "Audio/Filters/ORVELVectorSSE2.h"

namespace tarn {

const SORVELDirectFIRPath &CORVELDirectFIRKernelsSSE2::path() {
    return TORVELDirectFIRRun<SORVELVectorSSE2, SORVELMultiplyThenAdd<SORVELVectorSSE2>>::kPath;
}

} // namespace tarn
