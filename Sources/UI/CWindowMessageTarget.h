#pragma once
// What the message translation of an editor window needs of the window's renderer: the renderer's handle
// fields, its events, its size and the other windows of its editor instance. The window renderer implements
// it and stores itself, as this interface, in the window's user data once the window exists; until then the
// window's messages take the default path.
#include "Core/CError.h"
#include "Core/CObjectClass.h"
#include "Core/CString.h"
#include "Platform/Surface.h"
#include "Platform/Window.h"

#include <cstdint>

namespace tarn {

class CWindowMessageTarget {
public:
    virtual ~CWindowMessageTarget() = default;

    // Runs one of the renderer's window events with its attribute map.
    virtual CError *runWindowEvent(const CString &eventName, CAttrMap &params) = 0;
    // The window's current size in pixels (its root area's), before rounding.
    virtual void getWindowSize(double &width, double &height) const = 0;
    // The editor instance's current popup window; null when none is open.
    virtual CWindowMessageTarget *getPopupWindow() = 0;
    // The instance's window that received the last focusing press; null when none.
    virtual CWindowMessageTarget *getClickedWindow() = 0;
    // The first window of the instance's window list whose top-level handle is the given one; null when none.
    virtual CWindowMessageTarget *findWindowByTopLevel(platform::WindowHandle topLevel) = 0;

    // The window itself, for focus.
    platform::WindowHandle windowHandle = nullptr;
    // The window's top-level window: itself, or the host's window for the embedded main window.
    platform::WindowHandle topLevelHandle = nullptr;
    // The context of the paint in progress; null outside a paint.
    platform::SurfaceContext paintDC = nullptr;
    // 1 while a leave notification is requested.
    uint8_t isMouseTracked = 0;
    // A helper window never takes key focus on a press, nor does focus moving to it count as lost.
    uint8_t isHelperWindow = 0;
};

} // namespace tarn
