/*
 * Turns visualisation records into payload bytes and back. The base write and read handle the 24
 * bytes of fields shared by every type, and each subclass calls them first and then appends or
 * reads its own fields in a fixed order. readRecord reads an entry header, builds the subclass
 * named by the type id and lets it read itself, or else reads and discards the payload in pieces.
 * The spectrum record keeps up to four values inside itself and larger runs in one heap block; a
 * stream that cannot tell its length fills that block a piece at a time. Every failure comes back
 * as a CError tagged with this unit and a source line.
 */
#include "Audio/CAudioVizData.h"

#include "Core/CError.h"
#include "Core/CInputStream.h"
#include "Core/CMemoryBlock.h"
#include "Core/COutputStream.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace tarn {

namespace {

// Unit name attached, with a source line, to every error reported from this file.
const char kUnit[] = "Sources/Audio/CAudioVizData";

// Skipped payloads and values from streams of unknown length are taken in pieces of this many bytes, so an
// entry's own size or count never decides an allocation before its bytes have arrived.
constexpr int32_t kPiece = 64 * 1024;

// Fails, before anything is read, when a positioned stream holds fewer than count bytes.
CError *checkBytesLeft(CInputStream &stream, uint64_t count, int line) {
    // A negative count means the stream cannot tell its length, so the check passes and later
    // reads must fail on their own. Example: count 100 with 40 left fails and reports both
    // numbers.
    const int64_t left = stream.bytesLeft();
    if (left >= 0 && count > static_cast<uint64_t>(left))
        return addError(nullptr, kUnit, line, emptyString,
                        "@tarnstr_CAudioVizData_read_PastEnd Visualisation data of %1 bytes reaches past the %2 "
                        "bytes left.",
                        CString::fromInt64(count), CString::fromInt64(left));
    return nullptr;
}

// Reads a u32 and reinterprets its bits as int32_t, so 0xFFFFFFFF becomes -1, the inverse of the
// cast in write.
CError *readInt(CInputStream &stream, int32_t &field) {
    uint32_t value;
    if (CError *error = stream.readUInt32(value))
        return error;
    field = static_cast<int32_t>(value);
    return nullptr;
}

} // namespace

// --- base ---

CAudioVizData::~CAudioVizData() = default;

// The order here must match read: channel, group, aux (4 bytes each), time (8), index (4), which
// gives the 24 bytes of kBasePayloadSize.
CError *CAudioVizData::write(COutputStream &stream) const {
    if (CError *error = stream.writeUInt32(static_cast<uint32_t>(channel)))
        return withLocation(error, kUnit, __LINE__);
    if (CError *error = stream.writeUInt32(static_cast<uint32_t>(group)))
        return withLocation(error, kUnit, __LINE__);
    if (CError *error = stream.writeUInt32(static_cast<uint32_t>(aux)))
        return withLocation(error, kUnit, __LINE__);
    if (CError *error = stream.writeDouble(time))
        return withLocation(error, kUnit, __LINE__);
    if (CError *error = stream.writeUInt32(static_cast<uint32_t>(index)))
        return withLocation(error, kUnit, __LINE__);
    return nullptr;
}

// Mirrors write field for field; a subclass read relies on the stream standing right after these
// 24 bytes.
CError *CAudioVizData::read(CInputStream &stream) {
    if (CError *error = readInt(stream, channel))
        return withLocation(error, kUnit, __LINE__);
    if (CError *error = readInt(stream, group))
        return withLocation(error, kUnit, __LINE__);
    if (CError *error = readInt(stream, aux))
        return withLocation(error, kUnit, __LINE__);
    if (CError *error = stream.readDouble(time))
        return withLocation(error, kUnit, __LINE__);
    if (CError *error = readInt(stream, index))
        return withLocation(error, kUnit, __LINE__);
    return nullptr;
}

