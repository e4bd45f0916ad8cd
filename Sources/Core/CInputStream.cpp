#include "Core/CInputStream.h"

#include "Core/ByteOrder.h"
#include "Core/CError.h"
#include "Core/CInputZipStream.h"
#include "Core/CPosInputStream.h"
#include "Core/CString.h"
#include "Core/CompressedBlockLimit.h"
#include "Core/PoolAlloc.h"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace tarn {

namespace {

const char kUnit[] = "Sources/Core/CInputStream";

// Longest string text readString accepts, in bytes.
constexpr int32_t kMaxStringBytes = 61440;
// Blobs up to this size get their storage at once; longer ones grow piece by piece as their bytes arrive.
constexpr int32_t kBlobPiece = 1 << 20;
// Most bytes one byte of a zlib stream can inflate to.
constexpr int64_t kMaxInflateRatio = 1032;

void *allocateOrDie(int64_t size) {
    void *block = poolAlloc(static_cast<uint64_t>(size));
    if (block == nullptr)
        std::abort();
    return block;
}

// Decodes UTF-8 of 1 to 4 bytes per character into 16-bit units; returns the number of units. Continuation
// bytes are not validated; a stray continuation byte or a lead byte 0xF8 to 0xFF is skipped; a sequence cut
// short by the end, or a character 0, ends the text. Characters above U+FFFF become a surrogate pair (above
// U+10FFFF, which no pair can hold, the replacement character). units must hold count entries.
int32_t decodeUtf8(const uint8_t *bytes, int32_t count, char16_t *units, bool &above255) {
    int32_t n = 0;
    int32_t i = 0;
    above255 = false;
    while (i < count) {
        uint32_t lead = bytes[i];
        int32_t left = count - i - 1;
        uint32_t code;
        int32_t extra;
        if (lead < 0x80) {
            code = lead;
            extra = 0;
        } else if ((lead & 0xE0) == 0xC0) {
            extra = 1;
            code = lead & 0x1F;
        } else if ((lead & 0xF0) == 0xE0) {
            extra = 2;
            code = lead & 0x0F;
        } else if ((lead & 0xF8) == 0xF0) {
            extra = 3;
            code = lead & 0x07;
        } else {
            ++i;
            continue;
        }
        if (extra > left)
            break;
        for (int32_t k = 1; k <= extra; ++k)
            code = code << 6 | (bytes[i + k] & 0x3F);
        i += 1 + extra;
        if (code == 0)
            break;
        if (code > 0xFF)
            above255 = true;
        if (code <= 0xFFFF) {
            units[n++] = static_cast<char16_t>(code);
        } else if (code <= 0x10FFFF) {
            code -= 0x10000;
            units[n++] = static_cast<char16_t>(0xD800 | (code >> 10));
            units[n++] = static_cast<char16_t>(0xDC00 | (code & 0x3FF));
        } else {
            units[n++] = u'\xFFFD';
        }
    }
    return n;
}

} // namespace

const uint8_t *CInputStream::getData() { return nullptr; }

CError *CInputStream::readStreamed(void *buffer, int32_t &count) { return read(buffer, count); }

CError *CInputStream::readUInt32(uint32_t &value) {
    uint8_t bytes[4];
    if (CError *error = read(bytes, 4))
        return withLocation(error, kUnit, __LINE__);
    value = loadLE32(bytes);
    return nullptr;
}

CError *CInputStream::readDouble(double &value) {
    uint8_t bytes[8];
    if (CError *error = read(bytes, 8))
        return withLocation(error, kUnit, __LINE__);
    uint64_t bits = static_cast<uint64_t>(loadLE32(bytes)) | static_cast<uint64_t>(loadLE32(bytes + 4)) << 32;
    std::memcpy(&value, &bits, sizeof value);
    return nullptr;
}

