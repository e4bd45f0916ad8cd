#pragma once
// Threads and wake-up events. Windows: CreateThread and auto-reset events; POSIX: threads and events built
// on the POSIX primitives with the same behaviour.
#include "Platform/SystemError.h"

#include <cstdint>

namespace tarn::platform {

using EventHandle = void *;
using ThreadHandle = void *;

// An unnamed, automatically resetting event, created unsignalled: one waiter is released per signal, and a
// signal with no waiter stays until the next wait. Null on failure, with the error number in *error.
EventHandle createEvent(SystemError *error);
void setEvent(EventHandle event);
// True when the event was signalled within the timeout (milliseconds); it is reset by that.
bool waitForEvent(EventHandle event, std::uint32_t timeoutMilliseconds);
void closeEvent(EventHandle event);

using ThreadStart = std::uint32_t (*)(void *argument);

// Starts a thread at once with the default stack size. On success *threadId is the id that
// currentThreadId() (ThreadId.h) gives on the new thread. Null on failure, with the error number in *error.
ThreadHandle createThread(ThreadStart start, void *argument, std::uint32_t *threadId, SystemError *error);
// Raises the thread to the highest priority of its process; where the system refuses, it keeps its priority.
void setThreadTimeCritical(ThreadHandle thread);
// Waits for the thread's end without a time limit.
void waitForThread(ThreadHandle thread);
// Releases the handle; the thread itself is not affected.
void closeThread(ThreadHandle thread);

} // namespace tarn::platform
