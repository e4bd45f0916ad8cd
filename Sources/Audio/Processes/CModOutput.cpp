#include "Audio/Processes/CModOutput.h"

#include "Audio/CAudioEnv.h"

namespace tarn {

CModOutput::CModOutput() = default;

CModOutput::~CModOutput() = default;

void CModOutput::updateParams() {
    if (!isLayoutChanged() || environment() == nullptr)
        return;
    const int32_t latency = inputLatency();
    environment()->outputLatency = static_cast<uint32_t>(latency > 0 ? latency : 0);
}

void CModOutput::process() {}

} // namespace tarn
