/*
 * Builds a convolver from an impulse and drives it block by block. create gives a short impulse
 * one time-domain stage; any other impulse gets a partitioning from plan and one transform stage
 * per plan entry, each reading the impulse where the previous entry's partitions end. plan
 * searches stage sequences depth-first, prices each by a per-sample stage cost plus a
 * per-partition cost, and keeps the cheapest. Per block, queueBlock primes every stage before any
 * of them adds its share to the output; requestInput and setSilentPriming are passed on to every
 * stage.
 */
#include "Audio/Filters/CORVELConvolver.h"

#include "Audio/CORVELContext.h"
#include "Audio/Filters/CORVELDirectFIRKernels.h"
#include "Audio/Filters/CORVELImpulseSource.h"
#include "Audio/Filters/ORVELArithmeticKernels.h"
#include "Core/DebugLog.h"

namespace tarn {

namespace {

const char *const kUnit = "Sources/Audio/Filters/CORVELConvolver";

// Processing cost per sample of a stage of size index i, plus kPartitionCost per partition.
constexpr double kStageCost[10] = {
    0.002119005,    0.00217909125,    0.00232524140625,  0.00255607734375,   0.00267597421875,
    0.002956078125, 0.00316796484375, 0.004176580078125, 0.0059840771484375, 0.00685213439941406,
};
constexpr double kPartitionCost = 0.000994214904606;

// Depth-first search for the cheapest partitioning. Stage i of m = 2^(j+1) - 1 partitions of N is followed by
// size 2^(j+1) N, so every stage starts where its own latency minus the first stage's has passed.
struct Planner {
    // The highest size index the search may use: 9 (16384 samples) for block lengths from 8192 up,
    // else 8. The starting index never exceeds it, so every index into kStageCost stays within 0
    // to 9.
    int32_t largestIndex;
    double bestCost = 1e10;
    // Size index and partition count, alternating, for each stage on the current search path. Each
    // level raises the index, so the path is at most ten stages deep.
    CArray<int32_t, 64> stack;
    CORVELConvolver::Plan *best;

    // A plan is kept only when it is strictly cheaper, so among equal costs the first one found
    // stays. The stack's pairs become the plan's entries.
    void record(double cost) {
        if (cost >= bestCost)
            return;
        bestCost = cost;
        best->clear();
        for (int32_t k = 0; k + 1 < stack.count(); k += 2)
            best->append({stack[k], stack[k + 1]});
    }

