#pragma once
// A delay line over a ring of fixed-size pages of kernel-context buffers, with an output tap and an optional
// feedback tap. Each tap can move to a new delay (and, for the feedback tap, a new gain) through a raised-
// cosine cross-fade from the old read position to the new one. The graph's latency alignment uses it with
// the output tap alone; modules build it with the settings they need.
//
// All sample work is queued kernels; the line runs on the audio thread of its context.
#include "Core/CArray.h"

#include <cstddef>
#include <cstdint>

namespace tarn {

class CORVELContext;

class CModUtilDelay {
public:
    // Samples a kernel works on at most, and the room kept between the writer and the output tap.
    static constexpr int32_t kChunk = 256;

    struct Settings {
        int32_t pageSize = 1024;       // samples per page
        int32_t crossFadeLength = 512; // samples
        double fillValue = 0.0;        // what never-written pages read as, unless holdMode is set
        bool holdMode = false;         // never-written pages read as the first input sample instead
        bool feedbackTap = false;
    };

    // One read position of the ring. `value` is the feedback gain of the feedback tap; the output tap only
    // carries it through its cross-fades.
    struct Tap {
        int32_t delay = 0;
        int32_t previousDelay = 0;
        int32_t pendingDelay = -1; // -1: none
        double value = 0.0;
        double previousValue = 0.0;
        double pendingValue = 0.0;
        bool hasPendingValue = false;
        bool crossFading = false;
        int32_t fadeHandle = -1; // 24-byte cross-fade oscillator record
        int32_t remaining = 0;   // samples left in the running cross-fade
        int32_t readHandle = -1; // where the last chunk read
        int32_t previousReadHandle = -1;
    };

    // Fresh, with both taps at delay 0 and a ring of one unallocated page. In hold mode a one-sample hold
    // buffer is taken from the context at once.
    CModUtilDelay(CORVELContext *context, const Settings &settings);
    // Releases every page, both fade records and the hold buffer.
    virtual ~CModUtilDelay();
    CModUtilDelay(const CModUtilDelay &) = delete;
    CModUtilDelay &operator=(const CModUtilDelay &) = delete;

    static void *operator new(std::size_t size) noexcept;
    static void operator delete(void *block) noexcept;

    // out = in1 * c + in2 (the feedback write); a module may put its own arithmetic here.
    virtual void queueMulAdd(double c, int32_t out, int32_t in1, int32_t in2, int32_t count);
    // buffer += other.
    virtual void queueAddInPlace(int32_t buffer, int32_t other, int32_t count);

    // Moves the output tap to a delay (samples, at least 0) and value. On a fresh line the change is
    // immediate; on a line that has run it cross-fades; during a cross-fade it waits as the pending change
    // (a second change replaces the first) and starts when the running fade ends.
    void setOutputTap(int32_t delay, double value);
    // setOutputTap with the tap's present value.
    void setDelay(int32_t delay);
    // The same for the feedback tap: a delay of at least one sample and a feedback gain.
    void setFeedbackTap(int32_t delay, double gain);

    // Writes count samples of in into the ring and the delayed signal into out (in and out may be the same
    // buffer), in chunks that never cross a page boundary of the writer or of a read position.
    void process(int32_t in, int32_t out, int32_t count);
    // In hold mode on a fresh line: queues the copy of in's first sample into the hold buffer, which the
    // never-written pages then read as. Does nothing otherwise.
    void holdFirstSample(int32_t in);
    // Releases every page, rewinds the writer and makes the line fresh; a running cross-fade ends at once
    // with its pending change taken over.
    void reset();

    // Rebuilds the ring with n pages (at least one): the write page first, the pages behind it that still fit
    // at the end, nearest last, and the samples the write page held ahead of the writer moved to where their
    // distance from the writer now lies, so that every read position keeps its samples; positions the old
    // ring never held read as never written. New pages are unallocated until read, pages that no longer fit
    // are released.
    void setLength(int32_t pages);
    // Counts samples off a tap's cross-fade; at its end a pending change starts the next fade, or the ring
    // shrinks to what the taps still need.
    void advanceTap(Tap &tap, int32_t samples);
    // Ring length the taps need: the output delays plus one chunk, the feedback delays.
    int32_t requiredLength() const;

    bool isFresh() const { return m_fresh; }
    const Settings &settings() const { return m_settings; }
    const Tap &outputTap() const { return m_output; }
    const Tap &feedbackTap() const { return m_feedback; }
    int32_t pageCount() const { return m_pages.count(); }
    int32_t pageHandle(int32_t index) const { return m_pages[index]; }
    int32_t ringLength() const { return m_ringLength; }
    int32_t writePage() const { return m_writePage; }
    int32_t writeOffset() const { return m_writeOffset; }
    int32_t holdHandle() const { return m_holdHandle; }
    CORVELContext *context() const { return m_context; }

private:
    void retune(Tap &tap, int32_t delay, double value);
    void startFade(Tap &tap);
    void resizeRing();
    // Read handle of a tap's delay for the chunk at the writer, its page allocated and filled when needed;
    // `room` receives the samples left in that page from there.
    int32_t readPosition(int32_t delay, int32_t &room);
    int32_t writeHandle();
    // Fills count samples from the handle on with what never-written samples read as.
    void fillNeverWritten(int32_t handle, int32_t count);
    void releasePages();

    CORVELContext *m_context;
    Settings m_settings;
    int32_t m_holdHandle = -1;
    int32_t m_ringLength = 0;
    bool m_fresh = true;
    // Set while process runs: a tap that ends its fade there resizes the ring after the chunk, so that no
    // page the chunk still reads goes away under it.
    bool m_inProcess = false;
    bool m_resizePending = false;
    CArray<int32_t, 8 * sizeof(int32_t)> m_pages;
    int32_t m_writePage = 0;
    int32_t m_writeOffset = 0;
    Tap m_output;
    Tap m_feedback;
};

} // namespace tarn
