/*
 * Implements the "imageset" registry type. It creates the object, builds its attribute table with
 * a "file" handler, and loads that file through the shared data-set loader into a fresh CImageSet.
 * It also looks up one image of a loaded set from a description path and a range name.
 */
#include "UI/Resources/CImageSetObject.h"

#include "Core/CObjectClass.h"
#include "Core/DebugLog.h"
#include "Other/CImage.h"

namespace tarn {

namespace {
const char *const kUnit = "Sources/UI/Resources/CImageSetObject";
const char *const kTableUnit = "Sources/UI/Controls/../Resources/CImageSetObject";
CDataSet *makeSet() { return new CImageSet; }
} // namespace

CObject *CImageSetObject::create(CObjectClass *record) {
    CImageSetObject *object = new CImageSetObject();
    if (object)
        object->setClassRecord(record);
    return object;
}

namespace {

// Fixed locations of the handler entry and of the loading below: stored error texts carry them (see
// TARN_ATTR_WRAPPER_AT).
constexpr int32_t kLoadFileLine = 53;
constexpr int32_t kFileLine = 54;

} // namespace

void CImageSetObject::buildAttrTable(CObjectClass *record) {
    // The base attributes are registered before "file", so the imageset table extends the common
    // one.
    CObject::buildAttrTable(record);
    record->addAttr("file", TARN_ATTR_WRAPPER_AT(CImageSetObject, attrFile, kTableUnit, kFileLine));
}

CError *CImageSetObject::attrFile(CAttrValue &value) { return loadFile(value, makeSet, kUnit, kLoadFileLine); }

CImage *findImageSetRange(const CString &path, const CString &rangeName, bool fallbackToFirst) {
    CObject *root = CObject::getSharedRoot();
    auto *object = root ? dynamic_cast<CImageSetObject *>(root->findObject(path)) : nullptr;
    CImageSet *set = object ? object->getImageSet() : nullptr;
    if (!set)
        return nullptr;

    int32_t index = 0;
    // A range found by name gives its first image index. Otherwise index 0 is used, so an empty
    // range name quietly means the first image.
    if (const auto *range = set->ranges.find(rangeName)) {
        index = range->value.first;
    } else if (!rangeName.isEmpty()) {
        CString name(rangeName);
        name.narrow();
        debugLog(emptyString, "Range not found <%s>", name.text8());
    }
    if (CImage *image = set->imageAt(index))
        return image;
    return fallbackToFirst ? set->imageAt(0) : nullptr;
}

} // namespace tarn
