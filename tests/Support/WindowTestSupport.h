#pragma once
// What the tests of timers and event bridges need around them: the library's window classes registered in
// the test program (as start-up does), a pump that waits boundedly for a condition, and on POSIX a tick
// count under the test's control.
#include "Core/CError.h"
#include "Core/CTimer.h"
#include "Platform/Clock.h"
#include "Platform/Window.h"
#include "UI/CWindowClass.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace tarn::test {

// Registers the timer, UI window and bridge classes under the library's names once per test program; the
// process-wide objects unregister them when the program ends.
inline void ensureWindowClasses() {
    static const bool registered = [] {
        CError *timerError = timerClass.init("Tarnwell Emberline vst ");
        CError *windowError = windowClass.init("Tarnwell Emberline ");
        EXPECT_EQ(timerError, nullptr);
        EXPECT_EQ(windowError, nullptr);
        delete timerError;
        delete windowError;
        return true;
    }();
    (void)registered;
}

// Pumps the calling thread's messages until done() holds or about ten seconds have passed, so that a fault
// fails the test instead of hanging it. Returns done().
template <class Predicate>
bool pumpUntil(Predicate done) {
    for (int round = 0; round < 1000 && !done(); ++round) {
        platform::waitForMessages(10);
        platform::pumpMessages();
    }
    return done();
}

// Ends the windows a test made, in reverse order of making, and then their class. Their user data is cleared
// first, as the test's records for them are gone already; children go with their parents.
inline void destroyTestWindows(const std::vector<platform::WindowHandle> &windows, const char16_t *className) {
    for (platform::WindowHandle window : windows)
        platform::setWindowUserData(window, nullptr);
    for (auto it = windows.rbegin(); it != windows.rend(); ++it)
        platform::destroyWindow(*it);
    platform::pumpMessages();
    platform::unregisterWindowClass(className, nullptr);
}

// While it exists, the tick count stands still except when the test advances it.
class DrivenClock {
public:
    DrivenClock() {
        now() = 100000;
        platform::setTickSource(&read);
    }
    ~DrivenClock() { platform::setTickSource(nullptr); }
    DrivenClock(const DrivenClock &) = delete;
    DrivenClock &operator=(const DrivenClock &) = delete;

    void advance(uint64_t milliseconds) { now() += milliseconds; }

private:
    static uint64_t &now() {
        static uint64_t value = 0;
        return value;
    }
    static uint64_t read() { return now(); }
};

} // namespace tarn::test
