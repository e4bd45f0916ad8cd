#include "Other/CImageLayer.h"

#include "Core/ByteOrder.h"
#include "Core/CArray.h"
#include "Core/CDataSet.h"
#include "Core/CInputStream.h"
#include "Core/COutputStream.h"
#include "Core/CString.h"
#include "Core/PoolAlloc.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace tarn {

namespace {

const char kUnit[] = "Sources/Other/CImageLayer";

// Longest run one code can hold, and the growth step of the encoder's output.
constexpr int32_t kMaxRun = 8191;
constexpr int64_t kOutputStep = 8192;
// Largest size, offset and advance a layer may carry: the frame buffer adds them to positions in 32 bits.
constexpr int64_t kMaxExtent = 32767;
// Smallest stream form of one scale variant: its scale and a record with an empty pixel block.
constexpr int64_t kVariantBytes = 8 + 36;
// Probes of the first colour index.
constexpr int32_t kColorProbes = 10;

// Bytes per pixel of a run's payload: none for transparent runs, all channels for partly transparent ones,
// all but the alpha for opaque ones.
int64_t payloadBytes(uint32_t type, uint32_t channels) { return type == 1 ? channels : (type == 2 ? channels - 1 : 0); }

// Reads the byte count of a pixel block and steps over the block. A count beyond the bytes left fails here:
// a file stream would step past its end without complaint.
CError *skipPixels(CInputStream &stream, uint32_t &count) {
    if (CError *error = stream.readUInt32(count))
        return withLocation(error, kUnit, __LINE__);
    const int64_t left = stream.bytesLeft();
    if (left >= 0 && count > left)
        return addError(nullptr, kUnit, __LINE__, emptyString,
                        "@tarnstr_CImageLayer_read_PixelsTooLong Pixel block of %1 bytes in image layer, more "
                        "than the %2 bytes left.",
                        CString::fromInt64(count), CString::fromInt64(left));
    for (int64_t rest = count; rest > 0;) {
        const int32_t piece = rest > INT32_MAX ? INT32_MAX : static_cast<int32_t>(rest);
        if (CError *error = stream.consume(piece))
            return withLocation(error, kUnit, __LINE__);
        rest -= piece;
    }
    return nullptr;
}

// The chosen variant's geometry: sizes and offsets that the frame buffer can add in 32 bits, and a finite
// advance that the text engine can turn into whole pixels.
CError *checkGeometry(const CImageLayer &layer) {
    if (layer.channels != 1 && layer.channels != 2 && layer.channels != 4)
        return addError(nullptr, kUnit, __LINE__, emptyString,
                        "@tarnstr_CImageLayer_read_InvalidChannels Invalid channel count %1 in image layer.",
                        CString::fromInt64(layer.channels));
    const bool sizesFit = layer.width <= kMaxExtent && layer.height <= kMaxExtent && layer.pixelWidth <= kMaxExtent &&
                          layer.pixelHeight <= kMaxExtent;
    const bool offsetsFit = layer.offsetX >= -kMaxExtent && layer.offsetX <= kMaxExtent &&
                            layer.offsetY >= -kMaxExtent && layer.offsetY <= kMaxExtent;
    if (!sizesFit || !offsetsFit)
        return addError(nullptr, kUnit, __LINE__, emptyString,
                        "@tarnstr_CImageLayer_read_InvalidGeometry Image layer geometry out of range (size %1 x "
                        "%2, pixels %3 x %4 at %5).",
                        CString::fromInt64(layer.width), CString::fromInt64(layer.height),
                        CString::fromInt64(layer.pixelWidth), CString::fromInt64(layer.pixelHeight),
                        CString::fromInt64(layer.offsetX) + ", " + CString::fromInt64(layer.offsetY));
    if (!(std::fabs(layer.advance) <= static_cast<double>(kMaxExtent)))
        return addError(nullptr, kUnit, __LINE__, emptyString,
                        "@tarnstr_CImageLayer_read_InvalidAdvance Invalid advance %1 in image layer.",
                        CString::fromReal(layer.advance, 2));
    return nullptr;
}

// Walks the coded block once, as a decoder would, so that drawing can trust it: the row table and every row
// lie inside the block, each drawn row's runs add up to exactly the pixel width, and every payload lies
// inside the block.
CError *checkCodedBlock(const uint8_t *block, int64_t size, uint32_t channels, uint32_t pixelWidth,
                        uint32_t pixelHeight) {
    const uint32_t rowCount = size >= 2 ? loadLE16(block) : 0;
    const int64_t tableEnd = 2 + 4 * static_cast<int64_t>(rowCount);
    if (size < 2 || tableEnd > size)
        return addError(nullptr, kUnit, __LINE__, emptyString,
                        "@tarnstr_CImageLayer_read_TableOutside The %1 bytes of coded pixels cannot hold their row "
                        "table.",
                        CString::fromInt64(size));
    if (rowCount != pixelHeight)
        return addError(nullptr, kUnit, __LINE__, emptyString,
                        "@tarnstr_CImageLayer_read_RowCount Row count %1 of the coded pixels differs from the pixel "
                        "height %2.",
                        CString::fromInt64(rowCount), CString::fromInt64(pixelHeight));
    for (uint32_t row = 0; row < rowCount; ++row) {
        const int64_t offset = loadLE32(block + 2 + 4 * static_cast<int64_t>(row));
        if (offset == 0)
            continue;
        if (offset < tableEnd || offset >= size)
            return addError(nullptr, kUnit, __LINE__, emptyString,
                            "@tarnstr_CImageLayer_read_RowOutside Row %1 of the coded pixels starts outside its %2 "
                            "bytes (offset %3).",
                            CString::fromInt64(row), CString::fromInt64(size), CString::fromInt64(offset));
        int64_t position = offset;
        int64_t pixels = 0;
        while (pixels < pixelWidth) {
            if (position >= size)
                break;
            uint32_t code = block[position++];
            if ((code & 4) != 0) {
                if (position >= size)
                    break;
                code |= static_cast<uint32_t>(block[position++]) << 8;
            }
            const uint32_t type = code & 3;
            if (type == 3)
                return addError(nullptr, kUnit, __LINE__, emptyString,
                                "@tarnstr_CImageLayer_read_RunType Row %1 of the coded pixels holds a run of type 3.",
                                CString::fromInt64(row));
            const int64_t length = code >> 3;
            const int64_t payload = length * payloadBytes(type, channels);
            if (payload > size - position)
                break;
            position += payload;
            pixels += length;
        }
        if (pixels != pixelWidth)
            return addError(nullptr, kUnit, __LINE__, emptyString,
                            "@tarnstr_CImageLayer_read_RowWidth The runs of row %1 of the coded pixels do not code "
                            "exactly %2 pixels inside the block.",
                            CString::fromInt64(row), CString::fromInt64(pixelWidth));
    }
    return nullptr;
}

// A ramp index sampled from the first drawn row for the frame fill: the byte two past the first code of type
// 1 or 2 among ten probes two bytes apart; 255 without rows, 128 without a hit or when a probe would leave
// the block.
int32_t sampleFirstColorIndex(const uint8_t *block, int64_t size) {
    if (size < 2 || loadLE16(block) == 0)
        return 255;
    if (size < 6)
        return 128;
    int64_t q = loadLE32(block + 2);
    for (int32_t probe = 0; probe < kColorProbes; ++probe, q += 2) {
        if (q >= size)
            return 128;
        const uint32_t type = block[q] & 3;
        if (type == 1 || type == 2)
            return q + 2 < size ? block[q + 2] : 128;
    }
    return 128;
}

// The encoder's output: a pool block that grows by whole steps ahead of each write.
class CodedOutput {
public:
    explicit CodedOutput(int64_t tableEnd) : m_size(tableEnd) { reserve(tableEnd); }
    ~CodedOutput() { poolFree(m_data); }
    CodedOutput(const CodedOutput &) = delete;
    CodedOutput &operator=(const CodedOutput &) = delete;

