#pragma once
// "audio:modFilterFIR": the Hilbert filter of the tube stage and the resampling low-passes as a terminal
// process, one CModFilterFIRModule per channel. Its reset makes every running convolver prime itself again
// from the next block (from its first sample, or from silence when the process starts silent).
#include "Audio/CAudioProcessTerminal.h"
#include "Audio/Filters/CORVELConvolverDirectStage.h"
#include "Audio/Processes/CAudioModuleDef.h"
#include "Audio/Processes/CModFilterFIRModule.h"

namespace tarn {

class CModFilterFIR : public CAudioProcessTerminal<CModFilterFIRModule> {
public:
    // Reset: the terminal reset, and every current convolver re-primes from the next block.
    void reset() override {
        CAudioProcessTerminalBase::reset();
        for (CAudioModuleInstance *instance : instances)
            moduleOf(*instance)->requestInput();
    }

    // A filter that starts from nothing: the convolvers its modules make prime from silence, in their first
    // block and after every reset, instead of from the first sample (CORVELConvolver::setSilentPriming). A
    // resampler sets it on the low-passes it makes, whose input is new at that moment. Takes effect for the
    // convolvers made from then on, so it is set before the first step.
    void setSilentStart(bool silent) { m_silentStart = silent; }
    bool startsSilent() const { return m_silentStart; }

    // A low-pass whose output goes straight into a two-times decimator that is reset with it (a down-sampling
    // stage of a resampler): its direct-form convolvers compute only the outputs that the decimator reads. The
    // decimator keeps the samples at even positions of its input stream, counted from the reset, after a
    // one-sample delay when its input latency (this filter's output latency) is odd. Where that delay is made
    // fresh (after a reset or a new block set on the link) it reads the first sample it is given as well, which
    // is the first of a step here.
    void setFeedsDecimator(bool feeds) { m_feedsDecimator = feeds; }
    // The outputs of this step that the decimator reads, as a CORVELConvolverDirectStage::EKeep: the parity of
    // the step positions (counted from the step's first sample), and the first output as well at the first step
    // after a reset or a new block set. Every output when the output channels differ in latency (the
    // decimator would see them aligned). The same for every module of a step.
    int32_t keptOutputs() {
        if (!m_feedsDecimator || outputChannelCount() < 1)
            return CORVELConvolverDirectStage::kKeepAll;
        const int32_t latency = outputChannel(0).latency;
        for (int32_t c = 1; c < outputChannelCount(); ++c)
            if (outputChannel(c).latency != latency)
                return CORVELConvolverDirectStage::kKeepAll;
        if (samplesHanded != m_planPosition || outputSetStarts() != m_planSets) {
            // A new step.
            m_planFirst = samplesHanded == 0 || outputSetStarts() != m_planSets;
            m_planPosition = samplesHanded;
            m_planSets = outputSetStarts();
        }
        if (((samplesHanded + latency) & 1) == 0)
            return CORVELConvolverDirectStage::kKeepEven;
        return m_planFirst ? CORVELConvolverDirectStage::kKeepOddAndFirst : CORVELConvolverDirectStage::kKeepOdd;
    }

private:
    bool m_silentStart = false;
    bool m_feedsDecimator = false;
    // The step that keptOutputs last planned: its position, the set count then, whether it reads the first.
    int64_t m_planPosition = -1;
    int32_t m_planSets = 0;
    bool m_planFirst = true;
};

using CModFilterFIRDef = CAudioModuleDef<CModFilterFIR>;

} // namespace tarn
