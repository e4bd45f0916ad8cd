#pragma once
// The denormal guard of one channel: adds noise of plus or minus 1e-11 to every sample, from a generator
// state of its own that carries on from step to step. It has no parameters.
#include "Audio/CAudioModule.h"
#include "Audio/Processes/CModUtilNoiseSeed.h"

namespace tarn {

class CModDenormModule : public CAudioModule {
public:
    CModDenormModule();
    ~CModDenormModule() override;

    // Seeds a new noise state (the previous one, if any, is released): the object was given to an instance.
    void attach();
    void processStep();

    int32_t seedHandle() const { return m_noise.handle(); }

private:
    CModUtilNoiseSeed m_noise;
};

} // namespace tarn
