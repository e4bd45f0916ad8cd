#pragma once
// The POSIX stand-in for window message queues: every thread has one queue, message targets belong to the
// thread that created them, any thread posts to a target by its handle, and the owning thread delivers its
// queue's messages in posting order when it pumps. Handles are ids, never addresses, so a handle of a
// destroyed target is refused rather than followed.
#include "Platform/WindowMessage.h"

#include <cstddef>
#include <cstdint>

namespace tarn::platform {

using MessageHandler = void (*)(void *context, WindowHandle target, std::uint32_t message,
                                std::uintptr_t wordParameter, std::intptr_t longParameter);

// A new target owned by the calling thread; its messages go to handler(context, ...).
WindowHandle createMessageTarget(MessageHandler handler, void *context);
// The target's queued messages are dropped with it; a handler running on another thread is not waited for.
// Targets still alive when their thread ends are destroyed then.
void destroyMessageTarget(WindowHandle target);

// Delivers the messages queued for the calling thread's targets, oldest first, including those posted by
// the handlers meanwhile; returns the number delivered.
std::size_t pumpMessages();
// Waits until the calling thread's queue holds a message or a quit request, or the timeout (milliseconds)
// has passed; true when there is something to handle.
bool waitForMessages(std::uint32_t timeoutMilliseconds);
// Takes the calling thread's quit request, made by postQuitMessage on that thread.
bool takeQuitMessage(std::int32_t &exitCode);

} // namespace tarn::platform
