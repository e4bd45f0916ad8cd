// The message translation of the editor's windows, on the headless backend: messages reach a window of the UI
// window class, whose procedure hands them to a recording stand-in of the window renderer.
#ifndef _WIN32
#include "UI/CWindowProc.h"

#include "Platform/HeadlessInput.h"
#include "Platform/Input.h"
#include "Platform/Surface.h"
#include "Platform/Window.h"
#include "Platform/WindowPaint.h"
#include "Support/DebugLogCapture.h"
#include "Support/NotifyProbe.h"
#include "Support/WindowTestSupport.h"
#include "UI/CHIDState.h"
#include "UI/CLinearBitmapDC.h"
#include "UI/CWindowMessageTarget.h"
#include "UI/FocusOnMousePress.h"
#include "UI/KeyCodeTable.h"
#include "UI/WindowProcedures.h"
#include "Core/Application.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

using namespace tarn;
using namespace tarn::platform;
using namespace tarn::test;

namespace {

// One recorded renderer event: its name and every attribute as an integer. Because attrs is a
// std::map, reading an absent attribute with operator[] inserts it and yields 0, so a check that
// expects 0 also passes when the procedure never set that attribute. Tests that must tell absence
// apart use count instead.
struct Event {
    std::string name;
    std::map<std::string, int32_t> attrs;
};

// Records the events of its window; an event may be made to fail or to act.
class RecordingRenderer : public CWindowMessageTarget {
public:
    // The event is recorded before the action runs, so an event whose action fails still appears
    // in events. The action's error, or nullptr when no action is set, is what the procedure gets
    // back as the handler's result.
    CError *runWindowEvent(const CString &eventName, CAttrMap &params) override {
        Event event{narrowText(eventName), {}};
        // Each parameter value is read with getInt, so only the integer content of an attribute is
        // kept.
        for (const auto &entry : params)
            event.attrs[narrowText(entry.key)] = entry.value.getInt();
        events.push_back(event);
        if (action)
            return action(event);
        return nullptr;
    }
    // Reports the width and height fields. open sets them to 300 by 200; the paint test changes
    // them to fractional values to check how they are rounded.
    void getWindowSize(double &w, double &h) const override {
        w = width;
        h = height;
    }
    CWindowMessageTarget *getPopupWindow() override { return popup; }
    CWindowMessageTarget *getClickedWindow() override { return clicked; }
    // Linear search of instanceWindows by topLevelHandle, used by the focus test to decide whether
    // the window gaining focus belongs to this instance. Returns nullptr when no listed window
    // matches, including for a handle of 0.
    CWindowMessageTarget *findWindowByTopLevel(WindowHandle topLevel) override {
        for (CWindowMessageTarget *window : instanceWindows)
            if (window->topLevelHandle == topLevel)
                return window;
        return nullptr;
    }

    // Event names in arrival order, the form most assertions compare against.
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const Event &e : events)
            out.push_back(e.name);
        return out;
    }

    std::vector<Event> events;
    // When set, runs for every recorded event, and its return value becomes that event's result.
    // The failing-key and paint tests use it to return an error or to read paintDC while the event
    // is handled.
    std::function<CError *(const Event &)> action;
    double width = 0.0;
    double height = 0.0;
    CWindowMessageTarget *popup = nullptr;
    CWindowMessageTarget *clicked = nullptr;
    // Windows searched by findWindowByTopLevel; empty unless a test fills it.
    std::vector<CWindowMessageTarget *> instanceWindows;
};

// Joins the captured log lines with newlines, so one find can search all of them and a failing
// check can print them.
std::string joined(const DebugLogCapture &log) {
    std::string text;
    for (const std::string &line : log.lines())
        text += line + "\n";
    return text;
}

// Builds a new error through addError for actions to return. The failing-key test looks for the
// procedure's source path in the log, not this error's path, so it shows that the translating code
// logs the failure itself.
CError *failure() { return addError(nullptr, "Sources/UI/Test", 7, emptyString, "@tarnstr_Test_run_Fail It failed."); }

// Windows of the UI class at (100, 50), each with a recording renderer in its user data.
class CWindowProcTest : public ::testing::Test {
protected:
    // Every test starts from fresh headless input with focus taken on mouse press, since some
    // tests switch that off or hold keys.
    void SetUp() override {
        ensureWindowClasses();
        resetHeadlessInput();
        setFocusOnMousePress(true);
    }
    void TearDown() override {
        // The test's records are gone already; children go with their parents.
        for (WindowHandle window : m_windows)
            setWindowUserData(window, nullptr);
        // Windows are destroyed newest first, so a window opened later is gone before an earlier
        // one. Pumping afterwards runs the messages queued by destruction while the records are
        // detached.
        for (auto it = m_windows.rbegin(); it != m_windows.rend(); ++it)
            destroyWindow(*it);
        pumpMessages();
        resetHeadlessInput();
        setFocusOnMousePress(true);
    }

