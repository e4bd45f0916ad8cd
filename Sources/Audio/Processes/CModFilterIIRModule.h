#pragma once
// The recursive filter of one channel: module parameter 0 selects a generator of the generator array that the
// definition's "gen-array" names, every other parameter (but "count", "index" and "points") is handed to that
// generator under its name, and the coefficient sets of the design run in cascade as biquad or one-pole
// sections, each with its state in a context buffer. Designs of the same generator glide the running sections
// to the new coefficients; a new selection or a full update starts them from cleared history. Without
// sections the input block is handed on by reference.
#include "Audio/Filters/CAudioFilterCoeffList.h"
#include "Audio/Processes/CModFilterGenModule.h"
#include "Core/CArray.h"

namespace tarn {

struct CORVELKernel;

class CModFilterIIRModule : public CModFilterGenModule {
public:
    // One running section: its state buffer and the kernels of the kernel set it was made for.
    struct Section {
        CORVELContext *context;
        int32_t handle;
        const CORVELKernel *initKernel;
        const CORVELKernel *updateKernel;
        const CORVELKernel *processKernel;
        int32_t stateSize;
        const CORVELKernel *pairKernel; // the process kernel's stereo-pair form, or null
    };

    CModFilterIIRModule();
    // Deletes the coefficient sets and releases the section states, last first.
    ~CModFilterIIRModule() override;

    // Index 0, the selector.
    void bindModuleParams() override;
    // With the full-update flag every section is discarded and the generator selected afresh; otherwise a new
    // selector value selects anew and new values redesign (gliding the running sections).
    void applyParams();
    // Once per module object: the generator array and the generator parameters.
    void attach() { bindGenArray({"count", "index", "points"}); }
    void processStep();
    // This step of this module and of a partner of the same terminal (the other channel of a stereo pair) at
    // once: each section of both runs as one stereo-pair kernel call into one buffer of both channels, with the
    // samples of two processStep calls. False, with nothing done, where the two cannot pair (another design,
    // a section without a pair form, a missing buffer, a step too long for one block of both).
    bool processStepPair(CModFilterIIRModule &partner);
    // Every section starts again from cleared history with the coefficients of the last design (the
    // process's reset).
    void restartSections();

    int32_t sectionCount() const { return m_sections.count(); }
    int32_t selectedIndex() const { return m_selectedIndex; }
    const CAudioFilterGen *selectedGenerator() const { return m_selected; }

private:
    void select();
    void discardSections();
    void buildSections();
    // Sections `from` to the last one at a time on block x; the handle of the last output.
    int32_t runSections(int32_t from, int32_t x);
    // True when this module's sections and the partner's pair up section by section.
    bool pairsWith(const CModFilterIIRModule &partner) const;
    // The coefficients of a set in a context buffer: the set's own, or a temporary one (*temporary set).
    int32_t coefficientsOf(CAudioFilterCoeffSet &set, int32_t &count, bool &temporary);

    CAudioProcessParam *m_selector = nullptr;
    uint8_t m_selectorChanged = 0;
    uint8_t m_reselect = 0;
    int32_t m_selectedIndex = 0;
    CAudioFilterGen *m_selected = nullptr;
    CArray<double, 4 * sizeof(double)> m_values;
    CArray<Section, sizeof(Section)> m_sections;
    CAudioFilterCoeffList m_list;
};

} // namespace tarn
