#pragma once
// Image-set and font streams written byte by byte, independently of the framework's writers, so that the
// readers' tests can hold damaged and hostile data as well as good data.
#include "Support/DescriptionBytes.h"
#include "Support/PresetBytes.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace tarn::test {

// One scale variant of a layer record; pixelBytes, when not -1, replaces the true byte count of the pixels.
struct VariantBytes {
    double scale = 1.0;
    uint32_t width = 1;
    uint32_t height = 1;
    double advance = 0.0;
    int32_t offsetX = 0;
    int32_t offsetY = 0;
    uint32_t pixelWidth = 1;
    uint32_t pixelHeight = 1;
    Bytes pixels;
    int64_t pixelBytes = -1;
};

// A coded block from the run data of its rows, top first; an empty row gets offset 0. rowCount, when not
// -1, replaces the number of rows in the header.
inline Bytes codedBlock(const std::vector<Bytes> &rows, int32_t rowCount = -1) {
    Bytes out;
    putU16(out, rowCount >= 0 ? static_cast<uint32_t>(rowCount) : static_cast<uint32_t>(rows.size()));
    uint32_t offset = static_cast<uint32_t>(2 + 4 * rows.size());
    for (const Bytes &row : rows) {
        putU32(out, row.empty() ? 0 : offset);
        offset += static_cast<uint32_t>(row.size());
    }
    for (const Bytes &row : rows)
        putBytes(out, row);
    return out;
}

inline Bytes layerRecord(uint32_t colorSlot, uint32_t channels, const std::vector<VariantBytes> &variants,
                         int64_t variantCount = -1) {
    Bytes out;
    putU32(out, colorSlot);
    putU32(out, channels);
    putU32(out, variantCount >= 0 ? static_cast<uint32_t>(variantCount) : static_cast<uint32_t>(variants.size()));
    for (const VariantBytes &v : variants)
        putDouble(out, v.scale);
    for (const VariantBytes &v : variants) {
        putU32(out, v.width);
        putU32(out, v.height);
        putDouble(out, v.advance);
        putU32(out, static_cast<uint32_t>(v.offsetX));
        putU32(out, static_cast<uint32_t>(v.offsetY));
        putU32(out, v.pixelWidth);
        putU32(out, v.pixelHeight);
        putU32(out, v.pixelBytes >= 0 ? static_cast<uint32_t>(v.pixelBytes) : static_cast<uint32_t>(v.pixels.size()));
        putBytes(out, v.pixels);
    }
    return out;
}

inline Bytes imageRecord(uint32_t index, const std::vector<Bytes> &layers, int64_t layerCount = -1) {
    Bytes out;
    putU32(out, index);
    putU32(out, layerCount >= 0 ? static_cast<uint32_t>(layerCount) : static_cast<uint32_t>(layers.size()));
    for (const Bytes &layer : layers)
        putBytes(out, layer);
    return out;
}

struct RangeBytes {
    std::string name;
    uint32_t first;
    uint32_t last;
};

// Version 1 with the ranges and the image records; the counts, when not -1, replace the true ones.
inline Bytes imageSetStream(const std::vector<RangeBytes> &ranges, const std::vector<Bytes> &images,
                            int64_t rangeCount = -1, int64_t imageCount = -1) {
    Bytes out;
    putU32(out, 1);
    putU32(out, rangeCount >= 0 ? static_cast<uint32_t>(rangeCount) : static_cast<uint32_t>(ranges.size()));
    for (const RangeBytes &range : ranges) {
        putText(out, range.name);
        putU32(out, range.first);
        putU32(out, range.last);
    }
    putU32(out, imageCount >= 0 ? static_cast<uint32_t>(imageCount) : static_cast<uint32_t>(images.size()));
    for (const Bytes &image : images)
        putBytes(out, image);
    return out;
}

// Version 1, the glyph image set, then line height, line gap and descent.
inline Bytes fontStream(const Bytes &glyphs, int32_t lineHeight, int32_t lineGap, int32_t descent) {
    Bytes out;
    putU32(out, 1);
    putBytes(out, glyphs);
    putU32(out, static_cast<uint32_t>(lineHeight));
    putU32(out, static_cast<uint32_t>(lineGap));
    putU32(out, static_cast<uint32_t>(descent));
    return out;
}

} // namespace tarn::test
