#pragma once
// The hand-over point of an FIR filter module's convolvers: the design stores a new convolver as pending, and
// the next processing step takes it (under the lock, a pointer exchange only) and makes it current. A step with
// nothing pending sees so in an atomic flag and takes no lock: the audio thread's steady state waits for no one.
#include "Platform/CCriticalSection.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace tarn {

class CORVELContext;
class CORVELConvolver;

class CModUtilConvolver {
public:
    static constexpr uint32_t kSpinCount = 4000;

    // Owns `current` (may be null).
    CModUtilConvolver(CORVELContext *context, int32_t blockLength, CORVELConvolver *current);
    // Deletes the current convolver, then the pending one.
    ~CModUtilConvolver();
    CModUtilConvolver(const CModUtilConvolver &) = delete;
    CModUtilConvolver &operator=(const CModUtilConvolver &) = delete;

    static void *operator new(std::size_t size) noexcept;
    static void operator delete(void *block) noexcept;

    // Stores a convolver as pending (the holder owns it); a pending one not yet taken is deleted.
    void setPending(CORVELConvolver *convolver);
    // Takes the pending convolver, if any, as the current one; returns the current one.
    CORVELConvolver *takeCurrent();

    CORVELContext *context() const { return m_context; }
    int32_t blockLength() const { return m_blockLength; }
    CORVELConvolver *current() const { return m_current; }
    bool hasPending() const { return m_pendingFlag.load(std::memory_order_acquire) != 0; }

private:
    CORVELContext *m_context;
    int32_t m_blockLength;
    uint8_t m_direct = 1;
    CCriticalSection m_lock{kSpinCount};
    // Set with the pending pointer, under the lock; cleared by the taker.
    std::atomic<uint8_t> m_pendingFlag{0};
    CORVELConvolver *m_pending = nullptr;
    CORVELConvolver *m_current;
};

} // namespace tarn