    void reserve(int64_t end) {
        if (end <= m_capacity)
            return;
        m_capacity = m_capacity == 0 && end <= kOutputStep ? kOutputStep : end + kOutputStep;
        m_data = static_cast<uint8_t *>(poolRealloc(m_data, static_cast<uint64_t>(m_capacity)));
        if (m_data == nullptr)
            std::abort();
    }
    uint8_t *at(int64_t offset) { return m_data + offset; }
    int64_t size() const { return m_size; }
    void append(const uint8_t *bytes, int64_t count) {
        reserve(m_size + count);
        if (count > 0)
            std::memcpy(m_data + m_size, bytes, static_cast<size_t>(count));
        m_size += count;
    }
    // Hands the bytes written to the block, cut to their count.
    void moveInto(CMemoryBlock &block) {
        m_data = static_cast<uint8_t *>(poolRealloc(m_data, static_cast<uint64_t>(m_size)));
        if (m_data == nullptr)
            std::abort();
        block.adopt(m_data, static_cast<int32_t>(m_size));
        m_data = nullptr;
        m_capacity = 0;
    }

private:
    uint8_t *m_data = nullptr;
    int64_t m_capacity = 0;
    int64_t m_size;
};

} // namespace

void CImageLayer::clear() {
    pixels.clear();
    streamPixels = nullptr;
    streamPixelBytes = 0;
    width = 0;
    height = 0;
    advance = 0.0;
    offsetX = 0;
    offsetY = 0;
    pixelWidth = 0;
    pixelHeight = 0;
}

