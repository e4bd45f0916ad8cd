// The window renderer on the headless backend: a small view tree under a host window, rendered and painted
// into the window's client pixels, with input injected as the user would give it.
#ifndef _WIN32
#include "UI/CWindowRenderer.h"

#include "Core/Nearest.h"
#include "Support/FrameBufferTestSupport.h"
#include "Support/NotifyProbe.h"
#include "Support/ObjectTreeFixture.h"
#include "Support/ScratchStores.h"
#include "Support/HostWindowViews.h"
#include "Support/TemplateElement.h"
#include "Support/UIScaleOverride.h"
#include "Support/ViewTree.h"
#include "Support/WindowTestSupport.h"

#include "Platform/HeadlessInput.h"
#include "Platform/Input.h"
#include "Platform/Window.h"
#include "Platform/WindowMessage.h"
#include "Platform/WindowPaint.h"
#include "Platform/posix/MessageQueue.h"
#include "UI/CSectorMap.h"
#include "UI/CTextView.h"
#include "UI/CWindowSharedData.h"
#include "UI/KeyCodeTable.h"
#include "UI/RenderClock.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace tarn::test {

namespace {

// Paints its total rectangle with a pattern that tells the view (blue: its "shade") and the window pixel
// (green: x, red: y), and records every command with the event's numeric attributes.
struct Event {
    std::string name;
    std::map<std::string, double> attrs;
};

class CPaintView : public CView {
public:
    static CObject *create(CObjectClass *record) {
        auto *view = new CPaintView();
        view->setClassRecord(record);
        return view;
    }
    void draw() override {
        CLinearBitmap *target = drawTarget();
        if (target == nullptr)
            return;
        const CRect &total = viewArea()->totalRect();
        const CPixelRect &clip = sectorClip();
        const auto shade = static_cast<uint8_t>(getAttrInt("shade"));
        for (int32_t y = clip.y; y < clip.y + clip.height; ++y)
            for (int32_t x = clip.x; x < clip.x + clip.width; ++x) {
                const int32_t wx = x + sectorOriginX();
                const int32_t wy = y + sectorOriginY();
                if (wx < total.x || wy < total.y || wx >= total.x + total.width || wy >= total.y + total.height)
                    continue;
                uint8_t *p = target->pixels + y * target->stride + x * 4;
                p[0] = shade;
                p[1] = static_cast<uint8_t>(wx);
                p[2] = static_cast<uint8_t>(wy);
                p[3] = 0;
            }
    }
    // The view events whose base handlers run no commands are recorded as commands too.
    CError *onKeyPress(CAttrMap &params) override { return runCommand("key-press", &params); }
    CError *onKeyRelease(CAttrMap &params) override { return runCommand("key-release", &params); }
    CError *onMouseWheel(CAttrMap &params) override { return runCommand("mouse-wheel", &params); }
    CError *onMouseXButtonPress(CAttrMap &params) override { return runCommand("mouse-xbutton-press", &params); }
    CError *onMouseXButtonRelease(CAttrMap &params) override { return runCommand("mouse-xbutton-release", &params); }
    // Hover events are left out: the window shared data sends them as it sees fit.
    CError *runCommand(const CString &eventName, CAttrMap *params) override {
        if (eventName == "mouse-enter" || eventName == "mouse-exit" || eventName == "mouse-top-exit")
            return nullptr;
        std::map<std::string, double> values;
        if (params != nullptr)
            for (const auto &entry : *params)
                values[narrowText(entry.key)] = entry.value.getReal();
        events.push_back(Event{narrowText(eventName), values});
        if (action)
            action(*this, events.back());
        return nullptr;
    }
    std::vector<Event> events;
    // Runs after each recorded command, as the view's own handling of it.
    std::function<void(CPaintView &, const Event &)> action;
};

void registerPaintView() {
    static const CRegistryRecord types[] = {
        {"test:paint-view", CPaintView::create, CView::buildAttrTable},
        {"", nullptr, nullptr},
    };
    registerTestTypes(types);
}

// A text view that notes each "auto-click" with its view-local point.
class CClickedText : public CTextView {
public:
    static CObject *create(CObjectClass *record) {
        auto *view = new CClickedText();
        view->setClassRecord(record);
        return view;
    }
    CError *onAutoClick(CAttrMap &params) override {
        clicks.push_back(std::to_string(params.findOrInsert("x")->value.getInt()) + "," +
                         std::to_string(params.findOrInsert("y")->value.getInt()));
        return nullptr;
    }
    std::vector<std::string> clicks;
};

void registerClickedText() {
    static const CRegistryRecord types[] = {
        {"test:clicked-text", CClickedText::create, CTextView::buildAttrTable},
        {"", nullptr, nullptr},
    };
    registerTestTypes(types);
}

TestElement paintView(const char *name, Attrs attrs, std::vector<TestElement> children = {}) {
    attrs.insert(attrs.end(), {{"placement", "overlay"}, {"is-click-through", "false"}});
    return element("test:paint-view", name, std::move(attrs), std::move(children));
}

TestElement renderer(Attrs attrs = {}) {
    Attrs all = {{"is-main-window", "true"}, {"is-plugin-vst", "true"}, {"title", "Untitled"}};
    all.insert(all.end(), attrs.begin(), attrs.end());
    return element("ui:window-renderer", "window-renderer", all,
                   {element("core:timer", "render-timer", {{"fps", "30"}})});
}

class WindowRenderer : public HostedViews {
protected:
    void SetUp() override {
        HostedViews::SetUp();
        registerPaintView();
    }

