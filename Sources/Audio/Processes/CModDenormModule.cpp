#include "Audio/Processes/CModDenormModule.h"

#include "Audio/CAudioEnv.h"
#include "Audio/CORVELContext.h"
#include "Audio/Filters/CORVELDenormalKernels.h"

#include <cstring>

namespace tarn {

CModDenormModule::CModDenormModule() = default;

CModDenormModule::~CModDenormModule() {
    if (m_seedHandle != -1 && m_seedContext != nullptr)
        m_seedContext->releaseBuffer(m_seedHandle);
}

void CModDenormModule::attach() {
    if (m_seedHandle != -1 && m_seedContext != nullptr)
        m_seedContext->releaseBuffer(m_seedHandle);
    m_seedHandle = -1;
    m_seedContext = context;
    if (context == nullptr)
        return;
    m_seedHandle = context->acquireBuffer(4);
    if (void *seed = context->bufferData(m_seedHandle)) {
        const uint32_t value = static_cast<uint32_t>(CAudioEnv::takeNoiseSeed());
        std::memcpy(seed, &value, sizeof value);
    }
}

void CModDenormModule::processStep() {
    if (inputCount < 1 || outputCount < 1)
        return;
    const int32_t out = context->acquireBuffer(step * 8);
    outputs[0].handle = out;
    context->queueKernel(ORVEL_denorm, step, 0.0, out, m_seedHandle, (*inputs[0])->handle);
}

} // namespace tarn
