#pragma once
// The system's file dialogs run from a hidden window of a class of their own, one window per request. This
// unit registers that class while the library loads and unregisters it at unload when it registered it.
#include "Core/CError.h"
#include "Core/CString.h"
#include "Platform/Window.h"

#include <cstdint>

namespace tarn {

class CFileDialog {
public:
    CFileDialog() = default;
    ~CFileDialog();
    CFileDialog(const CFileDialog &) = delete;
    CFileDialog &operator=(const CFileDialog &) = delete;

    // Registers prefix + "FileDialog" for the library module. A class that exists already counts as
    // registered (and stays at unload).
    CError *init(const CString &prefix);

    const CString &getClassName() const { return m_className; }
    bool isClassRegistered() const { return m_isClassRegistered; }

    // The procedure of the hidden dialog windows.
    static intptr_t windowProc(platform::WindowHandle window, uint32_t message, uintptr_t wordParameter,
                               intptr_t longParameter);

private:
    platform::WindowClassRecord m_windowClass;
    CString m_className;
    bool m_isClassRegistered = false;
};

// The one instance, set up before start-up and destroyed at unload.
extern CFileDialog fileDialog;

} // namespace tarn
