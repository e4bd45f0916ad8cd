/*
 * Tests the POSIX message queue, where each target belongs to the thread that created it and
 * receives messages only when that thread pumps. Messages can be posted from any thread, but they
 * queue until the owner calls pumpMessages, which hands each one to the target's callback with its
 * context. Timers read a tick source that the tests swap for a clock they move by hand, so every
 * due time can be worked out exactly. A target stops receiving messages and timer ticks once it is
 * destroyed or once its thread ends, and quit requests stay with the thread that posted them.
 */
#ifndef _WIN32
#include "Platform/posix/MessageQueue.h"
#include "Platform/Clock.h"
#include "Platform/FatalErrorWindow.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using namespace tarn::platform;

namespace {

// One delivered message as the callback saw it, so a test can compare each field after the pump.
struct Received {
    WindowHandle target;
    std::uint32_t message;
    std::uintptr_t word;
    std::intptr_t value;
};

// The callback given to every target here: the context is the vector to append to, so each target
// logs into its own list.
void record(void *context, WindowHandle target, std::uint32_t message, std::uintptr_t word, std::intptr_t value) {
    static_cast<std::vector<Received> *>(context)->push_back({target, message, word, value});
}

TEST(PlatformMessageQueue, MessagesFromOtherThreadsArriveInOrderWhenPumped) {
    std::vector<Received> received;
    WindowHandle target = createMessageTarget(&record, &received);
    std::thread poster([&] {
        for (std::intptr_t i = 0; i < 100; ++i)
            EXPECT_EQ(postWindowMessage(target, 0x1400, 7, i), 0u);
    });
    poster.join();
    // The poster has been joined, so all 100 messages are already queued; none have been delivered
    // yet.
    EXPECT_TRUE(received.empty()); // nothing runs before the owner pumps
    // With a zero timeout the wait only reports whether anything is pending, and here it is.
    EXPECT_TRUE(waitForMessages(0));
    EXPECT_EQ(pumpMessages(), 100u);
    ASSERT_EQ(received.size(), 100u);
    for (std::intptr_t i = 0; i < 100; ++i) {
        EXPECT_EQ(received[i].target, target);
        EXPECT_EQ(received[i].message, 0x1400u);
        EXPECT_EQ(received[i].word, 7u);
        EXPECT_EQ(received[i].value, i);
    }
    // The first pump emptied the queue, so a second pump finds nothing and the wait reports
    // nothing pending.
    EXPECT_EQ(pumpMessages(), 0u);
    EXPECT_FALSE(waitForMessages(0));
    destroyMessageTarget(target);
}

TEST(PlatformMessageQueue, EachThreadPumpsOnlyItsOwnTargets) {
    std::vector<Received> mine, theirs;
    WindowHandle myTarget = createMessageTarget(&record, &mine);
    std::size_t pumpedThere = 0;
    std::thread other([&] {
        WindowHandle theirTarget = createMessageTarget(&record, &theirs);
        // Posting from this thread to the main thread's target queues the message for the main
        // thread, so this thread's pump will not deliver it.
        EXPECT_EQ(postWindowMessage(myTarget, 1, 0, 1), 0u);
        EXPECT_EQ(postWindowMessage(theirTarget, 2, 0, 2), 0u);
        // Only message 2 belongs to a target this thread owns, so the count is 1.
        pumpedThere = pumpMessages();
        destroyMessageTarget(theirTarget);
    });
    other.join();
    EXPECT_EQ(pumpedThere, 1u);
    ASSERT_EQ(theirs.size(), 1u);
    EXPECT_EQ(theirs[0].message, 2u);
    EXPECT_EQ(pumpMessages(), 1u);
    ASSERT_EQ(mine.size(), 1u);
    EXPECT_EQ(mine[0].message, 1u);
    destroyMessageTarget(myTarget);
}

TEST(PlatformMessageQueue, ADestroyedTargetGetsNothingMore) {
    std::vector<Received> received;
    WindowHandle target = createMessageTarget(&record, &received);
    EXPECT_EQ(postWindowMessage(target, 5, 0, 0), 0u);
    destroyMessageTarget(target);
    // Message 5 was posted before the destroy, and the pump below still delivers nothing:
    // destroying the target drops what it had queued.
    EXPECT_EQ(postWindowMessage(target, 6, 0, 0), 9u); // EBADF
    EXPECT_EQ(pumpMessages(), 0u);
    EXPECT_TRUE(received.empty());
    // The handle no longer names a live target, so this second destroy does nothing.
    destroyMessageTarget(target); // twice is harmless
}

TEST(PlatformMessageQueue, TargetsEndWithTheirThread) {
    std::vector<Received> received;
    WindowHandle orphan = nullptr;
    // The thread ends straight after creating the target, and that ends the target as well, which
    // is why a post to it fails like a post to a destroyed one.
    std::thread([&] { orphan = createMessageTarget(&record, &received); }).join();
    EXPECT_EQ(postWindowMessage(orphan, 1, 0, 0), 9u);
    EXPECT_TRUE(received.empty());
}

// A target that re-posts to itself: remaining counts down once per delivery, and delivered records
// how many times the handler ran.
struct Chain {
    WindowHandle target;
    int remaining;
    int delivered = 0;
};

void forward(void *context, WindowHandle target, std::uint32_t, std::uintptr_t, std::intptr_t) {
    auto *chain = static_cast<Chain *>(context);
    ++chain->delivered;
    // Starting from 3: the first delivery leaves 2 and posts again, the second leaves 1 and posts
    // again, and the third reaches 0 and stops, so three messages arrive in all.
    if (--chain->remaining > 0)
        postWindowMessage(target, 1, 0, 0);
}

TEST(PlatformMessageQueue, APumpDeliversWhatHandlersPostMeanwhile) {
    Chain chain{nullptr, 3};
    chain.target = createMessageTarget(&forward, &chain);
    EXPECT_EQ(postWindowMessage(chain.target, 1, 0, 0), 0u);
    // All three arrive in this one call, so a pump keeps delivering what handlers post while it
    // runs.
    EXPECT_EQ(pumpMessages(), 3u);
    EXPECT_EQ(chain.delivered, 3);
    destroyMessageTarget(chain.target);
}

TEST(PlatformMessageQueue, QuitRequestsBelongToTheThread) {
    std::int32_t code = -1;
    EXPECT_FALSE(takeQuitMessage(code));
    postQuitMessage(3);
    bool seenElsewhere = true;
    std::thread([&] {
        std::int32_t c = 0;
        // The quit posted on the main thread is not visible from this thread.
        seenElsewhere = takeQuitMessage(c);
    }).join();
    EXPECT_FALSE(seenElsewhere);
    // A pending quit counts as something to wait for, even though no target has a message.
    EXPECT_TRUE(waitForMessages(0));
    EXPECT_TRUE(takeQuitMessage(code));
    EXPECT_EQ(code, 3);
    // Taking the quit consumes it, so it is reported only once.
    EXPECT_FALSE(takeQuitMessage(code));
}

// The tick count under the tests' control for the life of one test.
std::uint64_t drivenNow = 0;
std::uint64_t drivenClock() { return drivenNow; }

// Scoped control of the tick source: construction sets the time to 5000 ms and installs
// drivenClock, and destruction clears the source so the driven value does not outlive the test.
class DrivenClock {
public:
    DrivenClock() {
        drivenNow = 5000;
        setTickSource(&drivenClock);
    }
    ~DrivenClock() { setTickSource(nullptr); }
    void advance(std::uint64_t milliseconds) { drivenNow += milliseconds; }
};

TEST(PlatformMessageQueue, TimersFireFromTheDrivenClockWhenPumped) {
    DrivenClock clock;
    std::vector<Received> received;
    WindowHandle target = createMessageTarget(&record, &received);
    // Timer 7 is set at 5000 with a 20 ms period, so it is first due at 5020.
    ASSERT_TRUE(setTargetTimer(target, 7, 20));
    EXPECT_FALSE(waitForMessages(0));
    clock.advance(19);
    EXPECT_EQ(pumpMessages(), 0u);
    // The clock now reads 5020, so the timer is due, and the wait already reports it as pending.
    clock.advance(1);
    EXPECT_TRUE(waitForMessages(0));
    EXPECT_EQ(pumpMessages(), 1u);
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].target, target);
    EXPECT_EQ(received[0].message, windowMessageTimer);
    EXPECT_EQ(received[0].word, 7u);
    // The tick was delivered at 5020, so the next one is due at 5040 and nothing is due yet.
    EXPECT_EQ(pumpMessages(), 0u); // the next period starts at the delivery

    // A clock far ahead gives one tick, not one per period missed.
    clock.advance(1000);
    EXPECT_EQ(pumpMessages(), 1u);
    clock.advance(19);
    EXPECT_EQ(pumpMessages(), 0u);
    clock.advance(1);
    // The late tick was delivered at 6020, so the next is due at 6040: nothing at 6039, one tick
    // at 6040.
    EXPECT_EQ(pumpMessages(), 1u);

    EXPECT_TRUE(killTargetTimer(target, 7));
    // Timer 7 is already gone, so killing it a second time reports false.
    EXPECT_FALSE(killTargetTimer(target, 7));
    clock.advance(100);
    EXPECT_EQ(pumpMessages(), 0u);
    // The three ticks at 5020, 6020 and 6040, and nothing more after the kill.
    EXPECT_EQ(received.size(), 3u);
    destroyMessageTarget(target);
}

