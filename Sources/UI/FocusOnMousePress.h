#pragma once
// Whether a mouse press gives the pressed window the system keyboard focus: true when the library loads; the
// host binding clears it for hosts that route keys to the plug-in themselves. The window procedure reads it.

namespace tarn {

bool focusOnMousePress();
void setFocusOnMousePress(bool value);

} // namespace tarn