    void run(double cost, int64_t remaining, int32_t index) {
        stack.append(index);
        // n is the partition length at this index. f is the number of partitions that would cover
        // all that remains, rounded up.
        const int64_t n = int64_t{32} << index;
        const int32_t f = static_cast<int32_t>((remaining + n - 1) / n);
        if (index == largestIndex) {
            stack.append(f);
            record(cost + kStageCost[index] + f * kPartitionCost);
            stack.resize(stack.count() - 2);
            return;
        }
        // Each j tries m = 2^(j+1) - 1 partitions before a stage 2^(j+1) times larger. When m
        // partitions already cover the rest, the plan ends here with only f of them. Example:
        // block 512 with impulse 3000 starts at index 4 (n = 512); j = 2 gives m = 7, covering
        // 3584, so that candidate is a single stage of 6 x 512.
        for (int32_t j = 0; index + j + 1 <= largestIndex; ++j) {
            const int32_t m = (int32_t{2} << j) - 1;
            const int64_t covered = m * n;
            if (covered < remaining) {
                stack.append(m);
                run(cost + kStageCost[index] + m * kPartitionCost, remaining - covered, index + j + 1);
            } else {
                stack.append(f);
                record(cost + kStageCost[index] + f * kPartitionCost);
            }
            // Pops the count pushed for this j. The pop after the loop removes the index, leaving
            // the stack as the caller had it.
            stack.resize(stack.count() - 1);
        }
        stack.resize(stack.count() - 1);
    }
};

// Bits of v - 1: the exponent of the smallest power of two not below v.
int32_t ceilLog2(int32_t v) {
    // Example: v = 17 leaves 16, which has five bits, so 32; v = 1 leaves 0 bits, so 1.
    int32_t bits = 0;
    for (uint32_t x = static_cast<uint32_t>(v - 1); x != 0; x >>= 1)
        ++bits;
    return bits;
}

} // namespace

CORVELConvolver::CORVELConvolver(CORVELContext *context, int32_t blockLength)
    : m_context(context), m_blockLength(blockLength) {}

CORVELConvolver::~CORVELConvolver() {
    delete m_direct;
    // Last stage first.
    while (!m_stages.isEmpty())
        m_stages.remove(m_stages.count() - 1);
}

int32_t CORVELConvolver::clampBlockLength(int32_t blockLength) {
    return blockLength < kMinBlockLength ? kMinBlockLength
                                         : (blockLength > kMaxBlockLength ? kMaxBlockLength : blockLength);
}

int32_t CORVELConvolver::latencyFor(int32_t blockLength) {
    return int32_t{1} << ceilLog2(clampBlockLength(blockLength));
}

void CORVELConvolver::plan(int32_t blockLength, int32_t impulseLength, Plan &plan) {
    plan.clear();
    if (impulseLength <= 0)
        return;
    blockLength = clampBlockLength(blockLength);
    Planner planner;
    planner.largestIndex = blockLength >= 8192 ? 9 : 8;
    planner.best = &plan;
    // The start index for a clamped length: 17 maps to 0 (32 samples), 16384 to 9.
    planner.run(0.0, impulseLength, ceilLog2(blockLength) - 5);
}

CError *CORVELConvolver::create(CORVELConvolver **convolver, CORVELContext *context, int32_t blockLength, bool direct,
                                const CORVELImpulseSource &source, int32_t directTapLimit) {
    *convolver = nullptr;
    if (context == nullptr)
        return addError(nullptr, kUnit, __LINE__, emptyString,
                        "@tarnstr_CORVELConvolver_create_NoContext Convolver without a kernel context.");
    const int32_t clamped = clampBlockLength(blockLength);
    if (clamped != blockLength)
        debugLog(emptyString, "Convolver block length %d is out of range; %d is used.", blockLength, clamped);
    auto *made = new CORVELConvolver(context, clamped);
    if (made == nullptr)
        return addError(nullptr, kUnit, __LINE__, emptyString,
                        "@tarnstr_CORVELConvolver_create_NoMemory Out of memory for a convolver.");
    (void)direct;
    const int32_t taps = source.length();
    // A directTapLimit of 0 rules the time-domain form out for every impulse. An empty impulse
    // also goes on to plan, which leaves no stages.
    if (taps >= 1 && taps <= directTapLimit && taps <= CORVELDirectFIRKernels::kMaxTaps) {
        made->m_direct = new CORVELConvolverDirectStage(context, made->latency());
        CError *error = made->m_direct == nullptr
                            ? addError(nullptr, kUnit, __LINE__, emptyString,
                                       "@tarnstr_CORVELConvolver_create_NoMemory Out of memory for a convolver.")
                            : made->m_direct->init(source);
        if (error != nullptr) {
            delete made;
            return withLocation(error, kUnit, __LINE__);
        }
        *convolver = made;
        return nullptr;
    }
    plan(clamped, taps, made->m_plan);
    int32_t start = 0;
    for (int32_t s = 0; s < made->m_plan.count(); ++s) {
        const PlanEntry entry = made->m_plan[s];
        // Order sizeIndex + 5 gives partitions of 32 << sizeIndex samples. Only the first stage
        // writes the output; the later ones add to it.
        auto *stage = new CORVELConvolverStage(context, entry.sizeIndex + 5, entry.partitions, s == 0);
        CError *error = stage == nullptr ? addError(nullptr, kUnit, __LINE__, emptyString,
                                                    "@tarnstr_CORVELConvolver_create_NoMemory Out of memory for a "
                                                    "convolver.")
                                         : nullptr;
        if (stage != nullptr) {
            // The stage is appended before init, so that deleting the convolver after a failed
            // init also disposes of the half-built stage.
            made->m_stages.append(stage);
            error = stage->init(source, start);
        }
        if (error != nullptr) {
            delete made;
            return withLocation(error, kUnit, __LINE__);
        }
        start += entry.partitions * stage->partitionLength();
    }
    *convolver = made;
    return nullptr;
}

void CORVELConvolver::queueInput(CORVELConvolverStage *stage, int32_t input) {
    if (stage != nullptr)
        stage->queueInput(input);
}

void CORVELConvolver::queueConvolution(CORVELConvolverStage *stage, int32_t input, int32_t output, int32_t n) {
    if (stage != nullptr)
        stage->queueConvolution(input, output, n);
}

void CORVELConvolver::queueBlock(int32_t input, int32_t output, int32_t n, int32_t keep) {
    if (n <= 0)
        return;
    if (m_direct != nullptr) {
        m_direct->queueInput(input);
        m_direct->queueConvolution(input, output, n, keep);
        return;
    }
    if (m_stages.isEmpty()) {
        m_context->queueKernel(ORVEL_fill0, n, 0.0, output);
        return;
    }
    // Every stage is primed before any convolution is queued. The convolutions go in stage order
    // because stage 0 writes the output and the later stages add onto it.
    for (CORVELConvolverStage *stage : m_stages)
        stage->queueInput(input);
    for (CORVELConvolverStage *stage : m_stages)
        stage->queueConvolution(input, output, n);
}

void CORVELConvolver::requestInput() {
    if (m_direct != nullptr)
        m_direct->requestInput();
    for (CORVELConvolverStage *stage : m_stages)
        stage->requestInput();
}

void CORVELConvolver::setSilentPriming(bool silent) {
    // Stored and passed on. It takes effect at each stage's next priming.
    m_silentPriming = silent;
    if (m_direct != nullptr)
        m_direct->setSilentPriming(silent);
    for (CORVELConvolverStage *stage : m_stages)
        stage->setSilentPriming(silent);
}

} // namespace tarn