CError *CInputStream::readString(CString &text) {
    text.resize(0, false);
    uint32_t length;
    if (CError *error = readUInt32(length))
        return withLocation(error, kUnit, __LINE__);
    auto count = static_cast<int32_t>(length);
    if (count > kMaxStringBytes)
        return addError(nullptr, kUnit, __LINE__, emptyString,
                        "@tarnstr_CInputStream_readString_StringDataTooLong String length %1 too long in "
                        "readString().",
                        CString::fromInt(count));
    if (count <= 0)
        return nullptr;

    // Short texts are decoded from the stack; the units never outnumber the bytes.
    constexpr int32_t kLocal = 32;
    uint8_t localBytes[kLocal];
    char16_t localUnits[kLocal];
    uint8_t *bytes = count <= kLocal ? localBytes : static_cast<uint8_t *>(allocateOrDie(count));
    char16_t *units = count <= kLocal ? localUnits : static_cast<char16_t *>(allocateOrDie(2 * int64_t(count)));
    CError *error = read(bytes, count);
    if (error == nullptr) {
        bool above255;
        int32_t n = decodeUtf8(bytes, count, units, above255);
        if (above255 && !text.isWide())
            text.widen();
        text.resize(n, false);
        if (text.isWide()) {
            std::memcpy(text.buffer16(), units, sizeof(char16_t) * static_cast<size_t>(n));
        } else {
            char *target = text.buffer8();
            for (int32_t i = 0; i < n; ++i)
                target[i] = static_cast<char>(units[i]);
        }
    }
    if (bytes != localBytes) {
        poolFree(bytes);
        poolFree(units);
    }
    if (error != nullptr)
        return withLocation(error, kUnit, __LINE__);
    return nullptr;
}

CError *CInputStream::readBlob(CMemoryBlock &block) {
    uint32_t length;
    if (CError *error = readUInt32(length))
        return withLocation(error, kUnit, __LINE__);
    if (length <= static_cast<uint32_t>(kBlobPiece)) {
        uint8_t *data = block.allocate(static_cast<int32_t>(length));
        if (CError *error = read(data, static_cast<int32_t>(length)))
            return withLocation(error, kUnit, __LINE__);
        return nullptr;
    }

    // A length from outside data is not trusted with an allocation: storage grows only with bytes that
    // actually arrived, and a stream that ends early fails with its own end-of-data error.
    block.clear();
    int64_t capacity = kBlobPiece;
    auto *data = static_cast<uint8_t *>(allocateOrDie(capacity));
    int64_t filled = 0;
    while (filled < length) {
        int64_t piece = std::min<int64_t>(length - filled, kBlobPiece);
        if (filled + piece > INT32_MAX) {
            poolFree(data);
            return addError(nullptr, kUnit, __LINE__, emptyString,
                            "@tarnstr_CInputStream_readBlob_TooLong Blob length %1 too long in readBlob().",
                            CString::fromInt64(length));
        }
        if (filled + piece > capacity) {
            capacity = std::min<int64_t>(std::max(capacity * 2, filled + piece), INT32_MAX);
            data = static_cast<uint8_t *>(poolRealloc(data, static_cast<uint64_t>(capacity)));
            if (data == nullptr)
                std::abort();
        }
        if (CError *error = read(data + filled, static_cast<int32_t>(piece))) {
            poolFree(data);
            return withLocation(error, kUnit, __LINE__);
        }
        filled += piece;
    }
    block.adopt(data, static_cast<int32_t>(length));
    return nullptr;
}

CError *CInputStream::skipBlob() {
    uint32_t length;
    if (CError *error = readUInt32(length))
        return withLocation(error, kUnit, __LINE__);
    // consume counts in signed 32 bits: a length with the top bit set is skipped in two steps.
    int64_t left = length;
    while (left > 0) {
        auto piece = static_cast<int32_t>(std::min<int64_t>(left, INT32_MAX));
        if (CError *error = consume(piece))
            return withLocation(error, kUnit, __LINE__);
        left -= piece;
    }
    return nullptr;
}

