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

    CError *read(CInputStream &stream);
    CError *write(COutputStream &stream) const;

    // The stamp table in use: in place in the resource, else the own copy; null when there is none.
    const uint8_t *stamps() const {
        return stampReference ? stampReference : (stampCopy.isEmpty() ? nullptr : stampCopy.data());
    }

    CMemoryBlock stampCopy;
    const uint8_t *stampReference = nullptr;
    int32_t stampSize = 0;       // k
    double centreOffset = 0.0;
    double size = 0.0;           // nominal diameter
    uint32_t subPixelBits = 0;   // b
    CTreeMap<double, CBrushVariant *, true> variants;
};

} // namespace tarn