    // Loads "main" (400 x 300) with the children and a renderer; with a host window the main window opens in it.
    std::string open(std::vector<TestElement> children, Attrs rendererAttrs = {}, bool inHost = true,
                     Attrs rootAttrs = {}) {
        if (inHost)
            openInHost();
        children.push_back(renderer(rendererAttrs));
        rootAttrs.insert(rootAttrs.begin(), {"window-alignment", "center"});
        return load(std::move(children), rootAttrs);
    }

    CWindowRenderer *window() { return dynamic_cast<CWindowRenderer *>(root->findObject("main.window-renderer")); }
    CPaintView *paint(const char *path) { return dynamic_cast<CPaintView *>(root->findObject(path)); }
    CWindowSharedData *shared() { return dynamic_cast<CWindowSharedData *>(root->findObject("ui.window-shared-data")); }

    // The client pixel of the window against the sector map's own image, in the low three bytes.
    void expectWindowShowsSectors() {
        CSectorMap *map = window()->sectorMap();
        for (int32_t y = 0; y < 300; y += 7)
            for (int32_t x = 0; x < 400; x += 5) {
                uint32_t shown = 0;
                ASSERT_TRUE(platform::headlessWindowPixel(window()->windowHandle, x, y, shown)) << x << "," << y;
                const CSectorMap::CSector *sector = map->sectorAt(x >> 7, y >> 7);
                ASSERT_NE(sector, nullptr);
                const Pixel p = pixelOf(sector->bitmap, x & 127, y & 127);
                const uint32_t rendered = p[0] | (p[1] << 8) | (p[2] << 16);
                ASSERT_EQ(shown & 0xFFFFFF, rendered) << "at " << x << "," << y;
            }
    }

    std::vector<std::string> names(CPaintView *view) {
        std::vector<std::string> out;
        for (const auto &event : view->events)
            out.push_back(event.name);
        return out;
    }

    // A left press on the knob of the two views, not yet pumped.
    static void pressKnob() {
        platform::clickMouse(platform::windowMessageLeftButtonDown, kHostX + 160, kHostY + 130,
                             platform::mouseKeyLeftButton, 0);
    }