    // Opens a 300 by 200 popup of the UI class at (x, y) and ties the renderer to it. Handle,
    // top-level handle and size are filled in before the user data is set, because the procedure
    // reaches the renderer only through that user data. The pointer is converted to
    // CWindowMessageTarget * before it is stored, so reading it back as that type gives the right
    // address. The window is remembered for TearDown.
    WindowHandle open(RecordingRenderer &renderer, std::int32_t x = 100, std::int32_t y = 50) {
        WindowCreation creation;
        creation.className = windowClass.getUIWindowClassName().text16();
        creation.instance = tarn::moduleHandle;
        creation.style = windowStylePopup | windowStyleClipSiblings;
        creation.x = x;
        creation.y = y;
        creation.width = 300;
        creation.height = 200;
        WindowHandle window = createWindow(creation, nullptr);
        EXPECT_NE(window, nullptr);
        renderer.windowHandle = window;
        renderer.topLevelHandle = window;
        renderer.width = 300;
        renderer.height = 200;
        setWindowUserData(window, static_cast<CWindowMessageTarget *>(&renderer));
        m_windows.push_back(window);
        return window;
    }

    std::vector<WindowHandle> m_windows;
};

// Puts the wheel distance, as its low 16 bits, into the high half of the word parameter; for
// example, 120 gives 0x00780000. Modifier flags are then ORed into the low half.
intptr_t wheelWord(std::int32_t distance) { return static_cast<intptr_t>((distance & 0xFFFF) << 16); }

TEST_F(CWindowProcTest, TheWheelGivesOneStepPerMessageAndNoDistanceCountsAsDown) {
    RecordingRenderer renderer;
    WindowHandle window = open(renderer);
    struct Case {
        std::int32_t distance;
        std::int32_t delta;
    };
    // Only the sign of the distance matters. Both 120 and 1 give one step up, and -240 gives a
    // single step down rather than two. A distance of 0 is reported as down.
    for (const Case &c : {Case{120, 1}, Case{-240, -1}, Case{0, -1}, Case{1, 1}}) {
        renderer.events.clear();
        EXPECT_EQ(
            uiWindowProc(window, windowMessageMouseWheel, wheelWord(c.distance) | mouseKeyControl, packPoint(-3, 700)),
            0);
        ASSERT_EQ(renderer.names(), (std::vector<std::string>{"mouse-wheel"}));
        EXPECT_EQ(renderer.events[0].attrs["delta"], c.delta) << c.distance;
        // The wheel's point is a screen point already.
        EXPECT_EQ(renderer.events[0].attrs["x"], -3);
        EXPECT_EQ(renderer.events[0].attrs["y"], 700);
        EXPECT_EQ(renderer.events[0].attrs["is-ctrl"], 1);
    }
    // The horizontal wheel is not the editor's: the default path.
    renderer.events.clear();
    // Calls the translator directly with the result preset to 99. The horizontal wheel produces no
    // event, and the result is overwritten with 0, the default path's answer, while
    // translateWindowMessage itself returns no error.
    intptr_t result = 99;
    EXPECT_EQ(translateWindowMessage(window, windowMessageMouseHorizontalWheel, wheelWord(120), 0, &renderer, &result),
              nullptr);
    EXPECT_TRUE(renderer.events.empty());
    EXPECT_EQ(result, 0);
}

TEST_F(CWindowProcTest, MousePointsAreScreenPointsFromSignedClientHalves) {
    RecordingRenderer renderer;
    WindowHandle window = open(renderer);
    struct Case {
        intptr_t point;
        std::int32_t x, y;
    };
    // The low and high halves of the point are signed 16-bit client coordinates, added to the
    // window's place (100, 50). In 0x0000FFFF the x half is -1, giving 99; in 0xFFFF0000 the y
    // half is -1, giving 49. 0x8001 is -32767, giving 100 - 32767, while 32767 stays positive and
    // gives 32867.
    const Case cases[] = {{0x0000FFFF, 99, 50},
                          {0xFFFF0000, 100, 49},
                          {packPoint(10, 20), 110, 70},
                          {packPoint(32767, 0), 32867, 50},
                          {0x00008001, 100 - 32767, 50}};
    for (const Case &c : cases) {
        renderer.events.clear();
        // The left-button and Shift flags in the word become is-button-l and is-shift; flags that
        // are not set come out as 0.
        uiWindowProc(window, windowMessageMouseMove, mouseKeyLeftButton | mouseKeyShift, c.point);
        ASSERT_EQ(renderer.events.size(), 1u);
        EXPECT_EQ(renderer.events[0].attrs["x"], c.x) << c.point;
        EXPECT_EQ(renderer.events[0].attrs["y"], c.y) << c.point;
        EXPECT_EQ(renderer.events[0].attrs["is-button-l"], 1);
        EXPECT_EQ(renderer.events[0].attrs["is-button-r"], 0);
        EXPECT_EQ(renderer.events[0].attrs["is-shift"], 1);
        EXPECT_EQ(renderer.events[0].attrs["is-alt"], 0);
    }
}

