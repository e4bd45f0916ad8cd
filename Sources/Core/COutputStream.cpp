/*
 * Builds the stream's typed writes on its single virtual write: fixed-width little-endian numbers,
 * length-prefixed UTF-8 strings, and compressed blocks framed by an identifier, a size and a
 * check. Each lower-level error stops the method and is returned with this unit's location added.
 * Bytes already written stay in the target.
 */
#include "Core/COutputStream.h"

#include "Core/ByteOrder.h"
#include "Core/CError.h"
#include "Core/CMemoryWriteBuffer.h"
#include "Core/COutputZipStream.h"
#include "Core/CString.h"
#include "Core/CompressedBlockLimit.h"

#include <cstring>

namespace tarn {

namespace {

const char kUnit[] = "Sources/Core/COutputStream";

} // namespace

CError *COutputStream::writeUInt32(uint32_t value) {
    uint8_t bytes[4];
    storeLE32(bytes, value);
    if (CError *error = write(bytes, 4))
        return withLocation(error, kUnit, __LINE__);
    return nullptr;
}

CError *COutputStream::writeDouble(double value) {
    uint64_t bits;
    // memcpy copies the double's bit pattern without breaking aliasing rules. The low 32 bits go
    // first, so the whole eight bytes are little-endian.
    std::memcpy(&bits, &value, sizeof bits);
    uint8_t bytes[8];
    storeLE32(bytes, static_cast<uint32_t>(bits));
    storeLE32(bytes + 4, static_cast<uint32_t>(bits >> 32));
    if (CError *error = write(bytes, 8))
        return withLocation(error, kUnit, __LINE__);
    return nullptr;
}

CError *COutputStream::writeString(const CString &text) {
    // The bytes are staged on the stack and moved to the memory buffer in pieces, not one write per
    // character.
    constexpr int32_t kStage = 128;
    uint8_t stage[kStage];
    int32_t staged = 0;
    CMemoryWriteBuffer encoded;
    for (int32_t i = 0; i <= text.length(); ++i) {
        uint32_t u = text.charAt(i);
        if (u == 0)
            break;
        // Surrogate units are skipped rather than encoded.
        if (u >= 0xD800 && u <= 0xDFFF)
            continue;
        // Flushes before the stage could overflow, keeping 4 bytes free for any non-ASCII
        // character although at most 3 are used. With 125 bytes staged, 'A' still fits, but U+00E9
        // flushes first.
        if (staged > kStage - (u < 0x80 ? 1 : 4)) {
            encoded.write(stage, staged);
            staged = 0;
        }
        if (u < 0x80) {
            stage[staged++] = static_cast<uint8_t>(u);
        } else if (u < 0x800) {
            stage[staged++] = static_cast<uint8_t>(0xC0 | (u >> 6));
            stage[staged++] = static_cast<uint8_t>(0x80 | (u & 0x3F));
        } else {
            stage[staged++] = static_cast<uint8_t>(0xE0 | (u >> 12));
            stage[staged++] = static_cast<uint8_t>(0x80 | ((u >> 6) & 0x3F));
            stage[staged++] = static_cast<uint8_t>(0x80 | (u & 0x3F));
        }
    }
    // Writes the last partial stage. The text is encoded into memory first because the length
    // prefix needs the full encoded size.
    encoded.write(stage, staged);

    if (CError *error = writeUInt32(static_cast<uint32_t>(encoded.size())))
        return withLocation(error, kUnit, __LINE__);
    if (CError *error = encoded.writeToStream(*this))
        return withLocation(error, kUnit, __LINE__);
    return nullptr;
}

CError *COutputStream::writeCompressedData(const CMemoryBlock &block, uint32_t id) {
    // Data no reader would take fails before anything is written.
    if (static_cast<uint32_t>(block.size()) > kMaxCompressedBlockSize)
        return addError(nullptr, kUnit, __LINE__, emptyString,
                        "@tarnstr_COutputStream_writeCompressedData_TooLarge Data of %1 bytes exceeds the limit of %2 "
                        "bytes of a compressed block.",
                        CString::fromInt64(block.size()), CString::fromInt64(kMaxCompressedBlockSize));
    if (CError *error = writeUInt32(id))
        return withLocation(error, kUnit, __LINE__);
    CMemoryWriteBuffer sizeBytes;
    // The size goes through a memory buffer so that its Adler-32 covers exactly those four bytes.
    sizeBytes.writeUInt32(static_cast<uint32_t>(block.size()));
    if (CError *error = sizeBytes.writeToStream(*this))
        return withLocation(error, kUnit, __LINE__);
    if (CError *error = writeUInt32(sizeBytes.getAdler32()))
        return withLocation(error, kUnit, __LINE__);

    // On an early return zip is still open, so its destructor finishes the zlib stream into this
    // stream and logs any error from doing so.
    COutputZipStream zip;
    if (CError *error = zip.open(*this, -1))
        return withLocation(error, kUnit, __LINE__);
    if (CError *error = zip.write(block.data(), block.size()))
        return withLocation(error, kUnit, __LINE__);
    if (CError *error = zip.close())
        return withLocation(error, kUnit, __LINE__);
    return nullptr;
}

} // namespace tarn
