#pragma once
// The two window classes of the editor: the UI window class of every visible editor window and the bridge
// class of the event bridge's hidden window. One process-wide object registers both while the library
// loads, keeps their names for the code that creates windows, and unregisters what it registered itself
// when the library is unloaded.
#include "Core/CError.h"
#include "Core/CString.h"
#include "Platform/Window.h"

namespace tarn {

class CWindowClass {
public:
    CWindowClass() = default;
    // Unregisters the classes this object registered; a class that existed before init stays.
    ~CWindowClass();
    CWindowClass(const CWindowClass &) = delete;
    CWindowClass &operator=(const CWindowClass &) = delete;

    // Registers prefix + "UIWindow" (double clicks, redraw on resizing, arrow cursor, no background brush,
    // uiWindowProc), then prefix + "Bridge" (bridgeWindowProc), both for the library module. A class that
    // exists already counts as registered; any other failure returns its error, and a failure of the first
    // class leaves the second untried.
    CError *init(const CString &prefix);

    // The names, 16-bit, for creating windows; empty before init.
    const CString &getUIWindowClassName() const { return m_uiWindowClassName; }
    const CString &getBridgeClassName() const { return m_bridgeClassName; }
    bool isUIWindowRegistered() const { return m_uiWindowRegistered; }
    bool isBridgeRegistered() const { return m_bridgeRegistered; }

private:
    platform::WindowClassRecord m_uiWindowClass;
    platform::WindowClassRecord m_bridgeClass;
    bool m_bridgeRegistered = false;
    bool m_uiWindowRegistered = false;
    CString m_bridgeClassName;
    CString m_uiWindowClassName;
};

// The one instance, set up before start-up and destroyed at unload.
extern CWindowClass windowClass;

} // namespace tarn
