/*
 * Streams bytes through zlib's deflate into another output stream, using a fixed 32768-byte output
 * buffer. open sets up zlib and binds the target, write feeds input and hands each full buffer on,
 * and close finishes the stream, writes the partial last buffer and frees zlib. m_target serves as
 * the open flag: while it is null, write fails and close does nothing.
 */
#include "Core/COutputZipStream.h"

#include "Core/CError.h"
#include "Core/CString.h"
#include "Core/PoolAlloc.h"

#include <cstring>

namespace tarn {

namespace {

const char kUnit[] = "Sources/Core/COutputZipStream";

// Reports a zlib failure with the result code and zlib's own message text as the two arguments.
CError *zlibError(int line, const char *message, int result, const z_stream &zlib) {
    return addError(nullptr, kUnit, line, emptyString, message, CString::fromInt(result), CString(zlib.msg));
}

} // namespace

COutputZipStream::COutputZipStream() {
    m_output.allocate(bufferSize);
    // The struct holds no stale values; close uses it only once m_target is set.
    std::memset(&m_zlib, 0, sizeof m_zlib);
}

COutputZipStream::~COutputZipStream() { logAndRelease(close()); }

CError *COutputZipStream::open(COutputStream &target, int32_t level) {
    // Closing first finishes and frees any earlier zlib stream before its state is overwritten.
    if (CError *error = close())
        return withLocation(error, kUnit, __LINE__);
    std::memset(&m_zlib, 0, sizeof m_zlib);
    m_zlib.zalloc = zlibAlloc;
    m_zlib.zfree = zlibFree;
    m_zlib.opaque = nullptr;
    int result = deflateInit(&m_zlib, level);
    if (result != Z_OK)
        return zlibError(__LINE__, "@tarnstr_COutputZipStream_open_deflateInit zlib deflateInit error %1 (%2).", result,
                         m_zlib);
    m_zlib.next_out = m_output.data();
    m_zlib.avail_out = bufferSize;
    m_target = &target;
    return nullptr;
}

CError *COutputZipStream::flushBuffer(int32_t count) {
    // A count of zero writes nothing, and the buffer is reset even when the target fails.
    CError *error = count > 0 ? m_target->write(m_output.data(), count) : nullptr;
    m_zlib.next_out = m_output.data();
    m_zlib.avail_out = bufferSize;
    return error;
}

CError *COutputZipStream::write(const void *buffer, int32_t count) {
    if (m_target == nullptr)
        return addError(nullptr, kUnit, __LINE__, emptyString,
                        "@tarnstr_COutputZipStream_write_NoStream Output stream not specified.");
    if (count <= 0)
        return nullptr;
    // zlib's input pointer is non-const, hence the cast; deflate only reads through it.
    m_zlib.next_in = static_cast<Bytef *>(const_cast<void *>(buffer));
    m_zlib.avail_in = static_cast<uInt>(count);
    // deflate is only asked while input is left and the output buffer has room, the one state in which it
    // always makes progress; a full buffer goes to the target at once.
    while (m_zlib.avail_in > 0) {
        int result = deflate(&m_zlib, Z_NO_FLUSH);
        if (result != Z_OK)
            return zlibError(__LINE__, "@tarnstr_COutputZipStream_write_deflate zlib deflate error %1 (%2).", result,
                             m_zlib);
        if (m_zlib.avail_out == 0)
            if (CError *error = flushBuffer(bufferSize))
                return withLocation(error, kUnit, __LINE__);
    }
    return nullptr;
}

CError *COutputZipStream::close() {
    if (m_target == nullptr)
        return nullptr;
    CError *error = nullptr;
    for (;;) {
        // With Z_FINISH, deflate returns Z_OK while output remains and Z_STREAM_END once
        // everything is out. Each full buffer is sent before deflate is asked again.
        int result = deflate(&m_zlib, Z_FINISH);
        if (result != Z_OK && result != Z_STREAM_END) {
            error = zlibError(__LINE__, "@tarnstr_COutputZipStream_close_deflate zlib deflate error %1 (%2).", result,
                              m_zlib);
            break;
        }
        if (result == Z_STREAM_END) {
            if (CError *flushError = flushBuffer(bufferSize - static_cast<int32_t>(m_zlib.avail_out)))
                error = withLocation(flushError, kUnit, __LINE__);
            break;
        }
        if (m_zlib.avail_out == 0) {
            if (CError *flushError = flushBuffer(bufferSize)) {
                error = withLocation(flushError, kUnit, __LINE__);
                break;
            }
        }
    }
    // The target is dropped and the zlib state released even after an error, so a failed close
    // still leaves the stream closed.
    m_target = nullptr;
    int result = deflateEnd(&m_zlib);
    // The first error wins, so a deflateEnd failure is reported only when everything before it
    // succeeded.
    if (error == nullptr && result != Z_OK)
        error = zlibError(__LINE__, "@tarnstr_COutputZipStream_close_deflateEnd zlib deflateEnd error %1 (%2).", result,
                          m_zlib);
    return error;
}

} // namespace tarn
