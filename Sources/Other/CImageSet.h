#pragma once
// A data set of images addressed by integer index (a sparse array: absent images are null entries), with a
// table of named index ranges. Fonts are image sets whose index is the character code.
#include "Core/CArray.h"
#include "Core/CDataSet.h"
#include "Core/CString.h"
#include "Core/CTreeMap.h"
#include "Other/CImage.h"

#include <cstdint>

namespace tarn {

// A named run of image indices, both ends included.
struct CImageSetRange {
    int32_t first = 0;
    int32_t last = 0;
};

class CImageSet : public CDataSet {
public:
    // The largest image index a stream may use plus 1: character codes are 16-bit, and an index from outside
    // data must not size the array beyond that.
    static constexpr uint32_t kIndexLimit = 65536;
    static constexpr uint32_t kTypeTag = 0x73676D69; // "imgs"

    CImageSet() = default;
    CImageSet(const CImageSet &) = delete;
    CImageSet &operator=(const CImageSet &) = delete;
    ~CImageSet() override;

    uint32_t getTypeTag() const override;
    // Replaces the contents with the stream's. On an error the ranges and images completed before it stay.
    CError *read(CInputStream &stream) override;
    CError *write(COutputStream &stream) const override;
    // Deletes the images (highest index first) and the ranges; keeps the array storage.
    void clear();

    // The image at index, or null for a negative index, one beyond the array or an absent image.
    CImage *imageAt(int32_t index) const { return index >= 0 && index < images.count() ? images[index] : nullptr; }

    COwningArray<CImage> images;
    CTreeMap<CString, CImageSetRange> ranges;
};

} // namespace tarn
