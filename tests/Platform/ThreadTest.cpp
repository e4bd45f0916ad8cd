/*
 * Tests the platform's auto-reset events and thread creation. A worker thread records its own id
 * and then waits for a go event before it signals done, so the main thread can check that the id
 * createThread reported matches the one the new thread sees.
 */
#include "Platform/Thread.h"
#include "Platform/ThreadId.h"

#include <gtest/gtest.h>

#include <atomic>

using namespace tarn::platform;

namespace {

TEST(PlatformEvent, ASignalReleasesOneWaitAndResets) {
    SystemError error = 0;
    EventHandle event = createEvent(&error);
    ASSERT_NE(event, nullptr) << error;
    EXPECT_FALSE(waitForEvent(event, 0)); // created unsignalled
    setEvent(event);
    // The event is either signalled or not, so one wait below consumes both signals.
    setEvent(event); // signals do not add up
    EXPECT_TRUE(waitForEvent(event, 0));
    // The successful wait reset the event.
    EXPECT_FALSE(waitForEvent(event, 0));
    closeEvent(event);
}

// Shared between the test and workerMain: go releases the worker, done answers it, and seenId is
// atomic because it is written on the worker thread and read on the main one.
struct Worker {
    EventHandle go;
    EventHandle done;
    std::atomic<std::uint32_t> seenId{0};
};

std::uint32_t workerMain(void *argument) {
    auto *worker = static_cast<Worker *>(argument);
    worker->seenId = currentThreadId();
    // Bounded, so that a fault fails the test instead of hanging it.
    if (waitForEvent(worker->go, 10000))
        setEvent(worker->done);
    return 0;
}

TEST(PlatformThread, TheReportedIdIsTheNewThreadsOwnAndItWakesOnItsEvent) {
    Worker worker{createEvent(nullptr), createEvent(nullptr)};
    std::uint32_t id = 0;
    SystemError error = 0;
    ThreadHandle thread = createThread(&workerMain, &worker, &id, &error);
    ASSERT_NE(thread, nullptr) << error;
    // The priority call is only exercised here; the test checks nothing that follows from it.
    setThreadTimeCritical(thread);
    setEvent(worker.go);
    EXPECT_TRUE(waitForEvent(worker.done, 10000));
    waitForThread(thread);
    closeThread(thread);
    EXPECT_NE(id, 0u);
    EXPECT_NE(id, currentThreadId());
    // The id createThread wrote out is the one the thread reports for itself.
    EXPECT_EQ(worker.seenId.load(), id);
    closeEvent(worker.go);
    closeEvent(worker.done);
}

} // namespace
