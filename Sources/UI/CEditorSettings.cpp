/*
 * Reads the three settings attributes, each keeping its default when absent, and derives the
 * fine-drag step factor from the precision.
 */
#include "UI/CEditorSettings.h"

#include <cmath>

namespace tarn {

double CEditorSettings::shiftFactor() const {
    // The factor is 1.5 x 6.666666666666667^precision inverted. Precision 0 gives 1 / 1.5, about
    // 0.667; precision 1 gives 1 / 10 = 0.1; the default 0.5 lies between.
    return 1.0 / std::exp(std::log(6.666666666666667) * shiftKeyPrecision + std::log(1.5));
}

CEditorSettings CEditorSettings::read(const CObject *settings) {
    CEditorSettings values;
    if (settings == nullptr)
        return values;
    if (const CAttrValue *value = settings->findAttr("builtin-refresh"))
        values.builtinRefresh = value->getBool();
    if (const CAttrValue *value = settings->findAttr("shift-key-precision"))
        values.shiftKeyPrecision = value->getReal();
    if (const CAttrValue *value = settings->findAttr("tablet-mode"))
        values.tabletMode = value->getBool();
    return values;
}

} // namespace tarn
