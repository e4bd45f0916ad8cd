#pragma once
// The message translation of the editor's windows: every message of a UI window becomes a named event with
// an attribute map on the window's renderer (mouse, wheel, keys from the keyboard hook, paint, activation,
// focus and closing); what it does not handle goes to the default window procedure.
#include "Core/CError.h"
#include "Platform/Window.h"

#include <cstdint>

namespace tarn {

class CWindowMessageTarget;

// Runs the event of one message on the renderer. *result is written only for a message that is not handled
// (the default window procedure's answer); a handled message leaves the caller's 0. The event handler's
// error comes back with this unit's location.
CError *translateWindowMessage(platform::WindowHandle window, uint32_t message, uintptr_t wordParameter,
                               intptr_t longParameter, CWindowMessageTarget *renderer, intptr_t *result);

} // namespace tarn
