/*
 * Runs CThread through CWaitingThread, whose body counts its runs, records the thread id and
 * floating-point control word it sees, and then waits on update event 1 until stopThread signals
 * it. The tests cover one start and stop, a refused second start, restarts that reuse the update
 * events, the by-id list of running named threads, and the standard floating-point word set for
 * the body.
 */
#include "Core/CThread.h"
#include "Platform/CFloatControlGuard.h"
#include "Platform/ThreadId.h"
#include "Support/DebugLogCapture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>

namespace tarn {
namespace {

// Each character is cut to one byte, which is enough for the plain texts these tests compare.
std::string narrow(const CString &text) {
    std::string out;
    for (int32_t i = 0; i < text.length(); ++i)
        out.push_back(static_cast<char>(text.charAt(i)));
    return out;
}

std::string firstEntry(CError *error) {
    // Takes ownership of error and deletes it; null or an error without entries gives "".
    std::string text = error != nullptr && error->count() > 0 ? narrow(*error->at(0)) : "";
    delete error;
    return text;
}

// Waits for its stop signal, counting its runs and remembering what it saw on its thread.
class CWaitingThread : public CThread {
public:
    explicit CWaitingThread(const CString &name, bool fail = false) : CThread(name), m_fail(fail) {}
    // Stopping in the destructor also covers tests that an ASSERT ends early, before their own
    // stopThread.
    ~CWaitingThread() override { stopThread(); }

    CError *run() override {
        ++runs;
        seenWord = platform::floatControlWord();
        seenId = platform::currentThreadId();
        if (m_fail)
            return addError(nullptr, "tests/Core/CThreadTest", 1, emptyString, "@test_fail Body failed.");
        // Bounded, so that a fault fails the test instead of hanging it.
        stopped = platform::waitForEvent(getUpdateEvent(1), 20000);
        return nullptr;
    }

    // Atomic because the body writes them on its own thread while the test reads them on another.
    std::atomic<int> runs{0};
    std::atomic<uint32_t> seenWord{0};
    std::atomic<uint32_t> seenId{0};
    std::atomic<bool> stopped{false};

private:
    bool m_fail;
};

TEST(CThread, RunsItsBodyOnANewThreadUntilStopped) {
    CWaitingThread thread("worker");
    EXPECT_FALSE(thread.isRunning());
    // No update events exist before the first start.
    EXPECT_EQ(thread.getUpdateEvent(0), nullptr);
    ASSERT_EQ(thread.runThread(true), nullptr);
    EXPECT_TRUE(thread.isRunning());
    EXPECT_NE(thread.getThreadId(), platform::currentThreadId());
    thread.stopThread();
    EXPECT_FALSE(thread.isRunning());
    EXPECT_EQ(thread.runs.load(), 1);
    EXPECT_TRUE(thread.stopped.load());
    EXPECT_EQ(thread.seenId.load(), thread.getThreadId());
}

TEST(CThread, ASecondStartWhileRunningFailsAndLeavesTheFirstThread) {
    CWaitingThread thread("");
    ASSERT_EQ(thread.runThread(false), nullptr);
    uint32_t id = thread.getThreadId();
    CError *error = thread.runThread(false);
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->count(), 2);
    // Entry 1 is the source location in CThread; entry 0, read by firstEntry, is the message.
    EXPECT_EQ(narrow(*error->at(1)).rfind("Sources/Core/CThread( ", 0), 0u);
    EXPECT_EQ(firstEntry(error), "Thread is already running.");
    EXPECT_TRUE(thread.isRunning());
    EXPECT_EQ(thread.getThreadId(), id);
    thread.stopThread();
    EXPECT_EQ(thread.runs.load(), 1);
}

TEST(CThread, StartingAgainReusesTheEventsAndMakesANewThread) {
    CWaitingThread thread("again");
    ASSERT_EQ(thread.runThread(false), nullptr);
    platform::EventHandle first = thread.getUpdateEvent(0), stop = thread.getUpdateEvent(1);
    EXPECT_NE(first, nullptr);
    EXPECT_NE(stop, nullptr);
    thread.stopThread();
    ASSERT_EQ(thread.runThread(false), nullptr);
    // A restart keeps both event handles and only the thread is new, so the body runs twice in
    // all.
    EXPECT_EQ(thread.getUpdateEvent(0), first);
    EXPECT_EQ(thread.getUpdateEvent(1), stop);
    thread.stopThread();
    EXPECT_EQ(thread.runs.load(), 2);
}

TEST(CThread, NamedThreadsAreListedWhileTheyRun) {
    CWaitingThread named("visualiser"), unnamed("");
    ASSERT_EQ(named.runThread(false), nullptr);
    ASSERT_EQ(unnamed.runThread(false), nullptr);
    CString name;
    // Only threads with a non-empty name are listed, and stopping removes the entry, so the id is
    // kept beforehand.
    EXPECT_TRUE(findRunningThread(named.getThreadId(), name));
    EXPECT_EQ(narrow(name), "visualiser");
    EXPECT_FALSE(findRunningThread(unnamed.getThreadId(), name));
    uint32_t id = named.getThreadId();
    named.stopThread();
    EXPECT_FALSE(findRunningThread(id, name));
    unnamed.stopThread();
}

TEST(CThread, StoppingAThreadThatNeverRanDoesNothing) {
    CWaitingThread thread("idle");
    thread.stopThread();
    EXPECT_FALSE(thread.isRunning());
    EXPECT_EQ(thread.getUpdateEvent(1), nullptr);
}

TEST(CThread, TheBodyRunsUnderTheStandardFloatingPointWord) {
    CWaitingThread thread("fp");
    // Chop rounding is set on the starting thread and undone right after the start, yet the body
    // must report the standard bits under floatStandardMask.
    platform::setFloatControlWord(platform::floatRoundChop, platform::floatRoundingMask);
    CError *error = thread.runThread(false);
    platform::setFloatControlWord(platform::floatRoundNearest, platform::floatRoundingMask);
    ASSERT_EQ(error, nullptr);
    thread.stopThread();
    EXPECT_EQ(thread.seenWord.load() & platform::floatStandardMask, platform::floatStandardWord);
}

#ifndef _WIN32
// On Windows the fatal error window would wait for a user.
TEST(CThread, AFailedBodyIsShownAndTheThreadStillStops) {
    test::DebugLogCapture capture;
    CWaitingThread thread("failing", true);
    ASSERT_EQ(thread.runThread(false), nullptr);
    thread.stopThread();
    EXPECT_FALSE(thread.isRunning());
    ASSERT_FALSE(capture.lines().empty());
    // The line shown is the error's text after its leading tag.
    EXPECT_EQ(capture.lines().front(), "Body failed.");
}
#endif

TEST(CThread, RunningThreadListKeepsTheLatestNamePerId) {
    // A second add under the same id replaces the name, and removing an id that is already gone
    // leaves the list without it.
    addRunningThread(0xFFFFFFF0u, "first");
    addRunningThread(0xFFFFFFF0u, "second");
    CString name;
    EXPECT_TRUE(findRunningThread(0xFFFFFFF0u, name));
    EXPECT_EQ(narrow(name), "second");
    removeRunningThread(0xFFFFFFF0u);
    removeRunningThread(0xFFFFFFF0u);
    EXPECT_FALSE(findRunningThread(0xFFFFFFF0u, name));
}

} // namespace
} // namespace tarn
