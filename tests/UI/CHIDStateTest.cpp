// The shared input state and the process-wide keyboard hook, on the headless backend.
#ifndef _WIN32
#include "UI/CHIDState.h"

#include "Platform/HeadlessInput.h"
#include "Platform/Input.h"
#include "Platform/ThreadId.h"
#include "Platform/Window.h"
#include "Support/NotifyProbe.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tarn;
using namespace tarn::platform;

namespace {

// Every entry is stored as a real number; a repeated name would overwrite the earlier value
// through findOrInsert.
CAttrMap attrsOf(std::initializer_list<std::pair<const char *, double>> entries) {
    CAttrMap attrs;
    for (const auto &[name, value] : entries)
        attrs.findOrInsert(name)->value.setReal(value);
    return attrs;
}

// A poll always reads the modifier keys, the buttons and the cursor state. It reads the position
// only when asked, and the tracking position only when tracking is also asked for, so the second
// case keeps the tracking position 3, 4.
TEST(CHIDState, APollReadsTheKeysAlwaysAndThePositionsOnlyWhenAsked) {
    resetHeadlessInput();
    struct Case {
        bool position, tracking;
        double x, y, trackX, trackY;
    };
    const Case cases[] = {{false, false, 1, 2, 3, 4}, {true, false, 700, 800, 3, 4}, {true, true, 700, 800, 700, 800}};
    for (const Case &c : cases) {
        // Headless input is reset for each case, so keys pressed in one case are not still down in
        // the next.
        resetHeadlessInput();
        CHIDState state;
        state.x = 1;
        state.y = 2;
        state.trackX = 3;
        state.trackY = 4;
        // Shift is preset to true and is not pressed, which shows that the poll overwrites every
        // flag.
        state.isShift = true;
        moveMouse(700, 800, 0);
        pressKey(virtualKeyMenu, true);
        pressKey(virtualKeyControl, true);
        clickMouse(windowMessageRightButtonDown, 700, 800, mouseKeyRightButton, 0);
        // The queued input must be pumped before the poll can see it.
        pumpMessages();
        state.poll(c.position, c.tracking);
        EXPECT_TRUE(state.isAlt);
        EXPECT_TRUE(state.isCtrl);
        EXPECT_TRUE(state.isButtonR);
        EXPECT_FALSE(state.isButtonL);
        EXPECT_FALSE(state.isShift);
        EXPECT_EQ(state.x, c.x);
        EXPECT_EQ(state.y, c.y);
        EXPECT_EQ(state.trackX, c.trackX);
        EXPECT_EQ(state.trackY, c.trackY);
        EXPECT_TRUE(state.isCursorShown);
    }
    resetHeadlessInput();
}

TEST(CHIDState, EventsCopyTheirFlagsAndAbsentOnesReadAsFalse) {
    CHIDState state;
    state.isShift = true;
    state.isButtonR = true;
    // A mouse event sets both the position and the tracking position, and each flag it lacks is
    // cleared, such as the preset Shift and right button.
    state.setFromMouseEvent(attrsOf({{"x", 12.5}, {"y", -4}, {"is-button-l", 1}, {"is-ctrl", 1}}));
    EXPECT_EQ(state.x, 12.5);
    EXPECT_EQ(state.y, -4);
    EXPECT_EQ(state.trackX, 12.5);
    EXPECT_EQ(state.trackY, -4);
    EXPECT_TRUE(state.isButtonL);
    EXPECT_FALSE(state.isButtonR);
    EXPECT_TRUE(state.isCtrl);
    EXPECT_FALSE(state.isShift);

    // A key event sets only the modifier keys: Ctrl is cleared because it is absent, and the
    // event's x and button values are ignored.
    state.setFromKeyEvent(attrsOf({{"is-shift", 1}, {"x", 99}, {"is-button-l", 0}}));
    EXPECT_TRUE(state.isShift);
    EXPECT_FALSE(state.isCtrl);
    EXPECT_EQ(state.x, 12.5) << "a key event never moves the position";
    EXPECT_TRUE(state.isButtonL) << "nor changes the buttons";
}

// Windows of a test class that count what the hook sends them; one of them may move the hook while a key is
// delivered.
struct HookSink {
    // Each entry is "user data:message:word"; the word 75 is the 'K' passed to pressKey.
    static inline std::vector<std::string> received;
    // The target is cleared before the hook moves, so only the first key delivered moves it.
    static inline WindowHandle moveTo = nullptr;
    static std::intptr_t procedure(WindowHandle window, std::uint32_t message, std::uintptr_t word, std::intptr_t) {
        if (message != kKeyDownMessage && message != kKeyUpMessage)
            return 0;
        received.push_back(std::to_string(reinterpret_cast<std::uintptr_t>(windowUserData(window))) + ":" +
                           std::to_string(message) + ":" + std::to_string(word));
        if (moveTo != nullptr) {
            WindowHandle target = moveTo;
            moveTo = nullptr;
            installKeyboardHook(target); // the lock is held: it must be re-entrant
        }
        return 0;
    }
};

class KeyboardHookTest : public ::testing::Test {
protected:
    // The two windows carry the user data 1 and 2, which lead the entries recorded in received.
    void SetUp() override {
        resetHeadlessInput();
        HookSink::received.clear();
        HookSink::moveTo = nullptr;
        WindowClassRecord record;
        record.name = u"Tarnwell Test Hook Sink";
        record.procedure = &HookSink::procedure;
        ASSERT_EQ(registerWindowClass(record), 0);
        for (std::uintptr_t i = 1; i <= 2; ++i) {
            windows[i - 1] = createHiddenWindow(u"Tarnwell Test Hook Sink", nullptr, nullptr);
            setWindowUserData(windows[i - 1], reinterpret_cast<void *>(i));
        }
    }
    // Removing the hook for both windows is harmless, since a remove from a window that does not
    // hold the hook does nothing.
    void TearDown() override {
        for (WindowHandle window : windows) {
            removeKeyboardHook(window);
            destroyWindow(window);
        }
        unregisterWindowClass(u"Tarnwell Test Hook Sink", nullptr);
        resetHeadlessInput();
    }

