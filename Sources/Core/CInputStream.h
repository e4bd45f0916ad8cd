#pragma once

#include "Core/CCheckedObject.h"
#include "Core/CMemoryBlock.h"

#include <cstdint>

namespace tarn {

class CError;
class CString;

// Source of bytes. Every stored format of the system is read through this interface; the non-virtual
// operations below fix the byte encoding of 32-bit integers, doubles, strings and length-prefixed blobs
// (little-endian throughout). Failure is a returned error, null is success.
class CInputStream : public CCheckedObject {
public:
    // The unread bytes of a memory-backed stream (so that large structures can be parsed in place), or null
    // when the stream has no such bytes or none are left.
    virtual const uint8_t *getData();
    // Skips count bytes.
    virtual CError *consume(int32_t count) = 0;
    // Copies exactly count bytes, or fails.
    virtual CError *read(void *buffer, int32_t count) = 0;
    // Copies up to count bytes and stores the number copied in count; fewer (0 at the end) is no error. The
    // default reads the whole count.
    virtual CError *readStreamed(void *buffer, int32_t &count);

    // 4 bytes, least significant first. A failure leaves value unchanged.
    CError *readUInt32(uint32_t &value);
    // 8 bytes of a little-endian IEEE 754 double. A failure leaves value unchanged.
    CError *readDouble(double &value);
    // u32 byte count N, then N bytes of UTF-8. A count above 61440 fails; a count with the top bit set gives
    // the empty string after the four length bytes. The text keeps its storage width and is widened at the
    // first character above 255. A failure leaves it empty.
    CError *readString(CString &text);
    // u32 byte count N, then N raw bytes into the block. The block is filled as the bytes arrive, so a
    // count larger than the data fails with the stream's end-of-data error before it is ever allocated.
    CError *readBlob(CMemoryBlock &block);
    // u32 byte count N, then skips N bytes.
    CError *skipBlob();
    // One compressed block: identifier, uncompressed size, check of the size, zlib stream. The stream may
    // have read ahead past the block afterwards.
    CError *readCompressedData(CMemoryBlock &block, uint32_t expectedId);
    // The bytes between the position and the end, for readers that hold counts from the data against what
    // the data can still hold; -1 when the stream cannot tell (it has no position or size).
    int64_t bytesLeft();
};

} // namespace tarn
