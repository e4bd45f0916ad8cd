/*
 * Runs a short impulse as a time-domain FIR at a fixed latency. init copies the taps into a buffer
 * and zeroes a history of D = latency + taps - 1 samples. queueInput acts only when a priming is
 * due: it refills that history from x0 or from silence. queueConvolution hands the kernel chunks
 * of input together with the window from D samples back, and moves the window's tail to the front
 * when room runs out.
 */
#include "Audio/Filters/CORVELConvolverDirectStage.h"

#include "Audio/CORVELContext.h"
#include "Audio/Filters/CORVELDirectFIRKernels.h"
#include "Audio/Filters/CORVELImpulseSource.h"
#include "Audio/Filters/ORVELArithmeticKernels.h"

namespace tarn {

namespace {

const char *const kUnit = "Sources/Audio/Filters/CORVELConvolverDirectStage";

// Handles address bytes, so an offset of `samples` doubles is 8 bytes each.
int32_t at(int32_t handle, int32_t samples) { return orvelOffsetHandle(handle, int64_t{8} * samples); }

} // namespace

CORVELConvolverDirectStage::CORVELConvolverDirectStage(CORVELContext *context, int32_t latency)
    : m_context(context), m_latency(latency), m_window(kORVELNoBuffer), m_impulse(kORVELNoBuffer) {}

CORVELConvolverDirectStage::~CORVELConvolverDirectStage() {
    m_context->releaseBuffer(m_impulse);
    m_context->releaseBuffer(m_window);
}

CError *CORVELConvolverDirectStage::init(const CORVELImpulseSource &source) {
    const int32_t taps = source.length();
    if (taps < 1 || taps > CORVELDirectFIRKernels::kMaxTaps || m_latency < 0 || m_latency > kMaxLatency)
        return addError(nullptr, kUnit, __LINE__, emptyString,
                        "@tarnstr_CORVELConvolverDirectStage_init_Shape A direct convolution of %1 taps at a latency "
                        "of %2 samples is not possible.",
                        CString::fromInt(taps), CString::fromInt(m_latency));
    m_taps = taps;
    // Example: latency 512 with 64 taps gives D = 575 and a window of 2 x 575 + 2048 = 3198
    // doubles.
    m_history = m_latency + taps - 1;
    m_capacity = 2 * m_history + kMaxChunk;
    m_window = m_context->acquireBuffer(8 * m_capacity);
    m_impulse = m_context->acquireBuffer(8 * taps);
    // On this failure, any handle already acquired stays set, and the destructor releases it.
    if (m_window == kORVELNoBuffer || m_impulse == kORVELNoBuffer)
        return addError(nullptr, kUnit, __LINE__, emptyString,
                        "@tarnstr_CORVELConvolverDirectStage_init_NoBuffers No kernel-context buffers for a direct "
                        "convolution of %1 taps.",
                        CString::fromInt(taps));
    int32_t copied = 0;
    for (const CORVELImpulseChunk *chunk = source.firstChunk(); chunk != nullptr && copied < taps;
         chunk = chunk->next) {
        // Copies from the chunk list until taps samples are in, taking only part of the last chunk
        // if needed.
        const int32_t count = chunk->count < taps - copied ? chunk->count : taps - copied;
        m_context->queueKernel(ORVEL_copy, count, 0.0, at(m_impulse, copied), chunk->handle);
        copied += count;
    }
    // Silent history until the first input primes the stage.
    m_position = m_history;
    m_context->queueKernel(ORVEL_fill0, m_history, 0.0, m_window);
    m_needsInput = 1;
    return nullptr;
}

void CORVELConvolverDirectStage::queueInput(int32_t input) {
    if (!m_needsInput)
        return;
    // Every priming restarts at position D, so the window's first D doubles are the history just
    // written.
    m_position = m_history;
    if (m_silentPriming)
        m_context->queueKernel(ORVEL_fill0, m_history, 0.0, m_window);
    else
        m_context->queueKernel(ORVEL_filld, m_history, 0.0, m_window, input);
    m_needsInput = 0;
}

void CORVELConvolverDirectStage::queueConvolution(int32_t input, int32_t output, int32_t n, int32_t keep) {
    // One double carries both sizes to the kernel: the taps in the low part and D times 65536
    // above them. For example, 64 taps at D = 575 give 37683264.
    const double shape = double(m_taps) + 65536.0 * double(m_history);
    // The chunks are even, so the parity holds in each.
    static_assert(kMaxChunk % 2 == 0);
    while (n > 0) {
        int32_t m = n < kMaxChunk ? n : kMaxChunk;
        const CORVELKernel *kernel = &ORVEL_firdirect;
        if (keep == kKeepEven)
            kernel = &ORVEL_firdirecteven;
        else if (keep == kKeepOdd)
            kernel = &ORVEL_firdirectodd;
        else if (keep == kKeepOddAndFirst)
            // The first output alone; the odd positions of the call are the even ones of the rest.
            m = 1;
        // Reaching here means position + m > 2 D + kMaxChunk with m at most kMaxChunk. After the
        // move, position D leaves room for a full chunk before the capacity.
        if (m_position + m > m_capacity) {
            // The window is full: its last D samples move to the front (the two ranges never overlap, as the
            // position is past 2 D here).
            m_context->queueKernel(ORVEL_copy, m_history, 0.0, m_window, at(m_window, m_position - m_history));
            m_position = m_history;
        }
        m_context->queueKernel(*kernel, m, shape, output, at(m_window, m_position - m_history), input, m_impulse);
        m_position += m;
        input = at(input, m);
        output = at(output, m);
        n -= m;
        // Example of kKeepOddAndFirst with n = 6: the first call computes output 0 alone. The rest
        // starts at position 1, so its even positions 0, 2 and 4 are the block's odd positions 1,
        // 3 and 5.
        if (keep == kKeepOddAndFirst)
            keep = kKeepEven;
    }
}

} // namespace tarn
