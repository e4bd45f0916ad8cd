#pragma once
// Walks an image-set stream record by record with the stream's plain reads, keeping what the reader of a data
// set throws away (every variant's scale), so tests of shipped data can check the whole layout.
#include "Core/CInputStream.h"
#include "Support/StreamTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace tarn::test {

struct WalkedLayer {
    uint32_t colorSlot = 0;
    uint32_t channels = 0;
    std::vector<double> scales;
    // Pen advance of each variant, in the order of scales.
    std::vector<double> advances;
};

struct WalkedImage {
    uint32_t index = 0;
    std::vector<WalkedLayer> layers;
};

struct WalkedImageSet {
    uint32_t version = 0;
    uint32_t rangeCount = 0;
    std::vector<WalkedImage> images;
};

// Walks one image-set stream (version 1) from the stream's position to its end, leaving the stream after it.
// Ranges are stepped over; a stream error fails the test.
inline void walkImageSet(CInputStream &stream, WalkedImageSet &set) {
    auto u32 = [&stream](uint32_t &value) { ASSERT_EQ(message(stream.readUInt32(value)), ""); };
    auto f64 = [&stream](double &value) { ASSERT_EQ(message(stream.readDouble(value)), ""); };
    auto skip = [&stream](uint32_t count) { ASSERT_EQ(message(stream.consume(static_cast<int32_t>(count))), ""); };
    ASSERT_NO_FATAL_FAILURE(u32(set.version));
    ASSERT_EQ(set.version, 1u);
    ASSERT_NO_FATAL_FAILURE(u32(set.rangeCount));
    for (uint32_t r = 0; r < set.rangeCount; ++r) {
        uint32_t nameBytes = 0;
        ASSERT_NO_FATAL_FAILURE(u32(nameBytes));
        ASSERT_NO_FATAL_FAILURE(skip(nameBytes + 8));
    }
    uint32_t imageCount = 0;
    ASSERT_NO_FATAL_FAILURE(u32(imageCount));
    ASSERT_LE(imageCount, static_cast<uint64_t>(stream.bytesLeft()));
    set.images.resize(imageCount);
    for (WalkedImage &image : set.images) {
        uint32_t layerCount = 0;
        ASSERT_NO_FATAL_FAILURE(u32(image.index));
        ASSERT_NO_FATAL_FAILURE(u32(layerCount));
        ASSERT_LE(layerCount, static_cast<uint64_t>(stream.bytesLeft()));
        image.layers.resize(layerCount);
        for (WalkedLayer &layer : image.layers) {
            uint32_t variantCount = 0;
            ASSERT_NO_FATAL_FAILURE(u32(layer.colorSlot));
            ASSERT_NO_FATAL_FAILURE(u32(layer.channels));
            ASSERT_NO_FATAL_FAILURE(u32(variantCount));
            ASSERT_LE(variantCount, static_cast<uint64_t>(stream.bytesLeft()));
            layer.scales.resize(variantCount);
            for (double &scale : layer.scales)
                ASSERT_NO_FATAL_FAILURE(f64(scale));
            // width, height, advance, offsetX, offsetY, pixelWidth, pixelHeight; then the sized pixel block.
            layer.advances.resize(variantCount);
            for (uint32_t v = 0; v < variantCount; ++v) {
                uint32_t pixelBytes = 0;
                ASSERT_NO_FATAL_FAILURE(skip(4 + 4));
                ASSERT_NO_FATAL_FAILURE(f64(layer.advances[v]));
                ASSERT_NO_FATAL_FAILURE(skip(4 + 4 + 4 + 4));
                ASSERT_NO_FATAL_FAILURE(u32(pixelBytes));
                ASSERT_NO_FATAL_FAILURE(skip(pixelBytes));
            }
        }
    }
}

} // namespace tarn::test
