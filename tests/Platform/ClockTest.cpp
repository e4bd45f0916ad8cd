/*
 * Checks that a test can drive tickCount through its own tick source and restore the system one,
 * and that each thread gets a distinct id.
 */
#include "Platform/Clock.h"
#include "Platform/ThreadId.h"

#include <gtest/gtest.h>

#include <thread>

using namespace tarn::platform;

namespace {

std::uint64_t fakeNow = 0;
std::uint64_t fakeClock() { return fakeNow; }

TEST(PlatformClock, ATestSourceDrivesTheTickCount) {
    fakeNow = 1000;
    setTickSource(&fakeClock);
    EXPECT_EQ(tickCount(), 1000u);
    fakeNow += 250;
    EXPECT_EQ(tickCount(), 1250u);
    fakeNow = std::uint64_t(1) << 33; // beyond 32 bits
    EXPECT_EQ(tickCount(), std::uint64_t(1) << 33);
    // Passing null restores the system source, whose readings must not run backwards.
    setTickSource(nullptr);
    std::uint64_t first = tickCount(), second = tickCount();
    EXPECT_LE(first, second);
    EXPECT_NE(first, std::uint64_t(1) << 33);
}

TEST(PlatformThreadId, EachThreadHasItsOwnId) {
    std::uint32_t mine = currentThreadId(), other = 0;
    std::thread([&] { other = currentThreadId(); }).join();
    EXPECT_EQ(currentThreadId(), mine);
    EXPECT_NE(mine, 0u);
    EXPECT_NE(other, mine);
}

} // namespace
