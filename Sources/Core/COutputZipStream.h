#pragma once

#include "Core/COutputStream.h"

#include <zlib.h>

namespace tarn {

// Deflates the bytes written into a target stream. The target receives whole 32768-byte pieces while writing
// and the rest at close. zlib's working memory comes from the pooled allocator.
class COutputZipStream : public COutputStream {
public:
    static constexpr int32_t bufferSize = 32768;

    COutputZipStream();
    // Closes a stream still open; an error of that is logged.
    ~COutputZipStream() override;
    COutputZipStream(const COutputZipStream &) = delete;
    COutputZipStream &operator=(const COutputZipStream &) = delete;

    // Starts deflating into target at a zlib level (-1 is zlib's default), closing first when open.
    CError *open(COutputStream &target, int32_t level);
    // Finishes the zlib stream, writes what is left and ends deflating; a closed stream succeeds. The zlib
    // state is released whatever fails.
    CError *close();

    CError *write(const void *buffer, int32_t count) override;

private:
    // Hands count bytes of the output buffer to the target and makes it empty again; the target's error is
    // returned as it stands.
    CError *flushBuffer(int32_t count);

    CMemoryBlock m_output;
    z_stream m_zlib;
    COutputStream *m_target = nullptr;
};

} // namespace tarn
