/*
 * Implements the denormal guard of one channel. attach seeds the module's own noise state once the
 * module is given to an instance. Each step then queues a kernel that writes the input and that
 * noise into a fresh output block.
 */
#include "Audio/Processes/CModDenormModule.h"

#include "Audio/CORVELContext.h"
#include "Audio/Filters/CORVELDenormalKernels.h"

namespace tarn {

CModDenormModule::CModDenormModule() = default;

CModDenormModule::~CModDenormModule() = default;

void CModDenormModule::attach() { m_noise.seed(context); }

void CModDenormModule::processStep() {
    if (inputCount < 1 || outputCount < 1)
        return;
    const int32_t out = context->acquireBuffer(step * 8);
    outputs[0].handle = out;
    context->queueKernel(ORVEL_denorm, step, 0.0, out, m_noise.handle(), (*inputs[0])->handle);
}

} // namespace tarn