CError *CInputStream::readCompressedData(CMemoryBlock &block, uint32_t expectedId) {
    uint8_t id[4];
    if (CError *error = read(id, 4))
        return withLocation(error, kUnit, __LINE__);
    if (loadLE32(id) != expectedId)
        return addError(nullptr, kUnit, __LINE__, emptyString,
                        "@tarnstr_CInputStream_readCompressedData_InvalidData Invalid ID encountered when reading "
                        "compressed data (expected %1, read %2).",
                        CString::fromInt(static_cast<int32_t>(expectedId)),
                        CString::fromInt(static_cast<int32_t>(loadLE32(id))));

    uint8_t sizeBytes[4];
    if (CError *error = read(sizeBytes, 4))
        return withLocation(error, kUnit, __LINE__);
    uint32_t check;
    if (CError *error = readUInt32(check))
        return withLocation(error, kUnit, __LINE__);
    auto computed = static_cast<uint32_t>(adler32(adler32(0L, Z_NULL, 0), sizeBytes, 4));
    if (computed != check)
        return addError(nullptr, kUnit, __LINE__, emptyString,
                        "@tarnstr_CInputStream_readCompressedData_HeadCRC Invalid CRC encountered when reading "
                        "compressed data (expected %1, read %2).",
                        CString::fromInt(static_cast<int32_t>(check)),
                        CString::fromInt(static_cast<int32_t>(computed)));

    // The size is outside data as well: it is held against a fixed limit and, where the stream knows how
    // much is left, against the most that many compressed bytes can inflate to.
    uint32_t size = loadLE32(sizeBytes);
    if (size > kMaxCompressedBlockSize)
        return addError(nullptr, kUnit, __LINE__, emptyString,
                        "@tarnstr_CInputStream_readCompressedData_TooLarge Uncompressed size %1 of compressed "
                        "data exceeds the limit of %2 bytes.",
                        CString::fromInt64(size), CString::fromInt64(kMaxCompressedBlockSize));
    if (size > 0) {
        if (auto *positioned = dynamic_cast<CPosInputStream *>(this)) {
            int64_t position = 0;
            int64_t total = 0;
            if (CError *error = positioned->getPosition(position))
                return withLocation(error, kUnit, __LINE__);
            if (CError *error = positioned->getSize(total))
                return withLocation(error, kUnit, __LINE__);
            int64_t left = total > position ? total - position : 0;
            if (static_cast<int64_t>(size) > left * kMaxInflateRatio)
                return addError(nullptr, kUnit, __LINE__, emptyString,
                                "@tarnstr_CInputStream_readCompressedData_SizeMismatch Uncompressed size %1 cannot "
                                "come from the %2 bytes of compressed data left.",
                                CString::fromInt64(size), CString::fromInt64(left));
        }
    }

    uint8_t *data = block.allocate(static_cast<int32_t>(size));
    CInputZipStream zip;
    if (CError *error = zip.open(*this))
        return withLocation(error, kUnit, __LINE__);
    if (CError *error = zip.read(data, static_cast<int32_t>(size)))
        return withLocation(error, kUnit, __LINE__);
    // An empty block inflates nothing at all, so it needs no zlib stream behind its header.
    if (size > 0)
        if (CError *error = zip.checkEnd())
            return withLocation(error, kUnit, __LINE__);
    if (CError *error = zip.close())
        return withLocation(error, kUnit, __LINE__);
    return nullptr;
}

int64_t CInputStream::bytesLeft() {
    auto *positioned = dynamic_cast<CPosInputStream *>(this);
    if (positioned == nullptr)
        return -1;
    int64_t position = 0;
    int64_t size = 0;
    CError *error = positioned->getPosition(position);
    if (error == nullptr)
        error = positioned->getSize(size);
    if (error != nullptr) {
        logAndRelease(error);
        return -1;
    }
    return size > position ? size - position : 0;
}

} // namespace tarn
