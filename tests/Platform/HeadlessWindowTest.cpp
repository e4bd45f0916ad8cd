// The headless backend's windows and input: what tests of the editor's windows stand on.
#ifndef _WIN32
#include "Platform/HeadlessInput.h"
#include "Platform/Input.h"
#include "Platform/Surface.h"
#include "Platform/ThreadId.h"
#include "Platform/Window.h"
#include "Platform/WindowPaint.h"
#include "Support/WindowTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

using namespace tarn::platform;

namespace {

// One call to loggingProcedure: the message and its two parameters as received.
struct Received {
    std::uint32_t message;
    std::uintptr_t word;
    std::intptr_t value;
};

// What each window received, and a paint that copies a test surface into the window.
struct WindowLog {
    std::vector<Received> messages;
    // Copied into the window at (paintX, paintY) on each paint; null paints nothing.
    SurfaceContext paintSource = nullptr;
    std::int32_t paintX = 0;
    std::int32_t paintY = 0;
    // When false, the paint message is logged but beginPaint and endPaint are not called, so the
    // window stays invalid.
    bool validate = true;
};

// Window procedure for every test window. A window without a WindowLog goes to the default
// procedure, and because make attaches the log only after createWindow returns, messages sent
// during creation are not logged. Every other message is logged. A paint copies a 64 x 64 block of
// paintSource, and endPaint runs only when beginPaint gave a context.
std::intptr_t loggingProcedure(WindowHandle window, std::uint32_t message, std::uintptr_t word, std::intptr_t value) {
    auto *log = static_cast<WindowLog *>(windowUserData(window));
    if (!log)
        return defaultWindowProcedure(window, message, word, value);
    log->messages.push_back({message, word, value});
    if (message == windowMessagePaint) {
        if (!log->validate)
            return 0;
        PaintSession session;
        if (SurfaceContext context = beginPaint(window, session)) {
            if (log->paintSource)
                copySurface(context, log->paintX, log->paintY, 64, 64, log->paintSource);
            endPaint(window, session);
        }
    }
    return 0;
}

// A class of its own, a clean input state, and windows that go with the test.
class HeadlessWindowTest : public ::testing::Test {
protected:
    // Input is reset first so key, mouse, capture and focus state from an earlier test cannot
    // carry over; the class is registered under the same name for each test.
    void SetUp() override {
        resetHeadlessInput();
        WindowClassRecord record;
        record.name = u"Tarnwell Test Headless";
        record.procedure = &loggingProcedure;
        ASSERT_EQ(registerWindowClass(record), 0);
    }
    void TearDown() override {
        // Destroys the windows still listed, then the class; tests that destroy a window
        // themselves take it off m_windows first.
        tarn::test::destroyTestWindows(m_windows, u"Tarnwell Test Headless");
        resetHeadlessInput();
    }

    // Creates a tool window of the test class and attaches log as its user data, so
    // loggingProcedure records into it from then on; for a child, x and y are relative to the
    // parent.
    WindowHandle make(WindowLog &log, std::uint32_t style, WindowHandle parent, std::int32_t x, std::int32_t y,
                      std::int32_t width, std::int32_t height) {
        WindowCreation creation;
        creation.className = u"Tarnwell Test Headless";
        creation.style = style;
        creation.exStyle = windowExStyleToolWindow;
        creation.x = x;
        creation.y = y;
        creation.width = width;
        creation.height = height;
        creation.parent = parent;
        SystemError error = 0;
        WindowHandle window = createWindow(creation, &error);
        EXPECT_NE(window, nullptr) << error;
        setWindowUserData(window, &log);
        m_windows.push_back(window);
        return window;
    }

    // Just the message codes, in order, for comparing whole sequences.
    static std::vector<std::uint32_t> messagesOf(const WindowLog &log) {
        std::vector<std::uint32_t> out;
        for (const Received &r : log.messages)
            out.push_back(r.message);
        return out;
    }

