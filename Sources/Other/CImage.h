#pragma once
// One image of an image set: a stack of layers, bottom layer first, each tinted with its own colour slot.
#include "Core/CArray.h"
#include "Core/CCheckedObject.h"
#include "Core/CError.h"
#include "Other/CImageLayer.h"

namespace tarn {

class CInputStream;
class COutputStream;

class CImage : public CCheckedObject {
public:
    CImage() = default;
    CImage(const CImage &) = delete;
    CImage &operator=(const CImage &) = delete;
    ~CImage() override;

    // Replaces the layers with those of the stream. On an error the layers read so far stay.
    CError *read(CInputStream &stream);
    CError *write(COutputStream &stream) const;
    // Deletes the layers and keeps the storage.
    void clear();

    COwningArray<CImageLayer> layers;
};

} // namespace tarn
