#pragma once
// "audio:modDecimator": the down-sampling half of a two-times rate stage. It keeps every second input sample,
// counted over the whole stream since the last reset, across step boundaries; the FIR low-pass in front of it
// in the resampler removes what would alias. Each channel of input port 0 gives one output channel at half
// the rate. The output latency is half the input latency rounded up: with an odd input latency every channel
// first goes through a one-sample alignment delay, so that the halved value is exact.
//
// Audio thread only.
#include "Audio/CAudioProcessBase.h"
#include "Audio/CAudioProcessDefBase.h"
#include "Audio/Processes/CModUtilDelay.h"
#include "Core/CArray.h"

#include <cstdint>

namespace tarn {

class CModDecimator : public CAudioProcessBase {
public:
    // Deletes the alignment delays (last first), then the process base.
    ~CModDecimator() override;

    // Reset: the base's reset, then phase 0 and every alignment delay fresh again.
    void reset() override;
    // Parameter update: on a layout change, the outputs at half the input rate and latency, and the alignment delays
    // made anew (one per channel when the input latency is odd).
    void updateParams() override;
    // Processing: per step and channel the kept samples of the step ("ORVEL_decim2" or "ORVEL_decim2s" after the
    // phase), behind the alignment delay when there is one.
    void process() override;

    // 0 or 1: the parity of the input samples consumed since the last reset.
    int32_t phase() const { return m_phase; }
    int32_t alignmentDelayCount() const { return m_delays.count(); }
    const CModUtilDelay *alignmentDelay(int32_t index) const { return m_delays[index]; }

private:
    int32_t m_phase = 0;
    COwningArray<CModUtilDelay, 4 * sizeof(void *)> m_delays;
    int32_t m_channelCount = 0;
};

class CModDecimatorDef : public CAudioProcessDefBase {
public:
    static CObject *create(CObjectClass *record);
    // Process creation: a new decimator.
    CAudioProcessBase *newProcess() override;
};

} // namespace tarn
