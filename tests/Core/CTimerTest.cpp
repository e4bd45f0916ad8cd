// Timers of the object tree: periods from "fps" and "interval", ticks through the owning thread's message
// loop, and their end with the object.
#include "Support/ObjectTreeFixture.h"
#include "Support/WindowTestSupport.h"

#include "Core/CTimer.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tarn::test {
namespace {

class CTimerTest : public ObjectTree {
protected:
    void SetUp() override {
        ensureWindowClasses();
        // Window classes are registered before the base tree is set up; timers made here own a
        // window.
        ObjectTree::SetUp();
        // Notifications reach only listeners that have an event-bridge owner, as in the editor tree.
        ui = add(root, "ui:ui-event-bridge", "ui");
    }

    // A timer under the root, initialised as the loader does, with the attributes given.
    CTimer *makeTimer(const char *name, std::vector<std::pair<const char *, const char *>> attrs = {}) {
        CObject *child = add(ui, "core:timer", name);
        auto *timer = dynamic_cast<CTimer *>(child);
        EXPECT_NE(timer, nullptr);
        if (timer == nullptr)
            return nullptr;
        EXPECT_EQ(errorMessage(timer->init()), "");
        // Attributes are stored before initAttrs runs, so the period they give is already in force
        // when makeTimer returns, as the rate tests check.
        for (auto &[attrName, value] : attrs)
            EXPECT_EQ(errorMessage(timer->setAttr(attrName, value, false)), "");
        EXPECT_EQ(errorMessage(timer->initAttrs()), "");
        EXPECT_EQ(errorMessage(timer->initChilds()), "");
        return timer;
    }

    // A recorder under the root that runs `handler` on every tick of the timer.
    CRecorder *listenTo(CTimer *timer, const char *name, const char *handler) {
        auto *listener = dynamic_cast<CRecorder *>(add(ui, "test:recorder", name));
        // The subscription goes by the timer's full name; the recorder writes "<name>:<handler>"
        // to objectLog on each tick, which count() looks for.
        listener->listenObject(timer->getFullName(), "tick", handler);
        return listener;
    }

    size_t count(const std::string &line) { return std::count(objectLog().begin(), objectLog().end(), line); }

