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

namespace {

// Fixed locations of the handler entry and of the loading below: stored error texts carry them (see
// TARN_ATTR_WRAPPER_AT).
constexpr int32_t kLoadFileLine = 22;
constexpr int32_t kFileLine = 42;

} // namespace

void CBrushSetObject::buildAttrTable(CObjectClass *record) {
    CObject::buildAttrTable(record);
    record->addAttr("file", TARN_ATTR_WRAPPER_AT(CBrushSetObject, attrFile, kTableUnit, kFileLine));
}

CError *CBrushSetObject::attrFile(CAttrValue &value) { return loadFile(value, makeSet, kUnit, kLoadFileLine); }

} // namespace tarn
