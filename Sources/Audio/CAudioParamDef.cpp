/*
 * Builds a parameter description from an "audio:param" object's attributes and registers the
 * parameter area's classes. init runs after the base object's init and checks element size against
 * data type. It then derives the flags, gathers one converter name per element, and hands the min,
 * max and default texts to the description to parse; the first error ends it. buildAttrTable
 * declares each attribute that init reads.
 */
#include "Audio/CAudioParamDef.h"

#include "Audio/CAudioEnv.h"
#include "Audio/CAudioParamCollector.h"
#include "Core/CError.h"
#include "Core/PassOn.h"

#include <string>

namespace tarn {

namespace {

const char kUnit[] = "Sources/Audio/CAudioParamDef";

// Matching is exact; any other text, the empty one included, yields numeric data.
uint32_t dataTypeOf(const CString &text) {
    if (text.equals("string") || text.equals("str") || text.equals("1"))
        return CAudioParamInfo::kString;
    if (text.equals("raw"))
        return CAudioParamInfo::kRaw;
    return CAudioParamInfo::kNumeric;
}

} // namespace

// Each record pairs a class name with its factory and attribute-table builder; the record with an
// empty name and null functions ends the table.
const CRegistryRecord paramClassTable[] = {
    {"audio:audio-env", CAudioEnv::create, CAudioEnv::buildAttrTable},
    {"audio:param", CAudioParamDef::create, CAudioParamDef::buildAttrTable},
    {"audio:param-collector", CAudioParamCollector::create, CAudioParamCollector::buildAttrTable},
    {"", nullptr, nullptr},
};

CObject *CAudioParamDef::create(CObjectClass *record) {
    auto *object = new CAudioParamDef();
    if (object != nullptr)
        object->setClassRecord(record);
    return object;
}

CError *CAudioParamDef::init() {
    TARN_PASS_ON(CObject::init());

    info.elementSize = getAttrInt("element-size");
    if (info.elementSize < 1)
        return addError(nullptr, kUnit, __LINE__, getFullName(),
                        "@tarnstr_CAudioParamDef_init_InvalidElementSize Invalid element size %1 specified.",
                        getAttrString("element-size"));
    info.dataType = dataTypeOf(getAttrString("data-type"));
    // String and raw items are one per element, so data-type "raw" with element-size 2, for
    // example, is refused.
    if (info.dataType != CAudioParamInfo::kNumeric && info.elementSize > 1)
        return addError(nullptr, kUnit, __LINE__, getFullName(),
                        "@tarnstr_CAudioParamDef_init_ElementSizeStr Invalid element size %1 for non-float data "
                        "specified.",
                        CString::fromInt(info.elementSize, 0, 10));

    info.isSingleGroup = getAttrBool("is-single-group");
    info.isSingleElement = getAttrBool("is-single-element");
    info.isPersistent = getAttrBool("is-persistent");
    // Persistence overrides the other flags: with is-persistent set, isStorable is 0 and isGlobal
    // is 1 whatever those attributes say; a storable parameter is likewise always global.
    info.isStorable = info.isPersistent ? 0 : getAttrBool("is-storable");
    info.isGlobal = info.isPersistent || info.isStorable ? 1 : getAttrBool("is-global");
    info.isDiscrete = getAttrBool("is-discrete");
    info.isUndoDisabled = getAttrBool("is-undo-disabled");

    info.visualName = getAttrString("visual-name");
    info.name = getFullName();
    info.registryPath = getAttrString("param-registry");

    info.converterNames.clear();
    info.converterNames.add(getAttrString("converter"));
    // One converter per element: element-size 3 reads "converter", "converter2" and "converter3".
    for (int32_t k = 2; k <= info.elementSize; ++k) {
        CString attrName("converter");
        attrName.append(CString::fromInt(k, 0, 10));
        info.converterNames.add(getAttrString(attrName));
    }

    // Converter names are parsed before the min, max and default texts are handled; any step's
    // error is returned at once.
    TARN_PASS_ON(info.parseConverterNames());
    TARN_PASS_ON(info.convertMinMaxValues(getAttrString("min-values"), getAttrString("max-values")));
    TARN_PASS_ON(info.parseDefValues(getAttrString("def-values")));
    // A parameter needs at least one default group.
    if (info.defaultGroups.isEmpty())
        return addError(nullptr, kUnit, __LINE__, getFullName(),
                        "@tarnstr_CAudioParamDef_init_NoDefValues No default values specified.");
    return nullptr;
}

void CAudioParamDef::buildAttrTable(CObjectClass *record) {
    // The base attributes are declared first.
    CObject::buildAttrTable(record);
    // Read by name at initialisation or by the operations that use them.
    record->declareAttr("converter", CAttrType::text);
    record->declareAttr("data-type", CAttrType::text);
    record->declareAttr("def-values", CAttrType::text);
    record->declareAttr("element-size", CAttrType::integer);
    record->declareAttr("is-discrete", CAttrType::boolean);
    record->declareAttr("is-global", CAttrType::boolean);
    record->declareAttr("is-persistent", CAttrType::boolean);
    record->declareAttr("is-single-element", CAttrType::boolean);
    record->declareAttr("is-single-group", CAttrType::boolean);
    record->declareAttr("is-storable", CAttrType::boolean);
    record->declareAttr("is-undo-disabled", CAttrType::boolean);
    record->declareAttr("max-values", CAttrType::text);
    record->declareAttr("min-values", CAttrType::text);
    record->declareAttr("param-registry", CAttrType::text);
    record->declareAttr("visual-name", CAttrType::text);
}

} // namespace tarn
