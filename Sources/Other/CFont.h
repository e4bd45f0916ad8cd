#pragma once
// One font face: an image set whose image at index c is the glyph of character code c, plus the three line
// metrics in pixels at UI scale 1.0.
#include "Other/CImageSet.h"

#include <cstdint>

namespace tarn {

class CFont : public CImageSet {
public:
    static constexpr uint32_t kTypeTag = 0x746E6F66; // "font"

    uint32_t getTypeTag() const override;
    // A read that fails part-way keeps what it read: the glyphs and the metrics before the failing one.
    CError *read(CInputStream &stream) override;
    CError *write(COutputStream &stream) const override;

    // The glyph of a character code, or null: codes below 32 (control characters), codes beyond the images,
    // absent images and images without layers have none.
    const CImage *glyph(int32_t code) const;

    // Height of one text line; the line pitch is lineHeight + lineGap.
    int32_t lineHeight = 0;
    int32_t lineGap = 0;
    // The share of the line height that lies below the baseline.
    int32_t descent = 0;
};

} // namespace tarn