CError *CImageLayer::read(CInputStream &stream) {
    clear();
    firstColorIndex = 128;
    if (CError *error = stream.readUInt32(colorSlot))
        return withLocation(error, kUnit, __LINE__);
    if (CError *error = stream.readUInt32(channels))
        return withLocation(error, kUnit, __LINE__);
    uint32_t variantCount;
    if (CError *error = stream.readUInt32(variantCount))
        return withLocation(error, kUnit, __LINE__);
    const int64_t left = stream.bytesLeft();
    if (left >= 0 && static_cast<int64_t>(variantCount) > left / kVariantBytes)
        return addError(nullptr, kUnit, __LINE__, emptyString,
                        "@tarnstr_CImageLayer_read_CountError Image layer declares %1 scale variants, more than the "
                        "%2 bytes left can hold.",
                        CString::fromInt64(variantCount), CString::fromInt64(left));

    // The scales grow with the bytes that arrive, never with the count alone.
    CArray<double, 32> scales;
    for (uint32_t i = 0; i < variantCount; ++i) {
        double scale;
        if (CError *error = stream.readDouble(scale))
            return withLocation(error, kUnit, __LINE__);
        scales.append(scale);
    }
    const int32_t chosen = chooseScaleVariant(scales.data(), scales.count());

    for (int32_t i = 0; i < scales.count(); ++i) {
        uint32_t variantWidth, variantHeight, variantOffsetX, variantOffsetY, variantPixelWidth, variantPixelHeight;
        double variantAdvance;
        if (CError *error = stream.readUInt32(variantWidth))
            return withLocation(error, kUnit, __LINE__);
        if (CError *error = stream.readUInt32(variantHeight))
            return withLocation(error, kUnit, __LINE__);
        if (CError *error = stream.readDouble(variantAdvance))
            return withLocation(error, kUnit, __LINE__);
        if (CError *error = stream.readUInt32(variantOffsetX))
            return withLocation(error, kUnit, __LINE__);
        if (CError *error = stream.readUInt32(variantOffsetY))
            return withLocation(error, kUnit, __LINE__);
        if (CError *error = stream.readUInt32(variantPixelWidth))
            return withLocation(error, kUnit, __LINE__);
        if (CError *error = stream.readUInt32(variantPixelHeight))
            return withLocation(error, kUnit, __LINE__);
        if (i != chosen) {
            uint32_t skipped;
            if (CError *error = skipPixels(stream, skipped))
                return withLocation(error, kUnit, __LINE__);
            continue;
        }
        width = variantWidth;
        height = variantHeight;
        advance = variantAdvance;
        offsetX = static_cast<int32_t>(variantOffsetX);
        offsetY = static_cast<int32_t>(variantOffsetY);
        pixelWidth = variantPixelWidth;
        pixelHeight = variantPixelHeight;
        // Embedded bytes live as long as the program: refer to them in place. Any other stream gets copied.
        if (const uint8_t *inPlace = stream.getData()) {
            uint32_t count;
            if (CError *error = skipPixels(stream, count))
                return withLocation(error, kUnit, __LINE__);
            streamPixels = inPlace + 4;
            streamPixelBytes = static_cast<int32_t>(count);
        } else if (CError *error = stream.readBlob(pixels)) {
            return withLocation(error, kUnit, __LINE__);
        }
    }

    if (chosen < 0)
        return nullptr;
    // Checked once here, so that drawing can walk the block without checks of its own.
    CError *error = checkGeometry(*this);
    if (error == nullptr)
        error = checkCodedBlock(codedPixels(), codedSize(), channels, pixelWidth, pixelHeight);
    if (error != nullptr) {
        clear();
        return withLocation(error, kUnit, __LINE__);
    }
    firstColorIndex = sampleFirstColorIndex(codedPixels(), codedSize());
    return nullptr;
}

