#pragma once
// What the window code reads of the editor-wide settings object "ui.global-settings": its attributes at the
// moment of reading, so that a changed setting counts from the next gesture or frame. A missing object or
// attribute reads as the setting's default: no built-in refresh, shift-key precision 0.5, no tablet mode.
#include "Core/CObject.h"

namespace tarn {

struct CEditorSettings {
    // Where the settings object stands in every editor tree.
    static constexpr const char *kPath = "ui.global-settings";

    bool builtinRefresh = false;
    // The setting between 0 and 1 behind the fine-mode factor; a text that is no number reads as 0.
    double shiftKeyPrecision = 0.5;
    bool tabletMode = false;

    // Multiplier of drag steps while fine mode (Shift) is asked for: 1 / (1.5 x 6.666666666666667^precision).
    double shiftFactor() const;

    // The settings an object holds; null gives the defaults.
    static CEditorSettings read(const CObject *settings);
};

} // namespace tarn
