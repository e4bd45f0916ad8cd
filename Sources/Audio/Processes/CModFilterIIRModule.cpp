/*
 * Turns the selected generator's design into a cascade of sections whose states live in context
 * buffers, and queues kernels that initialise, glide, restart and run them. applyParams chooses
 * between a fresh selection (select), a redesign of the running sections (buildSections) and
 * discarding them. buildSections queues an init kernel for each section it appends and an update
 * kernel for each one that already exists. processStep and processStepPair chain the sections
 * block by block, handing each output to the next section and releasing intermediates. m_list
 * keeps the last design so that restartSections can reuse its coefficients.
 */
#include "Audio/Processes/CModFilterIIRModule.h"

#include "Audio/CAudioProcessTerminalBase.h"
#include "Audio/CORVELContext.h"
#include "Audio/Filters/CAudioFilterGenArray.h"
#include "Audio/Filters/CORVELFilterWorkspace.h"

namespace tarn {

CModFilterIIRModule::CModFilterIIRModule() = default;

CModFilterIIRModule::~CModFilterIIRModule() { discardSections(); }

void CModFilterIIRModule::bindModuleParams() {
    changeFlags[0] = &m_selectorChanged;
    process->regModuleParam(0, &m_selector);
}

void CModFilterIIRModule::discardSections() {
    // Both the design and the sections go, so a later restartSections, which walks both together,
    // has nothing to restart.
    m_list.clear();
    for (int32_t i = m_sections.count() - 1; i >= 0; --i)
        if (m_sections[i].handle != -1 && m_sections[i].context != nullptr)
            m_sections[i].context->releaseBuffer(m_sections[i].handle);
    m_sections.clear();
}

// Steps 4 to 6 of the full build: the generator and all values afresh.
void CModFilterIIRModule::select() {
    // Clearing the flag first means only a later full update asks for the next fresh selection.
    m_reselect = 0;
    // An unbound selector reads as 0.
    m_selectedIndex = roundedChoice(paramValue(m_selector, 0.0), -1);
    m_selected = m_genArray->getFilterGen(m_selectedIndex);
    // m_values is sized to the generator parameters and filled in their order, matching the
    // positions that m_names gives each name.
    m_values.resize(m_genParams.count());
    for (int32_t k = 0; k < m_genParams.count(); ++k)
        m_values[k] = paramValue(m_genParams[k], 0.0);
    // A selector with no generator leaves no sections, so processStep hands the input on.
    if (m_selected != nullptr)
        buildSections();
    else
        discardSections();
}

void CModFilterIIRModule::applyParams() {
    // A full update throws the sections away so the next design starts from cleared history rather
    // than gliding. m_reselect survives the early return below, so the fresh selection waits for
    // the first call that has complete values.
    if (fullUpdate) {
        discardSections();
        m_reselect = 1;
    }
    // With a value missing or no array nothing is designed; sections not discarded above keep
    // running with their last coefficients.
    if (genValuesMissing() || m_genArray == nullptr)
        return;
    if (m_reselect) {
        select();
        return;
    }
    bool change = false;
    const int32_t index = roundedChoice(paramValue(m_selector, 0.0), -1);
    // A new selector value discards the sections, so buildSections appends fresh ones with init
    // kernels instead of updating states made for another generator's kernels.
    if (index != m_selectedIndex) {
        m_selectedIndex = index;
        m_selected = m_genArray->getFilterGen(index);
        discardSections();
        change = true;
    }
    for (int32_t k = 0; k < m_genParams.count(); ++k) {
        const double value = paramValue(m_genParams[k], 0.0);
        // Written as a negated equality so that a NaN value, never equal to itself, counts as a
        // change.
        if (!(value == m_values[k])) {
            m_values[k] = value;
            change = true;
        }
    }
    // With the same generator, changed values redesign and buildSections queues update kernels on
    // the existing states. Unchanged values leave the design alone.
    if (m_selected == nullptr)
        discardSections();
    else if (change)
        buildSections();
}

// A set that owns a buffer is used as it stands, with its own count. Otherwise the numerator and
// then the denominator are copied into a new buffer at 8 bytes per double: 3 numerator and 2
// denominator coefficients give count 5, a 40-byte buffer, numerator at 0 to 2 and denominator at
// 3 to 4.
int32_t CModFilterIIRModule::coefficientsOf(CAudioFilterCoeffSet &set, int32_t &count, bool &temporary) {
    temporary = false;
    if (set.bufferHandle != -1) {
        count = set.bufferCount;
        return set.bufferHandle;
    }
    const int32_t n = set.numerator.count();
    const int32_t d = set.denominator.count();
    count = n + d;
    const int32_t handle = context->acquireBuffer((n + d) * 8);
    double *data = context->bufferSamples(handle);
    if (data == nullptr)
        return handle;
    for (int32_t i = 0; i < n; ++i)
        data[i] = set.numerator[i];
    for (int32_t i = 0; i < d; ++i)
        data[n + i] = set.denominator[i];
    temporary = true;
    return handle;
}

// make rebuilds m_list for the input rate from m_values. An empty design returns here and leaves
// any existing sections untouched.
void CModFilterIIRModule::buildSections() {
    m_list.clear();
    m_selected->make(m_list, inputRate, m_values.data(), m_values.count(), m_names, context, nullptr);
    if (m_list.sets.isEmpty())
        return;
    // One set without a kernel set drops every section, so a design is never run in part.
    for (CAudioFilterCoeffSet *set : m_list.sets)
        if (set->kernelSet == nullptr) {
            discardSections();
            return;
        }
    for (int32_t i = 0; i < m_list.sets.count(); ++i) {
        CAudioFilterCoeffSet &set = *m_list.sets[i];
        int32_t count = 0;
        bool temporary = false;
        const int32_t coefficients = coefficientsOf(set, count, temporary);
        // Sections match sets by position. A set past the current sections appends one with a new
        // state buffer and queues its init kernel. A set at an existing position queues its own
        // update kernel on that state, which is the glide. Because i climbs from 0, it equals the
        // count exactly when appending in order.
        if (i == m_sections.count()) {
            const CORVELFilterKernelSet &kernels = *set.kernelSet;
            Section section{context,
                            context->acquireBuffer(kernels.stateSize),
                            kernels.initKernel,
                            kernels.updateKernel,
                            kernels.processKernel,
                            kernels.stateSize,
                            CORVELFilterWorkspace::pairKernelOf(kernels.processKernel)};
            m_sections.append(section);
            context->queueKernel(*section.initKernel, count, inputRate, section.handle, coefficients);
        } else {
            const Section &section = m_sections[i];
            context->queueKernel(*set.kernelSet->updateKernel, count, inputRate, section.handle, coefficients);
        }
        // Only the copy made by coefficientsOf is released after queueing; a set's own buffer
        // stays with the set.
        if (temporary)
            context->releaseBuffer(coefficients);
    }
}

// Each section gets a new state buffer and its init kernel with the last design's coefficients,
// and the old state is released first. Only positions that have both a set and a section are
// restarted.
void CModFilterIIRModule::restartSections() {
    for (int32_t i = 0; i < m_list.sets.count() && i < m_sections.count(); ++i) {
        CAudioFilterCoeffSet &set = *m_list.sets[i];
        Section &section = m_sections[i];
        int32_t count = 0;
        bool temporary = false;
        const int32_t coefficients = coefficientsOf(set, count, temporary);
        if (section.handle != -1)
            section.context->releaseBuffer(section.handle);
        section.context = context;
        section.handle = context->acquireBuffer(section.stateSize);
        context->queueKernel(*section.initKernel, count, inputRate, section.handle, coefficients);
        if (temporary)
            context->releaseBuffer(coefficients);
    }
}

// Each section writes a new block of step doubles from the previous block. The incoming x is
// released only when i > 0, so the channel's own input survives. When called with from > 0, x is a
// block this module made and is released like any intermediate.
int32_t CModFilterIIRModule::runSections(int32_t from, int32_t x) {
    for (int32_t i = from; i < m_sections.count(); ++i) {
        const Section &section = m_sections[i];
        const int32_t out = context->acquireBuffer(step * 8);
        context->queueKernel(*section.processKernel, step, 0.0, out, section.handle, x);
        if (i > 0)
            context->releaseBuffer(x);
        x = out;
    }
    return x;
}

void CModFilterIIRModule::processStep() {
    if (inputCount < 1 || outputCount < 1)
        return;
    const int32_t x = (*inputs[0])->handle;
    if (m_sections.isEmpty()) {
        passThrough(x);
        return;
    }
    outputs[0].handle = runSections(0, x);
}

bool CModFilterIIRModule::pairsWith(const CModFilterIIRModule &partner) const {
    const int32_t count = m_sections.count();
    // The right channel starts halfway into the block of both: the handles that later steps move through it
    // (up to its end, 16 bytes a sample from the block's start) must stay inside a handle's offset range.
    if (count < 1 || partner.m_sections.count() != count || partner.context != context || partner.step != step ||
        step < 1 || step > kORVELMaxOffset / 16 || inputCount < 1 || outputCount < 1 || partner.inputCount < 1 ||
        partner.outputCount < 1)
        return false;
    // Both channels' input handles must still be valid in the shared context.
    if (!context->isValidHandle((*inputs[0])->handle) || !context->isValidHandle((*partner.inputs[0])->handle))
        return false;
    // Each section pair needs the same pair kernel and valid states in this context, so that one
    // kernel call can advance both states.
    for (int32_t i = 0; i < count; ++i) {
        const Section &a = m_sections[i];
        const Section &b = partner.m_sections[i];
        if (a.pairKernel == nullptr || b.pairKernel != a.pairKernel || a.context != context || b.context != context ||
            !context->isValidHandle(a.handle) || !context->isValidHandle(b.handle))
            return false;
    }
    return true;
}

bool CModFilterIIRModule::processStepPair(CModFilterIIRModule &partner) {
    if (!pairsWith(partner))
        return false;
    int32_t x = (*inputs[0])->handle;
    int32_t y = (*partner.inputs[0])->handle;
    int32_t i = 0;
    for (; i < m_sections.count(); ++i) {
        // One block holds both channels: the left at its start, the right behind it; each channel holds a
        // reference.
        const int32_t left = context->acquireBuffer(step * 16);
        // right is a view into left starting after step doubles: step 64 puts the right channel
        // 512 bytes into a 1024-byte block.
        const int32_t right = orvelOffsetHandle(left, static_cast<int64_t>(step) * 8);
        if (right == kORVELNoBuffer) {
            context->releaseBuffer(left);
            break;
        }
        context->addBufferReference(left);
        context->queueKernel(*m_sections[i].pairKernel, step, 0.0, left, m_sections[i].handle,
                             partner.m_sections[i].handle, x, y);
        // The inputs of section 0 are the channels' own blocks and stay; later inputs are the
        // previous left and right views and are released.
        if (i > 0) {
            context->releaseBuffer(x);
            context->releaseBuffer(y);
        }
        x = left;
        y = right;
    }
    // Without a block for both, the remaining sections run one channel at a time.
    outputs[0].handle = runSections(i, x);
    // When every section paired, i equals the section count, and both calls return the last views
    // unchanged.
    partner.outputs[0].handle = partner.runSections(i, y);
    return true;
}

} // namespace tarn
