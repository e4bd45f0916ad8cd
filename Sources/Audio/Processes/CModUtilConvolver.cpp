#include "Audio/Processes/CModUtilConvolver.h"

#include "Audio/Filters/CORVELConvolver.h"
#include "Core/PoolAlloc.h"

namespace tarn {

CModUtilConvolver::CModUtilConvolver(CORVELContext *context, int32_t blockLength, CORVELConvolver *current)
    : m_context(context), m_blockLength(blockLength), m_current(current) {}

CModUtilConvolver::~CModUtilConvolver() {
    delete m_current;
    delete m_pending;
}

void *CModUtilConvolver::operator new(std::size_t size) noexcept { return poolAlloc(size); }

void CModUtilConvolver::operator delete(void *block) noexcept { poolFree(block); }

void CModUtilConvolver::setPending(CORVELConvolver *convolver) {
    CORVELConvolver *old = nullptr;
    {
        CCriticalSectionLock lock(m_lock);
        old = m_pending;
        m_pending = convolver;
        m_pendingFlag = 1;
    }
    delete old;
}

CORVELConvolver *CModUtilConvolver::takeCurrent() {
    CORVELConvolver *taken = nullptr;
    bool flag = false;
    {
        CCriticalSectionLock lock(m_lock);
        taken = m_pending;
        flag = m_pendingFlag != 0;
        m_pending = nullptr;
        m_pendingFlag = 0;
    }
    if (flag) {
        delete m_current;
        m_current = taken;
    }
    return m_current;
}

} // namespace tarn
