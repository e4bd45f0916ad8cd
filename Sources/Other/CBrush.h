#pragma once
// One round brush of a brush set: its coverage pre-rendered as k x k stamps, one for each of the 2^b x 2^b
// sub-pixel positions of its centre, for the variant chosen for the UI scale.
#include "Core/CError.h"
#include "Core/CMemoryBlock.h"
#include "Core/CTreeMap.h"

#include <cstdint>

namespace tarn {

class CInputStream;
class COutputStream;

// One scale variant as an authoring tool fills it and write stores it; reading never fills these.
struct CBrushVariant {
    CMemoryBlock stamps;
    int32_t stampSize = 0;
    double centreOffset = 0.0;
};

class CBrush {
public:
    CBrush() = default;
    CBrush(const CBrush &) = delete;
    CBrush &operator=(const CBrush &) = delete;

    // One brush record, keeping the variant nearest to the UI scale. A record whose sub-pixel bits exceed 22,
    // whose stamp table is not 2^(2b) stamps of k x k bytes, or whose sizes are not finite is refused with an
    // error and leaves the brush without stamps.
    CError *read(CInputStream &stream);
    // The record of the variants of the variant map (a brush that was read has none).
    CError *write(COutputStream &stream) const;

    // The stamp table in use: in place in the resource, else the own copy; null when there is none.
    const uint8_t *stamps() const {
        return stampReference ? stampReference : (stampCopy.isEmpty() ? nullptr : stampCopy.data());
    }

    CMemoryBlock stampCopy;
    const uint8_t *stampReference = nullptr;
    int32_t stampSize = 0; // k
    double centreOffset = 0.0;
    double size = 0.0;         // nominal diameter
    uint32_t subPixelBits = 0; // b
    CTreeMap<double, CBrushVariant *, true> variants;

private:
    void clearStamps();
    CError *readRecord(CInputStream &stream);
    static CError *checkVariant(uint32_t bits, uint32_t stampSide, double offset, uint32_t stampBytes);
};

} // namespace tarn
