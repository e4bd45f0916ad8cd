/*
 * Tests window classes, hidden windows, posted messages and window timers on the real system. Each
 * test registers its own class through TestClass, which unregisters it at scope exit, and that
 * class's procedure logs only the test's own message range and timer ticks into a vector held as
 * the window's user data. pumpUntil drives the owning thread's message loop until a log condition
 * holds or a time bound runs out.
 */
#include "Platform/Window.h"
#include "Platform/ThreadId.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using namespace tarn::platform;

namespace {

// One logged message, with the id of the thread that dispatched it, so a test can check that
// dispatch happened on the owner.
struct Received {
    std::uint32_t message;
    std::uintptr_t word;
    std::intptr_t value;
    std::uint32_t thread;
};

// What the windows of the test classes were sent, through their user data; messages the system sends on its
// own (creation, activation) go to the default procedure.
std::intptr_t recordingProcedure(WindowHandle window, std::uint32_t message, std::uintptr_t word, std::intptr_t value) {
    auto *log = static_cast<std::vector<Received> *>(windowUserData(window));
    // Only messages at 0x1400 and above, plus timer ticks, are logged; the ones the system sends
    // at creation are never counted.
    if (log && (message >= 0x1400 || message == windowMessageTimer)) {
        log->push_back({message, word, value, currentThreadId()});
        return 0;
    }
    return defaultWindowProcedure(window, message, word, value);
}

// A class registered for one test and removed afterwards.
class TestClass {
public:
    // Registration is done here and its result is kept for the test to assert on; the destructor
    // always unregisters, whether or not registration succeeded.
    explicit TestClass(const char16_t *name) : m_name(name) {
        WindowClassRecord record;
        record.name = name;
        record.procedure = &recordingProcedure;
        m_result = registerWindowClass(record);
    }
    ~TestClass() { unregisterWindowClass(m_name, nullptr); }
    SystemError result() const { return m_result; }

private:
    const char16_t *m_name;
    SystemError m_result;
};

// Pumps until the predicate holds; gives up after a generous while so that a fault fails instead of hanging.
template <class Predicate>
bool pumpUntil(Predicate done) {
    // At most 2000 rounds of waiting up to 10 ms, which is about 20 seconds before giving up.
    for (int round = 0; round < 2000 && !done(); ++round) {
        waitForMessages(10);
        pumpMessages();
    }
    return done();
}

TEST(PlatformWindowClass, ASecondRegistrationReportsTheExistingClass) {
    const char16_t *name = u"Tarnwell Test Registration";
    EXPECT_FALSE(windowClassExists(name, nullptr));
    {
        TestClass first(name);
        EXPECT_EQ(first.result(), 0u);
        EXPECT_TRUE(windowClassExists(name, nullptr));
        WindowClassRecord again;
        again.name = name;
        again.procedure = &recordingProcedure;
        again.style = classStyleDoubleClicks | classStyleRedrawHorizontal | classStyleRedrawVertical;
        again.arrowCursor = true;
        // A second registration under the same name fails with the class-exists error, even though
        // its style and cursor differ.
        EXPECT_EQ(registerWindowClass(again), errorClassAlreadyExists);
    }
    // Leaving the scope ran TestClass's destructor, so the class is gone.
    EXPECT_FALSE(windowClassExists(name, nullptr));
}

TEST(PlatformWindowClass, AWindowOfAnUnknownClassIsNotCreated) {
    SystemError error = 0;
    EXPECT_EQ(createHiddenWindow(u"Tarnwell Test No Such Class", nullptr, &error), nullptr);
    EXPECT_NE(error, 0u); // wine reports 1411 where Windows reports errorClassNotFound
}

TEST(PlatformHiddenWindow, MessagesPostedFromAnotherThreadArriveInOrderOnTheOwner) {
    TestClass windowClass(u"Tarnwell Test Posting");
    ASSERT_EQ(windowClass.result(), 0u);
    SystemError error = 0;
    WindowHandle window = createHiddenWindow(u"Tarnwell Test Posting", nullptr, &error);
    ASSERT_NE(window, nullptr) << error;
    std::vector<Received> log;
    EXPECT_EQ(windowUserData(window), nullptr);
    setWindowUserData(window, &log);
    EXPECT_EQ(windowUserData(window), &log);

    std::uint32_t poster = 0;
    std::thread([&] {
        poster = currentThreadId();
        for (std::intptr_t i = 0; i < 200; ++i)
            EXPECT_EQ(postWindowMessage(window, 0x1400, 0, i), 0u);
    }).join();
    // The poster has finished, but the owner has not pumped yet, so the log is still empty.
    EXPECT_TRUE(log.empty()); // nothing runs before the owner pumps
    ASSERT_TRUE(pumpUntil([&] { return log.size() >= 200; }));
    ASSERT_EQ(log.size(), 200u);
    for (std::intptr_t i = 0; i < 200; ++i) {
        EXPECT_EQ(log[i].message, 0x1400u);
        EXPECT_EQ(log[i].value, i);
        // Every message is dispatched on the thread that owns the window and never on the thread
        // that posted it.
        EXPECT_EQ(log[i].thread, currentThreadId());
        EXPECT_NE(log[i].thread, poster);
    }
    destroyWindow(window);
}

TEST(PlatformHiddenWindow, MessagesLeftForADestroyedWindowAreNeverDispatched) {
    TestClass windowClass(u"Tarnwell Test Destroyed");
    WindowHandle window = createHiddenWindow(u"Tarnwell Test Destroyed", nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    std::vector<Received> log;
    setWindowUserData(window, &log);
    EXPECT_EQ(postWindowMessage(window, 0x1400, 0, 1), 0u);
    destroyWindow(window);
    // Posting to the destroyed window fails, and the message queued before the destroy is never
    // handed to the procedure.
    EXPECT_NE(postWindowMessage(window, 0x1400, 0, 2), 0u);
    pumpMessages();
    EXPECT_TRUE(log.empty());
}

TEST(PlatformWindowTimer, ATimerTicksOnTheOwningThreadUntilKilled) {
    TestClass windowClass(u"Tarnwell Test Timer");
    WindowHandle window = createHiddenWindow(u"Tarnwell Test Timer", nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    std::vector<Received> log;
    setWindowUserData(window, &log);
    SystemError error = 0;
    // A nonzero return means the timer was set; here its id is 0 and its period is 10 ms.
    EXPECT_NE(setWindowTimer(window, 0, 10, &error), 0u) << error;
    // Waiting for two ticks shows the timer repeats, and does not fire just once.
    ASSERT_TRUE(pumpUntil([&] { return log.size() >= 2; }));
    for (const Received &tick : log) {
        EXPECT_EQ(tick.message, windowMessageTimer);
        EXPECT_EQ(tick.word, 0u);
        EXPECT_EQ(tick.thread, currentThreadId());
    }
    killWindowTimer(window, 0);
    pumpMessages(); // a tick generated before the kill may still be on its way
    log.clear();
    // The wait covers three periods, so a timer that was still running would have ticked by now.
    waitForMessages(30);
    pumpMessages();
    EXPECT_TRUE(log.empty());
    destroyWindow(window);
}

} // namespace
