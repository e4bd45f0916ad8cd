#include "UI/CFileDialog.h"

#include "Core/Application.h"
#include "Platform/CFloatControlGuard.h"

namespace tarn {

// Set up with the library's static objects, after the timer window class (106).
__attribute__((init_priority(107))) CFileDialog fileDialog;

namespace {

const char *const kUnit = "Sources/UI/CFileDialog";

} // namespace

CFileDialog::~CFileDialog() {
    if (m_isClassRegistered)
        platform::unregisterWindowClass(m_className.text16(), moduleHandle);
}

CError *CFileDialog::init(const CString &prefix) {
    m_windowClass = platform::WindowClassRecord();
    m_windowClass.procedure = &windowProc;
    m_windowClass.instance = moduleHandle;
    m_className = prefix;
    m_className.append("FileDialog");
    m_className.widen();
    m_windowClass.name = m_className.text16();
    platform::SystemError result = platform::registerWindowClass(m_windowClass);
    if (result == 0)
        m_isClassRegistered = true;
    else if (result != platform::errorClassAlreadyExists)
        return addError(nullptr, kUnit, __LINE__, emptyString,
                        "@tarnstr_CFileDialog_init_RegClassError Unable to register window class '%1' (error %2).",
                        m_className, CString::fromInt(static_cast<int32_t>(result)));
    return nullptr;
}

intptr_t CFileDialog::windowProc(platform::WindowHandle window, uint32_t message, uintptr_t wordParameter,
                                 intptr_t longParameter) {
    platform::CFloatControlGuard floatGuard;
    return platform::defaultWindowProcedure(window, message, wordParameter, longParameter);
}

} // namespace tarn
