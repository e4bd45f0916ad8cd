#pragma once
// The state of a module's denormal-noise generator: a 4-byte kernel-context buffer seeded with the next value
// of the audio environment's seed counter, released with its holder.
#include <cstdint>

namespace tarn {

class CORVELContext;

class CModUtilNoiseSeed {
public:
    CModUtilNoiseSeed() = default;
    // Releases the state.
    ~CModUtilNoiseSeed();
    CModUtilNoiseSeed(const CModUtilNoiseSeed &) = delete;
    CModUtilNoiseSeed &operator=(const CModUtilNoiseSeed &) = delete;

    // Releases the state held, if any, and takes a freshly seeded one from the context (none without one).
    void seed(CORVELContext *context);
    // Gives the state back; afterwards the handle is -1.
    void release();

    bool isHeld() const { return m_handle != -1; }
    int32_t handle() const { return m_handle; }

private:
    CORVELContext *m_context = nullptr;
    int32_t m_handle = -1;
};

} // namespace tarn