    std::vector<WindowHandle> m_windows;
};

// A 64 x 64 section whose pixel (x, y) reads 0x00YYXX01.
struct TestSurface {
    // Each pixel is four bytes holding a 32-bit value: 0x01 in the low byte, x in the next, y
    // above that. (63, 63) therefore reads 0x003F3F01, and any copied pixel can be traced back to
    // its source point.
    TestSurface() {
        context = createSurfaceContext(nullptr);
        section = createSurfaceSection(context, 64, 64, &bits, nullptr);
        // The previous object is kept so the destructor can select it back before deleting the
        // section.
        previous = selectSurfaceSection(context, section, nullptr);
        for (std::uint32_t y = 0; y < 64; ++y)
            for (std::uint32_t x = 0; x < 64; ++x) {
                const std::uint32_t v = 0x01u | (x << 8) | (y << 16);
                std::memcpy(bits + (y * 64 + x) * 4, &v, 4);
            }
    }
    ~TestSurface() {
        // The section is deselected before it is deleted, and the context is deleted last.
        restoreSurfaceObject(context, previous);
        deleteSurfaceSection(section);
        deleteSurfaceContext(context);
    }
    SurfaceContext context = nullptr;
    SurfaceSection section = nullptr;
    SurfaceObject previous = nullptr;
    std::uint8_t *bits = nullptr;
};

// Reads one client pixel; a failed read is reported with its coordinates and returns the starting
// marker, which equals no pixel these tests expect.
std::uint32_t pixelOf(WindowHandle window, std::int32_t x, std::int32_t y) {
    std::uint32_t pixel = 0xDEADBEEF;
    EXPECT_TRUE(headlessWindowPixel(window, x, y, pixel)) << x << "," << y;
    return pixel;
}

TEST_F(HeadlessWindowTest, AWindowKeepsItsRecordAndAChildItsPlaceInsideTheParent) {
    WindowLog hostLog, childLog;
    WindowHandle host = make(hostLog, windowStylePopup, nullptr, 100, 50, 400, 300);
    WindowHandle child = make(childLog, windowStyleChild | windowStyleClipSiblings, host, 10, 20, 200, 100);
    // windowText returns the number of characters copied, not counting the terminator.
    ASSERT_TRUE(setWindowText(child, u"Emberline"));
    char16_t title[16];
    EXPECT_EQ(windowText(child, title, 16), 9);
    EXPECT_EQ(std::u16string(title), u"Emberline");
    EXPECT_EQ(windowText(child, title, 4), 3); // cut to the buffer, terminated
    EXPECT_EQ(std::u16string(title), u"Emb");

    HeadlessWindowInfo info;
    ASSERT_TRUE(headlessWindowInfo(child, info));
    EXPECT_EQ(info.className, u"Tarnwell Test Headless");
    EXPECT_EQ(info.style, windowStyleChild | windowStyleClipSiblings);
    EXPECT_EQ(info.exStyle, windowExStyleToolWindow);
    EXPECT_EQ(info.parent, host);
    EXPECT_FALSE(info.shown);

    WindowRect rect;
    // Screen rectangle: the child's (10, 20) offset plus the host's (100, 50) gives left 110, top
    // 70, and its 200 x 100 size gives right 310, bottom 170.
    ASSERT_TRUE(windowRect(child, rect));
    EXPECT_EQ(rect.left, 110);
    EXPECT_EQ(rect.top, 70);
    EXPECT_EQ(rect.right, 310);
    EXPECT_EQ(rect.bottom, 170);
    // Moving the parent carries the child along.
    ASSERT_TRUE(setWindowPos(host, windowInsertTop(), 0, 0, 0, 0, windowPosNoSize | windowPosNoZOrder));
    ASSERT_TRUE(windowRect(child, rect));
    // With the host at (0, 0), the child's screen position equals its offset.
    EXPECT_EQ(rect.left, 10);
    EXPECT_EQ(rect.top, 20);
}

TEST_F(HeadlessWindowTest, ShowingAndMovingFollowTheCommandsAndFlags) {
    WindowLog log, ownerLog;
    WindowHandle owner = make(ownerLog, windowStylePopup, nullptr, 0, 0, 10, 10);
    WindowHandle window = make(log, windowStylePopup, owner, 5, 6, 70, 80);
    EXPECT_FALSE(isWindowShown(window));
    // showWindow returns whether the window was shown before the call: false the first time, true
    // the second.
    EXPECT_FALSE(showWindow(window, showCommandShowNoActivate));
    EXPECT_TRUE(isWindowShown(window));
    EXPECT_TRUE(showWindow(window, showCommandShow));

    struct Case {
        std::uint32_t flags;
        WindowRect expected;
    };
    // Each case starts from (5, 6) sized 70 x 80 and asks for (30, 40) sized 100 x 200. NoMove
    // keeps the left and top, and NoSize keeps the width and height; for example, NoSize alone
    // gives (30, 40) to (100, 120).
    const Case cases[] = {
        {windowPosNoZOrder | windowPosNoActivate, {30, 40, 130, 240}},
        {windowPosNoZOrder | windowPosNoMove, {5, 6, 105, 206}},
        {windowPosNoZOrder | windowPosNoSize, {30, 40, 100, 120}},
        {windowPosNoZOrder | windowPosNoSize | windowPosNoMove, {5, 6, 75, 86}},
    };
    for (const Case &c : cases) {
        ASSERT_TRUE(setWindowPos(window, windowInsertTop(), 5, 6, 70, 80, windowPosNoZOrder));
        ASSERT_TRUE(setWindowPos(window, windowInsertTop(), 30, 40, 100, 200, c.flags));
        WindowRect rect;
        ASSERT_TRUE(windowRect(window, rect));
        EXPECT_EQ(rect.left, c.expected.left) << c.flags;
        EXPECT_EQ(rect.top, c.expected.top) << c.flags;
        EXPECT_EQ(rect.right, c.expected.right) << c.flags;
        EXPECT_EQ(rect.bottom, c.expected.bottom) << c.flags;
    }
    // Hiding also works through setWindowPos, with nothing else changed.
    ASSERT_TRUE(setWindowPos(window, windowInsertTop(), 0, 0, 0, 0,
                             windowPosNoMove | windowPosNoSize | windowPosNoZOrder | windowPosHideWindow));
    EXPECT_FALSE(isWindowShown(window));
    // Destroying the owner takes the owned window along, and the owned window hears of it.
    destroyWindow(owner);
    WindowRect gone;
    EXPECT_FALSE(windowRect(window, gone));
    EXPECT_EQ(messagesOf(log).back(), windowMessageDestroy);
    // Both windows are gone, so the list is emptied to keep TearDown from destroying them again.
    m_windows.clear();
}

// The order walked from a window down with nextWindow, among its siblings only.
std::vector<WindowHandle> orderFrom(WindowHandle top) {
    // Follows nextWindow until it gives null, so the result lists the window and every sibling
    // below it.
    std::vector<WindowHandle> order;
    for (WindowHandle w = top; w; w = nextWindow(w))
        order.push_back(w);
    return order;
}

TEST_F(HeadlessWindowTest, TheZOrderPutsNewWindowsOnTopAndFollowsInsertAfter) {
    WindowLog la, lb, lc, lchild;
    WindowHandle a = make(la, windowStylePopup, nullptr, 0, 0, 10, 10);
    WindowHandle child = make(lchild, windowStyleChild, a, 0, 0, 5, 5);
    WindowHandle b = make(lb, windowStylePopup, nullptr, 0, 0, 10, 10);
    WindowHandle c = make(lc, windowStylePopup, nullptr, 0, 0, 10, 10);
    // New windows go on top, so creating a, b, c gives c, b, a.
    EXPECT_EQ(orderFrom(c), (std::vector<WindowHandle>{c, b, a})); // a child is no sibling of top-level windows
    EXPECT_EQ(nextWindow(child), nullptr);

    // c goes to the bottom, below a.
    ASSERT_TRUE(setWindowPos(c, windowInsertBottom(), 0, 0, 0, 0, windowPosNoMove | windowPosNoSize));
    EXPECT_EQ(orderFrom(b), (std::vector<WindowHandle>{b, a, c}));
    // Passing a window as the insert-after handle puts b directly below a.
    ASSERT_TRUE(setWindowPos(b, a, 0, 0, 0, 0, windowPosNoMove | windowPosNoSize));
    EXPECT_EQ(orderFrom(a), (std::vector<WindowHandle>{a, b, c}));
    ASSERT_TRUE(setWindowPos(c, windowInsertTop(), 0, 0, 0, 0, windowPosNoMove | windowPosNoSize));
    EXPECT_EQ(orderFrom(c), (std::vector<WindowHandle>{c, a, b}));
    // A window that keeps its z order stays where it is.
    ASSERT_TRUE(setWindowPos(b, windowInsertTop(), 0, 0, 0, 0, windowPosNoMove | windowPosNoSize | windowPosNoZOrder));
    EXPECT_EQ(orderFrom(c), (std::vector<WindowHandle>{c, a, b}));
}

TEST_F(HeadlessWindowTest, TheDesktopAndItsWorkAreaAreWhatTheTestSets) {
    WindowRect desktop, work;
    ASSERT_TRUE(desktopRect(desktop));
    // Without setHeadlessDesktop, the desktop is 1920 x 1080.
    EXPECT_EQ(desktop.right, 1920);
    EXPECT_EQ(desktop.bottom, 1080);
    setHeadlessDesktop(1280, 720, 40);
    ASSERT_TRUE(desktopRect(desktop));
    // A rectangle far outside the desktop still gets a work area: that of the nearest monitor.
    ASSERT_TRUE(monitorWorkArea(WindowRect{5000, 5000, 5100, 5100}, work)); // far away: still the nearest
    EXPECT_EQ(desktop.right, 1280);
    EXPECT_EQ(desktop.bottom, 720);
    EXPECT_EQ(work.left, 0);
    // The third argument of setHeadlessDesktop is taken off the bottom: 720 - 40 = 680.
    EXPECT_EQ(work.bottom, 680);
}

TEST_F(HeadlessWindowTest, InvalidatedSquaresArePaintedOnceWithTheSurfacePixels) {
    WindowLog log;
    TestSurface surface;
    log.paintSource = surface.context;
    WindowHandle window = make(log, windowStylePopup, nullptr, 0, 0, 256, 128);
    pumpMessages();
    EXPECT_TRUE(log.messages.empty()); // hidden: nothing to paint
    showWindow(window, showCommandShow);
    pumpMessages();
    // Showing invalidates the client, and one pump delivers exactly one paint.
    ASSERT_EQ(messagesOf(log), (std::vector<std::uint32_t>{windowMessagePaint}));
    WindowRect update;
    // The paint validated the window, so no update region is left.
    EXPECT_FALSE(updateRect(window, update));
    EXPECT_EQ(pixelOf(window, 0, 0), 0x00000001u);
    EXPECT_EQ(pixelOf(window, 63, 63), 0x003F3F01u);
    // Only 64 x 64 pixels were copied, so x = 64 still reads 0.
    EXPECT_EQ(pixelOf(window, 64, 0), 0u);

    // Two squares invalidated: one paint whose clip is their bounding rectangle, nothing outside it.
    log.messages.clear();
    // The source is placed at client (128, 64), so client pixel (x, y) shows source (x - 128, y -
    // 64).
    log.paintX = 128;
    log.paintY = 64;
    const WindowRect first{128, 64, 160, 96}, second{150, 90, 170, 110};
    ASSERT_TRUE(invalidateRect(window, &first));
    ASSERT_TRUE(invalidateRect(window, &second));
    // The update region is reported as the bounding rectangle of both squares: left and top from
    // the first, right and bottom from the second.
    ASSERT_TRUE(updateRect(window, update));
    EXPECT_EQ(update.left, 128);
    EXPECT_EQ(update.top, 64);
    EXPECT_EQ(update.right, 170);
    EXPECT_EQ(update.bottom, 110);
    pumpMessages();
    EXPECT_EQ(messagesOf(log), (std::vector<std::uint32_t>{windowMessagePaint}));
    EXPECT_EQ(pixelOf(window, 128, 64), 0x00000001u);
    // (169, 109) is source (41, 45): x 0x29, y 0x2D.
    EXPECT_EQ(pixelOf(window, 169, 109), 0x002D2901u);
    EXPECT_EQ(pixelOf(window, 170, 109), 0u) << "outside the update region";
    EXPECT_EQ(pixelOf(window, 169, 110), 0u) << "outside the update region";
    std::uint32_t outside = 0;
    // x = 256 is one past the 256-wide client, so the read fails.
    EXPECT_FALSE(headlessWindowPixel(window, 256, 0, outside));

    // A block read gives the same pixels row by row at the stride asked for, and nothing beyond the client.
    std::vector<std::uint32_t> block(171 * 112, 0xDEADBEEFu);
    // 170 x 111 pixels are written with a row stride of 171 pixels, so column 170 and row 111 of
    // the buffer keep the marker.
    ASSERT_TRUE(headlessWindowPixels(window, 170, 111, reinterpret_cast<std::uint8_t *>(block.data()), 171 * 4));
    for (const auto &[x, y] : {std::pair{0, 0}, {63, 63}, {128, 64}, {169, 109}, {169, 110}, {64, 0}})
        EXPECT_EQ(block[static_cast<std::size_t>(y) * 171 + x], pixelOf(window, x, y)) << x << "," << y;
    EXPECT_EQ(block[170], 0xDEADBEEFu) << "beyond the block's width";
    EXPECT_EQ(block[111 * 171], 0xDEADBEEFu) << "beyond the block's height";
    // Requests wider than 256, taller than 128, or for a null window fail.
    EXPECT_FALSE(headlessWindowPixels(window, 257, 1, reinterpret_cast<std::uint8_t *>(block.data()), 257 * 4));
    EXPECT_FALSE(headlessWindowPixels(window, 1, 129, reinterpret_cast<std::uint8_t *>(block.data()), 4));
    EXPECT_FALSE(headlessWindowPixels(nullptr, 1, 1, reinterpret_cast<std::uint8_t *>(block.data()), 4));
}

TEST_F(HeadlessWindowTest, APaintThatDoesNotValidateComesAgainOnlyAtTheNextPump) {
    WindowLog log;
    log.validate = false;
    WindowHandle window = make(log, windowStylePopup | windowStyleVisible, nullptr, 0, 0, 32, 32);
    // The visible window is invalid from creation. With validate false, each pump delivers the
    // same paint again, one message per pump; after the paint validates, the following pump has
    // nothing to deliver.
    EXPECT_EQ(pumpMessages(), 1u);
    EXPECT_EQ(pumpMessages(), 1u);
    log.validate = true;
    EXPECT_EQ(pumpMessages(), 1u);
    EXPECT_EQ(pumpMessages(), 0u);
    (void)window;
}

TEST_F(HeadlessWindowTest, OriginAndClipOfAPaintContextPlaceTheCopy) {
    WindowLog log;
    TestSurface surface;
    WindowHandle window = make(log, windowStylePopup | windowStyleVisible, nullptr, 0, 0, 100, 100);
    PaintSession session;
    // A paint session opened outside any paint message still gives a context whose area is the
    // whole 100 x 100 client.
    SurfaceContext context = beginPaint(window, session);
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(session.area.right, 100);
    // Origin (-10, -20) maps logical (0, 0) to client (10, 20); the 30 x 30 logical clip then
    // covers client x 10 to 39 and y 20 to 49.
    ASSERT_TRUE(setContextOrigin(context, -10, -20));
    ASSERT_TRUE(intersectContextClip(context, 0, 0, 30, 30)); // logical: pixels 10..40, 20..50
    copySurface(context, 0, 0, 64, 64, surface.context);
    endPaint(window, session);
    EXPECT_EQ(pixelOf(window, 10, 20), 0x00000001u);
    // (39, 49) is logical (29, 29), so the source pixel is 0x001D1D01; (40, 20) and (9, 20) fall
    // outside the clip.
    EXPECT_EQ(pixelOf(window, 39, 49), 0x001D1D01u);
    EXPECT_EQ(pixelOf(window, 40, 20), 0u);
    EXPECT_EQ(pixelOf(window, 9, 20), 0u);
}

TEST_F(HeadlessWindowTest, MouseMessagesGoToTheWindowUnderTheCursorUnlessOneHoldsTheCapture) {
    WindowLog lowLog, highLog, childLog;
    WindowHandle low = make(lowLog, windowStylePopup | windowStyleVisible, nullptr, 0, 0, 300, 300);
    WindowHandle high = make(highLog, windowStylePopup | windowStyleVisible, nullptr, 100, 100, 100, 100);
    WindowHandle child = make(childLog, windowStyleChild | windowStyleVisible, high, 50, 50, 20, 20);
    EXPECT_TRUE(isWindowShown(child));
    // Pumping first clears the paints from showing, so the logs below hold only mouse messages.
    pumpMessages();
    lowLog.messages.clear();
    highLog.messages.clear();
    childLog.messages.clear();

    // (120, 130) lies in high only, at client (20, 30). (155, 160) lies in the child, whose screen
    // origin is (150, 150), at client (5, 10). (20, 30) lies in low only. Each window gets one
    // move, and the first carries the Shift key in its word.
    moveMouse(120, 130, mouseKeyShift);
    moveMouse(155, 160, 0);
    moveMouse(20, 30, 0);
    pumpMessages();
    ASSERT_EQ(highLog.messages.size(), 1u);
    EXPECT_EQ(highLog.messages[0].value, packPoint(20, 30));
    EXPECT_EQ(highLog.messages[0].word, mouseKeyShift);
    ASSERT_EQ(childLog.messages.size(), 1u);
    EXPECT_EQ(childLog.messages[0].value, packPoint(5, 10));
    ASSERT_EQ(lowLog.messages.size(), 1u);

    // With the capture, the captor gets everything, with client points outside itself as well.
    EXPECT_EQ(setCapture(high), nullptr);
    EXPECT_EQ(captureWindow(), high);
    clickMouse(windowMessageLeftButtonDown, 10, 20, mouseKeyLeftButton, 0);
    pumpMessages();
    ASSERT_EQ(highLog.messages.size(), 2u);
    EXPECT_EQ(highLog.messages[1].message, windowMessageLeftButtonDown);
    // Screen (10, 20) relative to high's client origin (100, 100) gives (-90, -80).
    EXPECT_EQ(highLog.messages[1].value, packPoint(-90, -80));
    // The click updates the button state in both keyState and asyncKeyState; a negative value
    // means down.
    EXPECT_LT(keyState(virtualKeyLeftButton), 0);
    EXPECT_LT(asyncKeyState(virtualKeyLeftButton), 0);
    // Another captor: the first one hears that it lost the capture.
    EXPECT_EQ(setCapture(low), high);
    EXPECT_EQ(highLog.messages.back().message, windowMessageCaptureChanged);
    ASSERT_TRUE(releaseCapture());
    EXPECT_EQ(captureWindow(), nullptr);
    // Releasing tells the captor, low, that it lost the capture.
    EXPECT_EQ(lowLog.messages.back().message, windowMessageCaptureChanged);
    clickMouse(windowMessageLeftButtonUp, 10, 20, 0, 0);
    // Checked without a pump: the button state follows clickMouse at once.
    EXPECT_GE(keyState(virtualKeyLeftButton), 0);
}

TEST_F(HeadlessWindowTest, LeaveTrackingGivesOneLeaveWhenTheCursorGoesElsewhere) {
    WindowLog aLog, bLog;
    WindowHandle a = make(aLog, windowStylePopup | windowStyleVisible, nullptr, 0, 0, 100, 100);
    WindowHandle b = make(bLog, windowStylePopup | windowStyleVisible, nullptr, 200, 0, 100, 100);
    EXPECT_TRUE(isWindowShown(b));
    pumpMessages();
    aLog.messages.clear();
    bLog.messages.clear();
    moveMouse(10, 10, 0);
    // Tracking starts with the cursor inside a.
    ASSERT_TRUE(trackMouseLeave(a));
    moveMouse(20, 20, 0); // still inside: no leave
    moveMouse(250, 20, 0);
    moveMouse(260, 20, 0); // tracking ended with the first leave
    pumpMessages();
    // a gets its two moves and one leave when the cursor reaches b; b gets two moves and nothing
    // more.
    EXPECT_EQ(messagesOf(aLog),
              (std::vector<std::uint32_t>{windowMessageMouseMove, windowMessageMouseMove, windowMessageMouseLeave}));
    EXPECT_EQ(messagesOf(bLog), (std::vector<std::uint32_t>{windowMessageMouseMove, windowMessageMouseMove}));
    // Asking while the cursor is elsewhere already gives the leave at once.
    ASSERT_TRUE(trackMouseLeave(a));
    pumpMessages();
    EXPECT_EQ(messagesOf(aLog).back(), windowMessageMouseLeave);
    // Four messages: the three above plus the immediate leave.
    EXPECT_EQ(aLog.messages.size(), 4u);
}

TEST_F(HeadlessWindowTest, WheelTurnsGoToTheFocusWindowElseTheOneUnderTheCursorWithTheScreenPoint) {
    WindowLog lowLog, highLog;
    WindowHandle low = make(lowLog, windowStylePopup | windowStyleVisible, nullptr, 0, 0, 300, 300);
    WindowHandle high = make(highLog, windowStylePopup | windowStyleVisible, nullptr, 100, 100, 100, 100);
    pumpMessages();
    lowLog.messages.clear();
    highLog.messages.clear();
    const auto wheels = [](const WindowLog &log) {
        std::vector<Received> out;
        for (const Received &r : log.messages)
            if (r.message == windowMessageMouseWheel)
                out.push_back(r);
        return out;
    };

    // No focus: the window under the cursor; the distance in the high word, signed, the keys in the low one.
    turnWheel(150, 160, -120, mouseKeyControl);
    pumpMessages();
    ASSERT_EQ(wheels(highLog).size(), 1u);
    EXPECT_EQ(wheels(highLog)[0].word, mouseKeyControl | (std::uintptr_t{0xFF88} << 16));
    EXPECT_EQ(wheels(highLog)[0].value, packPoint(150, 160));
    EXPECT_TRUE(wheels(lowLog).empty());

    // With the focus elsewhere the focus window hears it, wherever the cursor is.
    setFocus(low);
    turnWheel(150, 160, 240, 0);
    pumpMessages();
    ASSERT_EQ(wheels(lowLog).size(), 1u);
    EXPECT_EQ(wheels(lowLog)[0].word, std::uintptr_t{240} << 16);
    EXPECT_EQ(wheels(highLog).size(), 1u);
    std::int32_t x = 0, y = 0;
    // turnWheel also moved the cursor to its point.
    ASSERT_TRUE(cursorPosition(x, y));
    EXPECT_EQ(x, 150);
    EXPECT_EQ(y, 160);
    (void)high;
}

TEST_F(HeadlessWindowTest, FocusMovesWithKillAndSetFocusMessages) {
    WindowLog aLog, bLog;
    WindowHandle a = make(aLog, windowStylePopup, nullptr, 0, 0, 10, 10);
    WindowHandle b = make(bLog, windowStylePopup, nullptr, 0, 0, 10, 10);
    // setFocus returns the window that had the focus before.
    EXPECT_EQ(setFocus(a), nullptr);
    EXPECT_EQ(setFocus(b), a);
    EXPECT_EQ(focusWindow(), b);
    ASSERT_EQ(aLog.messages.size(), 2u);
    EXPECT_EQ(aLog.messages[1].message, windowMessageKillFocus);
    // The kill-focus word carries the handle of the window getting the focus.
    EXPECT_EQ(aLog.messages[1].word, reinterpret_cast<std::uintptr_t>(b));
    EXPECT_EQ(bLog.messages.back().message, windowMessageSetFocus);
    destroyWindow(b);
    // b is destroyed here, so it leaves m_windows; the focus then passes to no window.
    m_windows.pop_back();
    EXPECT_EQ(focusWindow(), nullptr);
}

// A chain of two recording hooks; the newer one may swallow.
struct HookProbe {
    // The state lives in static members because the hooks are static functions that receive only
    // code, word and value.
    static inline std::vector<std::string> calls;
    static inline HookHandle older = nullptr;
    static inline HookHandle newer = nullptr;
    static inline bool swallow = false;
    static std::intptr_t olderProc(std::int32_t code, std::uintptr_t w, std::intptr_t l) {
        calls.push_back("older " + std::to_string(code) + " " + std::to_string(w));
        return callNextHook(older, code, w, l);
    }
    static std::intptr_t newerProc(std::int32_t code, std::uintptr_t w, std::intptr_t l) {
        calls.push_back("newer " + std::to_string(code) + " " + std::to_string(w) + " " +
                        std::to_string(keyState(static_cast<std::uint32_t>(w)) < 0));
        // Returning non-zero without calling the next hook swallows the key: neither the older
        // hook nor the window sees it.
        return swallow ? 1 : callNextHook(newer, code, w, l);
    }
};

TEST_F(HeadlessWindowTest, KeysPassTheHookChainNewestFirstBeforeTheFocusWindow) {
    WindowLog log;
    WindowHandle window = make(log, windowStylePopup, nullptr, 0, 0, 10, 10);
    setFocus(window);
    log.messages.clear();
    HookProbe::calls.clear();
    HookProbe::older = setKeyboardHook(&HookProbe::olderProc, nullptr, currentThreadId(), nullptr);
    // Installed second, so it runs first.
    HookProbe::newer = setKeyboardHook(&HookProbe::newerProc, nullptr, currentThreadId(), nullptr);
    ASSERT_NE(HookProbe::older, nullptr);
    ASSERT_NE(HookProbe::newer, nullptr);

    HookProbe::swallow = false;
    pressKey('A', true);
    EXPECT_TRUE(HookProbe::calls.empty()) << "nothing before the pump";
    pumpMessages();
    // The hooks see the key before its state changes; the window gets it afterwards.
    EXPECT_EQ(HookProbe::calls, (std::vector<std::string>{"newer 0 65 0", "older 0 65"}));
    ASSERT_EQ(log.messages.size(), 1u);
    EXPECT_EQ(log.messages[0].message, windowMessageKeyDown);
    // Bit 30 (previous state) is cleared because the key is now down, so keyLongParameter sets it;
    // at the press, the key was up.
    EXPECT_EQ(log.messages[0].value, keyLongParameter('A', true) & ~(std::intptr_t(1) << 30));
    EXPECT_LT(keyState('A'), 0);

    HookProbe::calls.clear();
    HookProbe::swallow = true;
    pressKey('A', false);
    pumpMessages();
    EXPECT_EQ(HookProbe::calls, (std::vector<std::string>{"newer 0 65 1"}));
    EXPECT_EQ(log.messages.size(), 1u) << "swallowed";
    EXPECT_GE(keyState('A'), 0) << "the key state follows a swallowed key too";

    ASSERT_TRUE(removeHook(HookProbe::newer));
    // Removing the same hook a second time fails.
    EXPECT_FALSE(removeHook(HookProbe::newer));
    HookProbe::calls.clear();
    EXPECT_EQ(runKeyboardHooks(hookCodeNoRemove, 'B', 0), 0);
    // runKeyboardHooks calls the chain directly; with only the older hook left, it logs the code
    // as 3 and 'B' as 66.
    EXPECT_EQ(HookProbe::calls, (std::vector<std::string>{"older 3 66"}));
    ASSERT_TRUE(removeHook(HookProbe::older));
}

TEST_F(HeadlessWindowTest, TheKeyLongParameterCarriesRepeatPreviousStateAndTransition) {
    // The low 16 bits hold the repeat count, 1; bits 30 and 31 hold previous state and transition,
    // both 0 for a press of a key that is up.
    EXPECT_EQ(keyLongParameter('Q', true) & 0xFFFF, 1);
    EXPECT_EQ((keyLongParameter('Q', true) >> 30) & 3, 0);
    pressKey('Q', true);
    EXPECT_EQ((keyLongParameter('Q', true) >> 30) & 3, 1) << "auto-repeat: was down";
    // Releasing a key that is down sets both bits: 3.
    EXPECT_EQ((keyLongParameter('Q', false) >> 30) & 3, 3);
    pumpMessages();
}

TEST(HeadlessKeyboard, TheUSLayoutTranslatesKeysUnderTheModifierStates) {
    resetHeadlessInput();
    struct Case {
        std::uint32_t key;
        std::vector<std::uint32_t> down; // keys held (capital: toggled instead)
        std::u16string text;
        std::int32_t count;
    };
    // Caps Lock and Shift cancel out for letters. Control maps letters to control codes (A to
    // 0x01, Z with Shift still to 0x1A). Control with virtualKeyMenu, F1 and Delete give no
    // character.
    const Case cases[] = {
        {'A', {}, u"a", 1},
        {'A', {virtualKeyShift}, u"A", 1},
        {'A', {virtualKeyCapital}, u"A", 1},
        {'A', {virtualKeyCapital, virtualKeyShift}, u"a", 1},
        {'A', {virtualKeyControl}, u"\x01", 1},
        {'Z', {virtualKeyControl, virtualKeyShift}, u"\x1A", 1},
        {'A', {virtualKeyControl, virtualKeyMenu}, u"", 0},
        {'1', {virtualKeyShift}, u"!", 1},
        {virtualKeyOemMinus, {}, u"-", 1},
        {virtualKeyEscape, {}, u"\x1B", 1},
        {virtualKeyReturn, {}, u"\r", 1},
        {virtualKeyBack, {}, u"\b", 1},
        {virtualKeyTab, {}, u"\t", 1},
        {virtualKeyF1, {}, u"", 0},
        {virtualKeyDelete, {}, u"", 0},
        {virtualKeyOemQuote, {virtualKeyShift}, u"\"", 1},
    };
    for (const Case &c : cases) {
        std::uint8_t state[256] = {};
        for (std::uint32_t key : c.down)
            state[key] = key == virtualKeyCapital ? 0x01 : 0x80;
        char16_t buffer[8] = {};
        // Returns the number of characters written, 0 for keys that give none.
        const std::int32_t n = toUnicode(c.key, 0, state, buffer, 8, 0);
        EXPECT_EQ(n, c.count) << c.key;
        // A negative or zero count leaves an empty string to compare.
        EXPECT_EQ(std::u16string(buffer, n > 0 ? n : 0), c.text) << c.key;
    }
}

TEST(HeadlessKeyboard, TheDeadAcuteWaitsAndThenCombinesOrGivesBothCharacters) {
    resetHeadlessInput();
    // No modifiers are held for any key here.
    const std::uint8_t state[256] = {};
    char16_t buffer[8] = {};
    struct Case {
        std::uint32_t next;
        std::u16string text;
    };
    const Case cases[] = {{'E', u"\u00E9"}, {'T', u"'t"}, {virtualKeySpace, u"'"}, {virtualKeyOemQuote, u"''"}};
    for (const Case &c : cases) {
        // The quote key alone is a dead acute: it returns -1 and gives no text until the next key.
        EXPECT_EQ(toUnicode(virtualKeyOemQuote, 0, state, buffer, 8, 0), -1);
        // The next key decides: E combines into one character, T gives the accent and then t,
        // space gives the accent alone, and a second quote gives two accents.
        const std::int32_t n = toUnicode(c.next, 0, state, buffer, 8, 0);
        EXPECT_EQ(std::u16string(buffer, n > 0 ? n : 0), c.text) << c.next;
    }
    // A release (bit 15 of the scan code) gives nothing and leaves a waiting accent waiting.
    EXPECT_EQ(toUnicode(virtualKeyOemQuote, 0, state, buffer, 8, 0), -1);
    EXPECT_EQ(toUnicode('E', 0x8000, state, buffer, 8, 0), 0);
    // The waiting accent then combines with the next press of E.
    EXPECT_EQ(toUnicode('E', 0, state, buffer, 8, 0), 1);
    EXPECT_EQ(buffer[0], u'\u00E9');
}

} // namespace
#endif
