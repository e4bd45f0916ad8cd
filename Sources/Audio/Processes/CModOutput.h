#pragma once
// "audio:modOutput": the sink after the main process. The plug-in binding steps it itself and copies its
// input into the host's buffers (writeHostOutputs); its one own operation publishes the latency with which
// the graph's output arrives as the engine latency of the audio environment.
//
// Threads: everything runs on the host's audio thread, under the binding's optional processing lock.
#include "Audio/CAudioProcessBase.h"
#include "Audio/Processes/CAudioModuleDef.h"

namespace tarn {

class CModOutput : public CAudioProcessBase {
public:
    CModOutput();
    ~CModOutput() override;

    // Parameter update: after an input-layout update, the input latency becomes the environment's output latency.
    void updateParams() override;
    // Processing: nothing; the binding drains the input.
    void process() override;

    // Copies what has reached the output into the host's buffers: every ready step, channel k of the input
    // layout (its engine channel index) to host channel k below the output count, at most frames samples
    // per channel from offset on; 64-bit or 32-bit samples after outputs64, one buffer per channel or, when
    // interleaved, all channels in outputs[0] at a stride of the output count. A null host pointer skips
    // the copy but counts the samples. What the engine did not deliver up to offset + frames is zeroed.
    void writeHostOutputs(void *const *outputs, int32_t frames, int32_t offset);

    // The host's output format, set by the binding at resume and when the host picks a precision.
    bool outputs64 = false;
    bool outputsInterleaved = false;
    int32_t outputCount = 0; // at most kMaxOutputChannels
};

using CModOutputDef = CAudioModuleDef<CModOutput>;

} // namespace tarn
