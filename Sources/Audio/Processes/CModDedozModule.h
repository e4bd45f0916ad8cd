#pragma once
// The triode stage of one channel: input 0 the signal, input 1 (the matching channel of port 1) its
// 90-degree partner; the output is the tube's response computed from a parameter record that the module
// prepares whenever its parameters are applied. Without a partner channel the signal passes unchanged.
#include "Audio/CAudioModule.h"

namespace tarn {

class CModDedozModule : public CAudioModule {
public:
    static constexpr int32_t kParamCount = 13;

    CModDedozModule();
    // Releases the parameter record.
    ~CModDedozModule() override;

    // Indexes 0 "mu" .. 9 "mult", 10 "mode", 11 "voltage", 12 "current".
    void bindModuleParams() override;
    // With the full-update flag finds the partner channel; then writes every parameter into a fresh record
    // and queues its preparation.
    void applyParams();
    void processStep();

    int32_t recordHandle() const { return m_recordHandle; }
    bool hasPartner() const { return m_secondInput != nullptr; }

private:
    CAudioProcessParam *m_params[kParamCount] = {};
    uint8_t m_changed[kParamCount] = {};
    CORVELContext *m_recordContext = nullptr;
    int32_t m_recordHandle = -1;
    CAudioChannelRecord *const *m_secondInput = nullptr;
};

} // namespace tarn
