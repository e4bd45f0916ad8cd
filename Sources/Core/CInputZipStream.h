#pragma once

#include "Core/CInputStream.h"

#include <zlib.h>

namespace tarn {

// Inflates the zlib stream that a source stream delivers. The source is read ahead in pieces of up to 32768
// bytes, so it may stand anywhere behind the zlib stream afterwards. zlib's working memory comes from the
// pooled allocator.
class CInputZipStream : public CInputStream {
public:
    static constexpr int32_t bufferSize = 32768;

    CInputZipStream();
    // Closes a stream still open; an error of that is logged.
    ~CInputZipStream() override;
    CInputZipStream(const CInputZipStream &) = delete;
    CInputZipStream &operator=(const CInputZipStream &) = delete;

    // Starts inflating from source, closing first when open. A failed open leaves the stream closed.
    CError *open(CInputStream &source);
    // Ends inflating; a closed stream succeeds.
    CError *close();
    // After the bytes wanted were read: inflates on to the end of the zlib stream, so that its check value is
    // verified. Uncompressed bytes beyond those read, a missing end and a wrong check fail.
    CError *checkEnd();

    // Always fails: a zip stream cannot skip.
    CError *consume(int32_t count) override;
    // Produces exactly count uncompressed bytes.
    CError *read(void *buffer, int32_t count) override;

private:
    // Gives zlib the next piece of the source; false in available when the source is exhausted.
    CError *refill(bool &available);
    CError *inflateError(int line, int result);

    CMemoryBlock m_input;
    z_stream m_zlib;
    CInputStream *m_source = nullptr;
};

} // namespace tarn
