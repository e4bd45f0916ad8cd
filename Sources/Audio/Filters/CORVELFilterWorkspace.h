#pragma once
// The per-context table of the kernels that run IIR sections: one entry per kind of section, shared by every
// set, list and module of the context that runs that kind.
#include "Audio/CORVELContextWorkspace.h"
#include "Audio/CORVELKernel.h"
#include "Core/CTreeMap.h"

#include <cstdint>

namespace tarn {

class CORVELContext;

// The kernels of one kind of IIR section and the size of the state record the module gives them.
struct CORVELFilterKernelSet {
    const CORVELKernel *initKernel;    // sets a section's state up from its coefficients
    const CORVELKernel *updateKernel;  // hands a running section new coefficients (a gliding change)
    const CORVELKernel *processKernel; // filters samples
    int32_t stateSize;                 // bytes
};

class CORVELFilterWorkspace : public CORVELContextWorkspace {
public:
    static constexpr int32_t kKey = 65535;

    // Kernel-set keys: one-pole low-pass, high-pass and high-pass with gain; the biquad forms follow the
    // common form in the order of their kinds (common, low-pass, high-pass, band-pass, notch).
    static constexpr int32_t kOnePoleLowPass = 9;
    static constexpr int32_t kOnePoleHighPass = 10;
    static constexpr int32_t kBiquadCommon = 11;
    static constexpr int32_t kBiquadLowPass = 12;
    static constexpr int32_t kBiquadHighPass = 13;
    static constexpr int32_t kBiquadBandPass = 14;
    static constexpr int32_t kBiquadNotch = 15;
    static constexpr int32_t kOnePoleHighPassGain = 16;

    explicit CORVELFilterWorkspace(CORVELContext *context) : m_context(context) {}
    ~CORVELFilterWorkspace() override;

    // The filter workspace of the context, made and handed to the context on first use; null for a null
    // context or when it cannot be made.
    static CORVELFilterWorkspace *get(CORVELContext *context);

    // The entry of a key; a new entry is zero and reported through isNew, an existing one is returned as it
    // stands.
    CORVELFilterKernelSet *getKernelSet(int32_t key, bool *isNew);

    // The entry of a key of the table above in the context's filter workspace, filled with the key's row when
    // it is new. Null without a context, for a key outside the table, or when the workspace cannot be made.
    static CORVELFilterKernelSet *standardKernelSet(CORVELContext *context, int32_t key);
    // The row of a key of the table: false for any other key.
    static bool standardRow(int32_t key, CORVELFilterKernelSet &row);
    // The stereo-pair form of a process kernel of the table (both channels of a pair in one call, with the
    // samples of two single calls), or null when it has none.
    static const CORVELKernel *pairKernelOf(const CORVELKernel *processKernel);

    CORVELContext *getContext() const { return m_context; }
    int32_t kernelSetCount() const { return m_kernelSets.count(); }

private:
    CTreeMap<int32_t, CORVELFilterKernelSet> m_kernelSets;
    CORVELContext *m_context;
};

} // namespace tarn