    void click(uint32_t down, uint32_t up, int32_t x, int32_t y, uintptr_t keys = 0) {
        platform::clickMouse(down, kHostX + x, kHostY + y, keys, 0);
        platform::clickMouse(up, kHostX + x, kHostY + y, keys, 0);
        platform::pumpMessages();
    }
};

const std::vector<TestElement> kTwoViews = {
    paintView("back", {{"width", "full"}, {"height", "full"}, {"shade", "40"}}),
    paintView("knob", {{"outer-border", "L150 T100"},
                       {"width", "120"},
                       {"height", "80"},
                       {"shade", "200"},
                       {"is-focusable", "true"}}),
};

// The two views with a flag of the knob set.
std::vector<TestElement> twoViewsWithKnob(const char *flag) {
    std::vector<TestElement> views = kTwoViews;
    views[1].attrs.push_back({flag, "true"});
    return views;
}

TEST_F(WindowRenderer, OpensAsAChildOfTheHostWindowAndPaintsWhatTheSectorMapRendered) {
    ASSERT_EQ(open(kTwoViews), "");
    CWindowRenderer *w = window();
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(w->isWindowCreated());
    EXPECT_TRUE(w->isEmbedded());
    platform::HeadlessWindowInfo info;
    ASSERT_TRUE(platform::headlessWindowInfo(w->windowHandle, info));
    EXPECT_EQ(info.parent, host);
    EXPECT_NE(info.style & platform::windowStyleChild, 0u);
    EXPECT_EQ(w->topLevelHandle, host);
    EXPECT_EQ(root->findObject("main")->getAttrString("window"), w->getFullName());
    EXPECT_EQ(w->sectorMap()->columns(), 4);
    EXPECT_EQ(w->sectorMap()->rows(), 3);
    // Content-ready rendered the first frame; the pump paints it.
    platform::pumpMessages();
    expectWindowShowsSectors();
    uint32_t pixel = 0;
    ASSERT_TRUE(platform::headlessWindowPixel(w->windowHandle, 200, 140, pixel));
    EXPECT_EQ(pixel & 0xFFFFFF, 200u | (200u << 8) | (140u << 16));
    ASSERT_TRUE(platform::headlessWindowPixel(w->windowHandle, 10, 290, pixel));
    EXPECT_EQ(pixel & 0xFFFFFF, 40u | (10u << 8) | ((290u & 0xFF) << 16));
}

TEST_F(WindowRenderer, AFrameRepaintsOnlyTheSectorsItRedrew) {
    ASSERT_EQ(open(kTwoViews), "");
    platform::pumpMessages();
    // The window's own pixels are scribbled over by a changed shade that only a repaint shows.
    ASSERT_EQ(paint("main.knob")->setAttr("shade", "90", true), nullptr);
    paint("main.knob")->invalidate();
    ASSERT_EQ(window()->renderFrame(), nullptr);
    platform::WindowRect update;
    ASSERT_TRUE(platform::updateRect(window()->windowHandle, update));
    // The knob (150..270 x 100..180) lies in columns 1 and 2, rows 0 and 1.
    EXPECT_EQ(update.left, 128);
    EXPECT_EQ(update.top, 0);
    EXPECT_EQ(update.right, 384);
    EXPECT_EQ(update.bottom, 256);
    platform::pumpMessages();
    expectWindowShowsSectors();
    uint32_t pixel = 0;
    ASSERT_TRUE(platform::headlessWindowPixel(window()->windowHandle, 200, 140, pixel));
    EXPECT_EQ(pixel & 0xFF, 90u);
    // Nothing reported: nothing invalidated.
    ASSERT_EQ(window()->renderFrame(), nullptr);
    EXPECT_FALSE(platform::updateRect(window()->windowHandle, update));
}

TEST_F(WindowRenderer, RendersOnItsTimerUnlessTheHostDrivesTheMainWindow) {
    ASSERT_EQ(open(kTwoViews), "");
    CWindowRenderer *w = window();
    const int32_t before = w->frameCount();
    ASSERT_EQ(w->runEvent("render-timer"), nullptr);
    EXPECT_EQ(w->frameCount(), before + 1);
    w->onHostIdle();
    EXPECT_EQ(w->frameCount(), before + 1);
    CObject *settings = add(root->findObject("ui"), "core:object", "global-settings");
    ASSERT_EQ(settings->setAttr("builtin-refresh", "true", true), nullptr);
    ASSERT_EQ(w->runEvent("render-timer"), nullptr);
    EXPECT_EQ(w->frameCount(), before + 1);
    w->onHostIdle();
    EXPECT_EQ(w->frameCount(), before + 2);
}

// A release on the view it was pressed on reaches it with view-local coordinates and the press's modifiers.
TEST_F(WindowRenderer, AClickReachesTheViewUnderThePointerInItsOwnCoordinates) {
    ASSERT_EQ(open(kTwoViews), "");
    platform::pumpMessages();
    click(platform::windowMessageLeftButtonDown, platform::windowMessageLeftButtonUp, 160, 130,
          platform::mouseKeyShift);
    CPaintView *knob = paint("main.knob");
    ASSERT_EQ(names(knob), (std::vector<std::string>{"mouse-press", "mouse-release"}));
    EXPECT_EQ(knob->events[0].attrs["x"], 10);
    EXPECT_EQ(knob->events[0].attrs["y"], 30);
    EXPECT_EQ(knob->events[0].attrs["is-shift"], 1);
    EXPECT_EQ(knob->events[0].attrs["is-ctrl"], 0);
    EXPECT_EQ(knob->events[0].attrs.count("is-double-click"), 1u);
    EXPECT_EQ(knob->events[1].attrs.count("is-double-click"), 0u);
    EXPECT_TRUE(names(paint("main.back")).empty());
    // Outside the knob the background receives it.
    click(platform::windowMessageRightButtonDown, platform::windowMessageRightButtonUp, 20, 250);
    ASSERT_EQ(names(paint("main.back")), (std::vector<std::string>{"mouse-press-r", "mouse-release-r"}));
    EXPECT_EQ(paint("main.back")->events[0].attrs["x"], 20);
    EXPECT_EQ(paint("main.back")->events[0].attrs["y"], 250);
}

// An intercepting view keeps the pointer from its press to the release, wherever the pointer goes.
TEST_F(WindowRenderer, AnInterceptingViewReceivesTheDragOutsideIt) {
    ASSERT_EQ(open(twoViewsWithKnob("is-intercepting")), "");
    platform::pumpMessages();
    pressKnob();
    platform::moveMouse(kHostX + 20, kHostY + 250, platform::mouseKeyLeftButton);
    platform::clickMouse(platform::windowMessageLeftButtonUp, kHostX + 20, kHostY + 250, 0, 0);
    platform::pumpMessages();
    CPaintView *knob = paint("main.knob");
    ASSERT_EQ(names(knob), (std::vector<std::string>{"mouse-press", "mouse-move", "mouse-release"}));
    EXPECT_EQ(knob->events[1].attrs["button"], 'L');
    EXPECT_EQ(knob->events[1].attrs["x"], 20 - 150);
    EXPECT_EQ(knob->events[1].attrs["y"], 250 - 100);
    EXPECT_TRUE(names(paint("main.back")).empty());
    EXPECT_EQ(shared()->getInterceptView(), nullptr);
    EXPECT_EQ(shared()->capturedButton(), CWindowSharedData::kNoButton);
}

// The program's own cursor move: the system's echo of it, at the point it was moved to, is dropped; a system
// without an echo delivers the hand's next move elsewhere, and that one is heard.
TEST_F(WindowRenderer, OnlyTheEchoOfTheProgramsCursorMoveIsDropped) {
    ASSERT_EQ(open(twoViewsWithKnob("is-intercepting")), "");
    platform::pumpMessages();
    pressKnob();
    platform::pumpMessages();
    CPaintView *knob = paint("main.knob");
    knob->setScreenCursorPos({kHostX + 170.0, kHostY + 140.0}, true);
    platform::pumpMessages();
    CView::ignoreNextMouseMove = true;
    CView::ignoredMovePoint = {kHostX + 175.0, kHostY + 140.0};
    platform::moveMouse(kHostX + 171, kHostY + 141, platform::mouseKeyLeftButton);
    platform::pumpMessages();
    EXPECT_FALSE(CView::ignoreNextMouseMove);
    ASSERT_EQ(names(knob), (std::vector<std::string>{"mouse-press", "mouse-move"}));
    EXPECT_EQ(knob->events[1].attrs["x"], 171 - 150);
}

// A drag control without a hint of its own (the hint view at the pointer is another) holds the pointer and at the
// release puts it back on itself, a move whose echo is dropped (and on a system whose release of the capture
// brings a move, that move merges into the echo): no move arrives between the release and the pointer's leaving
// the window in one jump. The window hears the leave all the same, and the hover goes with the pointer.
TEST_F(WindowRenderer, APointerPutBackAtTheReleaseTakesTheHoverAlongWhenItLeaves) {
    ASSERT_EQ(open(twoViewsWithKnob("is-intercepting")), "");
    platform::pumpMessages();
    CPaintView *knob = paint("main.knob");
    knob->action = [](CPaintView &view, const Event &event) {
        if (event.name == "mouse-release")
            view.setScreenCursorPos({kHostX + 200.0, kHostY + 140.0}, true);
    };
    platform::moveMouse(kHostX + 160, kHostY + 130, 0);
    platform::pumpMessages();
    pressKnob();
    platform::moveMouse(kHostX + 160, kHostY + 20, platform::mouseKeyLeftButton);
    platform::clickMouse(platform::windowMessageLeftButtonUp, kHostX + 160, kHostY + 20, 0, 0);
    platform::pumpMessages();
    ASSERT_EQ(names(knob), (std::vector<std::string>{"mouse-move", "mouse-press", "mouse-move", "mouse-release"}));
    ASSERT_FALSE(CView::ignoreNextMouseMove) << "the echo of the put-back came and was dropped";
    ASSERT_FALSE(shared()->hoverChain().isEmpty());
    ASSERT_EQ(narrowText(*shared()->hoverChain()[0]), narrowText(knob->getFullName()));
    platform::moveMouse(kHostX + 700, kHostY + 500, 0);
    platform::pumpMessages();
    EXPECT_TRUE(shared()->hoverChain().isEmpty());
}

// A disabled view still becomes the pressed view, but hears nothing.
TEST_F(WindowRenderer, ADisabledViewTakesThePressButHearsNothing) {
    ASSERT_EQ(open(twoViewsWithKnob("is-disabled")), "");
    platform::pumpMessages();
    pressKnob();
    platform::pumpMessages();
    EXPECT_EQ(shared()->getPressedView(), paint("main.knob"));
    EXPECT_TRUE(names(paint("main.knob")).empty());
    EXPECT_TRUE(names(paint("main.back")).empty());
}

TEST_F(WindowRenderer, ARightPressDuringALeftOneIsIgnored) {
    ASSERT_EQ(open(kTwoViews), "");
    platform::pumpMessages();
    CPaintView *knob = paint("main.knob");
    pressKnob();
    platform::clickMouse(platform::windowMessageRightButtonDown, kHostX + 160, kHostY + 130,
                         platform::mouseKeyLeftButton | platform::mouseKeyRightButton, 0);
    platform::clickMouse(platform::windowMessageRightButtonUp, kHostX + 160, kHostY + 130, platform::mouseKeyLeftButton,
                         0);
    platform::clickMouse(platform::windowMessageLeftButtonUp, kHostX + 160, kHostY + 130, 0, 0);
    platform::pumpMessages();
    EXPECT_EQ(names(knob), (std::vector<std::string>{"mouse-press", "mouse-release"}));
    EXPECT_EQ(platform::captureWindow(), nullptr);
}

TEST_F(WindowRenderer, ReleasingElsewhereCancelsThePress) {
    ASSERT_EQ(open(kTwoViews), "");
    platform::pumpMessages();
    platform::clickMouse(platform::windowMessageMiddleButtonDown, kHostX + 160, kHostY + 130, 0, 0);
    platform::clickMouse(platform::windowMessageMiddleButtonUp, kHostX + 20, kHostY + 20, 0, 0);
    platform::pumpMessages();
    EXPECT_EQ(names(paint("main.knob")), (std::vector<std::string>{"mouse-press-r", "mouse-cancel-r"}));
    EXPECT_TRUE(names(paint("main.back")).empty());
}

TEST_F(WindowRenderer, AnExtraButtonClickCarriesWhichButton) {
    ASSERT_EQ(open(kTwoViews), "");
    platform::pumpMessages();
    platform::clickMouse(platform::windowMessageExtraButtonDown, kHostX + 160, kHostY + 130, 0, 1);
    platform::clickMouse(platform::windowMessageExtraButtonUp, kHostX + 160, kHostY + 130, 0, 1);
    platform::pumpMessages();
    CPaintView *knob = paint("main.knob");
    ASSERT_EQ(names(knob), (std::vector<std::string>{"mouse-xbutton-press", "mouse-xbutton-release"}));
    // The platform's first extra button is the program's second.
    EXPECT_EQ(knob->events[0].attrs["xbutton"], 2);
    EXPECT_EQ(knob->events[0].attrs["x"], 10);
    EXPECT_EQ(knob->events[1].attrs["xbutton"], 2);
}

TEST_F(WindowRenderer, TheWheelIsOneStepWhateverItsDistance) {
    ASSERT_EQ(open(kTwoViews), "");
    struct Case {
        int32_t delta;
        const char *name;
        double expected;
    };
    const Case cases[] = {{3, "mouse-wheel", 1}, {-3, "mouse-wheel", -1}, {1, "mouse-wheel", 1}, {0, "mouse-move", 0}};
    for (const Case &c : cases) {
        CPaintView *knob = paint("main.knob");
        knob->events.clear();
        CAttrMap params;
        params.findOrInsert("x")->value.setReal(kHostX + 200);
        params.findOrInsert("y")->value.setReal(kHostY + 120);
        params.findOrInsert("delta")->value.setInt(c.delta);
        ASSERT_EQ(window()->runEvent("mouse-wheel", params), nullptr);
        ASSERT_EQ(names(knob), std::vector<std::string>{c.name}) << c.delta;
        EXPECT_EQ(knob->events[0].attrs["x"], 50);
        EXPECT_EQ(knob->events[0].attrs["y"], 20);
        EXPECT_EQ(knob->events[0].attrs.count("delta"), c.delta != 0 ? 1u : 0u);
        if (c.delta != 0) {
            EXPECT_EQ(knob->events[0].attrs["delta"], c.expected) << c.delta;
        }
        EXPECT_EQ(knob->events[0].attrs["button"], '?');
    }
}

TEST_F(WindowRenderer, KeysReachTheFocusViewThroughTheEditChords) {
    ASSERT_EQ(open(kTwoViews), "");
    platform::pumpMessages();
    click(platform::windowMessageLeftButtonDown, platform::windowMessageLeftButtonUp, 160, 130);
    CPaintView *knob = paint("main.knob");
    struct Case {
        int32_t keycode;
        bool ctrl;
        bool shift;
        int32_t delivered; // 0: dropped
    };
    const Case cases[] = {
        {'Z', true, true, kKeyCodeRedo},
        {kKeyCodeInsert, false, true, kKeyCodePaste},
        {kKeyCodeInsert, true, false, kKeyCodeCopy},
        {kKeyCodeLeft, true, false, 0},
        {'Z', true, false, kKeyCodeUndo},
        {'a', false, false, 'a'},
        {0x7F0F, false, false, 0},
    };
    for (const Case &c : cases) {
        knob->events.clear();
        CAttrMap params;
        params.findOrInsert("keycode")->value.setInt(c.keycode);
        params.findOrInsert("is-ctrl")->value.setInt(c.ctrl ? 1 : 0);
        params.findOrInsert("is-shift")->value.setInt(c.shift ? 1 : 0);
        ASSERT_EQ(window()->runEvent("key-press", params), nullptr);
        if (c.delivered == 0) {
            EXPECT_TRUE(knob->events.empty()) << c.keycode;
            continue;
        }
        ASSERT_EQ(names(knob), std::vector<std::string>{"key-press"}) << c.keycode;
        EXPECT_EQ(knob->events[0].attrs["keycode"], c.delivered) << c.keycode;
        EXPECT_EQ(knob->events[0].attrs["is-ctrl"], c.ctrl ? 1 : 0);
    }
    // A blocked window drops its keys.
    knob->events.clear();
    ASSERT_EQ(window()->setAttr("is-blocked", "true", true), nullptr);
    CAttrMap params;
    params.findOrInsert("keycode")->value.setInt('a');
    ASSERT_EQ(window()->runEvent("key-press", params), nullptr);
    EXPECT_TRUE(knob->events.empty());
}

TEST_F(WindowRenderer, AKeyWithoutAFocusViewReachesNobody) {
    ASSERT_EQ(open(kTwoViews), "");
    // The background is not focusable: a press on it leaves no focus.
    click(platform::windowMessageLeftButtonDown, platform::windowMessageLeftButtonUp, 20, 20);
    CAttrMap params;
    params.findOrInsert("keycode")->value.setInt('a');
    ASSERT_EQ(window()->runEvent("key-press", params), nullptr);
    EXPECT_EQ(names(paint("main.back")), (std::vector<std::string>{"mouse-press", "mouse-release"}));
    EXPECT_TRUE(paint("main.knob")->events.empty());
}

// The clock runs on the 64-bit tick count: a frame across a point where a 32-bit count wraps moves it on by
// the time that passed, not back by seven weeks. The point lies beyond any tick the process has seen.
TEST_F(WindowRenderer, TheRenderClockKeepsCountingWhereA32BitTickWouldWrap) {
    DrivenClock clock;
    ASSERT_EQ(open(kTwoViews), "");
    clock.advance((uint64_t(1) << 40) - 500 - 100000);
    ASSERT_EQ(window()->renderFrame(), nullptr);
    const double before = renderClock();
    clock.advance(1500);
    ASSERT_EQ(window()->renderFrame(), nullptr);
    EXPECT_DOUBLE_EQ(renderClock() - before, 1.5);
}

// Quit ends a stand-alone run only: neither a plug-in's main window nor one that never opened asks for it.
TEST_F(WindowRenderer, ReleasingAMainWindowPostsQuitOnlyForAStandAloneRun) {
    struct Case {
        const char *pluginVst;
        bool created;
        bool quits;
    };
    const Case cases[] = {{"false", true, true}, {"true", true, false}, {"false", false, false}};
    for (const Case &c : cases) {
        std::vector<TestElement> children = kTwoViews;
        if (!c.created)
            children = {};
        children.push_back(renderer({{"is-plugin-vst", c.pluginVst}}));
        // Without a size the window is never created.
        ASSERT_EQ(load(std::move(children),
                       c.created ? Attrs{{"window-alignment", "center"}} : Attrs{{"width", "0"}, {"height", "0"}}),
                  "");
        CWindowRenderer *w = window();
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->isWindowCreated(), c.created);
        EXPECT_FALSE(w->isEmbedded());
        releaseObject(root->findObject("main"));
        releaseObject(root->findObject("ui"));
        int32_t code = -1;
        EXPECT_EQ(platform::takeQuitMessage(code), c.quits) << c.pluginVst << c.created;
        if (c.quits) {
            EXPECT_EQ(code, 0);
        }
    }
}

