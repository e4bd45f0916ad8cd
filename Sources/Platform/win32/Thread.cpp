/*
 * Thin wrappers over Win32 events and threads. Events are auto-reset and start unsignalled, so
 * each setEvent releases one waiter.
 */
#include "Platform/Thread.h"
#include "Platform/win32/Win32.h"

namespace tarn::platform {

EventHandle createEvent(SystemError *error) {
    HANDLE event = ::CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (!event && error)
        *error = lastSystemError();
    return event;
}

void setEvent(EventHandle event) { ::SetEvent(static_cast<HANDLE>(event)); }

bool waitForEvent(EventHandle event, std::uint32_t timeoutMilliseconds) {
    // Returns false on a timeout and also when the wait itself fails.
    return ::WaitForSingleObject(static_cast<HANDLE>(event), timeoutMilliseconds) == WAIT_OBJECT_0;
}

void closeEvent(EventHandle event) { ::CloseHandle(static_cast<HANDLE>(event)); }

ThreadHandle createThread(ThreadStart start, void *argument, std::uint32_t *threadId, SystemError *error) {
    DWORD id = 0;
    // On x64 the start routine's calling convention is the ordinary one.
    HANDLE thread = ::CreateThread(nullptr, 0, reinterpret_cast<LPTHREAD_START_ROUTINE>(start), argument, 0, &id);
    if (!thread) {
        if (error)
            *error = lastSystemError();
        return nullptr;
    }
    if (threadId)
        *threadId = id;
    return thread;
}

void setThreadTimeCritical(ThreadHandle thread) {
    ::SetThreadPriority(static_cast<HANDLE>(thread), THREAD_PRIORITY_TIME_CRITICAL);
}

// Blocks with no time limit; the handle stays open until closeThread.
void waitForThread(ThreadHandle thread) { ::WaitForSingleObject(static_cast<HANDLE>(thread), INFINITE); }

void closeThread(ThreadHandle thread) { ::CloseHandle(static_cast<HANDLE>(thread)); }

} // namespace tarn::platform
