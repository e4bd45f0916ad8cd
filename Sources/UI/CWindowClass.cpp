/*
 * Registers the two window classes the interface needs, the UI window and the bridge, each named
 * from a prefix plus a fixed suffix in 16-bit units. init fills a platform class record per class
 * and registers it. A class that already exists counts as success but is not marked, so the
 * destructor unregisters only the classes this object registered itself. The single global
 * instance is constructed with a fixed priority among the library's static objects.
 */
#include "UI/CWindowClass.h"

#include "Core/Application.h"
#include "UI/WindowProcedures.h"

namespace tarn {

// Set up with the library's static objects, after the timer window class (106).
__attribute__((init_priority(107))) CWindowClass windowClass;

namespace {

const char *const kUnit = "Sources/UI/CWindowClass";
// Fixed locations of the two registration failures: stored error texts carry them.
constexpr int32_t kRegisterUIWindowClassLine = 66;
constexpr int32_t kRegisterBridgeClassLine = 95;

// The name as the record points at it: 16-bit units.
void setClassName(CString &name, const CString &prefix, const char *suffix) {
    // The name is widened after appending, so the record's name field points at 16-bit text.
    name = prefix;
    name.append(suffix);
    name.widen();
}

} // namespace

CWindowClass::~CWindowClass() {
    if (m_uiWindowRegistered)
        platform::unregisterWindowClass(m_uiWindowClassName.text16(), moduleHandle);
    if (m_bridgeRegistered)
        platform::unregisterWindowClass(m_bridgeClassName.text16(), moduleHandle);
}

CError *CWindowClass::init(const CString &prefix) {
    m_uiWindowClass = platform::WindowClassRecord();
    // Double-click messages and full redraws on horizontal or vertical resizing are enabled for UI
    // windows.
    m_uiWindowClass.style =
        platform::classStyleDoubleClicks | platform::classStyleRedrawHorizontal | platform::classStyleRedrawVertical;
    m_uiWindowClass.procedure = &uiWindowProc;
    m_uiWindowClass.instance = moduleHandle;
    m_uiWindowClass.arrowCursor = true;
    setClassName(m_uiWindowClassName, prefix, "UIWindow");
    // The record keeps a pointer into the member string, so the name must outlive the
    // registration.
    m_uiWindowClass.name = m_uiWindowClassName.text16();
    platform::SystemError result = platform::registerWindowClass(m_uiWindowClass);
    // Registration returns 0 on success.
    if (result == 0)
        m_uiWindowRegistered = true;
    else if (result != platform::errorClassAlreadyExists)
        return addError(nullptr, kUnit, kRegisterUIWindowClassLine, emptyString,
                        "@tarnstr_CWindowClass_init_RegClassError Unable to register window class '%1' (error %2).",
                        m_uiWindowClassName, CString::fromInt(static_cast<int32_t>(result)));

    m_bridgeClass = platform::WindowClassRecord();
    m_bridgeClass.procedure = &bridgeWindowProc;
    m_bridgeClass.instance = moduleHandle;
    setClassName(m_bridgeClassName, prefix, "Bridge");
    m_bridgeClass.name = m_bridgeClassName.text16();
    // A failed UI class returns before this point, so the bridge class is never registered in that
    // case; a failed bridge leaves the UI class registered until destruction.
    result = platform::registerWindowClass(m_bridgeClass);
    if (result == 0)
        m_bridgeRegistered = true;
    else if (result != platform::errorClassAlreadyExists)
        return addError(nullptr, kUnit, kRegisterBridgeClassLine, emptyString,
                        "@tarnstr_CWindowClass_init_RegBridgeClassError Unable to register bridge window class '%1' "
                        "(error %2).",
                        m_bridgeClassName, CString::fromInt(static_cast<int32_t>(result)));
    return nullptr;
}

} // namespace tarn
