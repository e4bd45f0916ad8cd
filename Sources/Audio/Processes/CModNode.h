#pragma once
// "audio:modNode": a junction of the graph. It hands every block arriving at its input on to each of its
// output links by reference (several links into it are summed by the process base first); it has no
// parameters, no kernels and no latency of its own, and its output runs at its input's rate.
#include "Audio/CAudioProcessBase.h"
#include "Audio/Processes/CAudioModuleDef.h"

namespace tarn {

class CModNode : public CAudioProcessBase {
public:
    CModNode();
    ~CModNode() override;

    // Parameter update: on a layout change the output channels mirror the input channels, with the input latency.
    void updateParams() override;
    // Processing: each step's input blocks go to the output links, one more reference per link.
    void process() override;
};

using CModNodeDef = CAudioModuleDef<CModNode>;

} // namespace tarn