CError *CImageLayer::write(COutputStream &stream) const {
    if (CError *error = stream.writeUInt32(colorSlot))
        return withLocation(error, kUnit, __LINE__);
    if (CError *error = stream.writeUInt32(channels))
        return withLocation(error, kUnit, __LINE__);
    if (CError *error = stream.writeUInt32(static_cast<uint32_t>(variants.count())))
        return withLocation(error, kUnit, __LINE__);
    for (const auto &node : variants)
        if (CError *error = stream.writeDouble(node.key))
            return withLocation(error, kUnit, __LINE__);
    for (const auto &node : variants) {
        const CImageLayerVariant &variant = *node.value;
        if (CError *error = stream.writeUInt32(variant.width))
            return withLocation(error, kUnit, __LINE__);
        if (CError *error = stream.writeUInt32(variant.height))
            return withLocation(error, kUnit, __LINE__);
        if (CError *error = stream.writeDouble(variant.advance))
            return withLocation(error, kUnit, __LINE__);
        if (CError *error = stream.writeUInt32(static_cast<uint32_t>(variant.offsetX)))
            return withLocation(error, kUnit, __LINE__);
        if (CError *error = stream.writeUInt32(static_cast<uint32_t>(variant.offsetY)))
            return withLocation(error, kUnit, __LINE__);
        if (CError *error = stream.writeUInt32(variant.pixelWidth))
            return withLocation(error, kUnit, __LINE__);
        if (CError *error = stream.writeUInt32(variant.pixelHeight))
            return withLocation(error, kUnit, __LINE__);
        if (CError *error = stream.writeUInt32(static_cast<uint32_t>(variant.pixels.size())))
            return withLocation(error, kUnit, __LINE__);
        if (!variant.pixels.isEmpty())
            if (CError *error = stream.write(variant.pixels.data(), variant.pixels.size()))
                return withLocation(error, kUnit, __LINE__);
    }
    return nullptr;
}

