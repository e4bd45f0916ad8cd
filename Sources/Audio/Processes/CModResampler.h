#pragma once
// "audio:modResampler": changes the sample rate of its input by a power of two. It does no sample work
// itself: it builds a chain of two-times stages from shared definitions and runs them as its parts. An
// up-sampler builds each stage as an interpolator followed by a FIR low-pass, a down-sampler as a FIR
// low-pass followed by a decimator; the stage next to the base rate takes the steep low-pass, every further
// stage the soft one. The stage count (0 to 3: 1x, 2x, 4x, 8x) follows the "mode" parameter (0 "Auto", 1 to 4
// for 1x to 8x) and, in "Auto", the host-driven "host-mode" (the stage count itself).
//
// Definition attribute: "is-upsampler" (boolean, default false). Parameter allocations: index 0 "mode",
// index 1 "host-mode".
//
// Audio thread only.
#include "Audio/CAudioProcessDefBase.h"
#include "Audio/Processes/CModProcessSeq.h"

#include <cstdint>

namespace tarn {

class CModResampler : public CModProcessSeq {
public:
    // Most two-times stages.
    static constexpr int32_t kMaxStages = 3;

    // Numbered part names, no parts, no bindings.
    CModResampler();

    // Initialisation: "is-upsampler" and the three shared definitions; fails on the first one that is missing or of
    // the wrong class.
    CError *init() override;
    // Parameter update: fits the chain to the stage count of the current parameter values.
    void updateParams() override;
    // Processing: the container's step loop over the parts.
    void process() override;
    // Preparation: binds "mode" and "host-mode".
    void prepare() override;

    // The stage count of a mode and a host mode: mode - 1, or the host mode for "Auto" (0); both rounded half
    // away from zero, the result held to 0..3.
    static int32_t stageCount(double mode, double hostMode);

    bool isUpsampler() const { return m_isUpsampler; }
    // A down-sampler's low-passes compute only the outputs that their decimators keep (CModFilterFIR::
    // setFeedsDecimator). With `every` they compute all of them, as the reference that the result must match
    // bit for bit; for the stages there are and those made later.
    void setFiltersEveryOutput(bool every);
    int32_t stages() const { return partCount() / 2; }

private:
    // Adds the stage farthest from the base rate; false when a part could not be made (nothing is added).
    bool addStage();

    CAudioProcessParam *m_mode = nullptr;
    int32_t m_modeChanged = 0;
    CAudioProcessParam *m_hostMode = nullptr;
    int32_t m_hostModeChanged = 0;
    bool m_isUpsampler = false;
    bool m_filtersEveryOutput = false;
    CAudioProcessDefBase *m_stageDefinition = nullptr;
    CAudioProcessDefBase *m_steepDefinition = nullptr;
    CAudioProcessDefBase *m_softDefinition = nullptr;
};

class CModResamplerDef : public CAudioProcessDefBase {
public:
    static CObject *create(CObjectClass *record);
    // Declares the attributes the class reads by name.
    static void buildAttrTable(CObjectClass *record);
    // Process creation: a new resampler.
    CAudioProcessBase *newProcess() override;
};

} // namespace tarn
