// The window, paint and input calls of the platform layer, on whichever backend the build has. Where the
// system cannot make a window (no display), the tests that need one say so and are skipped.
#include "Platform/Cursor.h"
#include "Platform/Input.h"
#include "Platform/ThreadId.h"
#include "Platform/Window.h"
#include "Platform/WindowPaint.h"
#include "Support/WindowTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace tarn::platform;

namespace {

// Window procedure for the fixture's class. A window whose user data is set to a log appends each
// mouse leave and each paint message; paints also run beginPaint and endPaint, which leaves the
// window with no update region. Every other message, and every message sent before a log is
// attached, goes to the default procedure.
std::intptr_t plainProcedure(WindowHandle window, std::uint32_t message, std::uintptr_t word, std::intptr_t value) {
    auto *log = static_cast<std::vector<std::uint32_t> *>(windowUserData(window));
    if (log && message == windowMessageMouseLeave) {
        log->push_back(message);
        return 0;
    }
    if (log && message == windowMessagePaint) {
        log->push_back(message);
        PaintSession session;
        if (beginPaint(window, session))
            endPaint(window, session);
        return 0;
    }
    return defaultWindowProcedure(window, message, word, value);
}

class WindowApiTest : public ::testing::Test {
protected:
    // Registering the fixture's class must succeed before any test can make a window of it.
    void SetUp() override {
        WindowClassRecord record;
        record.name = u"Tarnwell Test Window Api";
        record.procedure = &plainProcedure;
        ASSERT_EQ(registerWindowClass(record), 0);
    }
    // Destroys the windows still listed in m_windows; tests that destroy a parent clear the list
    // first, because the children went with it.
    void TearDown() override { tarn::test::destroyTestWindows(m_windows, u"Tarnwell Test Window Api"); }

    // A popup tool window (or a child of parent); null, with the reason in m_reason, where none can be made.
    WindowHandle make(std::uint32_t style, WindowHandle parent, std::int32_t x, std::int32_t y, std::int32_t width,
                      std::int32_t height) {
        WindowCreation creation;
        creation.className = u"Tarnwell Test Window Api";
        // Clip-siblings is always added, and every window is made as a tool window.
        creation.style = style | windowStyleClipSiblings;
        creation.exStyle = windowExStyleToolWindow;
        creation.x = x;
        creation.y = y;
        creation.width = width;
        creation.height = height;
        creation.parent = parent;
        SystemError error = 0;
        WindowHandle window = createWindow(creation, &error);
        if (!window)
            m_reason = "no window can be made here (no display; system error " + std::to_string(error) + ")";
        else
            m_windows.push_back(window);
        return window;
    }

