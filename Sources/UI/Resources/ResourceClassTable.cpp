/*
 * Maps each resource type name to its creator and its attribute-table builder. The row with an
 * empty name and null functions marks the end, as the array's length is not exported.
 */
#include "UI/Resources/ResourceClassTable.h"

#include "UI/Resources/CBrushSetObject.h"
#include "UI/Resources/CFontObject.h"
#include "UI/Resources/CImageSetObject.h"
#include "UI/Resources/CPaletteObject.h"

namespace tarn {

const CRegistryRecord resourceClassTable[] = {
    {"brushset", CBrushSetObject::create, CBrushSetObject::buildAttrTable},
    {"font", CFontObject::create, CFontObject::buildAttrTable},
    {"imageset", CImageSetObject::create, CImageSetObject::buildAttrTable},
    {"palette", CPaletteObject::create, CPaletteObject::buildAttrTable},
    {"", nullptr, nullptr},
};

} // namespace tarn