TEST_F(WindowRenderer, AStandAloneMainWindowIsCentredOnTheDesktop) {
    platform::setHeadlessDesktop(1920, 1080, 0);
    ASSERT_EQ(open({}, {}, false), "");
    CWindowRenderer *w = window();
    ASSERT_TRUE(w->isWindowCreated());
    platform::WindowRect rect;
    ASSERT_TRUE(platform::windowRect(w->windowHandle, rect));
    EXPECT_EQ(rect.left, 760);
    EXPECT_EQ(rect.top, 390);
    EXPECT_EQ(rect.right - rect.left, 400);
    EXPECT_EQ(w->getAttrInt("actual-x"), 760);
}

// A window that keeps its alignment ("is-window-alignment-auto") is placed again when its size changes: the
// stand-alone main window stays centred on the desktop. Without it the window keeps its place and grows to the
// right and down.
TEST_F(WindowRenderer, AWindowThatKeepsItsAlignmentIsPlacedAgainForANewSize) {
    struct Case {
        const char *autoAlign;
        int32_t left;
        int32_t top;
    };
    for (const Case &c : {Case{"true", 660, 340}, Case{"false", 760, 390}}) {
        SCOPED_TRACE(c.autoAlign);
        platform::setHeadlessDesktop(1920, 1080, 0);
        ASSERT_EQ(open({}, {}, false, {{"is-window-alignment-auto", c.autoAlign}}), "");
        CWindowRenderer *w = window();
        ASSERT_TRUE(w->isWindowCreated());
        ASSERT_EQ(root->findObject("main")->setAttr("width", "600", true), nullptr);
        ASSERT_EQ(root->findObject("main")->setAttr("height", "400", true), nullptr);
        ASSERT_EQ(errorMessage(w->renderFrame()), "");
        platform::WindowRect rect;
        ASSERT_TRUE(platform::windowRect(w->windowHandle, rect));
        EXPECT_EQ(rect.right - rect.left, 600);
        EXPECT_EQ(rect.bottom - rect.top, 400);
        EXPECT_EQ(rect.left, c.left);
        EXPECT_EQ(rect.top, c.top);
        TearDown();
        SetUp();
    }
}

