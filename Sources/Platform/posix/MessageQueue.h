#pragma once
// The POSIX stand-in for window message queues: every thread has one queue, message targets belong to the
// thread that created them, any thread posts to a target by its handle, and the owning thread delivers its
// queue's messages in posting order when it pumps (pumpMessages, Window.h). Handles are ids, never
// addresses, so a handle of a destroyed target is refused rather than followed.
//
// A target also keeps a user-data pointer and timers. A timer is due when the tick count (Clock.h) reaches
// its start plus its elapse time; the pump delivers it after the posted messages, as WM_TIMER with the
// timer's id, and starts its next period at the tick count of that delivery, so a clock that jumps ahead by
// several periods gives one delivery, as a window timer does.
#include "Platform/Window.h"
#include "Platform/WindowMessage.h"

#include <cstddef>
#include <cstdint>

namespace tarn::platform {

using MessageHandler = void (*)(void *context, WindowHandle target, std::uint32_t message, std::uintptr_t wordParameter,
                                std::intptr_t longParameter);

// A new target owned by the calling thread; its messages go to handler(context, ...).
WindowHandle createMessageTarget(MessageHandler handler, void *context);
// The target's queued messages and timers are dropped with it; a handler running on another thread is not
// waited for. Targets still alive when their thread ends are destroyed then.
void destroyMessageTarget(WindowHandle target);

// False for a handle that names no target.
bool setTargetUserData(WindowHandle target, void *data);
// Null for a handle that names no target.
void *targetUserData(WindowHandle target);

// Starts or restarts timer `id` of the target from the current tick count; false for a handle that names no
// target. Elapse times below the minimum are raised to it.
inline constexpr std::uint32_t minimumTimerElapse = 10;
bool setTargetTimer(WindowHandle target, std::uintptr_t id, std::uint32_t elapseMilliseconds);
// False when the target has no such timer.
bool killTargetTimer(WindowHandle target, std::uintptr_t id);

// Marks the target as waiting to be painted or not: the pump delivers windowMessagePaint to a waiting target
// of its thread once the posted messages are done and before the timers, at most once per pump, until the
// mark is cleared (by validating the window). False for a handle that names no target.
bool setTargetPaintPending(WindowHandle target, bool pending);
// The owning thread's id; 0 for a handle that names no target.
std::uint32_t targetThread(WindowHandle target);

// Takes the calling thread's quit request, made by postQuitMessage on that thread.
bool takeQuitMessage(std::int32_t &exitCode);

} // namespace tarn::platform