    CObject *ui = nullptr;
};

struct PeriodCase {
    const char *attr;
    const char *value;
    double period;
    uint32_t elapse;
};

TEST_F(CTimerTest, PeriodsFollowTheRateTable) {
    const PeriodCase cases[] = {
        {"fps", "60", 0.01, 10},
        {"fps", "40", 0.015, 15},
        {"fps", "30", 0.02, 20},
        {"fps", "59.9", 1 / 59.9, 17},
        {"fps", "25", 0.04, 40},
        {"fps", "3", 1.0 / 3, 333},
        {"fps", "0", 0.02, 20},
        {"fps", "-5", 0.02, 20},
        {"fps", "0.0001", 0.02, 20},
        {"fps", "fast", 0.02, 20},
        {"fps", "", 0.02, 20},
        {"interval", "0.5", 0.5, 500},
        {"interval", "0", 1.0 / 30, 33},
        {"interval", "-1", 1.0 / 30, 33},
        {"interval", "0.0155", 0.0155, 16},
        {"interval", "0.0333", 0.0333, 33},
        {"interval", "2", 2, 2000},
    };
    for (const PeriodCase &c : cases) {
        CTimer *timer = makeTimer("t", {{c.attr, c.value}});
        ASSERT_NE(timer, nullptr);
        EXPECT_DOUBLE_EQ(timer->getPeriod(), c.period) << c.attr << "=" << c.value;
        EXPECT_EQ(CTimer::elapseOf(timer->getPeriod()), c.elapse) << c.attr << "=" << c.value;
        EXPECT_TRUE(timer->isRunning()) << c.attr << "=" << c.value;
        // Released each round so the name "t" is free for the next case.
        releaseObject(timer);
    }
}

TEST_F(CTimerTest, ElapseTimesStayWithinTheSystemTimersRange) {
    EXPECT_EQ(CTimer::elapseOf(0.0005), 1u); // halves away from zero
    EXPECT_EQ(CTimer::elapseOf(0.0004), 0u); // the system applies its own minimum
    // Anything beyond the largest 32-bit signed value is clamped to it, infinity included, and NaN
    // gives 0.
    EXPECT_EQ(CTimer::elapseOf(1e12), 2147483647u);
    EXPECT_EQ(CTimer::elapseOf(std::numeric_limits<double>::infinity()), 2147483647u);
    EXPECT_EQ(CTimer::elapseOf(std::nan("")), 0u);
}

// NaN and either infinity count as unset: fps falls back to 0.02 and interval to 1/30, as with
// non-positive text values.
TEST_F(CTimerTest, ValuesThatAreNoFiniteNumberCountAsTheDefault) {
    CTimer *timer = makeTimer("t");
    EXPECT_EQ(errorMessage(timer->setAttrReal("fps", std::nan(""), true)), "");
    EXPECT_DOUBLE_EQ(timer->getPeriod(), 0.02);
    EXPECT_EQ(errorMessage(timer->setAttrReal("interval", std::numeric_limits<double>::infinity(), true)), "");
    EXPECT_DOUBLE_EQ(timer->getPeriod(), 1.0 / 30);
    EXPECT_EQ(errorMessage(timer->setAttrReal("fps", -std::numeric_limits<double>::infinity(), true)), "");
    EXPECT_DOUBLE_EQ(timer->getPeriod(), 0.02);
    // 99999999 × 1000 is past the clamp, so the elapse is at its maximum while the timer still
    // runs.
    EXPECT_EQ(errorMessage(timer->setAttr("interval", "99999999", true)), "");
    EXPECT_EQ(CTimer::elapseOf(timer->getPeriod()), 2147483647u);
    EXPECT_TRUE(timer->isRunning());
}

TEST_F(CTimerTest, TheAttributeHandledLastWins) {
    CTimer *timer = makeTimer("t", {{"fps", "40"}});
    EXPECT_EQ(errorMessage(timer->setAttr("interval", "0.25", true)), "");
    EXPECT_DOUBLE_EQ(timer->getPeriod(), 0.25);
    EXPECT_EQ(errorMessage(timer->setAttr("fps", "60", true)), "");
    EXPECT_DOUBLE_EQ(timer->getPeriod(), 0.01);
}

TEST_F(CTimerTest, ATimerWithoutPeriodHasAWindowButNeverRuns) {
    CTimer *timer = makeTimer("quiet");
    EXPECT_NE(timer->getWindow(), nullptr);
    EXPECT_DOUBLE_EQ(timer->getPeriod(), 0);
    EXPECT_FALSE(timer->isRunning());
}

#ifndef _WIN32
TEST_F(CTimerTest, TicksReachListenersWhenTheOwnerPumps) {
    // DrivenClock lets the test move time, and ticks arrive only when pumpMessages runs; fps 30
    // gives an elapse of 20, so the clock at 19 gives nothing, at 20 one tick and at 40 two.
    DrivenClock clock;
    CTimer *timer = makeTimer("render", {{"fps", "30"}});
    listenTo(timer, "view", "ping");
    objectLog().clear();
    clock.advance(19);
    platform::pumpMessages();
    EXPECT_EQ(count("view:ping"), 0u);
    clock.advance(1);
    platform::pumpMessages();
    EXPECT_EQ(count("view:ping"), 1u);
    clock.advance(20);
    platform::pumpMessages();
    EXPECT_EQ(count("view:ping"), 2u);
}

TEST_F(CTimerTest, TheSamePeriodAgainDoesNotRestartTheTimer) {
    DrivenClock clock;
    CTimer *timer = makeTimer("render", {{"fps", "30"}});
    listenTo(timer, "view", "ping");
    objectLog().clear();
    clock.advance(10);
    // 0.02 is the period fps 30 already gave, so the timer keeps its start and ticks at 20.
    EXPECT_EQ(errorMessage(timer->setAttr("interval", "0.02", true)), ""); // 20 ms, as before
    clock.advance(10);
    platform::pumpMessages();
    EXPECT_EQ(count("view:ping"), 1u);

    // A new period starts over from the change.
    clock.advance(10);
    // The new period 0.05 counts from the change at 30, so the next tick falls at 80: none at 70,
    // one at 80.
    EXPECT_EQ(errorMessage(timer->setAttr("interval", "0.05", true)), "");
    clock.advance(40);
    platform::pumpMessages();
    EXPECT_EQ(count("view:ping"), 1u);
    clock.advance(10);
    platform::pumpMessages();
    EXPECT_EQ(count("view:ping"), 2u);
}

TEST_F(CTimerTest, AQuietTimerNeverTicks) {
    DrivenClock clock;
    CTimer *timer = makeTimer("quiet");
    listenTo(timer, "view", "ping");
    objectLog().clear();
    clock.advance(5000);
    platform::pumpMessages();
    EXPECT_EQ(count("view:ping"), 0u);
}

TEST_F(CTimerTest, AFailingListenerIsLoggedAndTheTimerGoesOn) {
    DrivenClock clock;
    CTimer *timer = makeTimer("render", {{"fps", "60"}});
    // "boom" fails on each tick; the log gets the message first and, last, a source line in CTimer
    // ending with the timer's full name, the 13 characters " // ui.render".
    listenTo(timer, "broken", "boom");
    logLines.clear();
    clock.advance(10);
    platform::pumpMessages();
    ASSERT_FALSE(logLines.empty());
    EXPECT_EQ(logLines.front(), "Boom.");
    EXPECT_EQ(logLines.back().rfind("Sources/Core/CTimer( ", 0), 0u) << logLines.back();
    EXPECT_EQ(logLines.back().substr(logLines.back().size() - 13), " // ui.render") << logLines.back();
    const size_t linesPerTick = logLines.size();
    clock.advance(10);
    platform::pumpMessages();
    // The second tick logs the same number of lines, so the timer kept going after the failure.
    EXPECT_EQ(logLines.size(), 2 * linesPerTick);
    EXPECT_EQ(std::count(logLines.begin(), logLines.end(), "Boom."), 2);
}

TEST_F(CTimerTest, AReleasedTimerStopsTicking) {
    DrivenClock clock;
    CTimer *timer = makeTimer("render", {{"fps", "60"}});
    listenTo(timer, "view", "ping");
    objectLog().clear();
    // Releasing the timer ends its ticks although the listener stays.
    releaseObject(timer);
    clock.advance(1000);
    platform::pumpMessages();
    EXPECT_EQ(count("view:ping"), 0u);
}
#endif

// Uses real time and the real message loop on every platform; pumpUntil reports whether two ticks
// arrived.
TEST_F(CTimerTest, ATimerTicksThroughTheMessageLoopOfItsThread) {
    CTimer *timer = makeTimer("render", {{"fps", "60"}});
    listenTo(timer, "view", "ping");
    objectLog().clear();
    EXPECT_TRUE(pumpUntil([&] { return count("view:ping") >= 2; }));
}

} // namespace
} // namespace tarn::test