TEST_F(CWindowProcTest, ButtonMessagesNameTheirButtonPressAndDoubleClick) {
    RecordingRenderer renderer;
    WindowHandle window = open(renderer);
    struct Case {
        std::uint32_t message;
        std::int32_t button, down, doubleClick;
    };
    // Down and double-click messages both report the button as down, and only double-click
    // messages set the double-click flag. Each button is named by its character code.
    const Case cases[] = {
        {windowMessageLeftButtonDown, 'L', 1, 0},          {windowMessageLeftButtonUp, 'L', 0, 0},
        {windowMessageLeftButtonDoubleClick, 'L', 1, 1},   {windowMessageRightButtonDown, 'R', 1, 0},
        {windowMessageRightButtonUp, 'R', 0, 0},           {windowMessageRightButtonDoubleClick, 'R', 1, 1},
        {windowMessageMiddleButtonDown, 'M', 1, 0},        {windowMessageMiddleButtonUp, 'M', 0, 0},
        {windowMessageMiddleButtonDoubleClick, 'M', 1, 1},
    };
    for (const Case &c : cases) {
        renderer.events.clear();
        // The word always carries the right-button flag, so is-button-r is 1 even for left and
        // middle messages: the flags report held buttons, not the button the message is about.
        uiWindowProc(window, c.message, mouseKeyRightButton, packPoint(1, 2));
        ASSERT_EQ(renderer.names(), (std::vector<std::string>{"mouse-button"})) << c.message;
        EXPECT_EQ(renderer.events[0].attrs["button"], c.button) << c.message;
        EXPECT_EQ(renderer.events[0].attrs["is-button-down"], c.down) << c.message;
        EXPECT_EQ(renderer.events[0].attrs["is-double-click"], c.doubleClick) << c.message;
        EXPECT_EQ(renderer.events[0].attrs["is-button-r"], 1) << c.message;
    }
}

TEST_F(CWindowProcTest, ExtraButtonsAreNumberedTheOtherWayRoundAndNeverTakeFocus) {
    RecordingRenderer renderer;
    WindowHandle window = open(renderer);
    struct Case {
        std::uint32_t message;
        std::uintptr_t word;
        std::int32_t xbutton; // -1: absent
        std::int32_t is1, is2, down, doubleClick;
    };
    // Both numberings are reversed. extraButton1 in the high half gives xbutton 2, and the
    // mouseKeyExtraButton1 flag gives is-xbutton2; extraButton2 and its flag do the opposite. A
    // word of 0 leaves xbutton out entirely, which the table writes as -1.
    const Case cases[] = {
        {windowMessageExtraButtonDown, (std::uintptr_t(extraButton1) << 16) | mouseKeyExtraButton1, 2, 0, 1, 1, 0},
        {windowMessageExtraButtonUp, std::uintptr_t(extraButton2) << 16, 1, 0, 0, 0, 0},
        {windowMessageExtraButtonDoubleClick, (std::uintptr_t(extraButton2) << 16) | mouseKeyExtraButton2, 1, 1, 0, 1,
         1},
        {windowMessageExtraButtonDown, 0, -1, 0, 0, 1, 0},
    };
    for (const Case &c : cases) {
        renderer.events.clear();
        uiWindowProc(window, c.message, c.word, packPoint(4, 5));
        ASSERT_EQ(renderer.names(), (std::vector<std::string>{"mouse-xbutton"}));
        auto &attrs = renderer.events[0].attrs;
        EXPECT_EQ(attrs.count("xbutton") ? attrs["xbutton"] : -1, c.xbutton) << c.message;
        EXPECT_EQ(attrs["button"], 'X');
        EXPECT_EQ(attrs["is-xbutton1"], c.is1);
        EXPECT_EQ(attrs["is-xbutton2"], c.is2);
        EXPECT_EQ(attrs["is-button-down"], c.down);
        EXPECT_EQ(attrs["is-double-click"], c.doubleClick);
        // x is 4 plus the window's left edge of 100. Unlike plain button events, these carry no
        // modifier or left-button attributes at all.
        EXPECT_EQ(attrs["x"], 104);
        EXPECT_FALSE(attrs.count("is-alt") || attrs.count("is-button-l"));
    }
    // None of the four extra-button messages, presses included, gave the window focus.
    EXPECT_EQ(focusWindow(), nullptr);
    // A left press does take focus, unless the host wants none.
    setFocusOnMousePress(false);
    uiWindowProc(window, windowMessageLeftButtonDown, 0, 0);
    EXPECT_EQ(focusWindow(), nullptr);
    // With focus on press off, the press still reached the procedure but focus stayed empty.
    // Switching it back on makes the same press focus the window.
    setFocusOnMousePress(true);
    uiWindowProc(window, windowMessageLeftButtonDown, 0, 0);
    EXPECT_EQ(focusWindow(), window);
}

