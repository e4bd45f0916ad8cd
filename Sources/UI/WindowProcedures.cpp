#include "UI/WindowProcedures.h"

#include "Core/CError.h"
#include "Platform/CFloatControlGuard.h"
#include "Platform/Window.h"
#include "UI/CUIEventBridge.h"

namespace tarn {

namespace {

constexpr uint32_t kEraseBackgroundMessage = 0x0014;

} // namespace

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
    platform::CFloatControlGuard floatGuard;
    if (message == kEraseBackgroundMessage)
        return 0;
    return platform::defaultWindowProcedure(window, message, wordParameter, longParameter);
}

} // namespace tarn
