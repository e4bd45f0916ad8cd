/*
 * Provides events and threads over pthreads and standard locks. An event resets itself: a wait
 * that succeeds clears it, and setting it wakes one waiter. createThread blocks until the new
 * thread has published its system id. The thread record is freed by closeThread, which detaches
 * the thread unless waitForThread has already joined it.
 */
#include "Platform/Thread.h"
#include "Platform/ThreadId.h"

#include <pthread.h>
#include <sched.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>

namespace tarn::platform {

namespace {

struct Event {
    std::mutex lock;
    std::condition_variable signalled;
    bool set = false;
};

struct Thread {
    pthread_t thread{};
    ThreadStart start;
    void *argument;
    std::mutex lock;
    std::condition_variable started;
    std::uint32_t id = 0;
    bool joined = false;
};

void *threadMain(void *context) {
    auto *record = static_cast<Thread *>(context);
    // These are copied out before the id is published, because the record may be freed as soon as
    // the creator sees the id.
    ThreadStart start = record->start;
    void *argument = record->argument;
    {
        // Notified under the lock: once the creator sees the id it may free the record.
        std::lock_guard<std::mutex> hold(record->lock);
        record->id = currentThreadId();
        record->started.notify_all();
    }
    start(argument);
    return nullptr;
}

} // namespace

EventHandle createEvent(SystemError *) { return new Event; }

void setEvent(EventHandle event) {
    auto *e = static_cast<Event *>(event);
    {
        std::lock_guard<std::mutex> hold(e->lock);
        e->set = true;
    }
    // Only one waiter can take the set state, since a successful wait clears it.
    e->signalled.notify_one();
}

bool waitForEvent(EventHandle event, std::uint32_t timeoutMilliseconds) {
    auto *e = static_cast<Event *>(event);
    std::unique_lock<std::mutex> hold(e->lock);
    // The predicate catches a set made before the wait began and ignores spurious wake-ups.
    if (!e->signalled.wait_for(hold, std::chrono::milliseconds(timeoutMilliseconds), [&] { return e->set; }))
        return false;
    e->set = false;
    return true;
}

void closeEvent(EventHandle event) { delete static_cast<Event *>(event); }

ThreadHandle createThread(ThreadStart start, void *argument, std::uint32_t *threadId, SystemError *error) {
    auto *record = new Thread;
    record->start = start;
    record->argument = argument;
    if (int failure = ::pthread_create(&record->thread, nullptr, &threadMain, record)) {
        delete record;
        if (error)
            *error = static_cast<SystemError>(failure);
        return nullptr;
    }
    // The system's id of the new thread is known only on it.
    std::unique_lock<std::mutex> hold(record->lock);
    record->started.wait(hold, [&] { return record->id != 0; });
    if (threadId)
        *threadId = record->id;
    return record;
}

void setThreadTimeCritical(ThreadHandle thread) {
    auto *record = static_cast<Thread *>(thread);
    sched_param parameter{};
    parameter.sched_priority = ::sched_get_priority_max(SCHED_FIFO);
    // Real-time scheduling needs a privilege that a plug-in's host rarely has; without it nothing changes.
    ::pthread_setschedparam(record->thread, SCHED_FIFO, &parameter);
}

void waitForThread(ThreadHandle thread) {
    auto *record = static_cast<Thread *>(thread);
    // The joined flag stops a second join on the same thread.
    if (record->joined)
        return;
    ::pthread_join(record->thread, nullptr);
    record->joined = true;
}

void closeThread(ThreadHandle thread) {
    auto *record = static_cast<Thread *>(thread);
    // An unjoined thread is detached so the system reclaims it when it ends. It no longer reads
    // the record once it is running.
    if (!record->joined)
        ::pthread_detach(record->thread);
    delete record;
}

} // namespace tarn::platform
