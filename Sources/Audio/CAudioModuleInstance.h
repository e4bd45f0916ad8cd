#pragma once
// One module instance of a terminal process: the module serving one input channel (or all of them), and
// while a cross-fade replaces it, the module fading out with the kernel-context state of the fade.
//
// Audio thread only.
#include "Core/CArray.h"

#include <cstddef>
#include <cstdint>

namespace tarn {

class CAudioModule;
class CORVELContext;

// A buffer a cross-fade uses (its state), held by handle in a kernel context; -1: none.
struct CAudioCrossfadeBuffer {
    void *user;
    CORVELContext *context;
    int32_t handle;
};

struct CAudioModuleInstance {
    CAudioModuleInstance() = default;
    // Releases the cross-fade buffers (last first), then deletes the previous module and the module.
    ~CAudioModuleInstance();
    CAudioModuleInstance(const CAudioModuleInstance &) = delete;
    CAudioModuleInstance &operator=(const CAudioModuleInstance &) = delete;

    static void *operator new(std::size_t size) noexcept;
    static void operator delete(void *block) noexcept;

    // Releases the cross-fade buffers, last first, and empties the list.
    void releaseCrossfadeBuffers();

    CAudioModule *module = nullptr;
    CAudioModule *previousModule = nullptr;
    uint8_t fading = 0;
    // Kept by the module code: the fade has ended, a change arrived during the fade, and the samples still
    // taken from the previous module before the fade starts and of the fade itself.
    uint8_t fadeEnded = 0;
    uint8_t changePending = 0;
    int32_t delayCountdown = 0;
    int32_t fadeCountdown = 0;
    CArray<CAudioCrossfadeBuffer, 2 * sizeof(CAudioCrossfadeBuffer)> crossfadeBuffers;
};

} // namespace tarn
