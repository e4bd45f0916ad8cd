/*
 * Inflates a zlib stream read from another input stream, through a fixed input buffer of
 * bufferSize bytes. open wipes the z_stream, installs the pool allocators, hands zlib a first
 * piece of the source and calls inflateInit. Only on success does open record the source, and that
 * non-null pointer is what read, checkEnd and close take as the open state. read loops inflate
 * until the caller's count is produced, refilling input whenever zlib has used all of it. checkEnd
 * follows the last read to drive the stream to its end. Every error carries this unit's name and
 * the line that raised it.
 */
#include "Core/CInputZipStream.h"

#include "Core/CError.h"
#include "Core/CString.h"
#include "Core/PoolAlloc.h"

#include <cstring>

namespace tarn {

namespace {

const char kUnit[] = "Sources/Core/CInputZipStream";

// Puts zlib's result code in %1 and the text zlib left in msg in %2.
CError *zlibError(int line, const char *message, int result, const z_stream &zlib) {
    return addError(nullptr, kUnit, line, emptyString, message, CString::fromInt(result), CString(zlib.msg));
}

CError *prematureEnd(int line) {
    return addError(nullptr, kUnit, line, emptyString, "@tarnstr_CInputZipStream_read_EOF Premature end of file.");
}

} // namespace

CInputZipStream::CInputZipStream() {
    m_input.allocate(bufferSize);
    // The z_stream starts zeroed and is only handed to zlib after open fills it in.
    std::memset(&m_zlib, 0, sizeof m_zlib);
}

CInputZipStream::~CInputZipStream() { logAndRelease(close()); }

CError *CInputZipStream::open(CInputStream &source) {
    // Closing first ends any earlier inflate state before the memset below wipes it; otherwise its
    // zlib memory would never be returned.
    if (CError *error = close())
        return withLocation(error, kUnit, __LINE__);
    std::memset(&m_zlib, 0, sizeof m_zlib);
    m_zlib.zalloc = zlibAlloc;
    m_zlib.zfree = zlibFree;
    m_zlib.opaque = nullptr;
    int32_t count = bufferSize;
    // count goes in as the room and comes back as the bytes delivered, which may be fewer, even 0.
    if (CError *error = source.readStreamed(m_input.data(), count))
        return withLocation(error, kUnit, __LINE__);
    // zlib expects next_in and avail_in to be set before inflateInit, so the first piece is read
    // ahead of it.
    m_zlib.next_in = m_input.data();
    m_zlib.avail_in = static_cast<uInt>(count);
    int result = inflateInit(&m_zlib);
    if (result != Z_OK)
        return zlibError(__LINE__, "@tarnstr_CInputZipStream_open_inflateInit zlib inflateInit error %1 (%2).", result,
                         m_zlib);
    m_source = &source;
    return nullptr;
}

CError *CInputZipStream::close() {
    if (m_source == nullptr)
        return nullptr;
    // Cleared before inflateEnd, so even a failed inflateEnd leaves the stream closed, and a
    // second close returns at once.
    m_source = nullptr;
    int result = inflateEnd(&m_zlib);
    if (result != Z_OK)
        return zlibError(__LINE__, "@tarnstr_CInputZipStream_close_inflateEnd zlib inflateEnd error %1 (%2).", result,
                         m_zlib);
    return nullptr;
}

CError *CInputZipStream::consume(int32_t) {
    return addError(nullptr, kUnit, __LINE__, emptyString,
                    "@tarnstr_CInputZipStream_consume_Unsupported Consuming is not supported in zip streams.");
}

CError *CInputZipStream::refill(bool &available) {
    int32_t count = bufferSize;
    if (CError *error = m_source->readStreamed(m_input.data(), count))
        return withLocation(error, kUnit, __LINE__);
    m_zlib.next_in = m_input.data();
    m_zlib.avail_in = static_cast<uInt>(count);
    // A source that delivers 0 bytes counts as exhausted.
    available = count > 0;
    return nullptr;
}

CError *CInputZipStream::inflateError(int line, int result) {
    return zlibError(line, "@tarnstr_CInputZipStream_read_inflate zlib inflate error %1 (%2).", result, m_zlib);
}

CError *CInputZipStream::read(void *buffer, int32_t count) {
    if (m_source == nullptr)
        return addError(nullptr, kUnit, __LINE__, emptyString,
                        "@tarnstr_CInputZipStream_read_NoStream Input stream not specified.");
    // A zero or negative count returns without touching zlib or the source.
    if (count <= 0)
        return nullptr;
    m_zlib.next_out = static_cast<Bytef *>(buffer);
    m_zlib.avail_out = static_cast<uInt>(count);
    // The loop ends only when the whole count has been produced. For example, asking 100 bytes
    // when the buffered input yields 60 leaves avail_in 0 and avail_out 40; the next pass refills
    // from the source and inflates again.
    while (m_zlib.avail_out > 0) {
        if (m_zlib.avail_in == 0) {
            bool available = false;
            if (CError *error = refill(available))
                return withLocation(error, kUnit, __LINE__);
            if (!available)
                return prematureEnd(__LINE__);
        }
        int result = inflate(&m_zlib, Z_SYNC_FLUSH);
        // Reaching the stream's end exactly as the buffer fills is success, because the loop then
        // exits; reaching it with room left means the stream holds fewer bytes than asked.
        if (result == Z_STREAM_END) {
            if (m_zlib.avail_out > 0)
                return prematureEnd(__LINE__);
        } else if (result != Z_OK) {
            return inflateError(__LINE__, result);
        }
    }
    return nullptr;
}

CError *CInputZipStream::checkEnd() {
    if (m_source == nullptr)
        return addError(nullptr, kUnit, __LINE__, emptyString,
                        "@tarnstr_CInputZipStream_read_NoStream Input stream not specified.");
    // One byte of output room: any byte inflate produces here lies beyond what the reads took.
    uint8_t extra;
    for (;;) {
        m_zlib.next_out = &extra;
        m_zlib.avail_out = 1;
        int result = inflate(&m_zlib, Z_SYNC_FLUSH);
        if (m_zlib.avail_out == 0)
            return addError(nullptr, kUnit, __LINE__, emptyString,
                            "@tarnstr_CInputZipStream_checkEnd_TooLong Compressed data holds more than its "
                            "declared size.");
        // zlib reports Z_STREAM_END only after the trailer's Adler-32 value matched, so this is
        // the successful end.
        if (result == Z_STREAM_END)
            return nullptr;
        // Without output room zlib reports a buffer error once its input is used up; that only asks for more.
        if (result != Z_OK && !(result == Z_BUF_ERROR && m_zlib.avail_in == 0))
            return inflateError(__LINE__, result);
        // Input is refilled only once it is used up; a Z_OK with input still left goes round
        // again.
        if (m_zlib.avail_in == 0) {
            bool available = false;
            if (CError *error = refill(available))
                return withLocation(error, kUnit, __LINE__);
            if (!available)
                return prematureEnd(__LINE__);
        }
    }
}

} // namespace tarn
