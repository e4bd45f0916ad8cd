/*
 * Sets up a doubled output rate on layout changes and, each step, expands every main-input channel
 * into a block twice as long. The channel records set by updateParams carry the same keys that
 * process later hands outputs under. process keeps stepping until prepareStep has no step ready or
 * consumeInputs reports that it is done.
 */
#include "Audio/Processes/CModInterpolator.h"

#include "Audio/CORVELContext.h"
#include "Audio/Filters/CORVELRateKernels.h"

namespace tarn {

void CModInterpolator::updateParams() {
    if (!isLayoutChanged())
        return;
    // Each output channel keeps the input channel's key and group and announces twice its latency,
    // so 32 samples of latency become 64 at the doubled rate. With no main input there are no
    // channels.
    setOutputRate(2.0 * sampleRate());
    const CAudioProcessInput *port = mainInput();
    CAudioChannelRecord channels[CAudioProcessInput::kMaxChannels];
    m_channelCount = port != nullptr ? port->channelCount : 0;
    for (int32_t c = 0; c < m_channelCount; ++c)
        channels[c] = CAudioChannelRecord{port->channels[c].key, port->channels[c].group, 2 * inputLatency(), -1};
    setOutputChannels(channels, m_channelCount);
    restartOutputs();
}

void CModInterpolator::process() {
    for (;;) {
        if (!prepareStep())
            return;
        const int32_t n = step();
        const CAudioProcessInput *port = mainInput();
        for (int32_t c = 0; c < port->channelCount; ++c) {
            // Each input sample becomes two doubles, or 16 bytes: a step of 256 needs a 4096-byte
            // block, which is handed on as 512 samples.
            const int32_t out = m_context->acquireBuffer(16 * n);
            m_context->queueKernel(ORVEL_interp2, n, 0.0, out, port->channelTable[c]->handle);
            handOutput(port->channels[c].key, out, 2 * n);
        }
        advanceClock();
        if (consumeInputs())
            return;
    }
}

CObject *CModInterpolatorDef::create(CObjectClass *record) {
    auto *object = new CModInterpolatorDef();
    if (object != nullptr)
        object->setClassRecord(record);
    return object;
}

CAudioProcessBase *CModInterpolatorDef::newProcess() { return new CModInterpolator(); }

} // namespace tarn
