/*
 * Checks that posting to a handle value at which no window was ever created fails with the
 * platform's invalid-handle error code.
 */
#include "Platform/WindowMessage.h"

#include <gtest/gtest.h>

using namespace tarn::platform;

namespace {

#ifdef _WIN32
constexpr SystemError invalidHandle = 1400; // ERROR_INVALID_WINDOW_HANDLE
#else
constexpr SystemError invalidHandle = 9; // EBADF
#endif

TEST(PlatformWindowMessage, PostingToAHandleOfNoWindowFails) {
    // The value is only required not to name any window the test made.
    WindowHandle nowhere = reinterpret_cast<WindowHandle>(std::uintptr_t(0x7A3B1C40));
    EXPECT_EQ(postWindowMessage(nowhere, 0x1400, 0, 42), invalidHandle);
}

} // namespace
