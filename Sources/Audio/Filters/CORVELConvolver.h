#pragma once
// FFT-partitioned convolution of a block stream with a long impulse at a fixed latency: the first partition
// length, the smallest power of two not below the block length. Partitions grow along the impulse in stages
// chosen by a cost model, each stage starting where its own latency lines up with the first stage's. A short
// impulse runs in the time domain instead, at the same latency.
#include "Audio/Filters/CORVELConvolverDirectStage.h"
#include "Audio/Filters/CORVELConvolverStage.h"
#include "Core/CArray.h"
#include "Core/CCheckedObject.h"
#include "Core/CError.h"

#include <cstdint>

namespace tarn {

class CORVELContext;
class CORVELImpulseSource;

// A convolver keeps buffers of its context and gives them back when it is destroyed, so it goes before the
// context does.
class CORVELConvolver : public CCheckedObject {
public:
    // Block lengths outside this range are clamped to it: below, the first partition would be shorter than
    // the smallest transform; above, no plan would exist.
    static constexpr int32_t kMinBlockLength = 17;
    static constexpr int32_t kMaxBlockLength = 16384;

    // One stage of a plan: size index i (partition length 32 << i) and partition count.
    struct PlanEntry {
        int32_t sizeIndex;
        int32_t partitions;
        bool operator==(const PlanEntry &) const = default;
    };
    using Plan = CArray<PlanEntry, 32>;

    // Impulses of at most this many taps are convolved in the time domain by default: below it the direct sum
    // costs less than the transforms of the first partition.
    static constexpr int32_t kDirectTapLimit = 64;

    ~CORVELConvolver() override;

    // Plans and builds a convolver of the source's impulse (read now; the source may go afterwards). An empty
    // impulse gives a convolver without stages. `direct` is accepted for the callers' sake; every convolver
    // runs its stages directly. An impulse of at most directTapLimit taps (and at most
    // CORVELDirectFIRKernels::kMaxTaps) is convolved in the time domain, by one direct stage instead of
    // transform stages; 0 keeps every impulse in the transform stages. On an error nothing is kept and
    // *convolver is null.
    static CError *create(CORVELConvolver **convolver, CORVELContext *context, int32_t blockLength, bool direct,
                          const CORVELImpulseSource &source, int32_t directTapLimit = kDirectTapLimit);

    // The cheapest partitioning of an impulse for a block length (clamped as by create); empty for an impulse
    // of no samples.
    static void plan(int32_t blockLength, int32_t impulseLength, Plan &plan);
    static int32_t clampBlockLength(int32_t blockLength);
    // The first partition length for a block length: the convolver's latency in samples.
    static int32_t latencyFor(int32_t blockLength);

    int32_t latency() const { return latencyFor(m_blockLength); }
    int32_t blockLength() const { return m_blockLength; }
    // The transform stages' plan and stages; empty in the time-domain form.
    const Plan &currentPlan() const { return m_plan; }
    int32_t stageCount() const { return m_stages.count(); }
    // The time-domain stage, or null when the impulse runs in transform stages (or is empty).
    CORVELConvolverDirectStage *directStage() const { return m_direct; }
    bool isDirect() const { return m_direct != nullptr; }
    CORVELConvolverStage *stage(int32_t index) const { return m_stages[index]; }

    // Per block, in stage order: queueInput on every stage, then queueConvolution on every stage. After the
    // last stage the output holds the input convolved with the impulse, latency() samples late.
    void queueInput(CORVELConvolverStage *stage, int32_t input);
    void queueConvolution(CORVELConvolverStage *stage, int32_t input, int32_t output, int32_t n);
    // Both passes over all stages (or the direct stage) for one block; a convolver without stages writes n
    // zeros. With keep other than CORVELConvolverDirectStage::kKeepAll only the outputs that a two-times
    // decimator reads are needed (see CORVELConvolverDirectStage::EKeep): the direct stage then writes the
    // others as 0.0, the transform stages compute them all the same.
    void queueBlock(int32_t input, int32_t output, int32_t n, int32_t keep = CORVELConvolverDirectStage::kKeepAll);
    // Makes every stage prime itself again from the first sample of the next block (the owner's reset).
    void requestInput();
    // With silent priming every stage primes as if its input had been silent forever, at the first block and
    // after requestInput alike: the output rises from zero. Off by default (primed from the first sample).
    void setSilentPriming(bool silent);
    bool primesFromSilence() const { return m_silentPriming; }

private:
    CORVELConvolver(CORVELContext *context, int32_t blockLength);

    CORVELContext *m_context;
    int32_t m_blockLength;
    COwningArray<CORVELConvolverStage> m_stages;
    CORVELConvolverDirectStage *m_direct = nullptr;
    Plan m_plan;
    bool m_silentPriming = false;
};

} // namespace tarn