TEST_F(CWindowProcTest, InjectedMouseReachesTheRendererWithLeaveTrackingOncePerEntry) {
    RecordingRenderer renderer;
    WindowHandle window = open(renderer);
    // The window is shown and pumped first, so the messages from showing it are cleared before the
    // mouse steps are recorded.
    showWindow(window, showCommandShow);
    pumpMessages();
    renderer.events.clear();
    // Pumped step by step: the leave is asked for when a move is handled.
    moveMouse(150, 60, 0);
    pumpMessages();
    moveMouse(160, 70, 0);
    // The click is at the same point as the second move. Both are handled by the one pump that
    // follows, giving the second mouse-move and then mouse-button.
    clickMouse(windowMessageLeftButtonDown, 160, 70, mouseKeyLeftButton, 0);
    pumpMessages();
    // Leaving the window gives mouse-exit, not a move. Coming back gives a move and asks for leave
    // tracking again, which isMouseTracked shows as 1.
    moveMouse(10, 10, 0); // off the window
    pumpMessages();
    moveMouse(150, 60, 0);
    pumpMessages();
    EXPECT_EQ(renderer.names(),
              (std::vector<std::string>{"mouse-move", "mouse-move", "mouse-button", "mouse-exit", "mouse-move"}));
    EXPECT_EQ(renderer.events[1].attrs["x"], 160);
    EXPECT_EQ(renderer.events[1].attrs["y"], 70);
    EXPECT_EQ(renderer.isMouseTracked, 1) << "tracking again after the new entry";
    // A second exit after re-entry shows that tracking is requested for each entry, not once per
    // window, and that it is cleared on leaving.
    moveMouse(10, 10, 0);
    pumpMessages();
    EXPECT_EQ(renderer.names().back(), "mouse-exit");
    EXPECT_EQ(renderer.isMouseTracked, 0);
}

// Sends a key through the hook as the system would, with the hook installed for the window.
void type(std::uint32_t key, bool down) { pressKey(key, down); }

TEST_F(CWindowProcTest, CtrlAArrivesAsTheLetterWithCtrlAndRoutesToSelectAll) {
    RecordingRenderer renderer;
    WindowHandle window = open(renderer);
    // The hook is aimed at this window so that the injected keys become key messages for it. It is
    // removed before the checks so that it does not outlive the test.
    installKeyboardHook(window);
    type(virtualKeyControl, true);
    type('A', true);
    type('A', false);
    type(virtualKeyControl, false);
    pumpMessages();
    removeKeyboardHook(window);
    // Two presses and two releases, in the order the keys were typed.
    ASSERT_EQ(renderer.names(), (std::vector<std::string>{"key-press", "key-press", "key-release", "key-release"}));
    // The hook sees a key before the thread's key state follows it.
    EXPECT_EQ(renderer.events[0].attrs["keycode"], kKeyCodeCtrl);
    EXPECT_EQ(renderer.events[0].attrs["is-ctrl"], 0);
    // The letter arrives as the upper-case code 0x41 with is-ctrl 1, not as a control character,
    // and routing it with Ctrl gives select-all.
    for (int i : {1, 2}) {
        EXPECT_EQ(renderer.events[i].attrs["keycode"], 0x41);
        EXPECT_EQ(renderer.events[i].attrs["is-ctrl"], 1);
        EXPECT_EQ(renderer.events[i].attrs["is-alt"], 0);
        EXPECT_EQ(renderer.events[i].attrs["is-shift"], 0);
        EXPECT_EQ(routeKeyCode(renderer.events[i].attrs["keycode"], true, false), kKeyCodeSelectAll);
    }
}

