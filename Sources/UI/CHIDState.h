#pragma once
// The shared input state of one editor instance (a member of its window shared data): where the cursor is in
// screen pixels, which mouse buttons and modifier keys are down, whether the program shows the cursor, and
// which drag trackers hear of cursor moves the program makes itself.
//
// Beside it, the process-wide keyboard hook: while a view of an editor window holds key focus, a thread
// keyboard hook hands every key of the user-interface thread to that window, before any window of the host
// sees it, as kKeyDownMessage and kKeyUpMessage with the system's word and long parameters unchanged.
#include "Core/CArray.h"
#include "Core/CError.h"
#include "Core/CObjectClass.h"
#include "Platform/Window.h"

#include <cstdint>

namespace tarn {

class CHIDInfoUpdateHandler;

class CHIDState {
public:
    // Reads the system: with updatePosition the cursor position, always the Alt, Ctrl, left and right button
    // and Shift states; with both flags the tracking position follows the position.
    void poll(bool updatePosition, bool updateTracking);
    // Copies "x", "y", "is-button-l", "is-button-r", "is-alt", "is-ctrl" and "is-shift" of a mouse event; what
    // is absent reads as 0 or false. The tracking position follows.
    void setFromMouseEvent(const CAttrMap &attrs);
    // Copies "is-alt", "is-ctrl" and "is-shift" of a key event; position and buttons stay.
    void setFromKeyEvent(const CAttrMap &attrs);

    double x = 0.0;
    double y = 0.0;
    // Where drag trackers measure movement from.
    double trackX = 0.0;
    double trackY = 0.0;
    bool isAlt = false;
    bool isCtrl = false;
    // Changed only where the program shows or hides the system cursor, exactly when this flag changes.
    bool isCursorShown = true;
    bool isButtonL = false;
    bool isButtonR = false;
    bool isShift = false;
    // Drag trackers that are dragging, in registration order; not owned.
    CArray<CHIDInfoUpdateHandler *> updateHandlers;
};

// The private messages of the keyboard hook.
inline constexpr uint32_t kKeyDownMessage = 0x1401;
inline constexpr uint32_t kKeyUpMessage = 0x1402;

// Makes the window the one target of the hook: a hook held before (for any window, this one included) is
// removed first, then a thread hook is installed for the calling thread. A failed installation leaves the
// window registered without a hook.
void installKeyboardHook(platform::WindowHandle window);
// Removes the hook when the window is the registered target; any other window changes nothing.
void removeKeyboardHook(platform::WindowHandle window);
bool isKeyboardHookInstalled();
// The hook procedure. Only a key taken off the queue (hookCodeAction) is delivered, synchronously and under
// the hook's lock, and swallowed (1); a notification for a key that is only looked at, or any code below 0,
// goes on to the next hook untouched, as does everything while no window is registered.
intptr_t keyboardHookProc(int32_t code, uintptr_t wordParameter, intptr_t longParameter);

// Gives a window the hook and runs the step that tells the view it has focus. When the step fails the hook
// is taken back, so that no hook outlives a focus change that did not complete; the step's error is returned.
template <class FocusStep>
CError *focusWithKeyboardHook(platform::WindowHandle window, FocusStep focusStep) {
    installKeyboardHook(window);
    CError *error = focusStep();
    if (error != nullptr)
        removeKeyboardHook(window);
    return error;
}

} // namespace tarn