// A view answers with its window's handle, and with where the pointer is in its own pixels: true while the
// pointer is over the view, the position also when it is not.
TEST_F(WindowRenderer, AViewKnowsItsWindowAndWhereThePointerIs) {
    ASSERT_EQ(open(kTwoViews), "");
    CPaintView *knob = paint("main.knob");
    ASSERT_NE(window()->windowHandle, nullptr);
    EXPECT_EQ(knob->getWindowHandle(), window()->windowHandle);
    struct Case {
        int32_t x;
        int32_t y;
        bool inside;
        CPoint local;
    };
    for (const Case &c : {Case{160, 130, true, {10, 30}}, Case{150, 100, true, {0, 0}}, Case{270, 180, true, {120, 80}},
                          Case{10, 20, false, {-140, -80}}, Case{300, 130, false, {150, 30}}}) {
        platform::moveMouse(kHostX + c.x, kHostY + c.y, 0);
        platform::pumpMessages();
        CPoint point;
        EXPECT_EQ(knob->getCursorPos(point, false), c.inside) << c.x << "," << c.y;
        EXPECT_EQ(point.x, c.local.x);
        EXPECT_EQ(point.y, c.local.y);
    }
    // The host moves its window under the resting pointer: the next question reads the new origin.
    platform::moveMouse(kHostX + 290, kHostY + 130, 0);
    platform::pumpMessages();
    CPoint point;
    EXPECT_FALSE(knob->getCursorPos(point, false));
    ASSERT_TRUE(platform::setWindowPos(host, platform::windowInsertTop(), kHostX + 30, kHostY, 0, 0,
                                       platform::windowPosNoSize | platform::windowPosNoZOrder));
    EXPECT_TRUE(knob->getCursorPos(point, false));
    EXPECT_EQ(point.x, 110);
}