CError *CAudioVizData::readRecord(CInputStream &stream, CAudioVizData *&record) {
    uint32_t typeId;
    uint32_t size;
    // Entry header: type id first, then the payload size, each a u32.
    if (CError *error = stream.readUInt32(typeId))
        return withLocation(error, kUnit, __LINE__);
    if (CError *error = stream.readUInt32(size))
        return withLocation(error, kUnit, __LINE__);

    CAudioVizData *made = nullptr;
    switch (typeId) {
    case kTypeMeter:
        made = new CAudioVizDataMeter();
        break;
    case kTypeInfo:
        made = new CAudioVizDataInfo();
        break;
    case kTypeSpectrum:
        made = new CAudioVizDataSpectrum();
        break;
    case kTypeRGB:
        made = new CAudioVizDataRGB();
        break;
    default:
        break;
    }
    // The caller's pointer changes only after a complete read, so a failed read leaves it as it
    // was and the partial record is deleted.
    if (made != nullptr) {
        if (CError *error = made->read(stream)) {
            delete made;
            return withLocation(error, kUnit, __LINE__);
        }
        delete record;
        record = made;
        return nullptr;
    }

    // No record type (or no memory for one): the payload is passed over by its size.
    if (size > static_cast<uint32_t>(INT32_MAX))
        return addError(nullptr, kUnit, __LINE__, emptyString,
                        "@tarnstr_CAudioVizData_readRecord_SizeTooLarge Visualisation record size %1 too large.",
                        CString::fromInt64(size));
    // On a stream that knows its length, a payload reaching past the end fails here, before the
    // stream advances.
    if (CError *error = checkBytesLeft(stream, size, __LINE__))
        return error;
    CMemoryBlock scratch;
    auto left = static_cast<int32_t>(size);
    // One scratch area of at most kPiece bytes is reused for every piece. Example: size 150000
    // reads 65536, 65536 and then 18928 bytes into the same area.
    uint8_t *room = scratch.allocate(std::min(left, kPiece));
    while (left > 0) {
        int32_t piece = std::min(left, kPiece);
        if (CError *error = stream.read(room, piece))
            return withLocation(error, kUnit, __LINE__);
        left -= piece;
    }
    // Success with a null pointer tells the caller that the entry had no record type.
    delete record;
    record = nullptr;
    return nullptr;
}

// --- meter ---

CError *CAudioVizDataMeter::write(COutputStream &stream) const {
    // Meter payload: base fields, then real1 and real2, 40 bytes in all.
    if (CError *error = CAudioVizData::write(stream))
        return withLocation(error, kUnit, __LINE__);
    if (CError *error = stream.writeDouble(real1))
        return withLocation(error, kUnit, __LINE__);
    if (CError *error = stream.writeDouble(real2))
        return withLocation(error, kUnit, __LINE__);
    return nullptr;
}

CError *CAudioVizDataMeter::read(CInputStream &stream) {
    if (CError *error = CAudioVizData::read(stream))
        return withLocation(error, kUnit, __LINE__);
    if (CError *error = stream.readDouble(real1))
        return withLocation(error, kUnit, __LINE__);
    if (CError *error = stream.readDouble(real2))
        return withLocation(error, kUnit, __LINE__);
    return nullptr;
}

// --- information ---

CError *CAudioVizDataInfo::write(COutputStream &stream) const {
    if (CError *error = CAudioVizData::write(stream))
        return withLocation(error, kUnit, __LINE__);
    // The text comes before int1, and read keeps that order.
    if (CError *error = stream.writeString(text))
        return withLocation(error, kUnit, __LINE__);
    if (CError *error = stream.writeUInt32(int1))
        return withLocation(error, kUnit, __LINE__);
    return nullptr;
}

CError *CAudioVizDataInfo::read(CInputStream &stream) {
    if (CError *error = CAudioVizData::read(stream))
        return withLocation(error, kUnit, __LINE__);
    if (CError *error = stream.readString(text))
        return withLocation(error, kUnit, __LINE__);
    if (CError *error = stream.readUInt32(int1))
        return withLocation(error, kUnit, __LINE__);
    return nullptr;
}

