#pragma once
// Image sets of known geometry built in memory through the framework's own encoder and writer, and saved to a
// file that an "imageset" object of a test description loads.
#include "Support/FrameBufferTestSupport.h"
#include "Support/ObjectTreeFixture.h"

#include "Core/CFileWriter.h"
#include "Other/CImageLayer.h"
#include "Other/CImageSet.h"

#include <functional>
#include <string>
#include <vector>

namespace tarn::test {

class DrawnImageSet {
public:
    // Image index of width x height, one layer in colour slot slot with channels 1 (alpha), 2 or 4, whose
    // source pixel (x, y) is shade(x, y): blue (or ramp index), green, red, alpha.
    void add(int32_t index, int32_t width, int32_t height, uint32_t slot, uint32_t channels,
             const std::function<Pixel(int32_t, int32_t)> &shade) {
        std::vector<uint8_t> source(static_cast<size_t>(width) * height * 4);
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x) {
                const Pixel p = shade(x, y);
                std::copy(p.begin(), p.end(), source.begin() + (static_cast<size_t>(y) * width + x) * 4);
            }
        while (set.images.count() <= index)
            set.images.append(nullptr);
        auto *image = new CImage();
        delete set.images[index];
        set.images[index] = image;
        CImageLayer::encode(*image->layers.appendNew(), 1.0, slot, source.data(), width, height, 32, 0, 0, 0, 0, 0.0,
                            channels, true);
    }
    // An opaque image of one shade in every colour channel.
    void addSolid(int32_t index, int32_t width, int32_t height, uint32_t slot = 0, uint8_t shade = 255) {
        add(index, width, height, slot, 4, [shade](int32_t, int32_t) { return Pixel{shade, shade, shade, 255}; });
    }
    void range(const char *name, int32_t first, int32_t last) {
        set.ranges.findOrInsert(CString(name))->value = {first, last};
    }

    // Writes the set as a file; empty on success, else the error's message.
    std::string writeTo(const std::string &path) const {
        CFileWriter file;
        CError *error = file.open(CString(path.c_str()), 0, false);
        if (error == nullptr)
            error = set.write(file);
        if (CError *closing = file.close(); error == nullptr)
            error = closing;
        else
            logAndRelease(closing);
        return errorMessage(error);
    }

    CImageSet set;
};

} // namespace tarn::test