// With an auto-click timeout the window clicks the enabled text view under the resting pointer at that
// interval, in the view's own pixels: through a click-through child to the text view it lies in, never a view
// that is no text view, nor while the window is blocked. A reset (the text views send one as the pointer moves)
// starts the interval again.
TEST_F(WindowRenderer, AutoClickReachesTheTextViewUnderTheRestingPointerAtItsInterval) {
    registerClickedText();
    DrivenClock clock;
    // Beyond any tick the process has seen, so that the clock counts forward from its first frame.
    clock.advance(uint64_t(1) << 40);
    openInHost();
    std::vector<TestElement> children = {
        element(
            "test:clicked-text", "text",
            {{"placement", "overlay"}, {"outer-border", "L20 T20"}, {"width", "100"}, {"height", "40"}},
            {element("ui:view", "label",
                     {{"placement", "overlay"}, {"width", "full"}, {"height", "full"}, {"is-click-through", "true"}})}),
        paintView("plain", {{"outer-border", "L200 T20"}, {"width", "100"}, {"height", "40"}}),
        element("ui:window-renderer", "window-renderer",
                {{"is-main-window", "true"}, {"is-plugin-vst", "true"}, {"title", "Untitled"}},
                {element("core:timer", "render-timer", {{"fps", "30"}}),
                 element("core:timer", "auto-click-timer", {{"fps", "30"}})})};
    ASSERT_EQ(load(std::move(children), {{"window-alignment", "center"}, {"auto-click-timeout", "0.5"}}), "");
    auto *text = dynamic_cast<CClickedText *>(root->findObject("main.text"));
    ASSERT_NE(text, nullptr);
    CWindowRenderer *w = window();
    CObject *timer = root->findObject("main.window-renderer.auto-click-timer");
    ASSERT_NE(timer, nullptr);
    // The render clock counts from the process's first frame, and a due time below 1 s means not armed: take
    // the clock past its first seconds, whether or not an earlier test has drawn a frame.
    ASSERT_EQ(errorMessage(w->renderFrame()), "");
    clock.advance(2000);
    auto pointAt = [&](int32_t x, int32_t y) {
        shared()->hid.x = kHostX + x;
        shared()->hid.y = kHostY + y;
    };
    // The clock moves on, a frame reads it, the timer ticks.
    auto tickAfter = [&](uint64_t milliseconds) {
        clock.advance(milliseconds);
        ASSERT_EQ(errorMessage(w->renderFrame()), "");
        ASSERT_EQ(errorMessage(timer->notify("tick")), "");
    };
    pointAt(30, 35);
    tickAfter(0);
    tickAfter(400);
    EXPECT_TRUE(text->clicks.empty());
    tickAfter(150);
    EXPECT_EQ(text->clicks, std::vector<std::string>({"10,15"}));
    tickAfter(450);
    EXPECT_EQ(text->clicks.size(), 1u);
    tickAfter(100);
    EXPECT_EQ(text->clicks.size(), 2u);

    // A reset 0.3 s on puts the next click 0.5 s after it.
    tickAfter(300);
    ASSERT_EQ(errorMessage(w->runEvent("reset-auto-click")), "");
    tickAfter(300);
    EXPECT_EQ(text->clicks.size(), 2u);
    tickAfter(250);
    EXPECT_EQ(text->clicks, std::vector<std::string>({"10,15", "10,15", "10,15"}));

    // Over a view that is no text view, or in a blocked window, nothing is clicked.
    pointAt(250, 30);
    tickAfter(600);
    pointAt(40, 30);
    ASSERT_EQ(errorMessage(w->setAttr("is-blocked", "true", true)), "");
    tickAfter(600);
    EXPECT_EQ(text->clicks.size(), 3u);
    ASSERT_EQ(errorMessage(w->setAttr("is-blocked", "false", true)), "");
    tickAfter(600);
    EXPECT_EQ(text->clicks.back(), "20,10");
}

