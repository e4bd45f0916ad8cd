/*
 * Drains the graph's last input into host buffers and publishes its latency to the audio
 * environment. writeHostOutputs steps the input itself, counting per host channel how much has
 * been delivered, then zeroes whatever the engine left short.
 */
#include "Audio/Processes/CModOutput.h"

#include "Audio/CAudioEnv.h"
#include "Audio/CORVELContext.h"

#include <cstddef>

namespace tarn {

CModOutput::CModOutput() = default;

CModOutput::~CModOutput() = default;

void CModOutput::updateParams() {
    // Nothing happens without a layout change or an environment. A negative input latency is
    // published as 0.
    if (!isLayoutChanged() || environment() == nullptr)
        return;
    const int32_t latency = inputLatency();
    environment()->outputLatency = static_cast<uint32_t>(latency > 0 ? latency : 0);
}

void CModOutput::process() {}

void CModOutput::writeHostOutputs(void *const *outputs, int32_t frames, int32_t offset) {
    // The host count is clamped to 0..kMaxOutputChannels. written[k] counts samples delivered to
    // host channel k during this call.
    const int32_t count = outputCount < 0 ? 0 : (outputCount > kMaxOutputChannels ? kMaxOutputChannels : outputCount);
    int32_t written[kMaxOutputChannels] = {};
    auto hostPointer = [&](int32_t k) -> void * {
        if (outputs == nullptr)
            return nullptr;
        return outputsInterleaved ? outputs[0] : outputs[k];
    };
    // Where sample i of channel k goes in the host's buffers.
    auto hostIndex = [&](int32_t k, int32_t i) -> std::ptrdiff_t {
        // Interleaved samples sit at a stride of the clamped count. With 2 channels, sample 3 of
        // channel 1 lands at index 7.
        return outputsInterleaved ? static_cast<std::ptrdiff_t>(i) * count + k : i;
    };
    if (frames > 0 && context() != nullptr) {
        while (prepareStep()) {
            // The context is flushed before the block's samples are read through bufferSamples.
            context()->flush();
            const CAudioProcessInput *port = mainInput();
            const int32_t length = step();
            for (int32_t c = 0; port != nullptr && c < port->channelCount; ++c) {
                const int32_t k = port->channels[c].key;
                // Engine channels whose key is outside the host count are dropped.
                if (k < 0 || k >= count)
                    continue;
                // Each channel takes at most what is still missing of frames, and at most the step
                // length. For example, frames 256, written 200 and step 128 give 56.
                int32_t n = frames - written[k];
                n = n < length ? n : length;
                if (n <= 0)
                    continue;
                const CAudioChannelRecord *record = port->channelTable[c];
                // A channel with no record or buffer writes zeros for its share.
                const double *data =
                    record != nullptr && record->handle != -1 ? context()->bufferSamples(record->handle) : nullptr;
                if (void *target = hostPointer(k)) {
                    const int32_t at = offset + written[k];
                    for (int32_t i = 0; i < n; ++i) {
                        const double value = data != nullptr ? data[i] : 0.0;
                        if (outputs64)
                            static_cast<double *>(target)[hostIndex(k, at + i)] = value;
                        else
                            static_cast<float *>(target)[hostIndex(k, at + i)] = static_cast<float>(value);
                    }
                }
                // The count advances even without a host pointer, so the zeroing below starts past
                // these samples.
                written[k] += n;
            }
            advanceClock();
            if (consumeInputs())
                break;
        }
    }
    // Zeroes each host channel from offset + written[k] up to offset + frames. A channel that
    // received nothing is zeroed whole.
    for (int32_t k = 0; k < count; ++k) {
        void *target = hostPointer(k);
        if (target == nullptr)
            continue;
        for (int32_t i = offset + written[k]; i < offset + frames; ++i) {
            if (outputs64)
                static_cast<double *>(target)[hostIndex(k, i)] = 0.0;
            else
                static_cast<float *>(target)[hostIndex(k, i)] = 0.0f;
        }
    }
}

} // namespace tarn
