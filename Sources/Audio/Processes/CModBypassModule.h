#pragma once
// The bypass switch of one channel: port 0 carries the processed signal, port 1 the dry one. With "enable"
// on the module hands on the dry channel's block, otherwise the processed one, both by reference; when
// another channel group is soloed ("group-solo"), or when it should pass the dry signal but has no dry
// channel, it outputs denormal-level noise. Switching is smooth through the frame's module replacement.
#include "Audio/CAudioModule.h"
#include "Audio/Processes/CModUtilNoiseSeed.h"

namespace tarn {

class CModBypassModule : public CAudioModule {
public:
    CModBypassModule();
    ~CModBypassModule() override;

    // Indexes 0 "enable", 1 "group-solo".
    void bindModuleParams() override;
    // With the full-update flag finds the dry channel; reads "enable" when it changed; works out the mute and
    // takes or gives up the noise state.
    void applyParams();
    void processStep();

    bool isBypassed() const { return m_bypassed != 0; }
    bool isMuted() const { return m_muted != 0; }
    int32_t seedHandle() const { return m_noise.handle(); }

private:
    CAudioProcessParam *m_enable = nullptr;
    uint8_t m_enableChanged = 0;
    CAudioProcessParam *m_groupSolo = nullptr;
    uint8_t m_groupSoloChanged = 0;
    uint8_t m_bypassed = 0;
    uint8_t m_muted = 0;
    CModUtilNoiseSeed m_noise;
    CAudioChannelRecord *const *m_dry = nullptr;
};

} // namespace tarn
