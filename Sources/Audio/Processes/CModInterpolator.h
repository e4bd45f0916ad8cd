#pragma once
// "audio:modInterpolator": the up-sampling half of a two-times rate stage. Every input sample x becomes the
// two output samples 2x and 0 (zero insertion with a gain of 2); the FIR low-pass after it in the resampler
// removes the images. Each channel of input port 0 gives one output channel at twice the rate, announcing
// twice the input latency.
//
// Audio thread only.
#include "Audio/CAudioProcessBase.h"
#include "Audio/CAudioProcessDefBase.h"

#include <cstdint>

namespace tarn {

class CModInterpolator : public CAudioProcessBase {
public:
    // Parameter update: on a layout change, the outputs at twice the input rate and latency.
    void updateParams() override;
    // Processing: per step and channel one "ORVEL_interp2" into a buffer of twice the step.
    void process() override;

    int32_t channelCount() const { return m_channelCount; }

private:
    int32_t m_channelCount = 0;
};

class CModInterpolatorDef : public CAudioProcessDefBase {
public:
    static CObject *create(CObjectClass *record);
    // Process creation: a new interpolator.
    CAudioProcessBase *newProcess() override;
};

} // namespace tarn