TEST_F(CWindowProcTest, KeysBecomeCharactersPrivateCodesOrNothing) {
    RecordingRenderer renderer;
    WindowHandle window = open(renderer);
    struct Case {
        std::vector<std::uint32_t> held;
        std::uint32_t key;
        std::vector<std::int32_t> codes;
    };
    // Each case holds some keys, sends one key-down, and lists the key codes that must reach the
    // renderer, in order. An empty list means the key gives nothing, as F1 and a lone dead key do.
    // Named keys map to private codes, letters give their character with Shift deciding the case,
    // and Ctrl+H and Ctrl+M give Backspace and Enter.
    const Case cases[] = {
        {{}, virtualKeyEscape, {kKeyCodeEscape}},
        {{}, virtualKeyDelete, {kKeyCodeDelete}},
        {{}, virtualKeyReturn, {kKeyCodeEnter}},
        {{}, virtualKeyBack, {kKeyCodeBackspace}},
        {{}, virtualKeyTab, {kKeyCodeTab}},
        {{}, virtualKeyLeft, {kKeyCodeLeft}},
        {{}, virtualKeyShift, {kKeyCodeShift}},
        {{}, virtualKeyF1, {}},
        {{}, 'Q', {'q'}},
        {{virtualKeyShift}, 'Q', {'Q'}},
        {{virtualKeyControl}, 'H', {kKeyCodeBackspace}}, // the control character of H is Backspace's
        {{virtualKeyControl}, 'M', {kKeyCodeEnter}},
        {{virtualKeyControl}, 'Z', {'Z'}},
        {{virtualKeyControl}, virtualKeyReturn, {'J'}}, // Ctrl+Enter is a line feed, a control character
        {{}, virtualKeyOemQuote, {}},                   // the dead key waits
        {{}, 'T', {'\'', 't'}},                         // and then gives both characters
        {{}, virtualKeyOemQuote, {}},
        {{}, 'E', {0xE9}},
    };
    for (const Case &c : cases) {
        // Each case starts from clean input, so keys held by the previous case do not carry into
        // it.
        resetHeadlessInput();
        std::uint8_t state[256] = {};
        (void)state;
        for (std::uint32_t key : c.held) {
            pressKey(key, true);
        }
        pumpMessages(); // nobody holds the hook: the keys only change the state
        renderer.events.clear();
        // The dead key's wait survives the reset only within a pair: replay it.
        if (c.key == 'T' || c.key == 'E')
            uiWindowProc(window, kKeyDownMessage, virtualKeyOemQuote, 0);
        // The key-down goes straight to the procedure, with the long parameter built for that key.
        uiWindowProc(window, kKeyDownMessage, c.key, keyLongParameter(c.key, true));
        std::vector<std::int32_t> codes;
        for (const Event &e : renderer.events) {
            EXPECT_EQ(e.name, "key-press");
            codes.push_back(e.attrs.at("keycode"));
            // is-shift is 1 only in the case that holds Shift alone. Sending Shift itself as the
            // key, with nothing held, still reports 0.
            EXPECT_EQ(e.attrs.at("is-shift"), c.held.size() == 1 && c.held[0] == virtualKeyShift ? 1 : 0);
        }
        EXPECT_EQ(codes, c.codes) << c.key;
    }
    // A release is translated the same way, as a key-release.
    renderer.events.clear();
    // The release is sent directly with a key-up long parameter.
    uiWindowProc(window, kKeyUpMessage, virtualKeyDelete, keyLongParameter(virtualKeyDelete, false));
    ASSERT_EQ(renderer.names(), (std::vector<std::string>{"key-release"}));
    EXPECT_EQ(renderer.events[0].attrs["keycode"], kKeyCodeDelete);
}

TEST_F(CWindowProcTest, AFailingCharacterStopsTheRestAndIsLogged) {
    RecordingRenderer renderer;
    WindowHandle window = open(renderer);
    // Every event the renderer receives fails.
    renderer.action = [](const Event &) { return failure(); };
    // The dead key produces no event, so the failing action does not run yet. It leaves the wait
    // that turns the next 'T' into two characters.
    uiWindowProc(window, kKeyDownMessage, virtualKeyOemQuote, 0);
    DebugLogCapture log;
    // The procedure still returns 0 after the failure, and only the first of the two characters is
    // recorded.
    EXPECT_EQ(uiWindowProc(window, kKeyDownMessage, 'T', 0), 0);
    EXPECT_EQ(renderer.events.size(), 1u) << "the second character is dropped";
    EXPECT_NE(joined(log).find("Sources/UI/CWindowProc"), std::string::npos) << joined(log);
}