// --- spectrum ---

CAudioVizDataSpectrum::~CAudioVizDataSpectrum() { freeValues(); }

// m_room is part of the object and is never passed to free; only a heap block is.
void CAudioVizDataSpectrum::freeValues() {
    if (m_values != nullptr && m_values != m_room)
        std::free(m_values);
    m_values = nullptr;
    m_count = 0;
}

// A count of at most kInlineValues uses m_room. Example: 3 stays inline, while 5 mallocs 40 bytes.
// A count of 0 also points at m_room. If malloc fails, freeValues has already run, so the record
// holds no values and a count of 0.
bool CAudioVizDataSpectrum::allocateValues(int32_t count) {
    freeValues();
    if (count <= kInlineValues) {
        m_values = m_room;
    } else {
        m_values = static_cast<double *>(std::malloc(static_cast<size_t>(count) * sizeof(double)));
        if (m_values == nullptr)
            return false;
    }
    m_count = count;
    return true;
}

bool CAudioVizDataSpectrum::setValues(const double *values, int32_t count) {
    // A negative count is treated as 0; the copy is then skipped, so values may be null.
    if (count < 0)
        count = 0;
    if (!allocateValues(count))
        return false;
    if (count > 0)
        std::memcpy(m_values, values, static_cast<size_t>(count) * sizeof(double));
    return true;
}

CError *CAudioVizDataSpectrum::write(COutputStream &stream) const {
    if (CError *error = CAudioVizData::write(stream))
        return withLocation(error, kUnit, __LINE__);
    // The count goes before the run so that read can size the storage before the values arrive.
    if (CError *error = stream.writeUInt32(static_cast<uint32_t>(m_count)))
        return withLocation(error, kUnit, __LINE__);
    if (CError *error = stream.write(m_values, m_count * static_cast<int32_t>(sizeof(double))))
        return withLocation(error, kUnit, __LINE__);
    if (CError *error = stream.writeDouble(real1))
        return withLocation(error, kUnit, __LINE__);
    if (CError *error = stream.writeUInt32(int1))
        return withLocation(error, kUnit, __LINE__);
    if (CError *error = stream.writeUInt32(int2))
        return withLocation(error, kUnit, __LINE__);
    if (CError *error = stream.writeDouble(real2))
        return withLocation(error, kUnit, __LINE__);
    return nullptr;
}

