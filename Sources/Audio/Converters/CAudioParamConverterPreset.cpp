/*
 * Fills the preset converter's two name lists from the first bank of a stored preset list, and
 * otherwise borrows the enumerated converter's static helpers for parsing and formatting. init
 * reads "store-name", loads the bank, keeps the visible part of each preset name and hands the
 * list to setPresetNames. Parsing and formatting then read stateNames and shortNames, so a value
 * shows a name only after init has found a bank. The plain value is the base's linear mapping,
 * rounded to a whole number.
 */
#include "Audio/Converters/CAudioParamConverterPreset.h"

#include "Audio/CAudioPreset.h"
#include "Audio/CAudioPresetBank.h"
#include "Audio/CAudioPresetStore.h"
#include "Audio/Converters/CAudioParamConverterEnum.h"
#include "Core/CError.h"
#include "Core/PassOn.h"

namespace tarn {

namespace {
const char kUnit[] = "Sources/Audio/Converters/CAudioParamConverterPreset";
}

CError *CAudioParamConverterPreset::init() {
    TARN_PASS_ON(CAudioParamConverter::init());
    const CString &storeName = getAttrString("store-name");
    // An empty store name, or a store without a readable bank, is not an error. init then succeeds
    // with both lists empty, so every value shows "Reserve".
    if (storeName.isEmpty())
        return nullptr;
    CAudioPresetBank bank;
    if (!CAudioPresetStore::readFirstBank(storeName, bank))
        return nullptr;
    CStringList visibleNames;
    CString prefix;
    CString visible;
    for (const CAudioPreset *preset : bank.presets) {
        // The prefix is discarded and only the visible part becomes a name. The bank's preset
        // order becomes the index order.
        splitPresetName(preset->name, prefix, visible);
        visibleNames.add(visible);
    }
    setPresetNames(visibleNames);
    return nullptr;
}

double CAudioParamConverterPreset::parseValue(const CAudioParamInfo &info, int32_t component, const CString &text,
                                              uint8_t *ok) const {
    // Bounded: a typed index is kept in the component's range.
    return CAudioParamConverterEnum::parseIndexText(info, component, text, ok, true);
}

double CAudioParamConverterPreset::parseDefinitionValue(const CAudioParamInfo &info, int32_t component,
                                                        const CString &text, uint8_t *ok) const {
    // Unbounded: an ill-formed definition text gives 0.
    return CAudioParamConverterEnum::parseIndexText(info, component, text, ok, false);
}

CString &CAudioParamConverterPreset::formatValue(CString &out, const CAudioParamInfo &info, int32_t component,
                                                 double value, const CAudioParamData *, int32_t form) const {
    // With reserveWhenEmpty true, an empty name list shows "Reserve" for every value instead of
    // the index number.
    return CAudioParamConverterEnum::formatIndex(out, stateNames, shortNames, info, component, value, form, true);
}

double CAudioParamConverterPreset::toPlainValue(const CAudioParamInfo &info, int32_t component, double x) const {
    // Over a range of 0..3, a normalised 0.5 maps to 1.5 and rounds to 2.
    return roundHalfAway(CAudioParamConverter::toPlainValue(info, component, x));
}

void CAudioParamConverterPreset::setPresetNames(const CStringList &visibleNames) {
    // Both lists are cleared and refilled together, so entry i of shortNames stays the short form
    // of entry i of stateNames.
    stateNames.clear();
    shortNames.clear();
    CStringList pieces;
    for (const CString *name : visibleNames) {
        // A null entry counts as an empty name, so the indices stay aligned with the bank.
        const CString &visible = name != nullptr ? *name : emptyString;
        stateNames.add(visible);
        // With true, split drops empty pieces, so for "Warm;;Tube" the second piece is "Tube".
        visible.split(pieces, ';', true);
        shortNames.add(pieces.count() >= 2 ? *pieces[1] : visible);
    }
}

void CAudioParamConverterPreset::buildAttrTable(CObjectClass *record) {
    CAudioParamConverter::buildAttrTable(record);
    // Read by name at initialisation or by the operations that use them.
    record->declareAttr("store-name", CAttrType::text);
}

} // namespace tarn
