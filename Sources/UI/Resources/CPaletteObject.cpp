#include "UI/Resources/CPaletteObject.h"

#include "Core/CObjectClass.h"

namespace tarn {

namespace {
const char *const kUnit = "Sources/UI/Resources/CPaletteObject";
const char *const kTableUnit = "Sources/UI/Controls/../Resources/CPaletteObject";
CDataSet *makeSet() { return new CPalette; }
} // namespace

CObject *CPaletteObject::create(CObjectClass *record) {
    CPaletteObject *object = new CPaletteObject();
    if (object)
        object->setClassRecord(record);
    return object;
}

namespace {

// Fixed locations of the handler entry and of the loading below: stored error texts carry them (see
// TARN_ATTR_WRAPPER_AT).
constexpr int32_t kLoadFileLine = 22;
constexpr int32_t kFileLine = 36;

} // namespace

void CPaletteObject::buildAttrTable(CObjectClass *record) {
    CObject::buildAttrTable(record);
    record->addAttr("file", TARN_ATTR_WRAPPER_AT(CPaletteObject, attrFile, kTableUnit, kFileLine));
}

CError *CPaletteObject::attrFile(CAttrValue &value) { return loadFile(value, makeSet, kUnit, kLoadFileLine); }

} // namespace tarn