CError *CAudioVizDataSpectrum::read(CInputStream &stream) {
    if (CError *error = CAudioVizData::read(stream))
        return withLocation(error, kUnit, __LINE__);
    uint32_t count;
    if (CError *error = stream.readUInt32(count))
        return withLocation(error, kUnit, __LINE__);

    // The count comes from outside: it must make a byte length that fits a signed 32-bit size and that the
    // stream can still deliver before the old values go or anything is allocated.
    constexpr uint32_t kMaxCount = static_cast<uint32_t>(INT32_MAX) / sizeof(double);
    // kMaxCount is INT32_MAX / 8 = 268435455, and 268435455 × 8 = 2147483640 still fits int32_t. A
    // count of 268435456 is refused.
    if (count > kMaxCount)
        return addError(nullptr, kUnit, __LINE__, emptyString,
                        "@tarnstr_CAudioVizDataSpectrum_read_CountTooLarge Spectrum value count %1 too large.",
                        CString::fromInt64(count));
    const auto bytes = static_cast<int32_t>(count * sizeof(double));
    if (CError *error = checkBytesLeft(stream, static_cast<uint64_t>(bytes), __LINE__))
        return error;

    // A stream of known length has already passed checkBytesLeft, and a run of at most kPiece
    // bytes (8192 values) is small enough to allocate at once.
    if (bytes <= kPiece || stream.bytesLeft() >= 0) {
        if (!allocateValues(static_cast<int32_t>(count)))
            return addError(nullptr, kUnit, __LINE__, emptyString,
                            "@tarnstr_CAudioVizDataSpectrum_read_NoMemory Unable to allocate %1 spectrum values.",
                            CString::fromInt64(count));
        if (CError *error = stream.read(m_values, bytes)) {
            // On a failed read the new storage goes, and the record is left holding no values.
            freeValues();
            return withLocation(error, kUnit, __LINE__);
        }
    } else {
        // A stream that cannot tell its length: the block grows only with bytes that arrived, and ends at
        // exactly the run's size.
        freeValues();
        uint8_t *block = nullptr;
        int32_t capacity = 0;
        int32_t filled = 0;
        while (filled < bytes) {
            int32_t piece = std::min(bytes - filled, kPiece);
            // Capacity doubles but never drops below filled + piece and never exceeds bytes.
            // Example: for 200000 bytes it goes 65536, 131072, then min(262144, 200000) = 200000,
            // and the last piece of 3392 fits without growing.
            if (filled + piece > capacity) {
                capacity = static_cast<int32_t>(
                    std::min<int64_t>(std::max<int64_t>(int64_t{capacity} * 2, filled + piece), bytes));
                auto *grown = static_cast<uint8_t *>(std::realloc(block, static_cast<size_t>(capacity)));
                if (grown == nullptr) {
                    std::free(block);
                    return addError(nullptr, kUnit, __LINE__, emptyString,
                                    "@tarnstr_CAudioVizDataSpectrum_read_NoMemory Unable to allocate %1 spectrum "
                                    "values.",
                                    CString::fromInt64(count));
                }
                block = grown;
            }
            if (CError *error = stream.read(block + filled, piece)) {
                std::free(block);
                return withLocation(error, kUnit, __LINE__);
            }
            filled += piece;
        }
        // Here bytes is above kPiece, so count is above 8192 and the block is never m_room.
        // freeValues later frees it with std::free, which matches realloc.
        m_values = reinterpret_cast<double *>(block);
        m_count = static_cast<int32_t>(count);
    }

    // The trailing scalars follow the run in the order real1, int1, int2, real2, for a total of 52
    // + 8n bytes.
    if (CError *error = stream.readDouble(real1))
        return withLocation(error, kUnit, __LINE__);
    if (CError *error = stream.readUInt32(int1))
        return withLocation(error, kUnit, __LINE__);
    if (CError *error = stream.readUInt32(int2))
        return withLocation(error, kUnit, __LINE__);
    if (CError *error = stream.readDouble(real2))
        return withLocation(error, kUnit, __LINE__);
    return nullptr;
}

// --- colour ---

CError *CAudioVizDataRGB::write(COutputStream &stream) const {
    if (CError *error = CAudioVizData::write(stream))
        return withLocation(error, kUnit, __LINE__);
    // Colour payload: base fields, then red, green and blue, 48 bytes.
    if (CError *error = stream.writeDouble(red))
        return withLocation(error, kUnit, __LINE__);
    if (CError *error = stream.writeDouble(green))
        return withLocation(error, kUnit, __LINE__);
    if (CError *error = stream.writeDouble(blue))
        return withLocation(error, kUnit, __LINE__);
    return nullptr;
}

CError *CAudioVizDataRGB::read(CInputStream &stream) {
    if (CError *error = CAudioVizData::read(stream))
        return withLocation(error, kUnit, __LINE__);
    if (CError *error = stream.readDouble(red))
        return withLocation(error, kUnit, __LINE__);
    if (CError *error = stream.readDouble(green))
        return withLocation(error, kUnit, __LINE__);
    if (CError *error = stream.readDouble(blue))
        return withLocation(error, kUnit, __LINE__);
    return nullptr;
}

} // namespace tarn
