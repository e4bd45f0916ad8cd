#include "UI/CEditorSettings.h"

#include "UI/CGlobalSettings.h"

namespace tarn {

namespace {

// The defaults of the stored settings behind the factors.
constexpr double kDragPrecision = 0.8;
constexpr double kWheelPrecision = 0.5;
constexpr double kShiftKeyPrecision = 0.5;

} // namespace

CEditorSettings::CEditorSettings()
    : shiftKeyPrecision(kShiftKeyPrecision), dragFactor(CGlobalSettings::dragFactorOf(kDragPrecision)),
      wheelFactor(CGlobalSettings::wheelFactorOf(kWheelPrecision)),
      shiftKeyFactor(CGlobalSettings::shiftFactorOf(kShiftKeyPrecision)) {}

CEditorSettings CEditorSettings::read(const CObject *settings) {
    CEditorSettings values;
    if (settings == nullptr)
        return values;
    if (const CAttrValue *value = settings->findAttr("shift-key-precision"))
        values.shiftKeyPrecision = value->getReal();
    if (const auto *global = dynamic_cast<const CGlobalSettings *>(settings)) {
        values.builtinRefresh = global->isBuiltinRefresh();
        values.tabletMode = global->isTabletMode();
        values.radialKnobMode = global->isRadialKnobMode();
        values.showKnobLabels = global->isShowKnobLabels();
        values.showVirtualKeyboard = global->isShowVirtualKeyboard();
        values.oversamplingLevel = global->oversamplingLevel();
        values.dragFactor = global->dragFactor();
        values.wheelFactor = global->wheelFactor();
        values.shiftKeyFactor = global->shiftKeyFactor();
        return values;
    }
    if (const CAttrValue *value = settings->findAttr("builtin-refresh"))
        values.builtinRefresh = value->getBool();
    if (const CAttrValue *value = settings->findAttr("tablet-mode"))
        values.tabletMode = value->getBool();
    if (const CAttrValue *value = settings->findAttr("radial-knob-mode"))
        values.radialKnobMode = value->getBool();
    if (const CAttrValue *value = settings->findAttr("show-knob-labels"))
        values.showKnobLabels = value->getBool();
    if (const CAttrValue *value = settings->findAttr("show-virtual-keyboard"))
        values.showVirtualKeyboard = value->getBool();
    if (const CAttrValue *value = settings->findAttr("oversampling-level"))
        values.oversamplingLevel = value->getInt();
    if (const CAttrValue *value = settings->findAttr("drag-precision"))
        values.dragFactor = CGlobalSettings::dragFactorOf(value->getReal());
    if (const CAttrValue *value = settings->findAttr("mouse-wheel-precision"))
        values.wheelFactor = CGlobalSettings::wheelFactorOf(value->getReal());
    values.shiftKeyFactor = CGlobalSettings::shiftFactorOf(values.shiftKeyPrecision);
    return values;
}

} // namespace tarn
