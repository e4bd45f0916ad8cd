#pragma once
// Palette and brush-set files written byte by byte, independently of the readers and writers under test.
#include "Support/PresetBytes.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tarn::test {

using DataBytes = std::vector<uint8_t>;

// --- palettes ---

// A ramp that differs for every seed: shade i is (i + seed, 3i + seed, 255 - i + seed), each modulo 256.
inline std::vector<uint8_t> seededRamp(uint32_t seed) {
    std::vector<uint8_t> ramp(768);
    for (uint32_t i = 0; i < 256; ++i) {
        ramp[i] = static_cast<uint8_t>(i + seed);
        ramp[256 + i] = static_cast<uint8_t>(3 * i + seed);
        ramp[512 + i] = static_cast<uint8_t>(255 - i + seed);
    }
    return ramp;
}

struct ColorRecord {
    std::string name;
    double opacity;
    uint32_t seed; // of the ramp, see seededRamp
};

struct GradientRecord {
    std::string name;
    uint32_t steps; // stored as i32
};

inline void putColorRecord(DataBytes &bytes, const ColorRecord &color) {
    putText(bytes, color.name);
    putDouble(bytes, color.opacity);
    std::vector<uint8_t> ramp = seededRamp(color.seed);
    bytes.insert(bytes.end(), ramp.begin(), ramp.end());
}

// Version 1 with the records in the order given.
inline DataBytes paletteBytes(const std::vector<ColorRecord> &colors, const std::vector<GradientRecord> &gradients) {
    DataBytes bytes;
    put32(bytes, 1);
    put32(bytes, static_cast<uint32_t>(colors.size()));
    for (const ColorRecord &color : colors)
        putColorRecord(bytes, color);
    put32(bytes, static_cast<uint32_t>(gradients.size()));
    for (const GradientRecord &gradient : gradients) {
        putText(bytes, gradient.name);
        put32(bytes, gradient.steps);
    }
    return bytes;
}

// The colours name|0 .. name|steps-1, seeds counting up from firstSeed.
inline std::vector<ColorRecord> gradientColors(const std::string &name, uint32_t steps, uint32_t firstSeed) {
    std::vector<ColorRecord> colors;
    for (uint32_t i = 0; i < steps; ++i)
        colors.push_back({name + "|" + std::to_string(i), 1.0, firstSeed + i});
    return colors;
}

// --- brush sets ---

// Stamp bytes that differ for every seed and position.
inline std::vector<uint8_t> seededStamps(size_t count, uint32_t seed) {
    std::vector<uint8_t> stamps(count);
    for (size_t i = 0; i < count; ++i)
        stamps[i] = static_cast<uint8_t>(i * 7 + seed * 31 + 1);
    return stamps;
}

struct VariantRecord {
    double scale;
    uint32_t stampSize; // k
    double centreOffset;
    std::vector<uint8_t> stamps; // stored with their u32 length
};

struct BrushRecord {
    double size;
    uint32_t subPixelBits;
    std::vector<VariantRecord> variants;
};

// A variant whose table is exactly 2^(2b) stamps of k x k seeded bytes.
inline VariantRecord variant(uint32_t subPixelBits, double scale, uint32_t stampSize, double centreOffset,
                             uint32_t seed) {
    size_t count = (size_t(1) << (2 * subPixelBits)) * stampSize * stampSize;
    return {scale, stampSize, centreOffset, seededStamps(count, seed)};
}

inline void putBrushRecord(DataBytes &bytes, const BrushRecord &brush) {
    putDouble(bytes, brush.size);
    put32(bytes, brush.subPixelBits);
    put32(bytes, static_cast<uint32_t>(brush.variants.size()));
    for (const VariantRecord &v : brush.variants)
        putDouble(bytes, v.scale);
    for (const VariantRecord &v : brush.variants) {
        put32(bytes, v.stampSize);
        putDouble(bytes, v.centreOffset);
        put32(bytes, static_cast<uint32_t>(v.stamps.size()));
        bytes.insert(bytes.end(), v.stamps.begin(), v.stamps.end());
    }
}

inline DataBytes brushSetBytes(const std::vector<BrushRecord> &brushes, uint32_t version = 1) {
    DataBytes bytes;
    put32(bytes, version);
    put32(bytes, static_cast<uint32_t>(brushes.size()));
    for (const BrushRecord &brush : brushes)
        putBrushRecord(bytes, brush);
    return bytes;
}

// Brushes shaped like the shipped ones: b = 2 (16 stamps per variant), scales 0.8, 1.0 and 1.25.
inline std::vector<BrushRecord> sampleBrushes() {
    return {
        {1.48, 2, {variant(2, 0.8, 4, 1.092, 1), variant(2, 1.0, 4, 1.24, 2), variant(2, 1.25, 4, 1.425, 3)}},
        {2.5, 2, {variant(2, 0.8, 4, 1.5, 4), variant(2, 1.0, 5, 1.75, 5), variant(2, 1.25, 6, 2.0625, 6)}},
    };
}

} // namespace tarn::test