TEST_F(CWindowProcTest, TheHookSendsKeyMessagesUnchangedAndSwallowsOnlyTakenKeys) {
    RecordingRenderer renderer;
    WindowHandle window = open(renderer);
    std::vector<std::pair<std::uint32_t, std::intptr_t>> seen;
    // A window of a test class that records what the hook sends it.
    struct Sink {
        // Packs the word parameter into the upper 32 bits and the long parameter into the lower
        // ones, so one value checks both. This relies on a 64-bit intptr_t.
        static std::intptr_t procedure(WindowHandle w, std::uint32_t m, std::uintptr_t wp, std::intptr_t lp) {
            auto *log = static_cast<std::vector<std::pair<std::uint32_t, std::intptr_t>> *>(windowUserData(w));
            if (log && (m == kKeyDownMessage || m == kKeyUpMessage))
                log->push_back({m, static_cast<std::intptr_t>(wp) * 0x100000000LL + lp});
            return 0;
        }
    };
    WindowClassRecord record;
    record.name = u"Tarnwell Test Key Sink";
    record.procedure = &Sink::procedure;
    ASSERT_EQ(registerWindowClass(record), 0);
    WindowHandle sink = createHiddenWindow(u"Tarnwell Test Key Sink", nullptr, nullptr);
    setWindowUserData(sink, &seen);
    // The hook is aimed at the sink window, so whatever the hook sends lands in seen.
    installKeyboardHook(sink);
    ASSERT_TRUE(isKeyboardHookInstalled());

    const std::intptr_t down = keyLongParameter('K', true);
    // Setting the top two bits of the long parameter makes the hook send a key-up instead of a
    // key-down.
    const std::intptr_t up = down | std::intptr_t(0xC0000000u);
    struct Case {
        std::int32_t code;
        std::intptr_t lp;
        std::intptr_t answer;
        std::uint32_t message; // 0: none sent
    };
    // Only the action code passes the key on and swallows it, answering 1. hookCodeNoRemove and a
    // negative code send nothing and answer 0.
    const Case cases[] = {{hookCodeAction, down, 1, kKeyDownMessage},
                          {hookCodeAction, up, 1, kKeyUpMessage},
                          {hookCodeNoRemove, down, 0, 0},
                          {-1, down, 0, 0}};
    for (const Case &c : cases) {
        seen.clear();
        EXPECT_EQ(keyboardHookProc(c.code, 'K', c.lp), c.answer) << c.code;
        if (c.message == 0) {
            EXPECT_TRUE(seen.empty()) << c.code;
            continue;
        }
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].first, c.message);
        // The message carries the key as its word and the long parameter unchanged.
        EXPECT_EQ(seen[0].second, std::intptr_t('K') * 0x100000000LL + c.lp);
    }
    // Cleanup runs in order: hook, then window, then class. The sink is not in m_windows, so
    // TearDown would not destroy it.
    removeKeyboardHook(sink);
    destroyWindow(sink);
    unregisterWindowClass(u"Tarnwell Test Key Sink", nullptr);
    (void)window;
}

TEST_F(CWindowProcTest, DestroyingAWindowTakesAlongTheHookAimedAtIt) {
    // The same check runs for an ordinary window and for a helper window.
    for (bool helper : {false, true}) {
        RecordingRenderer renderer;
        renderer.isHelperWindow = helper ? 1 : 0;
        WindowHandle window = open(renderer);
        installKeyboardHook(window);
        ASSERT_TRUE(isKeyboardHookInstalled());
        destroyWindow(window);
        // The window is dropped from m_windows because it is already destroyed, so TearDown does
        // not destroy it again.
        m_windows.pop_back();
        EXPECT_FALSE(isKeyboardHookInstalled()) << "helper " << helper;
        // Keys go on to the host's windows again.
        EXPECT_EQ(runKeyboardHooks(hookCodeAction, 'A', 0), 0);
    }
    // A window that does not hold the hook leaves it alone.
    RecordingRenderer holder, other;
    WindowHandle held = open(holder);
    // A second window at (0, 0) that never holds the hook.
    WindowHandle passer = open(other, 0, 0);
    installKeyboardHook(held);
    destroyWindow(passer);
    m_windows.pop_back();
    EXPECT_TRUE(isKeyboardHookInstalled());
    // The hook is removed before TearDown destroys the window that holds it.
    removeKeyboardHook(held);
}

TEST_F(CWindowProcTest, FocusMovingToAHelperOfTheInstanceIsNoLoss) {
    RecordingRenderer renderer, helper, plain;
    WindowHandle window = open(renderer);
    helper.isHelperWindow = 1;
    // These top-level handles are only compared by value in findWindowByTopLevel; nothing uses
    // them as windows.
    helper.topLevelHandle = reinterpret_cast<WindowHandle>(std::uintptr_t(0x5000));
    plain.topLevelHandle = reinterpret_cast<WindowHandle>(std::uintptr_t(0x6000));
    renderer.instanceWindows = {&plain, &helper};
    struct Case {
        CWindowMessageTarget *clicked;
        std::uintptr_t receiver;
        bool lost;
    };
    // The kill-focus word is the window gaining focus. Focus counts as lost, which gives one
    // event, unless that window's top level is the helper's 0x5000 or the clicked window is the
    // helper. 0x6000 finds the non-helper plain window and 0 finds nothing, so both are lost. A
    // clicked plain window does not help, so 0x7000 is lost.
    const Case cases[] = {{nullptr, 0x5000, false}, {nullptr, 0x6000, true}, {nullptr, 0, true},
                          {&helper, 0x6000, false}, {&plain, 0x5000, false}, {&plain, 0x7000, true}};
    for (const Case &c : cases) {
        renderer.events.clear();
        renderer.clicked = c.clicked;
        uiWindowProc(window, windowMessageKillFocus, c.receiver, 0);
        EXPECT_EQ(renderer.names().size(), c.lost ? 1u : 0u) << c.receiver;
    }
}

