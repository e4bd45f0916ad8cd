/*
 * Passes each step's input blocks on to the output links without copying them. On a layout change
 * it republishes the input channels as its output layout.
 */
#include "Audio/Processes/CModNode.h"

#include "Audio/CORVELContext.h"

namespace tarn {

CModNode::CModNode() = default;

CModNode::~CModNode() = default;

void CModNode::updateParams() {
    // Only a layout change needs work. The output rate and channel list then follow the input: key
    // and group are copied, the latency is the input latency and the handle starts at -1.
    if (!isLayoutChanged())
        return;
    setOutputRate(sampleRate());
    CAudioChannelRecord channels[CAudioProcessInput::kMaxChannels];
    const CAudioProcessInput *port = mainInput();
    const int32_t count = port != nullptr ? port->channelCount : 0;
    for (int32_t c = 0; c < count; ++c)
        channels[c] = CAudioChannelRecord{port->channels[c].key, port->channels[c].group, inputLatency(), -1};
    setOutputChannels(channels, count);
    restartOutputs();
}

void CModNode::process() {
    // Runs until no step is ready or consumeInputs reports the input used up. Channels without a
    // record or with handle -1 carry no block and are skipped. A reference is added before each
    // handle is handed on.
    for (;;) {
        if (!prepareStep())
            return;
        const CAudioProcessInput *port = mainInput();
        if (outputLinkCount() > 0 && port != nullptr && context() != nullptr) {
            for (int32_t c = 0; c < port->channelCount; ++c) {
                const CAudioChannelRecord *record = port->channelTable[c];
                if (record == nullptr || record->handle == -1)
                    continue;
                context()->addBufferReference(record->handle);
                handOutput(port->channels[c].key, record->handle, step());
            }
        }
        advanceClock();
        if (consumeInputs())
            return;
    }
}

} // namespace tarn
