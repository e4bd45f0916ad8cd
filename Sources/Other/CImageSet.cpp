/*
 * Reads and writes an image set in a versioned stream form: a version, a counted list of named
 * ranges, then a counted list of index and image pairs. Reading clears the set, checks each count
 * against the bytes left, and places each image at its index, growing the sparse array as needed.
 * Writing emits the ranges in map order and only the present images, each with its index, so
 * reading the result rebuilds the same slots.
 */
#include "Other/CImageSet.h"

#include "Core/CInputStream.h"
#include "Core/COutputStream.h"

#include <cstdlib>

namespace tarn {

namespace {

const char kUnit[] = "Sources/Other/CImageSet";

// Smallest stream forms: a range is an empty name and two indices, an image an index and a layer count.
constexpr int64_t kRangeBytes = 12;
constexpr int64_t kImageBytes = 8;

// A record count from the stream, refused when the bytes left cannot hold that many records.
CError *checkCount(CInputStream &stream, uint32_t count, int64_t recordBytes, const char *what, int32_t line) {
    // A negative byte count skips the check. Dividing instead of multiplying keeps count times
    // size from overflowing: with 100 bytes left and 12-byte ranges, at most 8 are allowed, so a
    // count of 9 fails.
    const int64_t left = stream.bytesLeft();
    if (left >= 0 && count > left / recordBytes)
        return addError(nullptr, kUnit, line, emptyString,
                        "@tarnstr_CImageSet_read_CountError Image set declares %1 %2, more than the %3 bytes left "
                        "can hold.",
                        CString::fromInt64(count), CString(what), CString::fromInt64(left));
    return nullptr;
}

} // namespace

CImageSet::~CImageSet() = default;

uint32_t CImageSet::getTypeTag() const { return kTypeTag; }

void CImageSet::clear() {
    images.clear();
    ranges.clear();
}

CError *CImageSet::read(CInputStream &stream) {
    clear();
    uint32_t version;
    if (CError *error = stream.readUInt32(version))
        return withLocation(error, kUnit, __LINE__);
    // Any version other than 1 leaves the set empty and reports success.
    if (version != 1)
        return nullptr;

    uint32_t rangeCount;
    if (CError *error = stream.readUInt32(rangeCount))
        return withLocation(error, kUnit, __LINE__);
    if (CError *error = checkCount(stream, rangeCount, kRangeBytes, "ranges", __LINE__))
        return error;
    for (uint32_t i = 0; i < rangeCount; ++i) {
        CString name;
        uint32_t first, last;
        if (CError *error = stream.readString(name))
            return withLocation(error, kUnit, __LINE__);
        if (CError *error = stream.readUInt32(first))
            return withLocation(error, kUnit, __LINE__);
        if (CError *error = stream.readUInt32(last))
            return withLocation(error, kUnit, __LINE__);
        // A repeated name keeps the later range.
        ranges.findOrInsert(name)->value = {static_cast<int32_t>(first), static_cast<int32_t>(last)};
    }

    uint32_t imageCount;
    if (CError *error = stream.readUInt32(imageCount))
        return withLocation(error, kUnit, __LINE__);
    if (CError *error = checkCount(stream, imageCount, kImageBytes, "images", __LINE__))
        return error;
    for (uint32_t i = 0; i < imageCount; ++i) {
        uint32_t index;
        if (CError *error = stream.readUInt32(index))
            return withLocation(error, kUnit, __LINE__);
        // The bound keeps the slot within int32 and the array at most 65536 entries.
        if (index >= kIndexLimit)
            return addError(nullptr, kUnit, __LINE__, emptyString,
                            "@tarnstr_CImageSet_read_IndexOutOfRange Image index %1 out of range (at most %2).",
                            CString::fromInt64(index), CString::fromInt64(kIndexLimit - 1));
        auto *image = new CImage();
        if (image == nullptr)
            std::abort();
        // On failure the new image is freed and never stored.
        if (CError *error = image->read(stream)) {
            delete image;
            return withLocation(error, kUnit, __LINE__);
        }
        const auto slot = static_cast<int32_t>(index);
        // Growing to slot + 1 makes room for the index: index 5 into an empty array gives six
        // entries.
        if (slot >= images.count())
            images.resize(slot + 1);
        // A repeated index replaces the earlier image.
        delete images[slot];
        images[slot] = image;
    }
    return nullptr;
}

CError *CImageSet::write(COutputStream &stream) const {
    if (CError *error = stream.writeUInt32(1))
        return withLocation(error, kUnit, __LINE__);
    // Range ends go out as unsigned 32-bit values, the reverse of read's casts.
    if (CError *error = stream.writeUInt32(static_cast<uint32_t>(ranges.count())))
        return withLocation(error, kUnit, __LINE__);
    for (const auto &node : ranges) {
        if (CError *error = stream.writeString(node.key))
            return withLocation(error, kUnit, __LINE__);
        if (CError *error = stream.writeUInt32(static_cast<uint32_t>(node.value.first)))
            return withLocation(error, kUnit, __LINE__);
        if (CError *error = stream.writeUInt32(static_cast<uint32_t>(node.value.last)))
            return withLocation(error, kUnit, __LINE__);
    }
    // The count written must match the records that follow, so null slots are not counted: entries
    // image, null, image write a count of 2.
    uint32_t present = 0;
    for (const CImage *image : images)
        present += image != nullptr ? 1 : 0;
    if (CError *error = stream.writeUInt32(present))
        return withLocation(error, kUnit, __LINE__);
    // Each image goes out with its own index, so gaps survive the round trip.
    for (int32_t index = 0; index < images.count(); ++index) {
        if (images[index] == nullptr)
            continue;
        if (CError *error = stream.writeUInt32(static_cast<uint32_t>(index)))
            return withLocation(error, kUnit, __LINE__);
        if (CError *error = images[index]->write(stream))
            return withLocation(error, kUnit, __LINE__);
    }
    return nullptr;
}

} // namespace tarn
