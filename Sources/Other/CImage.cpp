#include "Other/CImage.h"

#include "Core/CInputStream.h"
#include "Core/COutputStream.h"
#include "Core/CString.h"

namespace tarn {

namespace {

const char kUnit[] = "Sources/Other/CImage";

// Smallest stream form of a layer: colour slot, channels and a variant count of 0.
constexpr int64_t kLayerBytes = 12;

} // namespace

CImage::~CImage() = default;

void CImage::clear() { layers.clear(); }

CError *CImage::read(CInputStream &stream) {
    clear();
    uint32_t count;
    if (CError *error = stream.readUInt32(count))
        return withLocation(error, kUnit, __LINE__);
    const int64_t left = stream.bytesLeft();
    if (left >= 0 && count > left / kLayerBytes)
        return addError(nullptr, kUnit, __LINE__, emptyString,
                        "@tarnstr_CImage_read_CountError Image declares %1 layers, more than the %2 bytes left can "
                        "hold.",
                        CString::fromInt64(count), CString::fromInt64(left));
    // One layer at a time: the array grows with the records that arrive, never with the count alone.
    for (uint32_t i = 0; i < count; ++i)
        if (CError *error = layers.appendNew()->read(stream))
            return withLocation(error, kUnit, __LINE__);
    return nullptr;
}

CError *CImage::write(COutputStream &stream) const {
    if (CError *error = stream.writeUInt32(static_cast<uint32_t>(layers.count())))
        return withLocation(error, kUnit, __LINE__);
    for (const CImageLayer *layer : layers)
        if (CError *error = layer->write(stream))
            return withLocation(error, kUnit, __LINE__);
    return nullptr;
}

} // namespace tarn
