#pragma once
// "audio:modOutput": the sink after the main process. The plug-in binding steps it itself and copies its
// input into the host's buffers; its one own operation publishes the latency with which the graph's output
// arrives as the engine latency of the audio environment.
#include "Audio/CAudioProcessBase.h"
#include "Audio/Processes/CAudioModuleDef.h"

namespace tarn {

class CModOutput : public CAudioProcessBase {
public:
    CModOutput();
    ~CModOutput() override;

    // Slot 3: after an input-layout update, the input latency becomes the environment's output latency.
    void updateParams() override;
    // Slot 4: nothing; the binding drains the input.
    void process() override;
};

using CModOutputDef = CAudioModuleDef<CModOutput>;

} // namespace tarn
