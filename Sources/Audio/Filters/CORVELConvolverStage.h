#pragma once
// One group of equal partitions of a convolver: P partitions of N samples, transformed with L = 2N, their
// spectra multiplied into a FIFO of P frequency-domain accumulators, uniformly partitioned overlap-save. The
// stage's output lags its input by N samples. From kRingPartitions partitions on (while the buffers stay inside
// a handle's reach) the impulse spectra lie in one buffer and the accumulators in one ring of P + 1 spectra, the
// last one being played, so that one kernel multiplies a frame into all of them in a single sweep.
#include "Audio/CORVELKernel.h"
#include "Core/CCheckedObject.h"
#include "Core/CError.h"

#include <cstdint>

namespace tarn {

class CORVELContext;
class CORVELImpulseSource;
class CORVELRealDFTWorkspace;
struct CORVELKernel;
struct CORVELRealDFTSetup;

// A context buffer of L doubles in one of the stage's lists, and how many bins were written to it since it
// was taken (0: none, so the next product overwrites it).
struct CORVELSpectrumNode {
    CORVELSpectrumNode *next;
    int32_t handle;
    int32_t binsWritten;
};

struct CORVELSpectrumList {
    int32_t count;
    CORVELSpectrumNode *head;
    CORVELSpectrumNode *tail;
};

class CORVELConvolverStage : public CCheckedObject {
public:
    static constexpr int32_t kRingPartitions = 3;

    // A stage of 2^order samples per partition and `partitions` partitions; the first stage of a convolver
    // writes the output, the others add to it.
    CORVELConvolverStage(CORVELContext *context, int32_t order, int32_t partitions, bool firstStage);
    // Releases every buffer and node and gives the transform set-up back to the context's workspace.
    ~CORVELConvolverStage() override;

    // Takes the transform set-up and the buffers, and computes the spectra of the impulse samples from
    // position `start` on (samples past the impulse's end count as zeros). Until the first queueInput the
    // stage runs as if its input had been silent forever.
    CError *init(const CORVELImpulseSource &source, int32_t start);

    // While the stage needs input: primes it from the first sample x0 of the block, as if the input had been
    // x0 forever, or with silent priming as if it had been silent forever (all history cleared). Otherwise
    // nothing.
    void queueInput(int32_t input);
    // Consumes n input samples and writes (first stage) or adds n output samples.
    void queueConvolution(int32_t input, int32_t output, int32_t n);
    // Makes the next queueInput prime the stage again.
    void requestInput() { m_needsInput = 1; }
    // Whether priming starts from silence instead of the block's first sample (off by default).
    void setSilentPriming(bool silent) { m_silentPriming = silent ? 1 : 0; }
    bool primesFromSilence() const { return m_silentPriming != 0; }

    bool needsInput() const { return m_needsInput != 0; }
    int32_t order() const { return m_order; }
    int32_t partitionLength() const { return m_partitionLength; }
    int32_t partitionCount() const { return m_partitionCount; }
    bool isFirstStage() const { return m_firstStage != 0; }
    // Spectrum nodes made so far (steady processing makes none).
    int32_t nodesMade() const { return m_nodesMade; }
    // Whether the accumulators form one ring multiplied in one sweep.
    bool usesRing() const { return m_ring != kORVELNoBuffer; }

private:
    CORVELSpectrumNode *takeNode();
    void freeNode(CORVELSpectrumNode *node);
    void deleteNode(CORVELSpectrumNode *node);
    static void pushBack(CORVELSpectrumList &list, CORVELSpectrumNode *node);
    static CORVELSpectrumNode *popFront(CORVELSpectrumList &list);
    // Queues the kernels that put impulse samples [start, start + N) scaled by 1/L into the node's first half.
    void copyImpulse(const CORVELImpulseSource &source, int32_t start, int32_t node);
    void completeFrame();
    void completeBlock();
    // The ring's spectrum of a slot, the accumulator j's slot, and the output block's buffer.
    int32_t ringSpectrum(int32_t slot) const;
    int32_t accumulatorSpectrum(int32_t j) const;
    int32_t impulseSpectrum(int32_t p) const;
    int32_t outputHandle() const;
    // The ring half that holds the block before the one being filled.
    int32_t previousHalf() const;

    uint8_t m_needsInput;
    CORVELContext *m_context;
    const CORVELKernel *m_outputKernel;
    int32_t m_order;           // log2 N
    int32_t m_partitionLength; // N
    int32_t m_partitionCount;  // P
    uint8_t m_firstStage;
    int32_t m_binCount; // N + 1
    CORVELRealDFTSetup *m_setup;
    CORVELRealDFTWorkspace *m_workspace;
    int32_t m_inputScalar;  // c = x0 * L
    int32_t m_steadyScalar; // f = x0 * (sum of this stage's impulse samples)
    int32_t m_dcSum;        // Z: the sum of the impulse spectra's DC bins
    // The input ring of 2N doubles: the block being filled in half m_ringHalf, the one before it in the other
    // half, so that a full frame is transformed from the ring as it stands (current block first) without a copy.
    int32_t m_inputRing;
    int32_t m_ringHalf = 0;
    CORVELSpectrumNode *m_frame;
    CORVELSpectrumNode *m_outputNode;
    int32_t m_leftToFill;
    int32_t m_leftInBlock;
    uint8_t m_priming;
    uint8_t m_silentPriming = 0;
    CORVELSpectrumList m_accumulators;
    CORVELSpectrumList m_impulseSpectra;
    CORVELSpectrumList m_free;
    int32_t m_nodesMade;
    // The ring form: both buffers, the slot of accumulator 0, and the first accumulator that the next frame
    // overwrites instead of adding to (P: none).
    int32_t m_impulseBlock = kORVELNoBuffer;
    int32_t m_ring = kORVELNoBuffer;
    int32_t m_ringHead = 0;
    int32_t m_ringFresh = 0;
};

} // namespace tarn
