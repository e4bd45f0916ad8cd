/*
 * Runs one stage of uniformly partitioned FFT convolution: P partitions of n samples, transformed
 * at length 2 n. init transforms the stage's slice of the impulse and sums the partitions' DC
 * values. queueConvolution collects input into a ring of two halves. Each time n samples are in,
 * completeFrame transforms the newest 2 n samples and multiplies the spectrum into the
 * accumulators, and completeBlock turns the oldest accumulator into the next n output samples.
 * Spectra live either in one ring buffer addressed by a moving head, or in linked lists of pooled
 * nodes kept for reuse until destruction.
 */
#include "Audio/Filters/CORVELConvolverStage.h"

#include "Audio/CORVELContext.h"
#include "Audio/Filters/CORVELImpulseSource.h"
#include "Audio/Filters/CORVELRealDFTWorkspace.h"
#include "Audio/Filters/ORVELArithmeticKernels.h"
#include "Audio/Filters/ORVELSpectralKernels.h"
#include "Core/PoolAlloc.h"

namespace tarn {

namespace {

const char *const kUnit = "Sources/Audio/Filters/CORVELConvolverStage";

int32_t handleOf(const CORVELSpectrumNode *node) { return node != nullptr ? node->handle : kORVELNoBuffer; }

int32_t at(int32_t handle, int32_t samples) { return orvelOffsetHandle(handle, int64_t{8} * samples); }

} // namespace

// The first stage writes its output with ORVEL_copy, while later stages combine theirs into the
// same buffer with ORVEL_add2i. m_binCount is n + 1, the bins of a real transform of 2 n.
CORVELConvolverStage::CORVELConvolverStage(CORVELContext *context, int32_t order, int32_t partitions, bool firstStage)
    : m_needsInput(1), m_context(context), m_outputKernel(firstStage ? &ORVEL_copy : &ORVEL_add2i), m_order(order),
      m_partitionLength(int32_t{1} << order), m_partitionCount(partitions), m_firstStage(firstStage ? 1 : 0),
      m_binCount((int32_t{1} << order) + 1), m_setup(nullptr), m_workspace(nullptr), m_inputScalar(kORVELNoBuffer),
      m_steadyScalar(kORVELNoBuffer), m_dcSum(kORVELNoBuffer), m_inputRing(kORVELNoBuffer), m_frame(nullptr),
      m_outputNode(nullptr), m_leftToFill(int32_t{1} << order), m_leftInBlock(int32_t{1} << order),
      m_priming(0), m_accumulators{}, m_impulseSpectra{}, m_free{}, m_nodesMade(0) {}

CORVELConvolverStage::~CORVELConvolverStage() {
    deleteNode(m_frame);
    deleteNode(m_outputNode);
    for (CORVELSpectrumList *list : {&m_free, &m_impulseSpectra, &m_accumulators})
        while (CORVELSpectrumNode *node = popFront(*list))
            deleteNode(node);
    for (int32_t handle : {m_ring, m_impulseBlock, m_inputRing, m_dcSum, m_steadyScalar, m_inputScalar})
        m_context->releaseBuffer(handle);
    if (m_workspace != nullptr)
        m_workspace->returnSetup(m_setup);
}

// Reuses a free node before allocating a new one. A new node gets a buffer of 2 n doubles; if that
// buffer fails, the node's memory goes back to the pool.
CORVELSpectrumNode *CORVELConvolverStage::takeNode() {
    if (CORVELSpectrumNode *node = popFront(m_free)) {
        node->binsWritten = 0;
        return node;
    }
    auto *node = static_cast<CORVELSpectrumNode *>(poolAlloc(sizeof(CORVELSpectrumNode)));
    if (node == nullptr)
        return nullptr;
    node->next = nullptr;
    node->binsWritten = 0;
    node->handle = m_context->acquireBuffer(8 * 2 * m_partitionLength);
    if (node->handle == kORVELNoBuffer) {
        poolFree(node);
        return nullptr;
    }
    ++m_nodesMade;
    return node;
}

// Freed nodes keep their buffers and wait in m_free; only deleteNode releases them.
void CORVELConvolverStage::freeNode(CORVELSpectrumNode *node) {
    if (node != nullptr)
        pushBack(m_free, node);
}

void CORVELConvolverStage::deleteNode(CORVELSpectrumNode *node) {
    if (node == nullptr)
        return;
    m_context->releaseBuffer(node->handle);
    poolFree(node);
}

int32_t CORVELConvolverStage::ringSpectrum(int32_t slot) const {
    return at(m_ring, (2 * m_partitionLength + kORVELSpectrumStagger) * slot);
}

// Accumulator j sits j slots after the head, modulo P + 1, and accumulator P is the slot being
// played. Example with P = 4 and head 3: accumulators 0 to 3 are at slots 3, 4, 0 and 1, and the
// output is at slot 2.
int32_t CORVELConvolverStage::accumulatorSpectrum(int32_t j) const {
    return ringSpectrum((m_ringHead + j) % (m_partitionCount + 1));
}

int32_t CORVELConvolverStage::impulseSpectrum(int32_t p) const {
    return at(m_impulseBlock, (2 * m_partitionLength + kORVELSpectrumStagger) * p);
}

// The input ring holds two halves of n samples. m_ringHalf is the half being filled, so this is
// the half filled before it.
int32_t CORVELConvolverStage::previousHalf() const { return at(m_inputRing, (1 - m_ringHalf) * m_partitionLength); }

int32_t CORVELConvolverStage::outputHandle() const {
    return usesRing() ? accumulatorSpectrum(m_partitionCount) : handleOf(m_outputNode);
}

void CORVELConvolverStage::pushBack(CORVELSpectrumList &list, CORVELSpectrumNode *node) {
    node->next = nullptr;
    if (list.tail != nullptr)
        list.tail->next = node;
    else
        list.head = node;
    list.tail = node;
    ++list.count;
}

CORVELSpectrumNode *CORVELConvolverStage::popFront(CORVELSpectrumList &list) {
    CORVELSpectrumNode *node = list.head;
    if (node == nullptr)
        return nullptr;
    list.head = node->next;
    if (list.head == nullptr)
        list.tail = nullptr;
    node->next = nullptr;
    --list.count;
    return node;
}

CError *CORVELConvolverStage::init(const CORVELImpulseSource &source, int32_t start) {
    const int32_t n = m_partitionLength;
    const int32_t l = 2 * n;
    m_workspace = CORVELRealDFTWorkspace::get(m_context);
    // The transform has order + 1, so its length is 2 n.
    m_setup = m_workspace != nullptr ? m_workspace->takeSetup(m_order + 1) : nullptr;
    if (m_setup == nullptr)
        return addError(nullptr, kUnit, __LINE__, emptyString,
                        "@tarnstr_CORVELConvolverStage_init_NoTransform No transform of %1 samples could be set up.",
                        CString::fromInt(l));
    m_inputRing = m_context->acquireBuffer(8 * l);
    m_dcSum = m_context->acquireBuffer(8);
    m_inputScalar = m_context->acquireBuffer(8);
    m_steadyScalar = m_context->acquireBuffer(8);
    m_frame = takeNode();
    const int32_t stride = l + kORVELSpectrumStagger;
    // The ring form needs at least kRingPartitions partitions and all P + 1 slots within
    // kORVELMaxOffset bytes of the ring's handle. Otherwise each partition gets its own impulse
    // node and accumulator node.
    const bool ring =
        m_partitionCount >= kRingPartitions && int64_t{8} * stride * (m_partitionCount + 1) <= int64_t{kORVELMaxOffset};
    if (ring) {
        m_impulseBlock = m_context->acquireBuffer(8 * stride * m_partitionCount);
        m_ring = m_context->acquireBuffer(8 * stride * (m_partitionCount + 1));
    } else {
        m_outputNode = takeNode();
    }
    bool ready = m_inputRing != kORVELNoBuffer && m_dcSum != kORVELNoBuffer && m_inputScalar != kORVELNoBuffer &&
                 m_steadyScalar != kORVELNoBuffer && m_frame != nullptr &&
                 (ring ? m_impulseBlock != kORVELNoBuffer && m_ring != kORVELNoBuffer : m_outputNode != nullptr);
    for (int32_t p = 0; ready && !ring && p < m_partitionCount; ++p) {
        CORVELSpectrumNode *spectrum = takeNode();
        CORVELSpectrumNode *accumulator = takeNode();
        if (spectrum != nullptr)
            pushBack(m_impulseSpectra, spectrum);
        if (accumulator != nullptr)
            pushBack(m_accumulators, accumulator);
        ready = spectrum != nullptr && accumulator != nullptr;
    }
    // The spare that lets a full frame take its successor before the finished one comes back.
    CORVELSpectrumNode *spare = ready ? takeNode() : nullptr;
    // Any failed buffer or node ends here with one error. Whatever was acquired stays with the
    // stage, and its destructor releases it.
    if (spare == nullptr)
        return addError(nullptr, kUnit, __LINE__, emptyString,
                        "@tarnstr_CORVELConvolverStage_init_NoBuffers No kernel-context buffers for a convolution "
                        "stage of %1 x %2 samples.",
                        CString::fromInt(m_partitionCount), CString::fromInt(n));
    freeNode(spare);

    // Silent history until the first input primes the stage.
    m_context->queueKernel(ORVEL_fill0, 1, 0.0, m_dcSum);
    m_context->queueKernel(ORVEL_fill0, 1, 0.0, m_inputScalar);
    m_context->queueKernel(ORVEL_fill0, 1, 0.0, m_steadyScalar);
    m_context->queueKernel(ORVEL_fill0, l, 0.0, m_inputRing);
    m_context->queueKernel(ORVEL_fill0, n, 0.0, outputHandle());

    int32_t position = start;
    CORVELSpectrumNode *node = m_impulseSpectra.head;
    for (int32_t p = 0; p < m_partitionCount; ++p) {
        const int32_t spectrum = ring ? impulseSpectrum(p) : node->handle;
        copyImpulse(source, position, spectrum);
        // Each slice, already scaled by inverseLength, is transformed in place. Its first value is
        // added into m_dcSum, so the sum covers all P partitions.
        m_context->queueKernel(ORVEL_rdftf, l, 0.0, spectrum, m_setup->specHandle, m_setup->workBuffer);
        m_context->queueKernel(ORVEL_add2i, 1, 0.0, m_dcSum, spectrum);
        position += n;
        node = ring ? nullptr : node->next;
    }
    m_needsInput = 1;
    return nullptr;
}

// Copies n impulse samples from `start` on, across chunk boundaries, and zero-fills the rest of
// the 2 n doubles; past the impulse's end only zeros remain. Example: start 1024, n 512, chunks of
// 1000 samples: the first chunk is skipped and the second gives 512 samples from its offset 24.
void CORVELConvolverStage::copyImpulse(const CORVELImpulseSource &source, int32_t start, int32_t node) {
    const int32_t n = m_partitionLength;
    const double scale = m_setup->inverseLength;
    int32_t copied = 0;
    int32_t chunkStart = 0;
    for (const CORVELImpulseChunk *chunk = source.firstChunk(); chunk != nullptr && copied < n;
         chunkStart += chunk->count, chunk = chunk->next) {
        const int32_t from = start + copied;
        if (from >= chunkStart + chunk->count)
            continue;
        const int32_t inChunk = from - chunkStart;
        const int32_t count = chunk->count - inChunk < n - copied ? chunk->count - inChunk : n - copied;
        m_context->queueKernel(ORVEL_mulc, count, scale, at(node, copied), at(chunk->handle, inChunk));
        copied += count;
    }
    m_context->queueKernel(ORVEL_fill0, 2 * n - copied, 0.0, at(node, copied));
}

void CORVELConvolverStage::queueInput(int32_t input) {
    if (!m_needsInput)
        return;
    const int32_t n = m_partitionLength;
    m_leftToFill = n;
    m_leftInBlock = n;
    if (m_silentPriming) {
        // Silence forever before this block: no history, no pre-history to add at the first frame.
        m_context->queueKernel(ORVEL_fill0, 1, 0.0, m_inputScalar);
        m_context->queueKernel(ORVEL_fill0, 1, 0.0, m_steadyScalar);
        m_priming = 0;
        m_context->queueKernel(ORVEL_fill0, n, 0.0, previousHalf());
        m_context->queueKernel(ORVEL_fill0, n, 0.0, outputHandle());
    } else {
        // m_inputScalar is 2 n x0, and m_steadyScalar is that times m_dcSum. The output block is
        // filled with the steady value and the previous half with x0, as if x0 had always come.
        m_context->queueKernel(ORVEL_mulc, 1, 2.0 * n, m_inputScalar, input);
        m_context->queueKernel(ORVEL_mul2, 1, 0.0, m_steadyScalar, m_inputScalar, m_dcSum);
        m_priming = 1;
        m_context->queueKernel(ORVEL_filld, n, 0.0, previousHalf(), input);
        m_context->queueKernel(ORVEL_filld, n, 0.0, outputHandle(), m_steadyScalar);
    }
    // Resetting binsWritten makes the first frame overwrite each accumulator with ORVEL_convmult
    // instead of adding to stale bins. m_ringFresh 0 marks no ring slot as written since this
    // priming.
    for (CORVELSpectrumNode *node = m_accumulators.head; node != nullptr; node = node->next)
        node->binsWritten = 0;
    m_ringFresh = 0;
    m_needsInput = 0;
}

// Steps of m never cross the end of a frame or of an output block. Each step copies input into the
// current ring half and passes m samples of the stage's output block to the output.
void CORVELConvolverStage::queueConvolution(int32_t input, int32_t output, int32_t n) {
    const int32_t size = m_partitionLength;
    while (n > 0) {
        int32_t m = n < m_leftToFill ? n : m_leftToFill;
        m = m < m_leftInBlock ? m : m_leftInBlock;
        const int32_t fill = size - m_leftToFill;
        m_context->queueKernel(ORVEL_copy, m, 0.0, at(m_inputRing, m_ringHalf * size + fill), input);
        m_context->queueKernel(*m_outputKernel, m, 0.0, output, at(outputHandle(), size - m_leftInBlock));
        m_leftToFill -= m;
        m_leftInBlock -= m;
        // completeFrame runs before completeBlock, so the frame's product with the first partition
        // reaches accumulator 0 before that accumulator becomes the output block.
        if (m_leftToFill == 0)
            completeFrame();
        if (m_leftInBlock == 0)
            completeBlock();
        input = at(input, m);
        output = at(output, m);
        n -= m;
    }
}

void CORVELConvolverStage::completeFrame() {
    const int32_t l = 2 * m_partitionLength;
    CORVELSpectrumNode *spectrum = m_frame;
    m_frame = takeNode();
    // The half index tells the kernel which half is newest. The halves then swap, so the samples
    // just transformed become the previous half.
    m_context->queueKernel(ORVEL_rdftfring, l, double(m_ringHalf), handleOf(spectrum), m_inputRing, m_setup->specHandle,
                           m_setup->workBuffer);
    m_ringHalf = 1 - m_ringHalf;
    // The bin count goes in the low 24 bits and the order above them.
    const int32_t productArg = m_binCount | (m_order << 24);
    if (usesRing()) {
        // P, the head and m_ringFresh are packed into one double, 65536 and 2^32 apart. After the
        // call, all P slots ahead count as written.
        const double packed = double(m_partitionCount) + 65536.0 * m_ringHead + 4294967296.0 * m_ringFresh;
        m_context->queueKernel(ORVEL_convmacring, productArg, packed, m_ring, handleOf(spectrum), m_impulseBlock);
        m_ringFresh = m_partitionCount;
    }
    CORVELSpectrumNode *impulse = m_impulseSpectra.head;
    // In ring form both lists are empty, and this loop does nothing.
    for (CORVELSpectrumNode *acc = m_accumulators.head; acc != nullptr && impulse != nullptr;
         acc = acc->next, impulse = impulse->next) {
        if (acc->binsWritten < m_binCount) {
            m_context->queueKernel(ORVEL_convmult, productArg, 0.0, acc->handle, handleOf(spectrum), impulse->handle);
            acc->binsWritten = m_binCount;
        } else {
            m_context->queueKernel(ORVEL_convmultadd, productArg, 0.0, acc->handle, handleOf(spectrum),
                                   impulse->handle);
        }
    }
    if (m_priming) {
        // The history before the first frame: x0 forever, whose frames would have reached every accumulator
        // through the later partitions' DC bins.
        m_priming = 0;
        if (usesRing()) {
            // Accumulator j adds x0's DC value times the DC of each later partition g > j. Example
            // with P = 3: accumulator 0 gets partitions 1 and 2, accumulator 1 gets partition 2,
            // and accumulator 2 gets none.
            for (int32_t j = 0; j < m_partitionCount; ++j)
                for (int32_t g = j + 1; g < m_partitionCount; ++g)
                    m_context->queueKernel(ORVEL_mul2addi, 1, 0.0, accumulatorSpectrum(j), m_inputScalar,
                                           impulseSpectrum(g));
        }
        int32_t j = 0;
        for (CORVELSpectrumNode *acc = m_accumulators.head; acc != nullptr; acc = acc->next, ++j) {
            int32_t g = 0;
            for (CORVELSpectrumNode *later = m_impulseSpectra.head; later != nullptr; later = later->next, ++g)
                if (g > j)
                    m_context->queueKernel(ORVEL_mul2addi, 1, 0.0, acc->handle, m_inputScalar, later->handle);
        }
    }
    // The spectrum node goes back to the free list, ready for a later frame.
    freeNode(spectrum);
    m_leftToFill = m_partitionLength;
}

void CORVELConvolverStage::completeBlock() {
    const int32_t l = 2 * m_partitionLength;
    if (usesRing()) {
        // Accumulator 0 becomes the output block; the slot played so far becomes the newest accumulator.
        const bool written = m_ringFresh > 0;
        // Advancing the head makes the old accumulator 0 the output slot (index P), and the slot
        // just played the newest accumulator.
        m_ringHead = (m_ringHead + 1) % (m_partitionCount + 1);
        m_ringFresh = m_ringFresh > 0 ? m_ringFresh - 1 : 0;
        // A slot written since the last priming is transformed back. Otherwise the block holds the
        // steady value of the primed input.
        if (written)
            m_context->queueKernel(ORVEL_rdfti, l, 0.0, outputHandle(), m_setup->specHandle, m_setup->workBuffer);
        else
            m_context->queueKernel(ORVEL_filld, m_partitionLength, 0.0, outputHandle(), m_steadyScalar);
        m_leftInBlock = m_partitionLength;
        return;
    }
    // In list form, the played node goes back to the free list and the oldest accumulator becomes
    // the output. A fresh node with no bins written joins at the back as the newest accumulator.
    freeNode(m_outputNode);
    m_outputNode = popFront(m_accumulators);
    if (CORVELSpectrumNode *fresh = takeNode())
        pushBack(m_accumulators, fresh);
    if (m_outputNode != nullptr && m_outputNode->binsWritten > 0)
        m_context->queueKernel(ORVEL_rdfti, l, 0.0, m_outputNode->handle, m_setup->specHandle, m_setup->workBuffer);
    else
        m_context->queueKernel(ORVEL_filld, m_partitionLength, 0.0, handleOf(m_outputNode), m_steadyScalar);
    m_leftInBlock = m_partitionLength;
}

} // namespace tarn
