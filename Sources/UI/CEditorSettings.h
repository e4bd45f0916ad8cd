#pragma once
// What the editor's controls read of the editor-wide settings object "ui.global-settings", at the moment of
// reading, so that a changed setting counts from the next gesture or frame. A "ui:global-settings" object
// gives its fields; any other object gives its attributes, converted by the same transfer functions. A
// missing object or attribute reads as the setting's default: no built-in refresh, drag precision 0.8, wheel
// and shift-key precision 0.5, no radial knobs, knob labels and the virtual keyboard shown, no tablet mode.
#include "Core/CObject.h"

#include <cstdint>

namespace tarn {

struct CEditorSettings {
    // Where the settings object stands in every editor tree.
    static constexpr const char *kPath = "ui.global-settings";

    bool builtinRefresh = false;
    // The setting between 0 and 1 behind the fine-mode factor, as its attribute reads (a text that is no
    // number reads as 0).
    double shiftKeyPrecision = 0.5;
    bool tabletMode = false;
    bool radialKnobMode = false;
    bool showKnobLabels = true;
    bool showVirtualKeyboard = true;
    int32_t oversamplingLevel = 0;
    // The precision factors: base sensitivity of value drags, change per wheel step, and the multiplier of
    // drag and wheel changes while fine mode (Shift) is asked for.
    double dragFactor;
    double wheelFactor;
    double shiftKeyFactor;

    CEditorSettings();

    double shiftFactor() const { return shiftKeyFactor; }

    // The settings an object holds; null gives the defaults.
    static CEditorSettings read(const CObject *settings);
};

} // namespace tarn
