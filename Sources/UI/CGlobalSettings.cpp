/*
 * Builds the attribute table of the global settings object and turns each incoming attribute value
 * into the field that controls read. The three precision settings go through exponential transfer
 * functions, while the flags and the oversampling level are stored as given. The attribute system
 * reaches the handlers through the wrappers registered in buildAttrTable, and every handler
 * returns no error.
 */
#include "UI/CGlobalSettings.h"

#include "Core/CObjectClass.h"

#include <cmath>

namespace tarn {

namespace {

// Unit name passed with each attribute wrapper.
const char *const kUnit = "Sources/UI/CGlobalSettings";

// A setting far outside 0 to 1 overflows the exponential; such a factor would stop (0 x inf) or fling every
// change, so it falls back to the factor at 0.
double finiteOr(double factor, double atZero) { return std::isfinite(factor) ? factor : atZero; }

} // namespace

CGlobalSettings::~CGlobalSettings() = default;

CObject *CGlobalSettings::create(CObjectClass *record) {
    // Returns null when the allocation gives null; otherwise the object carries the class record
    // it was created for.
    auto *settings = new CGlobalSettings();
    if (settings != nullptr)
        settings->setClassRecord(record);
    return settings;
}

void CGlobalSettings::buildAttrTable(CObjectClass *record) {
    // The base class attributes are added first, then the nine of this class in alphabetical order
    // of their names.
    CObject::buildAttrTable(record);
    record->addAttr("builtin-refresh", TARN_ATTR_WRAPPER(CGlobalSettings, attrBuiltinRefresh, kUnit));
    record->addAttr("drag-precision", TARN_ATTR_WRAPPER(CGlobalSettings, attrDragPrecision, kUnit));
    record->addAttr("mouse-wheel-precision", TARN_ATTR_WRAPPER(CGlobalSettings, attrMouseWheelPrecision, kUnit));
    record->addAttr("oversampling-level", TARN_ATTR_WRAPPER(CGlobalSettings, attrOversamplingLevel, kUnit));
    record->addAttr("radial-knob-mode", TARN_ATTR_WRAPPER(CGlobalSettings, attrRadialKnobMode, kUnit));
    record->addAttr("shift-key-precision", TARN_ATTR_WRAPPER(CGlobalSettings, attrShiftKeyPrecision, kUnit));
    record->addAttr("show-knob-labels", TARN_ATTR_WRAPPER(CGlobalSettings, attrShowKnobLabels, kUnit));
    record->addAttr("show-virtual-keyboard", TARN_ATTR_WRAPPER(CGlobalSettings, attrShowVirtualKeyboard, kUnit));
    record->addAttr("tablet-mode", TARN_ATTR_WRAPPER(CGlobalSettings, attrTabletMode, kUnit));
}

double CGlobalSettings::dragFactorOf(double x) {
    // For x = 0.5: exp(0.5 ln 0.02 + ln 0.05) = 0.05 x sqrt(0.02), about 0.0071, the midpoint of
    // the two end points on a logarithmic scale.
    return finiteOr(std::exp(std::log(0.02) * x + std::log(0.05)), std::exp(std::log(0.05)));
}

double CGlobalSettings::wheelFactorOf(double x) {
    return finiteOr(std::exp(std::log(0.024999999999999998) * x + std::log(0.2)), std::exp(std::log(0.2)));
}

double CGlobalSettings::shiftFactorOf(double x) {
    // The reciprocal makes a larger setting give a smaller factor: at 0.5, 1 / (1.5 x sqrt(6.667))
    // is about 0.26.
    return finiteOr(1.0 / std::exp(std::log(6.666666666666667) * x + std::log(1.5)), 1.0 / std::exp(std::log(1.5)));
}

CError *CGlobalSettings::attrBuiltinRefresh(CAttrValue &value) {
    m_builtinRefresh = value.getBool();
    return nullptr;
}

CError *CGlobalSettings::attrDragPrecision(CAttrValue &value) {
    // The exponential is computed once, when the attribute changes, so readers of dragFactor do no
    // work at the moment of use.
    m_dragFactor = dragFactorOf(value.getReal());
    return nullptr;
}

CError *CGlobalSettings::attrMouseWheelPrecision(CAttrValue &value) {
    m_wheelFactor = wheelFactorOf(value.getReal());
    return nullptr;
}

CError *CGlobalSettings::attrOversamplingLevel(CAttrValue &value) {
    // Stored as the integer given, with no range check.
    m_oversamplingLevel = value.getInt();
    return nullptr;
}

CError *CGlobalSettings::attrRadialKnobMode(CAttrValue &value) {
    m_radialKnobMode = value.getBool();
    return nullptr;
}

CError *CGlobalSettings::attrShiftKeyPrecision(CAttrValue &value) {
    m_shiftKeyFactor = shiftFactorOf(value.getReal());
    return nullptr;
}

CError *CGlobalSettings::attrShowKnobLabels(CAttrValue &value) {
    m_showKnobLabels = value.getBool();
    return nullptr;
}

CError *CGlobalSettings::attrShowVirtualKeyboard(CAttrValue &value) {
    m_showVirtualKeyboard = value.getBool();
    return nullptr;
}

CError *CGlobalSettings::attrTabletMode(CAttrValue &value) {
    m_tabletMode = value.getBool();
    return nullptr;
}

} // namespace tarn
