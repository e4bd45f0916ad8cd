#pragma once

#include "Core/CCheckedObject.h"
#include "Core/CMemoryBlock.h"

#include <cstdint>

namespace tarn {

class CError;
class CString;

// Sink of bytes; the counterpart of CInputStream with the same encodings.
class COutputStream : public CCheckedObject {
public:
    // Writes count bytes.
    virtual CError *write(const void *buffer, int32_t count) = 0;

    // 4 bytes, least significant first, in one write.
    CError *writeUInt32(uint32_t value);
    // The 8 bytes of a little-endian IEEE 754 double, in one write.
    CError *writeDouble(double value);
    // u32 byte count, then the characters up to the first zero unit as UTF-8 of 1 to 3 bytes each; either
    // half of a surrogate pair is left out.
    CError *writeString(const CString &text);
    // One compressed block of the block's bytes: identifier, size, check of the size, zlib stream at the
    // default level. Nothing already written is taken back on failure.
    CError *writeCompressedData(const CMemoryBlock &block, uint32_t id);
};

} // namespace tarn
