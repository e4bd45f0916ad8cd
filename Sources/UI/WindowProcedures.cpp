#include "UI/WindowProcedures.h"

#include "Core/CError.h"
#include "Platform/CFloatControlGuard.h"
#include "Platform/Window.h"
#include "UI/CHIDState.h"
#include "UI/CUIEventBridge.h"
#include "UI/CWindowMessageTarget.h"
#include "UI/CWindowProc.h"

namespace tarn {

intptr_t bridgeWindowProc(platform::WindowHandle window, uint32_t message, uintptr_t wordParameter,
                          intptr_t longParameter) {
    platform::CFloatControlGuard floatGuard;
    auto *bridge = static_cast<CUIEventBridge *>(platform::windowUserData(window));
    if (message != kBridgeEventMessage || bridge == nullptr)
        return platform::defaultWindowProcedure(window, message, wordParameter, longParameter);
    logAndRelease(bridge->drain(static_cast<int32_t>(longParameter)));
    return 0;
}

intptr_t uiWindowProc(platform::WindowHandle window, uint32_t message, uintptr_t wordParameter,
                      intptr_t longParameter) {
    if (message == platform::windowMessageEraseBackground)
        return 0;
    platform::CFloatControlGuard floatGuard;
    // A window that goes takes the keyboard hook aimed at it along, whatever kind of window it is, so that no
    // hook is left sending keys to a handle that names nothing.
    if (message == platform::windowMessageDestroy)
        removeKeyboardHook(window);
    auto *renderer = static_cast<CWindowMessageTarget *>(platform::windowUserData(window));
    if (renderer == nullptr)
        return platform::defaultWindowProcedure(window, message, wordParameter, longParameter);
    intptr_t result = 0;
    logAndRelease(translateWindowMessage(window, message, wordParameter, longParameter, renderer, &result));
    return result;
}

} // namespace tarn
