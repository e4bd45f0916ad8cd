/*
 * Seeds and releases a module's noise-generator state: seed first releases any held buffer, then
 * takes a 4-byte context buffer and copies the environment's next seed value into it.
 */
#include "Audio/Processes/CModUtilNoiseSeed.h"

#include "Audio/CAudioEnv.h"
#include "Audio/CORVELContext.h"

#include <cstring>

namespace tarn {

CModUtilNoiseSeed::~CModUtilNoiseSeed() { release(); }

void CModUtilNoiseSeed::seed(CORVELContext *context) {
    release();
    m_context = context;
    if (context == nullptr)
        return;
    m_handle = context->acquireBuffer(4);
    if (void *state = context->bufferData(m_handle)) {
        const int32_t value = CAudioEnv::takeNoiseSeed();
        std::memcpy(state, &value, sizeof value);
    }
}

void CModUtilNoiseSeed::release() {
    if (m_handle != -1 && m_context != nullptr)
        m_context->releaseBuffer(m_handle);
    // Cleared in every case, so isHeld reports false afterwards.
    m_handle = -1;
}

} // namespace tarn
