#pragma once
// The time-domain form of a convolver, for impulses too short to pay for transforms: the output is the input
// convolved with the impulse, `latency` samples late, summed tap by tap from a window of past input. It keeps
// the contract of the transform stages: priming from the first sample of a block (or from silence), again
// after requestInput, and any number of samples per call.
#include "Core/CCheckedObject.h"
#include "Core/CError.h"

#include <cstdint>

namespace tarn {

class CORVELContext;
class CORVELImpulseSource;

class CORVELConvolverDirectStage : public CCheckedObject {
public:
    // Samples that one kernel call consumes at most; longer calls are split.
    static constexpr int32_t kMaxChunk = 2048;

    CORVELConvolverDirectStage(CORVELContext *context, int32_t latency);
    // Releases its buffers.
    ~CORVELConvolverDirectStage() override;

    // Takes the buffers and copies the impulse (1 to CORVELDirectFIRKernels::kMaxTaps samples; the latency at
    // most kMaxLatency). Until the first queueInput the stage runs as if its input had been silent forever.
    CError *init(const CORVELImpulseSource &source);

    // While the stage needs input: primes it from the first sample x0 of the block, as if the input had been x0
    // forever, or with silent priming as if it had been silent forever. Otherwise nothing.
    void queueInput(int32_t input);
    // The outputs that queueConvolution computes: all, or those that a two-times decimator after the stage reads,
    // at the even or the odd positions of the call (the odd ones with or without the first output); the others
    // are written as 0.0.
    enum EKeep : int32_t { kKeepAll = -1, kKeepEven = 0, kKeepOdd = 1, kKeepOddAndFirst = 2 };

    // Consumes n input samples and writes n output samples, of which it computes those that keep names.
    void queueConvolution(int32_t input, int32_t output, int32_t n, int32_t keep = kKeepAll);
    void requestInput() { m_needsInput = 1; }
    void setSilentPriming(bool silent) { m_silentPriming = silent ? 1 : 0; }
    bool primesFromSilence() const { return m_silentPriming != 0; }
    bool needsInput() const { return m_needsInput != 0; }

    int32_t latency() const { return m_latency; }
    int32_t taps() const { return m_taps; }

    // The longest latency a direct stage takes.
    static constexpr int32_t kMaxLatency = 16384;

private:
    CORVELContext *m_context;
    int32_t m_latency;
    int32_t m_taps = 0;
    int32_t m_history = 0;  // D = latency + taps - 1: the past samples that an output reaches back to
    int32_t m_capacity = 0; // doubles in the window buffer: 2 D + kMaxChunk
    int32_t m_window;       // the window buffer: input from the write position minus D on
    int32_t m_impulse;      // the taps
    int32_t m_position = 0; // where the next input sample goes
    uint8_t m_needsInput = 1;
    uint8_t m_silentPriming = 0;
};

} // namespace tarn
