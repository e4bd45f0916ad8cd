#pragma once
// An impulse response as a convolver reads it: a chain of chunks of context buffers whose samples, laid end
// to end, form the impulse. Each chunk stays inside its buffer and inside the byte range that a handle can
// address (kMaxChunkSamples from offset 0), so a long impulse spans several buffers.
#include "Core/CError.h"

#include <cstdint>

namespace tarn {

class CORVELContext;

struct CORVELImpulseChunk {
    CORVELContext *context;
    int32_t handle;
    int32_t count;
    CORVELImpulseChunk *next;
};

class CORVELImpulseSource {
public:
    // The most samples that handles of one buffer can reach: every start offset up to the last sample must be
    // a valid handle offset.
    static constexpr int32_t kMaxChunkSamples = 65536;

    CORVELImpulseSource() = default;
    // Drops the chunks' references and frees the chunk records.
    ~CORVELImpulseSource();
    CORVELImpulseSource(const CORVELImpulseSource &) = delete;
    CORVELImpulseSource &operator=(const CORVELImpulseSource &) = delete;

    // Appends `count` samples that start at the handle; the source takes a reference of its own. Refused with
    // an error when the handle is not valid, when the samples run past the buffer's end or past the offsets a
    // handle can carry (upload splits such impulses), or when the record cannot be allocated.
    CError *appendChunk(CORVELContext *context, int32_t handle, int32_t count);
    // Copies the taps into new context buffers of at most kMaxChunkSamples samples each and appends them. On
    // an error (no buffer) the source keeps what it held before the call.
    CError *upload(CORVELContext *context, const double *taps, int32_t count);
    // Empties the source.
    void clear();

    // Samples in all chunks.
    int32_t length() const { return m_length; }
    const CORVELImpulseChunk *firstChunk() const { return m_first; }

private:
    CORVELImpulseChunk *m_first = nullptr;
    CORVELImpulseChunk *m_last = nullptr;
    int32_t m_length = 0;
};

} // namespace tarn
