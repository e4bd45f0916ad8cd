#pragma once
// The alignment delay of one channel of an incoming link: the channel arrives with less latency than the
// process's input, and its current block is delayed by the difference before the process reads it.
#include "Audio/CAudioLinkBuffer.h"
#include "Audio/Processes/CModUtilDelay.h"

namespace tarn {

struct CAudioLinkDelay {
    // Pages of 1024 samples, cross-fades of 512, never-written pages read as the first sample seen.
    static CModUtilDelay::Settings alignmentSettings() {
        CModUtilDelay::Settings settings;
        settings.pageSize = 1024;
        settings.crossFadeLength = 512;
        settings.fillValue = 0.0;
        settings.holdMode = true;
        settings.feedbackTap = false;
        return settings;
    }

    explicit CAudioLinkDelay(CORVELContext *context) : line(context, alignmentSettings()) {}

    static void *operator new(std::size_t size) noexcept { return CModUtilDelay::operator new(size); }
    static void operator delete(void *block) noexcept { CModUtilDelay::operator delete(block); }

    bool inUse = false;
    // The link's current-block slot of the channel: the block whose samples the next step delays.
    CAudioLinkBlock **slot = nullptr;
    CModUtilDelay line;
};

} // namespace tarn