// A window that does not fit its monitor's work area is pulled onto it, the top edge winning.
TEST_F(WindowRenderer, AStandAloneWindowIsKeptOnTheWorkArea) {
    platform::setHeadlessDesktop(500, 320, 40);
    ASSERT_EQ(open({}, {}, false), "");
    platform::WindowRect rect;
    ASSERT_TRUE(platform::windowRect(window()->windowHandle, rect));
    EXPECT_EQ(rect.left, 50);
    EXPECT_EQ(rect.top, 0);
}

// The host places the embedded window: a new size resizes it where it stands, and frames never move it.
TEST_F(WindowRenderer, AnEmbeddedWindowIsResizedInPlace) {
    ASSERT_EQ(open(kTwoViews), "");
    CWindowRenderer *w = window();
    ASSERT_EQ(root->findObject("main")->setAttr("width", "600", true), nullptr);
    ASSERT_EQ(w->renderFrame(), nullptr);
    CAttrMap params;
    params.findOrInsert("is-winsize")->value.setBool(true);
    ASSERT_EQ(w->runEvent("update-window-bounds", params), nullptr);
    platform::WindowRect rect;
    ASSERT_TRUE(platform::windowRect(w->windowHandle, rect));
    EXPECT_EQ(rect.left, kHostX);
    EXPECT_EQ(rect.top, kHostY);
    EXPECT_EQ(rect.right - rect.left, 600);
    EXPECT_EQ(rect.bottom - rect.top, 300);
    EXPECT_EQ(w->sectorMap()->columns(), 5);
    platform::pumpMessages();
    uint32_t pixel = 0;
    ASSERT_TRUE(platform::headlessWindowPixel(w->windowHandle, 550, 10, pixel));
    EXPECT_EQ(pixel & 0xFF, 40u);
}

TEST_F(WindowRenderer, AnAlignmentItDoesNotKnowCreatesNoWindow) {
    for (const char *alignment : {"middle", ""}) {
        const std::string message = open({}, {}, true, {{"window-alignment", alignment}});
        EXPECT_NE(message.find(std::string("Invalid window alignment '") + alignment + "'"), std::string::npos)
            << message;
        EXPECT_TRUE(window() == nullptr || !window()->isWindowCreated());
        TearDown();
        SetUp();
    }
}

