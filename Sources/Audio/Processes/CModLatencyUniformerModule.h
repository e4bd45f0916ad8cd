#pragma once
// The module of the latency uniformer, one per input channel: a delay line that pads the channel's latency
// (the largest latency upstream of the terminal) to the target of the definition's table for the sample
// rate, and reports the target as its output's latency.
//
// Audio thread only.
#include "Audio/CAudioModule.h"

#include <cstdint>

namespace tarn {

class CLatencyDef;
class CModUtilDelay;

class CModLatencyUniformerModule : public CAudioModule {
public:
    // Pages of the delay line, and its fixed cross-fade time (not the definition's "xfade-length").
    static constexpr int32_t kPageSize = 512;
    static constexpr double kCrossfadeSeconds = 0.015;

    CModLatencyUniformerModule() = default;
    // Deletes the delay line.
    ~CModLatencyUniformerModule() override;

    // The definition's latency table, found again whenever the object is given to an instance.
    void attach();
    // With the full-update flag a new, fresh delay line; then the delay for the rounded sample rate: the
    // table's target minus the upstream latency (0 with a log line when the rate is not in the table or the
    // upstream latency is above the target), and the target as the output latency.
    void applyParams();
    // The channel through the delay line into a new block.
    void processStep();
    // The delay line fresh again (its pages released); a running delay change completes at once.
    void resetDelay();

    const CModUtilDelay *delayLine() const { return m_delay; }
    const CLatencyDef *latencyTable() const { return m_table; }

private:
    CModUtilDelay *m_delay = nullptr;
    const CLatencyDef *m_table = nullptr;
};

} // namespace tarn
