/*
 * Holds an impulse as a singly linked chain of pool-allocated chunk records, each naming a
 * context, a handle and a sample count, with the head, tail and total length kept in step.
 * appendChunk checks a caller's buffer and links it at the tail with a reference of its own.
 * upload splits raw taps into fresh buffers, appends them through appendChunk and undoes only its
 * own appends on failure. clear and the destructor release every chunk's reference and free every
 * record.
 */
#include "Audio/Filters/CORVELImpulseSource.h"

#include "Audio/CORVELContext.h"
#include "Core/PoolAlloc.h"

#include <cstring>

namespace tarn {

namespace {

const char *const kUnit = "Sources/Audio/Filters/CORVELImpulseSource";

} // namespace

CORVELImpulseSource::~CORVELImpulseSource() { clear(); }

void CORVELImpulseSource::clear() {
    // Each chunk releases its reference through the context it recorded, so chunks taken from
    // different contexts each go back to their own.
    while (m_first != nullptr) {
        CORVELImpulseChunk *chunk = m_first;
        m_first = chunk->next;
        chunk->context->releaseBuffer(chunk->handle);
        poolFree(chunk);
    }
    m_last = nullptr;
    m_length = 0;
}

CError *CORVELImpulseSource::appendChunk(CORVELContext *context, int32_t handle, int32_t count) {
    if (context == nullptr || !context->isValidHandle(handle) || count < 0)
        return addError(nullptr, kUnit, __LINE__, emptyString,
                        "@tarnstr_CORVELImpulseSource_appendChunk_NoBuffer Impulse chunk without a valid buffer.");
    // Sizes are computed in 64 bits so that 8 * count and the offset sum cannot overflow;
    // lastStart is the start offset of the final sample, so for an offset of 0 and 65536 samples
    // it is 524280.
    const int64_t bytes = int64_t{8} * count;
    const int64_t lastStart = orvelOffsetOf(handle) + bytes - 8;
    // The last test keeps m_length within int32: with 100 samples held, any count above 0x7FFFFFFF
    // - 100 is refused.
    if (bytes > context->bufferBytes(handle) || lastStart > kORVELMaxOffset || count > 0x7FFFFFFF - m_length)
        return addError(nullptr, kUnit, __LINE__, emptyString,
                        "@tarnstr_CORVELImpulseSource_appendChunk_OutOfRange Impulse chunk of %1 samples reaches "
                        "beyond its buffer or beyond the offsets of a handle.",
                        CString::fromInt(count));
    // The record is allocated before the reference is taken, so a failed allocation leaves the
    // buffer's reference count as it was.
    auto *chunk = static_cast<CORVELImpulseChunk *>(poolAlloc(sizeof(CORVELImpulseChunk)));
    if (chunk == nullptr)
        return addError(nullptr, kUnit, __LINE__, emptyString,
                        "@tarnstr_CORVELImpulseSource_appendChunk_NoMemory Out of memory for an impulse chunk.");
    context->addBufferReference(handle);
    *chunk = {context, handle, count, nullptr};
    if (m_last != nullptr)
        m_last->next = chunk;
    else
        m_first = chunk;
    m_last = chunk;
    m_length += count;
    return nullptr;
}

CError *CORVELImpulseSource::upload(CORVELContext *context, const double *taps, int32_t count) {
    if (context == nullptr || count < 0 || (count > 0 && taps == nullptr))
        return addError(nullptr, kUnit, __LINE__, emptyString,
                        "@tarnstr_CORVELImpulseSource_upload_BadArgument Impulse taps missing.");
    // The tail and length before the call mark where a failed upload rolls back to; chunks held
    // before the call are never touched.
    CORVELImpulseChunk *const lastBefore = m_last;
    const int32_t lengthBefore = m_length;
    // With a count of 0 the loop never runs, no buffer is acquired and taps may be null.
    for (int32_t done = 0; done < count;) {
        // Pieces of at most kMaxChunkSamples: 150000 taps become 65536, 65536 and 18928.
        const int32_t n = count - done < kMaxChunkSamples ? count - done : kMaxChunkSamples;
        const int32_t handle = context->acquireBuffer(8 * n);
        CError *error = nullptr;
        if (handle == kORVELNoBuffer) {
            error = addError(nullptr, kUnit, __LINE__, emptyString,
                             "@tarnstr_CORVELImpulseSource_upload_NoBuffer No kernel-context buffer for %1 impulse "
                             "taps.",
                             CString::fromInt(n));
        } else {
            std::memcpy(context->bufferData(handle), taps + done, static_cast<size_t>(n) * sizeof(double));
            error = appendChunk(context, handle, n);
            // The reference from acquireBuffer is dropped whether or not the append worked, so
            // after a successful append only the chunk's own reference from this call remains.
            context->releaseBuffer(handle);
        }
        if (error != nullptr) {
            // Back to the chunks held before the call.
            CORVELImpulseChunk *chunk = lastBefore != nullptr ? lastBefore->next : m_first;
            while (chunk != nullptr) {
                CORVELImpulseChunk *next = chunk->next;
                chunk->context->releaseBuffer(chunk->handle);
                poolFree(chunk);
                chunk = next;
            }
            if (lastBefore != nullptr)
                lastBefore->next = nullptr;
            else
                m_first = nullptr;
            m_last = lastBefore;
            m_length = lengthBefore;
            return error;
        }
        done += n;
    }
    return nullptr;
}

} // namespace tarn