TEST_F(CWindowProcTest, ActivationClosingAndTheApplicationLosingActivation) {
    RecordingRenderer renderer, popup;
    WindowHandle window = open(renderer);
    uiWindowProc(window, windowMessageActivate, 0x00010000, 0); // inactive, minimised
    // A word of 2 gives activate-window.
    uiWindowProc(window, windowMessageActivate, 2, 0);
    // Close gives close-app to the renderer and leaves the window standing, as the last check
    // shows.
    uiWindowProc(window, windowMessageClose, 0, 0);
    uiWindowProc(window, windowMessageActivateApp, 0, 0); // no popup: nothing
    renderer.popup = &popup;
    // Activating the application sends nothing. Only losing activation while a popup exists closes
    // that popup, through close-window on the popup's target.
    uiWindowProc(window, windowMessageActivateApp, 1, 0);
    uiWindowProc(window, windowMessageActivateApp, 0, 0);
    EXPECT_EQ(renderer.names(), (std::vector<std::string>{"deactivate-window", "activate-window", "close-app"}));
    EXPECT_EQ(popup.names(), (std::vector<std::string>{"close-window"}));
    WindowRect rect;
    EXPECT_TRUE(windowRect(window, rect)) << "closing is the handler's business";
}

TEST_F(CWindowProcTest, PaintCopiesIntoTheWindowClippedToItsSizeAndAlwaysEnds) {
    RecordingRenderer renderer;
    WindowHandle window = open(renderer);
    // Fractional sizes: 99.5 rounds to 100 and 60.4 to 60, and these bound the copy checked below.
    renderer.width = 99.5; // rounds to 100
    renderer.height = 60.4;
    CLinearBitmapDC sector;
    ASSERT_EQ(sector.resize(128, 128), nullptr);
    // Each pixel holds its own coordinates, x in bits 8 to 15 and y in bits 0 to 7 under full
    // alpha, so a read pixel shows where it came from. For example, (99, 59) is 0xFF000000 | 99 <<
    // 8 | 59 = 0xFF00633B.
    for (int32_t y = 0; y < 128; ++y)
        for (int32_t x = 0; x < 128; ++x) {
            const uint32_t v = 0xFF000000u | static_cast<uint32_t>(x << 8 | y);
            std::memcpy(sector.pixels + y * sector.stride + x * 4, &v, 4);
        }
    // The action draws the whole 128 by 128 sector into the paint context and then fails, to show
    // that the copy and the end of the paint still happen after an error.
    renderer.action = [&](const Event &e) -> CError * {
        if (e.name != "paint")
            return nullptr;
        EXPECT_NE(renderer.paintDC, nullptr);
        sector.blitTo(renderer.paintDC, 0, 0);
        return failure();
    };
    showWindow(window, showCommandShow);
    DebugLogCapture log;
    pumpMessages();
    ASSERT_EQ(renderer.names(), (std::vector<std::string>{"paint"}));
    // The event reports the whole 300 by 200 update region, even though the copy is clipped to the
    // renderer's 100 by 60.
    EXPECT_EQ(renderer.events[0].attrs["width"], 300);
    EXPECT_EQ(renderer.events[0].attrs["height"], 200);
    // paintDC is cleared once the paint ends.
    EXPECT_EQ(renderer.paintDC, nullptr);
    WindowRect update;
    EXPECT_FALSE(updateRect(window, update)) << "a failing paint still ends the paint";
    std::uint32_t pixel = 0;
    ASSERT_TRUE(headlessWindowPixel(window, 99, 59, pixel));
    EXPECT_EQ(pixel, 0xFF00633Bu);
    // x 100 and y 61 fall outside the rounded size and stay 0.
    ASSERT_TRUE(headlessWindowPixel(window, 100, 10, pixel));
    EXPECT_EQ(pixel, 0u) << "beyond the window's size";
    ASSERT_TRUE(headlessWindowPixel(window, 10, 61, pixel));
    EXPECT_EQ(pixel, 0u);

    // An invalidated square is reported with its own place and size; without one no event comes.
    renderer.events.clear();
    // A square spanning x from 128 to 256, reported as x 128 and width 128.
    const WindowRect square{128, 0, 256, 128};
    invalidateRect(window, &square);
    pumpMessages();
    ASSERT_EQ(renderer.events.size(), 1u);
    EXPECT_EQ(renderer.events[0].attrs["x"], 128);
    EXPECT_EQ(renderer.events[0].attrs["width"], 128);
    renderer.events.clear();
    intptr_t result = 5;
    // Called directly with nothing invalid, there is no paint event, and unlike the default path
    // the result keeps its 5.
    EXPECT_EQ(translateWindowMessage(window, windowMessagePaint, 0, 0, &renderer, &result), nullptr);
    EXPECT_TRUE(renderer.events.empty());
    EXPECT_EQ(result, 5) << "a handled message leaves the result alone";
}