    WindowHandle windows[2] = {};
};

// Installing twice for one window still delivers each key once. A later install by another window
// takes the hook over, so the first window's remove is then ignored.
TEST_F(KeyboardHookTest, OneWindowHoldsTheHookAndOnlyItsOwnRemoveEndsIt) {
    WindowHandle a = windows[0], b = windows[1];
    EXPECT_FALSE(isKeyboardHookInstalled());
    installKeyboardHook(a);
    installKeyboardHook(a); // replaces its own hook: still one hook in the chain
    pressKey('K', true);
    pumpMessages();
    EXPECT_EQ(HookSink::received, (std::vector<std::string>{"1:5121:75"}));

    installKeyboardHook(b);
    removeKeyboardHook(a); // not the holder: nothing
    EXPECT_TRUE(isKeyboardHookInstalled());
    pressKey('K', false);
    pumpMessages();
    EXPECT_EQ(HookSink::received.back(), "2:5122:75");
    EXPECT_EQ(HookSink::received.size(), 2u);

    removeKeyboardHook(b);
    EXPECT_FALSE(isKeyboardHookInstalled());
    pressKey('K', true);
    pumpMessages();
    EXPECT_EQ(HookSink::received.size(), 2u);
}

TEST_F(KeyboardHookTest, WithoutATargetTheHookPassesTheNotificationOn) {
    // With no window holding the hook, the procedure returns 0 and sends nothing to any window.
    EXPECT_EQ(keyboardHookProc(hookCodeAction, 'K', 0), 0);
    EXPECT_TRUE(HookSink::received.empty());
}

// The first key reaches window 1, which moves the hook during delivery, so the second key reaches
// window 2.
TEST_F(KeyboardHookTest, AKeyMayMoveTheHookWhileItIsDelivered) {
    installKeyboardHook(windows[0]);
    HookSink::moveTo = windows[1];
    pressKey('K', true);
    pressKey('K', false);
    pumpMessages();
    EXPECT_EQ(HookSink::received, (std::vector<std::string>{"1:5121:75", "2:5122:75"}));
}

// A failed focus step gives its error back to the caller and leaves no hook installed; a step that
// succeeds leaves the hook installed.
TEST_F(KeyboardHookTest, AFocusStepThatFailsTakesTheHookBack) {
    CError *error = focusWithKeyboardHook(windows[0], [] {
        return addError(nullptr, "Sources/UI/Test", 3, emptyString, "@tarnstr_Test_focus_Fail No focus.");
    });
    ASSERT_NE(error, nullptr);
    // The caller owns the returned error.
    delete error;
    EXPECT_FALSE(isKeyboardHookInstalled());
    EXPECT_EQ(focusWithKeyboardHook(windows[1], []() -> CError * { return nullptr; }), nullptr);
    EXPECT_TRUE(isKeyboardHookInstalled());
    // Focus moving on from a window that holds the hook and failing: no window keeps it.
    CError *again = focusWithKeyboardHook(windows[0], [] {
        return addError(nullptr, "Sources/UI/Test", 4, emptyString, "@tarnstr_Test_focus_Fail No focus.");
    });
    delete again;
    EXPECT_FALSE(isKeyboardHookInstalled()) << "no hook is left without a recorded focus window";
}

} // namespace
#endif
