/*
 * Gives coefficient sets the pooled allocator and, on destruction, hands the module's coefficient
 * buffer back to the context that holds it.
 */
#include "Audio/Filters/CAudioFilterCoeffSet.h"

#include "Audio/CORVELContext.h"
#include "Core/PoolAlloc.h"

namespace tarn {

CAudioFilterCoeffSet::~CAudioFilterCoeffSet() {
    if (bufferContext != nullptr && bufferHandle != kORVELNoBuffer)
        bufferContext->releaseBuffer(bufferHandle);
}

void *CAudioFilterCoeffSet::operator new(std::size_t size) noexcept { return poolAlloc(size); }

void CAudioFilterCoeffSet::operator delete(void *block) noexcept { poolFree(block); }

} // namespace tarn