TEST_F(CWindowProcTest, APaintIntoACallersContextNeitherBeginsNorEndsThePaint) {
    RecordingRenderer renderer;
    WindowHandle window = open(renderer);
    CLinearBitmapDC target;
    ASSERT_EQ(target.resize(64, 64), nullptr);
    SurfaceContext seen = nullptr;
    renderer.action = [&](const Event &) -> CError * {
        seen = renderer.paintDC;
        return nullptr;
    };
    const WindowRect square{0, 0, 32, 32};
    ASSERT_TRUE(invalidateRect(window, &square));
    intptr_t result = 0;
    // The caller's context travels in the word parameter, and the renderer is handed it as
    // paintDC.
    EXPECT_EQ(translateWindowMessage(window, windowMessagePaint, reinterpret_cast<uintptr_t>(target.memoryDC), 0,
                                     &renderer, &result),
              nullptr);
    EXPECT_EQ(seen, target.memoryDC);
    WindowRect update;
    // Painting into that context does not validate the window, so the 32 by 32 region is still
    // pending.
    EXPECT_TRUE(updateRect(window, update)) << "the window's own paint is still to come";
    EXPECT_EQ(update.right, 32);
}

TEST_F(CWindowProcTest, MessagesBeforeTheRendererIsStoredTakeTheDefaultPath) {
    WindowCreation creation;
    creation.className = windowClass.getUIWindowClassName().text16();
    creation.instance = tarn::moduleHandle;
    creation.style = windowStylePopup;
    // No user data is set, so the window has no renderer. It is still recorded for TearDown.
    WindowHandle window = createWindow(creation, nullptr);
    ASSERT_NE(window, nullptr);
    m_windows.push_back(window);
    // Both messages take the default path and return 0.
    EXPECT_EQ(uiWindowProc(window, windowMessageMouseMove, 0, 0), 0);
    EXPECT_EQ(uiWindowProc(window, windowMessageEraseBackground, 0, 0), 0);
    EXPECT_EQ(focusWindow(), nullptr);
    uiWindowProc(window, windowMessageLeftButtonDown, 0, 0);
    EXPECT_EQ(focusWindow(), nullptr) << "no renderer: no focus either";
}

TEST(KeyCodeTable, TheTableEndsWithAZeroRowAndRoutingMakesTheEditCommands) {
    int rows = 0;
    // Counts the rows up to the terminating row whose virtualKey is 0.
    while (keyCodeTable[rows].virtualKey != 0)
        ++rows;
    EXPECT_EQ(rows, 13);
    struct Case {
        int32_t code;
        bool ctrl, shift;
        int32_t routed;
    };
    // Ctrl routing ignores letter case. Ctrl+Shift+Z and Ctrl+Y both give redo, and Ctrl+Insert
    // and Shift+Insert give copy and paste. Ctrl with an unlisted letter gives 0, while Shift
    // alone leaves a letter unchanged, as routing also leaves Escape unchanged.
    const Case cases[] = {
        {'A', true, false, kKeyCodeSelectAll},
        {'a', true, false, kKeyCodeSelectAll},
        {'X', true, false, kKeyCodeCut},
        {'C', true, false, kKeyCodeCopy},
        {'V', true, false, kKeyCodePaste},
        {'Z', true, false, kKeyCodeUndo},
        {'Z', true, true, kKeyCodeRedo},
        {'y', true, false, kKeyCodeRedo},
        {kKeyCodeInsert, true, false, kKeyCodeCopy},
        {kKeyCodeInsert, false, true, kKeyCodePaste},
        {'B', true, false, 0},
        {'B', false, true, 'B'},
        {0x7F0F, false, false, 0},
        {kKeyCodeEscape, false, false, kKeyCodeEscape},
    };
    for (const Case &c : cases)
        EXPECT_EQ(routeKeyCode(c.code, c.ctrl, c.shift), c.routed) << c.code;
}

} // namespace
#endif