TEST(PlatformMessageQueue, TimersComeAfterPostedMessagesAndRestartWhenSetAgain) {
    DrivenClock clock;
    std::vector<Received> received;
    WindowHandle target = createMessageTarget(&record, &received);
    ASSERT_TRUE(setTargetTimer(target, 1, 0)); // raised to the minimum
    ASSERT_TRUE(setTargetTimer(target, 2, 30));
    clock.advance(10);
    EXPECT_EQ(postWindowMessage(target, 0x1400, 0, 5), 0u);
    // At 5010 timer 1 is due, which shows its raised minimum is at most 10 ms, while timer 2 is
    // not due until 5030. The posted message comes out before the timer tick.
    EXPECT_EQ(pumpMessages(), 2u);
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0].message, 0x1400u);
    EXPECT_EQ(received[1].message, windowMessageTimer);
    EXPECT_EQ(received[1].word, 1u);

    clock.advance(15);
    // At 5025, setting timer 2 again moves its due time from 5030 to 5055.
    ASSERT_TRUE(setTargetTimer(target, 2, 30)); // starts its period again from now
    clock.advance(20);
    // At 5045 timer 2 would have fired under its old schedule, but the restart holds it back.
    EXPECT_EQ(pumpMessages(), 1u); // timer 1 only
    clock.advance(10);
    // At 5055 both timers are due, and timer 2's tick is the later of the two.
    EXPECT_EQ(pumpMessages(), 2u);
    EXPECT_EQ(received.back().word, 2u);
    destroyMessageTarget(target);
    clock.advance(100);
    // Destroying the target took its timers with it, so they raise no more ticks.
    EXPECT_EQ(pumpMessages(), 0u);
}

TEST(PlatformMessageQueue, UserDataBelongsToALiveTarget) {
    std::vector<Received> received;
    WindowHandle target = createMessageTarget(&record, &received);
    int anchor = 0;
    // A new target has no user data until it is given some.
    EXPECT_EQ(targetUserData(target), nullptr);
    EXPECT_TRUE(setTargetUserData(target, &anchor));
    EXPECT_EQ(targetUserData(target), &anchor);
    destroyMessageTarget(target);
    EXPECT_EQ(targetUserData(target), nullptr);
    EXPECT_FALSE(setTargetUserData(target, &anchor));
    // Once the target is destroyed, calls that take its handle report failure and store nothing.
    EXPECT_FALSE(setTargetTimer(target, 1, 10));
}

} // namespace
#endif
