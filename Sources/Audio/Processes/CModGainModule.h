#pragma once
// The output gain of one channel: scales by "gain" (a linear factor), inverts the polarity with
// "phaseinvert", or with "mute" replaces the signal by denormal-level noise. At unity the input block is
// handed on by reference.
#include "Audio/CAudioModule.h"
#include "Audio/Processes/CModUtilNoiseSeed.h"

namespace tarn {

class CModGainModule : public CAudioModule {
public:
    CModGainModule();
    ~CModGainModule() override;

    // Indexes 0 "gain", 1 "mute", 2 "phaseinvert".
    void bindModuleParams() override;
    // Reads every parameter: factor, muted, active; takes a noise state while muted, gives it up otherwise.
    void applyParams();
    void processStep();

    double factor() const { return m_factor; }
    bool isMuted() const { return m_muted != 0; }
    bool isActive() const { return m_active != 0; }
    int32_t seedHandle() const { return m_noise.handle(); }

private:
    CAudioProcessParam *m_gain = nullptr;
    uint8_t m_gainChanged = 0;
    CAudioProcessParam *m_mute = nullptr;
    uint8_t m_muteChanged = 0;
    CAudioProcessParam *m_phaseInvert = nullptr;
    uint8_t m_phaseInvertChanged = 0;
    uint8_t m_muted = 0;
    uint8_t m_active = 0;
    double m_factor = 1.0;
    CModUtilNoiseSeed m_noise;
};

} // namespace tarn
