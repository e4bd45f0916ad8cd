#pragma once
// Posting a message to a window's queue, to be handled later on the thread that owns the window. On Windows
// the handle is a window's; on POSIX it names a message target of the POSIX message queue.
#include "Platform/SystemError.h"

#include <cstdint>

namespace tarn::platform {

using WindowHandle = void *;

// A window class's procedure. On 64-bit Windows this is exactly the system's window procedure type.
using WindowProcedure = std::intptr_t (*)(WindowHandle window, std::uint32_t message, std::uintptr_t wordParameter,
                                          std::intptr_t longParameter);

// Returns at once; the message is handled when the owning thread pumps its queue. A handle that names no
// window reports the system's invalid-handle number and posts nothing.
SystemError postWindowMessage(WindowHandle window, std::uint32_t message, std::uintptr_t wordParameter,
                              std::intptr_t longParameter);

// What a window procedure answers for a message it leaves to the system (POSIX: nothing, 0).
std::intptr_t defaultWindowProcedure(WindowHandle window, std::uint32_t message, std::uintptr_t wordParameter,
                                     std::intptr_t longParameter);

} // namespace tarn::platform
