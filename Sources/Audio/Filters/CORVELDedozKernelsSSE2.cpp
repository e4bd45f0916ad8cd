/*
 * Hands out the dedoz run's code path built for two-sample SSE2 vectors, one static constant.
 */
#include "Audio/Filters/CORVELDedozKernelsSSE2.h"

#include "Audio/Filters/CORVELDedozKernelsRun.h"
#include "Audio/Filters/ORVELVectorSSE2.h"

namespace tarn {

const SORVELDedozPath &CORVELDedozKernelsSSE2::path() { return TORVELDedozRun<SORVELVectorSSE2>::kPath; }

} // namespace tarn
