/*
 * Lifetime of one module instance: on destruction the cross-fade buffers are released first, last
 * to first, then the fading-out module and the current module are deleted. Instances come from the
 * pool allocator.
 */
#include "Audio/CAudioModuleInstance.h"

#include "Audio/CAudioModule.h"
#include "Audio/CORVELContext.h"
#include "Core/PoolAlloc.h"

namespace tarn {

CAudioModuleInstance::~CAudioModuleInstance() {
    releaseCrossfadeBuffers();
    delete previousModule;
    delete module;
}

void *CAudioModuleInstance::operator new(std::size_t size) noexcept { return poolAlloc(size); }

void CAudioModuleInstance::operator delete(void *block) noexcept { poolFree(block); }

void CAudioModuleInstance::releaseCrossfadeBuffers() {
    for (int32_t i = crossfadeBuffers.count() - 1; i >= 0; --i) {
        const CAudioCrossfadeBuffer &buffer = crossfadeBuffers[i];
        // Entries with no handle (-1) or no context hold nothing to release; the clear below drops
        // them.
        if (buffer.handle != -1 && buffer.context != nullptr)
            buffer.context->releaseBuffer(buffer.handle);
    }
    crossfadeBuffers.clear();
}

} // namespace tarn
