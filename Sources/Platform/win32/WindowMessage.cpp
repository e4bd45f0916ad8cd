/*
 * Posts a message without waiting and reports the system error if the post fails, or sends one and
 * returns the receiving procedure's result.
 */
#include "Platform/WindowMessage.h"
#include "Platform/win32/Win32.h"

namespace tarn::platform {

SystemError postWindowMessage(WindowHandle window, std::uint32_t message, std::uintptr_t wordParameter,
                              std::intptr_t longParameter) {
    if (!::PostMessageA(static_cast<HWND>(window), message, wordParameter, longParameter))
        return lastSystemError();
    return 0;
}

std::intptr_t sendWindowMessage(WindowHandle window, std::uint32_t message, std::uintptr_t wordParameter,
                                std::intptr_t longParameter) {
    // Blocks until the target window's thread has handled the message.
    return ::SendMessageW(static_cast<HWND>(window), message, wordParameter, longParameter);
}

} // namespace tarn::platform