// A window opened below the main window ("plugin", in the host window at (100, 50)) from a template, whose
// position is stored as "winpos-plugin-settings".
class StoredWindowPosition : public WindowRenderer {
protected:
    static TestElement settingsTemplate() {
        TestElement win = element(
            "ui:view", "",
            {{"is-root-view", "true"},
             {"width", "120"},
             {"height", "80"},
             {"window-alignment", "center"},
             {"window-position-id", "settings"},
             {"is-window-position-stored", "true"},
             {"is-window-position-storing-enabled", "true"}},
            {element("ui:window-renderer", "window-renderer", {{"title", "Settings"}, {"is-plugin-vst", "true"}},
                     {element("core:timer", "render-timer", {{"fps", "30"}}),
                      element("core:timer", "winpos-store-timer", {{"fps", "3"}})})});
        return templateElement("test:settings", "ui:view", win);
    }
    // Opens the main window and, below it, the settings window; "" or what failed.
    std::string openSettings() {
        if (std::string message = open({settingsTemplate()}, {}, true, {{"window-position-id", "plugin"}});
            !message.empty())
            return message;
        // As a view opens a popup: its own name and the screen point of its bottom-left corner.
        const CRect &mainRect = window()->rootView()->viewArea()->totalRect();
        CAttrMap attrs;
        attrs.findOrInsert("opener")->value.setFromText("main");
        attrs.findOrInsert("window-x")->value.setInt(kHostX);
        attrs.findOrInsert("window-y")->value.setInt(kHostY + nearest(mainRect.height));
        CObject *made = nullptr;
        std::string message = errorMessage(root->findObject("main")->createChild(
            &made, CString("test:settings"), CString("settings"), true, nullptr, &attrs));
        settings = made;
        return message;
    }
    CWindowRenderer *settingsWindow() {
        return dynamic_cast<CWindowRenderer *>(root->findObject("main.settings.window-renderer"));
    }
    platform::WindowRect settingsRect() {
        platform::WindowRect rect;
        EXPECT_TRUE(platform::windowRect(settingsWindow()->windowHandle, rect));
        return rect;
    }
    static std::string stored() {
        return str(CLocalData::get()->readString(CString("winpos-plugin-settings"), CString("<none>")));
    }
    static void store(const char *text) {
        CLocalData::get()->writeString(CString("winpos-plugin-settings"), CString(text), nullptr);
    }

    ScratchStores stores;
    CObject *settings = nullptr;
};

TEST_F(StoredWindowPosition, AStoredOffsetIsScaledFromTheOwnersOriginAndWinsOverTheAlignment) {
    struct Case {
        const char *text;
        int32_t left, top; // -1: centred over the main window, as the alignment asks
    } cases[] = {
        {"-10 25", 100 - 15, 50 + 38}, // 37.5 taken as a whole pixel, half away from zero
        {"-10", -1, -1},
        {"1 2 3", -1, -1},
        {"x 4", 100, 50 + 6}, // a word that is not a number counts as 0
    };
    for (const Case &c : cases) {
        UIScaleOverride scale(1.5);
        store(c.text);
        ASSERT_EQ(openSettings(), "") << c.text;
        ASSERT_TRUE(settingsWindow()->isWindowCreated());
        const platform::WindowRect rect = settingsRect();
        if (c.left >= 0) {
            EXPECT_EQ(rect.left, c.left) << c.text;
            EXPECT_EQ(rect.top, c.top) << c.text;
        } else {
            // Centred over the 400 x 300 main window (its root rectangle at this scale).
            const CRect &mainRect = window()->rootView()->viewArea()->totalRect();
            const CRect &own = settingsWindow()->rootView()->viewArea()->totalRect();
            EXPECT_EQ(rect.left, nearest(100 + (mainRect.width - own.width) / 2)) << c.text;
            EXPECT_EQ(rect.top, nearest(50 + (mainRect.height - own.height) / 2)) << c.text;
        }
        TearDown();
        SetUp();
    }
}

TEST_F(StoredWindowPosition, AMoveIsStoredOnTheNextTickOnceAndOnClose) {
    UIScaleOverride scale(1.5);
    store("0 0");
    ASSERT_EQ(openSettings(), "");
    CWindowRenderer *w = settingsWindow();
    // Placing the window is no move: nothing is written.
    store("9 9");
    ASSERT_EQ(errorMessage(w->runEvent("winpos-store-timer")), "");
    EXPECT_EQ(stored(), "9 9");
    store("0 0");
    // The move by the user: the window's x and y.
    ASSERT_EQ(errorMessage(w->setAttr("x", "130", true)), "");
    ASSERT_EQ(errorMessage(w->setAttr("y", "20", true)), "");
    EXPECT_EQ(settingsRect().left, 130);
    EXPECT_EQ(stored(), "0 0");
    ASSERT_EQ(errorMessage(w->runEvent("winpos-store-timer")), "");
    EXPECT_EQ(stored(), "20 -20");
    // Without another move the next ticks write nothing.
    store("7 7");
    ASSERT_EQ(errorMessage(w->runEvent("winpos-store-timer")), "");
    EXPECT_EQ(stored(), "7 7");
    // A move the timer has not stored yet is stored as the window closes.
    ASSERT_EQ(errorMessage(w->setAttr("x", "161", true)), "");
    releaseObject(settings);
    EXPECT_EQ(stored(), "41 -20");
}

TEST_F(WindowRenderer, TheRootViewMustOwnASectorMapAndHaveABridge) {
    // A renderer under a plain object has no root view.
    TestElement description;
    description.children.push_back(element("core:object", "holder", {}, {renderer()}));
    const std::string message = errorMessage(loader.load(root, description));
    EXPECT_NE(message.find("Unable to find root view."), std::string::npos) << message;
}

} // namespace

} // namespace tarn::test
#endif
