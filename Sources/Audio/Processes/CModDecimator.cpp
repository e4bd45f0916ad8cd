/*
 * Implements the two-times decimator. updateParams rebuilds the output layout and the alignment
 * delays, but only on a layout change. process loops over ready steps and queues one kernel per
 * channel. reset clears the phase and the delays. m_phase carries the parity of consumed samples
 * between steps, so the kept samples stay evenly spaced across step boundaries.
 */
#include "Audio/Processes/CModDecimator.h"

#include "Audio/CORVELContext.h"
#include "Audio/Filters/CORVELRateKernels.h"
#include "Core/CString.h"

namespace tarn {

namespace {

// Pages of the alignment delays, and the fixed cross-fade time of their (unused) delay changes.
constexpr int32_t kDelayPageSize = 512;
constexpr double kDelayCrossfadeSeconds = 0.015;

} // namespace

CModDecimator::~CModDecimator() { m_delays.clear(); }

void CModDecimator::reset() {
    CAudioProcessBase::reset();
    m_phase = 0;
    for (CModUtilDelay *delay : m_delays)
        delay->reset();
}

void CModDecimator::updateParams() {
    if (!isLayoutChanged())
        return;
    m_delays.clear();
    const int32_t latency = inputLatency();
    setOutputRate(0.5 * sampleRate());
    const CAudioProcessInput *port = mainInput();
    CAudioChannelRecord channels[CAudioProcessInput::kMaxChannels];
    m_channelCount = port != nullptr ? port->channelCount : 0;
    for (int32_t c = 0; c < m_channelCount; ++c)
        channels[c] =
            CAudioChannelRecord{port->channels[c].key, port->channels[c].group, (latency + (latency & 1)) / 2, -1};
    setOutputChannels(channels, m_channelCount);
    restartOutputs();
    // With an odd latency, one sample of delay per channel makes latency+1 even, so the rounded-up
    // half from above is exact.
    if ((latency & 1) == 0)
        return;
    CModUtilDelay::Settings settings;
    settings.pageSize = kDelayPageSize;
    settings.crossFadeLength = static_cast<int32_t>(roundHalfAway(kDelayCrossfadeSeconds * sampleRate()));
    settings.fillValue = 0.0;
    settings.holdMode = true;
    settings.feedbackTap = false;
    for (int32_t c = 0; c < m_channelCount; ++c) {
        // A failed allocation stops the loop and leaves fewer delays than channels. process delays
        // only the channels whose index is below the delay count.
        auto *delay = new CModUtilDelay(m_context, settings);
        if (delay == nullptr)
            break;
        delay->setDelay(1);
        m_delays.append(delay);
    }
}

void CModDecimator::process() {
    for (;;) {
        if (!prepareStep())
            return;
        const int32_t n = step();
        const int32_t p = m_phase;
        // a is the number of samples this step keeps: phase 0 keeps positions 0, 2, 4 and so on,
        // and phase 1 keeps 1, 3 and so on. For example, n=5 with p=0 gives a=3, and n=5 with p=1
        // gives a=2.
        const int32_t a = (n - p + 1) / 2;
        const CORVELKernel &kernel = p == 0 ? ORVEL_decim2 : ORVEL_decim2s;
        const CAudioProcessInput *port = mainInput();
        for (int32_t c = 0; c < port->channelCount; ++c) {
            int32_t source = port->channelTable[c]->handle;
            int32_t delayed = kORVELNoBuffer;
            if (c < m_delays.count()) {
                CModUtilDelay *delay = m_delays[c];
                delayed = m_context->acquireBuffer(8 * n);
                // The delay sees the step's first sample, then writes the one-sample-shifted
                // signal into a temporary block. That block is released after the kernel on it has
                // been queued.
                delay->holdFirstSample(source);
                delay->process(source, delayed, n);
                source = delayed;
            }
            if (a > 0) {
                const int32_t out = m_context->acquireBuffer(8 * a);
                m_context->queueKernel(kernel, a, 0.0, out, source);
                handOutput(port->channels[c].key, out, a);
            }
            if (delayed != kORVELNoBuffer)
                m_context->releaseBuffer(delayed);
        }
        // The parity after consuming n samples from phase p. For example, n=5 with p=0 gives
        // 6-5+0=1, and n=5 with p=1 gives 4-5+1=0.
        m_phase = 2 * a - n + p;
        advanceClock();
        // The loop ends when no step is ready or when consumeInputs returns true.
        if (consumeInputs())
            return;
    }
}

CObject *CModDecimatorDef::create(CObjectClass *record) {
    auto *object = new CModDecimatorDef();
    if (object != nullptr)
        object->setClassRecord(record);
    return object;
}

CAudioProcessBase *CModDecimatorDef::newProcess() { return new CModDecimator(); }

} // namespace tarn