    std::vector<WindowHandle> m_windows;
    std::string m_reason;
};

// Makes a window and, if none can be made, skips the rest of the test with the reason, because
// GTEST_SKIP returns from the test body. The caller supplies the closing semicolon.
#define MAKE_OR_SKIP(variable, ...)                                                                                    \
    WindowHandle variable = make(__VA_ARGS__);                                                                         \
    if (!variable)                                                                                                     \
    GTEST_SKIP() << m_reason

TEST_F(WindowApiTest, AWindowHasItsTitleRectangleAndPlaceInTheZOrder) {
    MAKE_OR_SKIP(lower, windowStylePopup, nullptr, 40, 30, 200, 100);
    MAKE_OR_SKIP(upper, windowStylePopup, nullptr, 60, 50, 120, 80);
    ASSERT_TRUE(setWindowText(upper, u"Emberline \u00E9"));
    char16_t title[32];
    // The title is "Emberline " (10 units) plus one accented unit, giving a length of 11.
    EXPECT_EQ(windowText(upper, title, 32), 11);
    EXPECT_EQ(std::u16string(title), u"Emberline \u00E9");

    WindowRect rect;
    ASSERT_TRUE(windowRect(lower, rect));
    EXPECT_EQ(rect.left, 40);
    EXPECT_EQ(rect.top, 30);
    EXPECT_EQ(rect.right - rect.left, 200);
    EXPECT_EQ(rect.bottom - rect.top, 100);
    // With no-Z-order set, the insert-top argument is ignored and only the position and size
    // change.
    ASSERT_TRUE(setWindowPos(lower, windowInsertTop(), 70, 80, 150, 90,
                             windowPosNoZOrder | windowPosNoActivate | windowPosNoCopyBits | windowPosNoOwnerZOrder |
                                 windowPosNoSendChanging));
    ASSERT_TRUE(windowRect(lower, rect));
    EXPECT_EQ(rect.left, 70);
    EXPECT_EQ(rect.bottom - rect.top, 90);

    // Newer windows are on top; reordering follows insert-after.
    bool lowerBelowUpper = false;
    // nextWindow walks down the Z order, so finding lower below upper means upper, made later, is
    // on top.
    for (WindowHandle w = nextWindow(upper); w; w = nextWindow(w))
        lowerBelowUpper = lowerBelowUpper || w == lower;
    EXPECT_TRUE(lowerBelowUpper);
    // The move and size are ignored here, so the only change is that lower is raised to the top.
    ASSERT_TRUE(
        setWindowPos(lower, windowInsertTop(), 0, 0, 0, 0, windowPosNoMove | windowPosNoSize | windowPosNoActivate));
    bool upperBelowLower = false;
    for (WindowHandle w = nextWindow(lower); w; w = nextWindow(w))
        upperBelowLower = upperBelowLower || w == upper;
    EXPECT_TRUE(upperBelowLower);
}

TEST_F(WindowApiTest, AChildSitsInsideItsParentAndGoesWithIt) {
    MAKE_OR_SKIP(parent, windowStylePopup, nullptr, 100, 100, 300, 200);
    MAKE_OR_SKIP(child, windowStyleChild, parent, 10, 20, 50, 40);
    WindowRect parentRect, childRect;
    ASSERT_TRUE(windowRect(parent, parentRect));
    ASSERT_TRUE(windowRect(child, childRect));
    // A popup without a frame: its client area starts at its corner.
    EXPECT_EQ(childRect.left - parentRect.left, 10);
    EXPECT_EQ(childRect.top - parentRect.top, 20);
    destroyWindow(parent);
    // Destroying the parent destroyed the child as well, so neither handle is left for TearDown.
    m_windows.clear();
    // A destroyed window has no rectangle, so the query fails.
    EXPECT_FALSE(windowRect(child, childRect));
}

// How a host finds the editor it embedded: its window's child, and where that child's client area is.
TEST_F(WindowApiTest, AHostFindsItsEditorChildAndItsClientOriginOnTheScreen) {
    MAKE_OR_SKIP(host, windowStylePopup, nullptr, 100, 120, 300, 200);
    EXPECT_EQ(firstChildWindow(host), nullptr);
    MAKE_OR_SKIP(editor, windowStyleChild, host, 10, 20, 50, 40);
    EXPECT_EQ(firstChildWindow(host), editor);
    EXPECT_EQ(firstChildWindow(editor), nullptr);
    std::int32_t x = 0, y = 0;
    ASSERT_TRUE(clientOrigin(editor, x, y));
    // The host is at (100, 120) and the editor is at (10, 20) inside it, so the editor's origin is
    // 100+10 = 110, 120+20 = 140.
    EXPECT_EQ(x, 110);
    EXPECT_EQ(y, 140);
    ASSERT_TRUE(setWindowPos(host, windowInsertTop(), 200, 50, 0, 0,
                             windowPosNoSize | windowPosNoZOrder | windowPosNoActivate));
    ASSERT_TRUE(clientOrigin(editor, x, y));
    // After the host moves to (200, 50), the origin follows: 200+10 = 210, 50+20 = 70.
    EXPECT_EQ(x, 210);
    EXPECT_EQ(y, 70);
    destroyWindow(host);
    m_windows.clear();
    EXPECT_FALSE(clientOrigin(editor, x, y));
    EXPECT_EQ(firstChildWindow(host), nullptr);
}

TEST_F(WindowApiTest, ShownWindowsArePaintedWhereTheyWereInvalidated) {
    MAKE_OR_SKIP(window, windowStylePopup, nullptr, 10, 10, 64, 64);
    std::vector<std::uint32_t> paints;
    setWindowUserData(window, &paints);
    EXPECT_FALSE(isWindowShown(window));
    showWindow(window, showCommandShowNoActivate);
    EXPECT_TRUE(isWindowShown(window));
    // Showing the window queues its first paint; this loop pumps for up to 20 rounds of at most 10
    // ms until the paint arrives.
    for (int i = 0; i < 20 && paints.empty(); ++i) {
        waitForMessages(10);
        pumpMessages();
    }
    ASSERT_FALSE(paints.empty());
    WindowRect update;
    // plainProcedure's begin and end paint validated everything, so no update region is left.
    EXPECT_FALSE(updateRect(window, update));
    const WindowRect square{0, 0, 16, 16};
    ASSERT_TRUE(invalidateRect(window, &square));
    // The update region now covers the invalidated 16 by 16 square, so its right and bottom are
    // both 16.
    ASSERT_TRUE(updateRect(window, update));
    EXPECT_EQ(update.right, 16);
    EXPECT_EQ(update.bottom, 16);
    paints.clear();
    for (int i = 0; i < 20 && paints.empty(); ++i) {
        waitForMessages(10);
        pumpMessages();
    }
    // The invalidation brings one paint, and afterwards nothing is left to update.
    EXPECT_EQ(paints.size(), 1u);
    EXPECT_FALSE(updateRect(window, update));
}

TEST_F(WindowApiTest, ALeaveAskedForWhileTheCursorIsElsewhereComesAtOnce) {
    // The move that made a window ask may come in after the cursor has jumped out of it (or while a drag holds
    // the capture outside): the window still gets its one leave, or it would never hear of the pointer going.
    MAKE_OR_SKIP(window, windowStylePopup, nullptr, 40, 40, 64, 64);
    std::vector<std::uint32_t> messages;
    setWindowUserData(window, &messages);
    showWindow(window, showCommandShowNoActivate);
    // The cursor is placed at (400, 400), outside the 64 by 64 window at (40, 40), before leave
    // tracking is requested.
    setCursorPos(400, 400);
    for (int i = 0; i < 5; ++i) {
        waitForMessages(10);
        pumpMessages();
    }
    // Whatever the showing produced is dropped, so that only messages caused by the tracking
    // request are counted.
    messages.clear();
    ASSERT_TRUE(trackMouseLeave(window));
    const auto leaves = [&messages]() { return std::count(messages.begin(), messages.end(), windowMessageMouseLeave); };
    // Up to 50 rounds of pumping, stopping at the first leave.
    for (int i = 0; i < 50 && leaves() == 0; ++i) {
        waitForMessages(10);
        pumpMessages();
    }
    EXPECT_GE(leaves(), 1);
}

TEST_F(WindowApiTest, TheDesktopHasAWorkAreaInsideIt) {
    WindowRect desktop, work;
    ASSERT_TRUE(desktopRect(desktop));
    // A desktop with no width means there is no display, so the test is skipped instead of failed.
    if (desktop.right - desktop.left <= 0)
        GTEST_SKIP() << "no desktop here (no display)";
    // The work area is asked for using a 10 by 10 rectangle at the desktop's corner, and it must
    // lie within the desktop.
    ASSERT_TRUE(monitorWorkArea(WindowRect{desktop.left, desktop.top, desktop.left + 10, desktop.top + 10}, work));
    EXPECT_GE(work.left, desktop.left);
    EXPECT_LE(work.right, desktop.right);
    EXPECT_LT(work.top, work.bottom);
}

// Two thread hooks chained through the system: the newer one is called first and passes on.
struct ChainProbe {
    // Static so that the hook procedure, which takes no context, can reach the handles.
    static inline HookHandle first = nullptr;
    static inline HookHandle second = nullptr;
    static std::intptr_t procedure(std::int32_t code, std::uintptr_t w, std::intptr_t l) {
        return callNextHook(first, code, w, l);
    }
};

TEST(PlatformKeyboardHook, AThreadHookInstallsAndRemovesOnce) {
    SystemError error = 0;
    // Both hooks are for this thread only and use the same procedure, yet each install gets its
    // own handle.
    ChainProbe::first = setKeyboardHook(&ChainProbe::procedure, nullptr, currentThreadId(), &error);
    ASSERT_NE(ChainProbe::first, nullptr) << error;
    ChainProbe::second = setKeyboardHook(&ChainProbe::procedure, nullptr, currentThreadId(), &error);
    ASSERT_NE(ChainProbe::second, nullptr) << error;
    EXPECT_NE(ChainProbe::first, ChainProbe::second);
    EXPECT_TRUE(removeHook(ChainProbe::second));
    EXPECT_TRUE(removeHook(ChainProbe::first));
    // The first hook has already been removed, so a second removal fails.
    EXPECT_FALSE(removeHook(ChainProbe::first));
}

TEST(PlatformKeyboard, LettersDigitsAndNamedKeysTranslateWithTheUSLayout) {
    struct Case {
        std::uint32_t key;
        bool shift, ctrl;
        std::u16string text;
    };
    // Each case gives a key with its shift and control state and the text it should yield. Ctrl
    // with a letter yields a control character, while Delete and F1 yield no text.
    const Case cases[] = {{'A', false, false, u"a"},
                          {'A', true, false, u"A"},
                          {'A', false, true, u"\x01"},
                          {'7', false, false, u"7"},
                          {virtualKeyEscape, false, false, u"\x1B"},
                          {virtualKeyReturn, false, false, u"\r"},
                          {virtualKeyDelete, false, false, u""},
                          {virtualKeyF1, false, false, u""}};
    for (const Case &c : cases) {
        // All keys start up, and a high bit of 0x80 marks shift or control as held.
        std::uint8_t state[256] = {};
        if (c.shift)
            state[virtualKeyShift] = 0x80;
        if (c.ctrl)
            state[virtualKeyControl] = 0x80;
        char16_t buffer[8] = {};
        const std::int32_t n = toUnicode(c.key, 0, state, buffer, 8, 0);
        // A count that is not positive counts as no text, so n is clamped to zero before the
        // string is built.
        EXPECT_EQ(std::u16string(buffer, n > 0 ? n : 0), c.text) << c.key;
    }
}

TEST(PlatformKeyboard, KeyStatesOfKeysNobodyPressedAreUp) {
    std::uint8_t state[256];
    ASSERT_TRUE(keyboardState(state));
    // A key that is down would give a negative state, so a value of zero or more means F1 is up.
    // The snapshot below must agree by having its high bit clear.
    EXPECT_GE(keyState(virtualKeyF1), 0);
    EXPECT_EQ(state[virtualKeyF1] & 0x80, 0);
    std::int32_t x = 0, y = 0;
    EXPECT_TRUE(cursorPosition(x, y));
}

} // namespace
