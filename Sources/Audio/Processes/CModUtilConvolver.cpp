/*
 * Hands convolvers from the design side to the audio step. setPending stores one under the lock
 * and raises an atomic flag. takeCurrent checks the flag first, so an empty hand-over costs one
 * atomic load and no lock.
 */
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
    // Only the pointer swap happens under the lock. The replaced pending convolver is deleted
    // after the lock is released. The release store pairs with the acquire load in takeCurrent.
    CORVELConvolver *old = nullptr;
    {
        CCriticalSectionLock lock(m_lock);
        old = m_pending;
        m_pending = convolver;
        m_pendingFlag.store(1, std::memory_order_release);
    }
    delete old;
}

CORVELConvolver *CModUtilConvolver::takeCurrent() {
    // Fast path: with the flag clear, nothing is pending.
    if (m_pendingFlag.load(std::memory_order_acquire) == 0)
        return m_current;
    CORVELConvolver *taken = nullptr;
    bool flag = false;
    {
        CCriticalSectionLock lock(m_lock);
        taken = m_pending;
        // The flag is re-read under the lock. The current convolver is replaced only if the flag
        // was still set, even when the pending pointer is null.
        flag = m_pendingFlag.load(std::memory_order_relaxed) != 0;
        m_pending = nullptr;
        m_pendingFlag.store(0, std::memory_order_relaxed);
    }
    if (flag) {
        // The old current convolver is deleted outside the lock.
        delete m_current;
        m_current = taken;
    }
    return m_current;
}

} // namespace tarn
