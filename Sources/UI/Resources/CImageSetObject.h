#pragma once
// Registry type "imageset": owns the imageset data set named by the attribute "file", loaded from the embedded
// resource table or else a file of that name; the set lives until the next successful load or the release.
#include "Other/CImageSet.h"
#include "UI/Resources/CDataSetObject.h"

namespace tarn {

class CImageSetObject : public CDataSetObject {
public:
    static CObject *create(CObjectClass *record);
    static void buildAttrTable(CObjectClass *record);

    virtual CError *attrFile(CAttrValue &value);

    CImageSet *getImageSet() const { return static_cast<CImageSet *>(dataSet()); }

private:
    CImageSetObject() = default;
};

} // namespace tarn

namespace tarn {

class CImage;

// The image of a named range of the image set at path (from the shared root): the range's first image, or
// for a missing range (logged unless the name is empty) image 0. With fallbackToFirst an image index that
// holds nothing gives slot 0's image instead. Null when path names no image set or nothing is there.
CImage *findImageSetRange(const CString &path, const CString &rangeName, bool fallbackToFirst);

} // namespace tarn
