#pragma once
// What the window shared data asks of a registered window beyond its object and attributes: the facts only
// the system knows. The window renderer implements it beside CObject; the shared data finds it by casting
// the object a window-list name resolves to.
#include "Core/CError.h"
#include "UI/CPoint.h"

namespace tarn {

class CSharedWindow {
public:
    virtual ~CSharedWindow() = default;

    // Reads the window's screen origin from the system; windowOrigin answers from what was read last.
    virtual CError *updateWindowOrigin() = 0;
    virtual CPoint windowOrigin() const = 0;
    // The stacking test of the hit test: false exactly when the walk down the system's window order from
    // this window's top-level window meets other's top-level window (other lies below this one); true when
    // the walk ends without meeting it, or this window has no top-level window yet.
    virtual bool isBelowWindow(const CSharedWindow &other) const = 0;
    // Whether the window was created inside a host's parent window.
    virtual bool isEmbeddedWindow() const = 0;
    // Makes this window the one target of the thread keyboard hook (a hook held for another window moves
    // here), and takes it back when this window holds it.
    virtual void installKeyboardHook() = 0;
    virtual void removeKeyboardHook() = 0;
    // Asks the calling thread's message loop to end with exit code 0 (a stand-alone run ends with its main
    // window).
    virtual void postQuit() = 0;
};

} // namespace tarn