void CImageLayer::encode(CImageLayer &layer, double scale, uint32_t colorSlot, const uint8_t *sourcePixels,
                         int32_t pixelWidth, int32_t pixelHeight, int32_t bitsPerPixel, int32_t offsetX,
                         int32_t offsetY, int32_t addWidth, int32_t addHeight, double advance, uint32_t channels,
                         bool intoVariants) {
    // Only the three pixel forms exist, and a NaN scale would match any key of the variant map.
    if (channels < 1 || channels > 4 || (intoVariants && std::isnan(scale)))
        return;
    const int64_t columns = pixelWidth > 0 ? pixelWidth : 0;
    const int64_t rows = pixelHeight > 0 ? pixelHeight : 0;
    const int32_t sourceBytes = bitsPerPixel / 8;
    const bool hasAlpha = bitsPerPixel == 32;

    const int64_t tableEnd = 2 + 4 * rows;
    CodedOutput output(tableEnd);
    output.at(0)[0] = static_cast<uint8_t>(rows);
    output.at(0)[1] = static_cast<uint8_t>(rows >> 8);
    auto *runBuffer = static_cast<uint8_t *>(poolAlloc(static_cast<uint64_t>(channels) * kMaxRun));
    if (runBuffer == nullptr)
        std::abort();

    // The pending run: its type carries over from one row to the next, so a row that begins with another
    // type than the row above ended with starts with a zero-length run of that type.
    uint32_t runType = 0;
    int32_t runLength = 0;
    int64_t runBytes = 0;
    auto flush = [&](int64_t row) {
        if (runType != 0 || runLength != 0) {
            uint8_t code[2];
            int64_t codeBytes = 1;
            if (runLength <= 31) {
                code[0] = static_cast<uint8_t>(runType + 8 * static_cast<uint32_t>(runLength));
            } else {
                const uint32_t value = runType + 4 + 8 * static_cast<uint32_t>(runLength);
                code[0] = static_cast<uint8_t>(value);
                code[1] = static_cast<uint8_t>(value >> 8);
                codeBytes = 2;
            }
            output.reserve(output.size() + codeBytes + runBytes);
            output.append(code, codeBytes);
            output.append(runBuffer, runBytes);
        }
        // A wholly transparent row is not drawn; its code stays in the block unreferenced.
        if (runType == 0 && runLength == columns)
            storeLE32(output.at(2 + 4 * row), 0);
        runLength = 0;
        runBytes = 0;
    };

    for (int64_t row = 0; row < rows; ++row) {
        storeLE32(output.at(2 + 4 * row), static_cast<uint32_t>(output.size()));
        runLength = 0;
        runBytes = 0;
        for (int64_t column = 0; column < columns; ++column) {
            const uint8_t *pixel = sourcePixels + (row * columns + column) * sourceBytes;
            const uint8_t alpha = hasAlpha ? pixel[3] : 255;
            const uint32_t type = alpha < 4 ? 0 : (alpha > 248 ? 2 : 1);
            if (type != runType || runLength == kMaxRun) {
                flush(row);
                runType = type;
            }
            // Colour bytes that the source pixel does not have read as 0.
            if (type != 0)
                for (uint32_t i = 0; i + 1 < channels; ++i)
                    runBuffer[runBytes++] = static_cast<int32_t>(i) < sourceBytes ? pixel[i] : 0;
            if (type == 1)
                runBuffer[runBytes++] = alpha;
            ++runLength;
        }
        flush(row);
    }
    poolFree(runBuffer);

    CMemoryBlock block;
    output.moveInto(block);
    const auto nominalWidth = static_cast<uint32_t>(static_cast<int64_t>(pixelWidth) + addWidth);
    const auto nominalHeight = static_cast<uint32_t>(static_cast<int64_t>(pixelHeight) + addHeight);
    // Rounded as a double: NaN and huge advances stay what they are instead of overflowing an integer.
    const double wholeAdvance = roundHalfAway(advance);
    // The chosen variant and a stored variant carry the same geometry fields.
    auto place = [&](auto &target) {
        target.pixels = std::move(block);
        target.width = nominalWidth;
        target.height = nominalHeight;
        target.advance = wholeAdvance;
        target.offsetX = offsetX;
        target.offsetY = offsetY;
        target.pixelWidth = static_cast<uint32_t>(pixelWidth);
        target.pixelHeight = static_cast<uint32_t>(pixelHeight);
    };
    if (intoVariants) {
        auto *node = layer.variants.findOrInsert(scale);
        if (node->value == nullptr)
            node->value = new CImageLayerVariant();
        place(*node->value);
    } else {
        place(layer);
        layer.streamPixels = nullptr;
        layer.streamPixelBytes = 0;
    }
    layer.colorSlot = colorSlot;
    layer.channels = channels;
}

} // namespace tarn
