#include "Other/CBrush.h"

#include "Core/CArray.h"
#include "Core/CDataSet.h"
#include "Core/CInputStream.h"
#include "Core/COutputStream.h"
#include "Core/CString.h"

#include <cmath>
#include <cstdint>

namespace tarn {

namespace {

const char *const kUnit = "Sources/Other/CBrush";

// Strokes place stamps in fixed point with 22 fractional bits and shift positions by 22 - b.
constexpr uint32_t kMaxSubPixelBits = 22;

} // namespace

void CBrush::clearStamps() {
    stampCopy.clear();
    stampReference = nullptr;
    stampSize = 0;
    size = 0.0;
    centreOffset = 0.0;
    subPixelBits = 0;
}

CError *CBrush::read(CInputStream &stream) {
    clearStamps();
    // A brush that fails is left without stamps, so it can never reach a stroke half read.
    CError *error = readRecord(stream);
    if (error != nullptr)
        clearStamps();
    return error;
}

CError *CBrush::checkVariant(uint32_t bits, uint32_t stampSide, double offset, uint32_t stampBytes) {
    if (stampSide > INT32_MAX)
        return addError(nullptr, kUnit, __LINE__, emptyString,
                        "@tarnstr_CBrush_read_StampSize Brush stamp size %1 is out of range.",
                        CString::fromInt64(stampSide));
    if (!std::isfinite(offset))
        return addError(nullptr, kUnit, __LINE__, emptyString,
                        "@tarnstr_CBrush_read_CentreOffset Brush centre offset is not a finite number.");
    // 2^(2b) stamps of k x k bytes each, in 64 bits: k x k stays below 2^62, and the shift is only taken when
    // the product can still come out at a 32-bit count.
    const uint64_t stampArea = static_cast<uint64_t>(stampSide) * stampSide;
    const bool fits = stampArea <= (UINT64_C(0xFFFFFFFF) >> (2 * bits));
    if (!fits || (stampArea << (2 * bits)) != stampBytes)
        return addError(nullptr, kUnit, __LINE__, emptyString,
                        "@tarnstr_CBrush_read_StampBytes Brush stamp table of %1 bytes does not hold 2^(2 x %2) "
                        "stamps of %3 x %3 bytes.",
                        CString::fromInt64(stampBytes), CString::fromInt64(bits), CString::fromInt64(stampSide));
    // Streams and blocks count in signed 32 bits.
    if (stampBytes > INT32_MAX)
        return addError(nullptr, kUnit, __LINE__, emptyString,
                        "@tarnstr_CBrush_read_StampTableTooLarge Brush stamp table of %1 bytes is too large.",
                        CString::fromInt64(stampBytes));
    return nullptr;
}

CError *CBrush::readRecord(CInputStream &stream) {
    double nominal = 0.0;
    if (CError *error = stream.readDouble(nominal))
        return withLocation(error, kUnit, __LINE__);
    uint32_t bits = 0;
    if (CError *error = stream.readUInt32(bits))
        return withLocation(error, kUnit, __LINE__);
    if (bits > kMaxSubPixelBits)
        return addError(nullptr, kUnit, __LINE__, emptyString,
                        "@tarnstr_CBrush_read_SubPixelBits Brush sub-pixel bits %1 exceed the limit of 22.",
                        CString::fromInt64(bits));
    if (!std::isfinite(nominal))
        return addError(nullptr, kUnit, __LINE__, emptyString,
                        "@tarnstr_CBrush_read_Size Brush size is not a finite number.");
    size = nominal;
    subPixelBits = bits;

    uint32_t variantCount = 0;
    if (CError *error = stream.readUInt32(variantCount))
        return withLocation(error, kUnit, __LINE__);
    // The scales are kept as they arrive: a count larger than the data fails at its end, unallocated.
    CArray<double> scales;
    for (uint32_t i = 0; i < variantCount; ++i) {
        double scale = 0.0;
        if (CError *error = stream.readDouble(scale))
            return withLocation(error, kUnit, __LINE__);
        scales.append(scale);
    }
    const int32_t chosen = chooseScaleVariant(scales.data(), scales.count());

    for (int32_t i = 0; i < scales.count(); ++i) {
        uint32_t side = 0;
        if (CError *error = stream.readUInt32(side))
            return withLocation(error, kUnit, __LINE__);
        double offset = 0.0;
        if (CError *error = stream.readDouble(offset))
            return withLocation(error, kUnit, __LINE__);

        // Embedded stamps are used in place: the table begins after its u32 length.
        const uint8_t *inPlace = i == chosen ? stream.getData() : nullptr;
        if (i == chosen && inPlace == nullptr) {
            // readBlob grows its storage only with bytes that arrived; the table is checked once it is whole.
            if (CError *error = stream.readBlob(stampCopy))
                return withLocation(error, kUnit, __LINE__);
            if (CError *error = checkVariant(bits, side, offset, static_cast<uint32_t>(stampCopy.size())))
                return error;
        } else {
            uint32_t stampBytes = 0;
            if (CError *error = stream.readUInt32(stampBytes))
                return withLocation(error, kUnit, __LINE__);
            if (CError *error = checkVariant(bits, side, offset, stampBytes))
                return error;
            // Some streams skip past their end without complaint; a table the data cannot hold is damage even
            // where it is never used.
            const int64_t left = stream.bytesLeft();
            if (left >= 0 && stampBytes > left)
                return addError(nullptr, kUnit, __LINE__, emptyString,
                                "@tarnstr_CBrush_read_StampsBeyondEnd Brush stamp table of %1 bytes is longer than "
                                "the %2 bytes left.",
                                CString::fromInt64(stampBytes), CString::fromInt64(left));
            if (CError *error = stream.consume(static_cast<int32_t>(stampBytes)))
                return withLocation(error, kUnit, __LINE__);
            // An empty table is no table: the brush then has no stamps at all.
            if (inPlace != nullptr && stampBytes > 0)
                stampReference = inPlace + 4;
        }
        if (i == chosen) {
            stampSize = static_cast<int32_t>(side);
            centreOffset = offset;
        }
    }
    return nullptr;
}

CError *CBrush::write(COutputStream &stream) const {
    if (CError *error = stream.writeDouble(size))
        return withLocation(error, kUnit, __LINE__);
    if (CError *error = stream.writeUInt32(subPixelBits))
        return withLocation(error, kUnit, __LINE__);
    if (CError *error = stream.writeUInt32(static_cast<uint32_t>(variants.count())))
        return withLocation(error, kUnit, __LINE__);
    for (const auto &entry : variants)
        if (CError *error = stream.writeDouble(entry.key))
            return withLocation(error, kUnit, __LINE__);
    const CBrushVariant none{};
    for (const auto &entry : variants) {
        const CBrushVariant &variant = entry.value != nullptr ? *entry.value : none;
        if (CError *error = stream.writeUInt32(static_cast<uint32_t>(variant.stampSize)))
            return withLocation(error, kUnit, __LINE__);
        if (CError *error = stream.writeDouble(variant.centreOffset))
            return withLocation(error, kUnit, __LINE__);
        if (CError *error = stream.writeUInt32(static_cast<uint32_t>(variant.stamps.size())))
            return withLocation(error, kUnit, __LINE__);
        if (!variant.stamps.isEmpty())
            if (CError *error = stream.write(variant.stamps.data(), variant.stamps.size()))
                return withLocation(error, kUnit, __LINE__);
    }
    return nullptr;
}

} // namespace tarn
