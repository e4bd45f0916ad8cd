#include "UI/Resources/CBrushSetObject.h"

#include "Core/CObjectClass.h"

namespace tarn {

namespace {
const char *const kUnit = "Sources/UI/Resources/CBrushSetObject";
const char *const kTableUnit = "Sources/UI/Controls/../Resources/CBrushSetObject";
CDataSet *makeSet() { return new CBrushSet; }
} // namespace

CObject *CBrushSetObject::create(CObjectClass *record) {
    CBrushSetObject *object = new CBrushSetObject();
    if (object)
        object->setClassRecord(record);
    return object;
}

void CBrushSetObject::buildAttrTable(CObjectClass *record) {
    CObject::buildAttrTable(record);
    record->addAttr("file", TARN_ATTR_WRAPPER_AT(CBrushSetObject, attrFile, kTableUnit, 42));
}

CError *CBrushSetObject::attrFile(CAttrValue &value) { return loadFile(value, makeSet, kUnit, 22); }

} // namespace tarn
