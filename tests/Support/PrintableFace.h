#pragma once
// A font face built in memory for text layout: every printable character (codes 32 to 126) has one image of
// one layer, which the caller fills (advance, ink), and the face carries the three line metrics.
#include "Other/CFont.h"
#include "Other/CImage.h"

#include <cstdint>
#include <memory>

namespace tarn::test {

// fillLayer(code, layer) is called once per printable character code.
template <typename FillLayer>
std::unique_ptr<CFont> makePrintableFace(int32_t lineHeight, int32_t lineGap, int32_t descent, FillLayer fillLayer) {
    auto face = std::make_unique<CFont>();
    face->images.resize(127);
    for (int32_t code = 32; code < 127; ++code) {
        auto *image = new CImage;
        auto *layer = new CImageLayer;
        fillLayer(code, *layer);
        image->layers.append(layer);
        face->images[code] = image;
    }
    face->lineHeight = lineHeight;
    face->lineGap = lineGap;
    face->descent = descent;
    return face;
}

} // namespace tarn::test
