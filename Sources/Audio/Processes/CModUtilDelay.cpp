/*
 * Implements a paged ring delay line whose sample work is queued as kernels on the context. It has
 * an output tap and an optional feedback tap. Changing a tap's delay or gain cross-fades over
 * crossFadeLength samples, and requests made during a fade are held as pending. Pages are acquired
 * on first use and filled with the fill value, or with the held first sample in hold mode. The
 * ring is resized to fit the farthest read. Resizes asked for during process are deferred to the
 * end of the current chunk.
 */
#include "Audio/Processes/CModUtilDelay.h"

#include "Audio/CORVELContext.h"
#include "Audio/Filters/ORVELArithmeticKernels.h"
#include "Core/PoolAlloc.h"

#include <algorithm>

namespace tarn {

namespace {

constexpr int32_t kSampleBytes = static_cast<int32_t>(sizeof(double));
// Each tap's fade record is a buffer of three samples, prepared by the xfadei kernel.
constexpr int32_t kFadeRecordBytes = 3 * kSampleBytes;

} // namespace

CModUtilDelay::CModUtilDelay(CORVELContext *context, const Settings &settings)
    : m_context(context), m_settings(settings) {
    // Both settings are clamped to at least 1, so page arithmetic never divides by zero and a fade
    // never has zero length.
    m_settings.pageSize = std::max(m_settings.pageSize, 1);
    m_settings.crossFadeLength = std::max(m_settings.crossFadeLength, 1);
    if (m_settings.holdMode)
        m_holdHandle = m_context->acquireBuffer(kSampleBytes);
    if (m_settings.feedbackTap) {
        // A feedback read must lie at least one sample behind the writer, so both feedback delays
        // start at 1.
        m_feedback.delay = 1;
        m_feedback.previousDelay = 1;
    }
    resizeRing();
}

CModUtilDelay::~CModUtilDelay() {
    releasePages();
    m_context->releaseBuffer(m_output.fadeHandle);
    m_context->releaseBuffer(m_feedback.fadeHandle);
    m_context->releaseBuffer(m_holdHandle);
}

void *CModUtilDelay::operator new(std::size_t size) noexcept { return poolAlloc(size); }

void CModUtilDelay::operator delete(void *block) noexcept { poolFree(block); }

void CModUtilDelay::queueMulAdd(double c, int32_t out, int32_t in1, int32_t in2, int32_t count) {
    m_context->queueKernel(ORVEL_add2mul1c, count, c, out, in1, in2);
}

void CModUtilDelay::queueAddInPlace(int32_t buffer, int32_t other, int32_t count) {
    m_context->queueKernel(ORVEL_add2i, count, 0.0, buffer, other);
}

void CModUtilDelay::setOutputTap(int32_t delay, double value) { retune(m_output, std::max(delay, 0), value); }

void CModUtilDelay::setDelay(int32_t delay) {
    // The value a change would carry is the one the tap ends up with.
    const double value = m_output.crossFading && m_output.hasPendingValue ? m_output.pendingValue : m_output.value;
    setOutputTap(delay, value);
}

void CModUtilDelay::setFeedbackTap(int32_t delay, double gain) {
    if (!m_settings.feedbackTap)
        return;
    // A feedback read must lie behind the sample being written.
    retune(m_feedback, std::max(delay, 1), gain);
}

void CModUtilDelay::retune(Tap &tap, int32_t delay, double value) {
    // During a fade, the request replaces any earlier pending one. A delay equal to the fading
    // target is stored as -1, meaning none; a gain equal to the target is not kept.
    if (tap.crossFading) {
        tap.pendingDelay = delay == tap.delay ? -1 : delay;
        tap.hasPendingValue = value != tap.value;
        tap.pendingValue = tap.hasPendingValue ? value : 0.0;
        return;
    }
    if (tap.delay == delay && tap.value == value)
        return;
    // Before anything has been processed there is nothing to fade between, so the new delay and
    // gain take effect at once and only the ring is refitted.
    if (m_fresh) {
        tap.delay = delay;
        tap.value = value;
        resizeRing();
        return;
    }
    tap.previousDelay = tap.delay;
    tap.previousValue = tap.value;
    tap.delay = delay;
    tap.value = value;
    tap.pendingDelay = -1;
    tap.hasPendingValue = false;
    startFade(tap);
}

void CModUtilDelay::startFade(Tap &tap) {
    // crossFading is set before resizeRing, so the required length also covers the previous delay
    // that the fade still reads.
    tap.crossFading = true;
    resizeRing();
    tap.remaining = m_settings.crossFadeLength;
    m_context->releaseBuffer(tap.fadeHandle);
    tap.fadeHandle = m_context->acquireBuffer(kFadeRecordBytes);
    m_context->queueKernel(ORVEL_xfadei, m_settings.crossFadeLength, 0.0, tap.fadeHandle);
}

void CModUtilDelay::advanceTap(Tap &tap, int32_t samples) {
    // process caps each chunk at the remaining fade length, so samples reaches remaining only on
    // the fade's last chunk.
    if (samples != tap.remaining) {
        tap.remaining -= samples;
        return;
    }
    tap.remaining = 0;
    const bool hasPendingDelay = tap.pendingDelay >= 0;
    if (!hasPendingDelay && !tap.hasPendingValue) {
        // With nothing pending, the fade ends here. The ring may then shrink to the current delay
        // alone.
        tap.crossFading = false;
        resizeRing();
        return;
    }
    // The next fade starts where the finished one arrived: from the present delay and value, whichever of
    // the two changes.
    tap.previousDelay = tap.delay;
    tap.previousValue = tap.value;
    if (hasPendingDelay) {
        tap.delay = tap.pendingDelay;
        tap.pendingDelay = -1;
    }
    if (tap.hasPendingValue) {
        tap.value = tap.pendingValue;
        tap.hasPendingValue = false;
    }
    startFade(tap);
}

int32_t CModUtilDelay::requiredLength() const {
    // The output reads a chunk of up to kChunk samples starting delay behind the writer, so the
    // ring holds delay plus a chunk. The feedback tap needs only its delay, because its chunks are
    // capped at that delay.
    int32_t required = m_output.delay + kChunk;
    if (m_output.crossFading)
        required = std::max(required, m_output.previousDelay + kChunk);
    if (m_settings.feedbackTap) {
        required = std::max(required, m_feedback.delay);
        if (m_feedback.crossFading)
            required = std::max(required, m_feedback.previousDelay);
    }
    return required;
}

void CModUtilDelay::resizeRing() {
    // process holds read handles into the current pages, so a resize during it is only flagged and
    // then applied between chunks.
    if (m_inProcess) {
        m_resizePending = true;
        return;
    }
    const int32_t pageSize = m_settings.pageSize;
    // The page count is the required length rounded up. For example, 1100 samples with 512-sample
    // pages need 3 pages.
    const int32_t pages = (requiredLength() + pageSize - 1) / pageSize;
    if (pages != m_pages.count())
        setLength(pages);
}

void CModUtilDelay::setLength(int32_t pages) {
    pages = std::max(pages, 1);
    const int32_t old = m_pages.count();
    const int32_t pageSize = m_settings.pageSize;
    if (old == 0) {
        // On first sizing, every page starts unacquired (-1) and is acquired on first read or
        // write.
        m_pages.resize(pages);
        for (int32_t &page : m_pages)
            page = -1;
    } else {
        // The samples behind the writer are what the taps read; each keeps its distance from the writer. The
        // write page first, the pages behind it at the end of the new ring, nearest last.
        CArray<int32_t, 8 * sizeof(int32_t)> ring;
        ring.resize(pages);
        for (int32_t &page : ring)
            page = -1;
        const int32_t write = m_writePage;
        const int32_t offset = m_writeOffset;
        const int64_t tailBytes = static_cast<int64_t>(offset) * kSampleBytes;
        ring[0] = m_pages[write];
        // Example: old 4 pages, new 3, writer on page 2. Ring[0] is page 2, ring[2] is page 1 and
        // ring[1] is page 0; page 3 is released below.
        const int32_t kept = std::min(old, pages) - 1;
        for (int32_t j = 1; j <= kept; ++j)
            ring[pages - j] = m_pages[(write - j + old) % old];
        // The write page's part ahead of the writer holds the oldest samples of the old ring; in the new ring
        // that part stands for a distance of the new length.
        if (pages > old && ring[0] != -1) {
            // Its samples move to the page just older than the kept ones; the writer's page there reads as
            // never written.
            const int32_t moved = m_context->acquireBuffer(pageSize * kSampleBytes);
            // Growing from 2 to 4 pages puts the moved tail at ring[2]. Ring[1] stays unacquired
            // and reads as never written.
            ring[pages - old] = moved;
            if (offset > 0)
                fillNeverWritten(moved, offset);
            m_context->queueKernel(ORVEL_copy, pageSize - offset, 0.0, orvelOffsetHandle(moved, tailBytes),
                                   orvelOffsetHandle(ring[0], tailBytes));
            fillNeverWritten(orvelOffsetHandle(ring[0], tailBytes), pageSize - offset);
        } else if (pages < old && ring[0] != -1) {
            // It takes the samples at that distance from the page that held them.
            const int32_t source = m_pages[(write - pages + old) % old];
            if (source != -1)
                m_context->queueKernel(ORVEL_copy, pageSize - offset, 0.0, orvelOffsetHandle(ring[0], tailBytes),
                                       orvelOffsetHandle(source, tailBytes));
            else
                fillNeverWritten(orvelOffsetHandle(ring[0], tailBytes), pageSize - offset);
        }
        // Old pages beyond the kept ones are released.
        for (int32_t j = kept + 1; j < old; ++j)
            m_context->releaseBuffer(m_pages[(write - j + old) % old]);
        m_pages = ring;
    }
    m_ringLength = pages * pageSize;
    // The write page is now ring[0]; the write offset within it is unchanged.
    m_writePage = 0;
}

void CModUtilDelay::fillNeverWritten(int32_t handle, int32_t count) {
    // Never-written samples read as the held first sample in hold mode, otherwise as the fill
    // value.
    if (m_settings.holdMode)
        m_context->queueKernel(ORVEL_filld, count, 0.0, handle, m_holdHandle);
    else
        m_context->queueKernel(ORVEL_fillc, count, m_settings.fillValue, handle);
}

void CModUtilDelay::releasePages() {
    for (int32_t &page : m_pages) {
        m_context->releaseBuffer(page);
        page = -1;
    }
}

int32_t CModUtilDelay::readPosition(int32_t delay, int32_t &room) {
    const int32_t pageSize = m_settings.pageSize;
    // The read position is the absolute write position minus the delay, wrapped into the ring.
    // With a ring of 1536, pages of 512, the writer on page 1 at offset 10 and a delay of 600, p
    // is 1458: page 2, offset 434, room 78.
    int64_t p =
        static_cast<int64_t>(m_ringLength) + m_writeOffset + static_cast<int64_t>(pageSize) * m_writePage - delay;
    p %= m_ringLength;
    if (p < 0)
        p += m_ringLength;
    const int32_t index = static_cast<int32_t>(p / pageSize);
    const int32_t offset = static_cast<int32_t>(p % pageSize);
    room = pageSize - offset;
    int32_t &page = m_pages[index];
    // A page read before it was ever written is acquired and filled as never written.
    if (page == -1) {
        page = m_context->acquireBuffer(pageSize * kSampleBytes);
        fillNeverWritten(page, pageSize);
    }
    return orvelOffsetHandle(page, static_cast<int64_t>(offset) * kSampleBytes);
}

int32_t CModUtilDelay::writeHandle() {
    int32_t &page = m_pages[m_writePage];
    if (page == -1)
        page = m_context->acquireBuffer(m_settings.pageSize * kSampleBytes);
    return orvelOffsetHandle(page, static_cast<int64_t>(m_writeOffset) * kSampleBytes);
}

void CModUtilDelay::holdFirstSample(int32_t in) {
    // Works only while the line is fresh. It must be queued before the first process, which clears
    // m_fresh.
    if (m_fresh && m_settings.holdMode)
        m_context->queueKernel(ORVEL_copy, 1, 0.0, m_holdHandle, in);
}

void CModUtilDelay::process(int32_t in, int32_t out, int32_t count) {
    if (count < 1)
        return;
    const int32_t pageSize = m_settings.pageSize;
    m_inProcess = true;
    int32_t done = 0;
    // Each chunk is capped by the remaining count, kChunk, the room left on the write page and
    // every read page, and any running fade. Every read and write in the chunk therefore stays
    // inside one page.
    while (count > 0) {
        // From here on, retune fades instead of jumping.
        m_fresh = false;
        int32_t room = 0;
        m_output.readHandle = readPosition(m_output.delay, room);
        int32_t n = std::min({count, kChunk, pageSize - m_writeOffset, room});
        if (m_output.crossFading) {
            m_output.previousReadHandle = readPosition(m_output.previousDelay, room);
            n = std::min({n, room, m_output.remaining});
        }
        const int32_t input = orvelOffsetHandle(in, static_cast<int64_t>(done) * kSampleBytes);
        if (m_settings.feedbackTap) {
            m_feedback.readHandle = readPosition(m_feedback.delay, room);
            n = std::min(n, room);
            if (m_feedback.crossFading) {
                m_feedback.previousReadHandle = readPosition(m_feedback.previousDelay, room);
                n = std::min({n, room, m_feedback.remaining});
            }
            // Capping a chunk at the feedback delay keeps it from reading samples it is writing
            // itself. A delay of 1 means one sample per chunk.
            n = std::min(n, m_feedback.delay);
            if (m_feedback.crossFading)
                n = std::min(n, m_feedback.previousDelay);
            const int32_t write = writeHandle();
            if (m_feedback.crossFading) {
                // During a feedback fade, the reads at the new and old delays are scaled by their
                // gains into temporary buffers. They are cross-faded into the write position, and
                // then the input is added.
                const int32_t current = m_context->acquireBuffer(n * kSampleBytes);
                const int32_t previous = m_context->acquireBuffer(n * kSampleBytes);
                m_context->queueKernel(ORVEL_mulc, n, m_feedback.value, current, m_feedback.readHandle);
                m_context->queueKernel(ORVEL_mulc, n, m_feedback.previousValue, previous,
                                       m_feedback.previousReadHandle);
                m_context->queueKernel(ORVEL_xfade, n, 0.0, write, m_feedback.fadeHandle, current, previous);
                m_context->releaseBuffer(current);
                m_context->releaseBuffer(previous);
                queueAddInPlace(write, input, n);
                advanceTap(m_feedback, n);
            } else {
                queueMulAdd(m_feedback.value, write, m_feedback.readHandle, input, n);
            }
        } else {
            m_context->queueKernel(ORVEL_copy, n, 0.0, writeHandle(), input);
        }
        const int32_t output = orvelOffsetHandle(out, static_cast<int64_t>(done) * kSampleBytes);
        if (m_output.crossFading) {
            m_context->queueKernel(ORVEL_xfade, n, 0.0, output, m_output.fadeHandle, m_output.readHandle,
                                   m_output.previousReadHandle);
            advanceTap(m_output, n);
        } else {
            m_context->queueKernel(ORVEL_copy, n, 0.0, output, m_output.readHandle);
        }
        m_writeOffset += n;
        // At the end of a page, the writer moves to the next page, wrapping around the ring.
        if (m_writeOffset == pageSize) {
            m_writeOffset = 0;
            m_writePage = (m_writePage + 1) % m_pages.count();
        }
        if (m_resizePending) {
            // m_inProcess is cleared for the call so the resize asked for by a finished fade is
            // applied now, not deferred again.
            m_inProcess = false;
            m_resizePending = false;
            resizeRing();
            m_inProcess = true;
        }
        count -= n;
        done += n;
    }
    m_inProcess = false;
}

void CModUtilDelay::reset() {
    // All pages are released, and any running fade completes at once with its pending delay and
    // gain as final. m_fresh is set, so the next retune applies without a fade and hold mode
    // captures a new first sample.
    releasePages();
    m_writePage = 0;
    m_writeOffset = 0;
    m_fresh = true;
    for (Tap *tap : {&m_output, &m_feedback}) {
        if (!tap->crossFading)
            continue;
        tap->crossFading = false;
        tap->remaining = 0;
        if (tap->pendingDelay >= 0) {
            tap->delay = tap->pendingDelay;
            tap->pendingDelay = -1;
        }
        if (tap->hasPendingValue) {
            tap->value = tap->pendingValue;
            tap->hasPendingValue = false;
        }
    }
    resizeRing();
}

} // namespace tarn
