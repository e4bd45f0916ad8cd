// Scroll bars: the clamps of offset and ratio, the minimum thumb and its half-speed movement, the drag range,
// page jumps and button repetition on the scroll timer, the wheel, ratio changes about the centre, snapshots,
// the UI parameter children and the write-back into the scrolled view.
#include "UI/Controls/CScrollerBar.h"

#include "Support/ViewTree.h"
#include "Support/TemplateElement.h"
#include "Support/WindowTestSupport.h"

#include "Core/CTimer.h"
#include "UI/CUIParam.h"
#include "UI/CViewColorSet.h"
#include "UI/CWindowSharedData.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarn::test {

namespace {

// Tolerance for offsets and ratios that the bar works out itself in double precision; values read
// back from the view's layout cells use kCell instead.
constexpr double kTight = 1e-12;
// The view's layout cells hold single precision.
constexpr double kCell = 1e-6;

// Builds a template named `name` whose body is one attribute-less element of `type`. loadBar
// registers the "core:timer" template this way so that the bar's timer-tag can name it.
TestElement runTimeTemplate(const char *name, const char *type) {
    return templateElement(name, type, element(type, "", {}));
}

// The defaults give a horizontal 200-pixel bar, 22 pixels thick, that cannot be resized, keeps no
// snapshots, has no UI parameters and no real-range marker, and sits outside a popup. Each case
// changes only the fields it needs.
struct BarSetup {
    double length = 200.0;
    bool isVertical = false;
    bool isResizeable = false;
    bool isSnapshotsEnabled = false;
    bool withUIParams = false;
    bool withoutRatioParam = false;
    bool isPopup = false;
    bool isShowRealRange = false;
    const char *timerTag = "core:timer";
};

// Every case loads a fresh tree through loadBar, reaches the bar by its path, and drives it
// through its setters or through runEvent. Cases that load more than once call reset between
// loads.
class ScrollerBars : public Views {
protected:
    void SetUp() override {
        ensureWindowClasses();
        Views::SetUp();
    }

    // A scrollable view "list" and beside it a holder whose scrolled-view names it, with the bar inside.
    std::string loadBar(const BarSetup &setup = {}) {
        // std::to_string writes six decimals, so a length of 200 goes in as "200.000000". Width
        // and height swap with isVertical, so the thickness is always 22.
        const std::string length = std::to_string(setup.length);
        Attrs barAttrs = {{"width", setup.isVertical ? "22" : length},
                          {"height", setup.isVertical ? length : "22"},
                          {"is-vertical", setup.isVertical ? "true" : "false"},
                          {"is-resizeable", setup.isResizeable ? "true" : "false"},
                          {"is-snapshots-enabled", setup.isSnapshotsEnabled ? "true" : "false"},
                          {"is-show-real-range", setup.isShowRealRange ? "true" : "false"},
                          {"scroll-fps", "16"},
                          {"timer-tag", setup.timerTag}};
        // The UI parameters are children of the bar. The offset starts at 0 and the ratio at 1,
        // which shows the whole content; withoutRatioParam leaves the offset on its own.
        std::vector<TestElement> barChildren;
        if (setup.withUIParams) {
            barChildren.push_back(element("ui:ui-param", "ui-param-offset",
                                          {{"is-simple-attr", "true"}, {"shared-attribute-value", "0"}}));
            if (!setup.withoutRatioParam)
                barChildren.push_back(element("ui:ui-param", "ui-param-ratio",
                                              {{"is-simple-attr", "true"}, {"shared-attribute-value", "1"}}));
        }
        // The holder is sized like the bar and names the 100 x 100 scrollable list as its scrolled
        // view. The popup attribute applies to the whole load rather than to the bar. An empty
        // result means the load succeeded.
        std::string result = load({runTimeTemplate("core:timer", "core:timer"),
                                   view("list", {{"is-scrollable", "true"}, {"width", "100"}, {"height", "100"}}),
                                   view("holder",
                                        {{"scrolled-view", "^list"},
                                         {"width", setup.isVertical ? "22" : length},
                                         {"height", setup.isVertical ? length : "22"}},
                                        {element("ui:scroller-bar", "bar", barAttrs, std::move(barChildren))})},
                                  setup.isPopup ? Attrs{{"is-popup-window", "true"}} : Attrs{});
        if (!result.empty())
            return result;
        // The layout is updated at once so that the bar's zones and its length exist before any
        // case reads them.
        return errorMessage(at("main")->viewArea()->updateLayout());
    }

    // Drops the loaded tree so that the next case loads afresh.
    void reset() {
        // findObject can return null, for example after a failed load, so each name is released
        // only if it is found.
        for (const char *name : {"main", "ui"})
            if (CObject *object = root->findObject(name))
                releaseObject(object);
    }

    // Returns null when the path is missing or the object is not a CScrollerBar.
    CScrollerBar *bar() { return dynamic_cast<CScrollerBar *>(root->findObject("main.holder.bar")); }
    CView *list() { return at("main.list"); }

    // Moves the bar to {offset, ratio} without writing back, as a refresh would.
    void place(double offset, double ratio) {
        // setOffset clamps to one minus the ratio (see the clamp case below), so the ratio is set
        // first and the offset is clamped against the new ratio. The ASSERTs in this void helper
        // end only the helper; gtest still records the failure.
        ASSERT_EQ(errorMessage(bar()->setRatio(ratio, 0, false)), "");
        ASSERT_EQ(errorMessage(bar()->setOffset(offset, false, true)), "");
        ASSERT_NEAR(bar()->offset(), offset, kTight);
        ASSERT_NEAR(bar()->ratio(), ratio, kTight);
    }

    // Each value is parsed from its text into a fresh attribute map before the event runs. The
    // result is the event's error text, empty on success.
    std::string run(const char *event, Attrs params = {}) {
        CAttrMap map;
        for (auto &[name, value] : params)
            map.findOrInsert(name.c_str())->value.setFromText(value.c_str());
        return errorMessage(bar()->runEvent(event, map));
    }

    // The UI parameter child of the bar ("ui-param-offset", "ui-param-ratio") and its normalised value.
    CUIParam *param(const char *name) {
        // Looks the child up by name under the bar; the result is null if the child is missing or
        // is not a CUIParam.
        return dynamic_cast<CUIParam *>(root->findObject((std::string("main.holder.bar.") + name).c_str()));
    }
    // Reads the first element of the normalised value at index 0, which is all a single offset or
    // ratio needs.
    double paramValue(const char *name) { return param(name)->getNormalizedValue(0).value[0]; }
    // A change from outside: the simple UI parameter's value attribute set, its handler run at once.
    void setParam(const char *name, double value) {
        ASSERT_EQ(errorMessage(param(name)->setAttrReal("shared-attribute-value", value, true)), "");
    }

    // Notifies the scroll timer directly, so each call is one step of the repetition and no real
    // time has to pass.
    std::string tick() { return errorMessage(bar()->scrollTimer()->notify("tick")); }
};

} // namespace

TEST_F(ScrollerBars, TheBarSpansItsLayoutAndMakesItsTimerAtTheScrollRate) {
    ASSERT_EQ(loadBar(), "");
    ASSERT_NE(bar(), nullptr);
    // The length and thickness come from the bar's width and height: 200 along the bar, 22 across
    // it.
    EXPECT_EQ(bar()->barLength(), 200.0);
    EXPECT_EQ(bar()->barThickness(), 22.0);
    EXPECT_EQ(bar()->scrolledView(), list());
    // The body pieces take the bar's colour, the grips its "Edge" colour.
    ASSERT_NE(bar()->colorSet(), nullptr);
    EXPECT_EQ(bar()->colorSet()->slotNameCount(), 2);
    // Five pieces after the two fixed slots, no real-range marker.
    EXPECT_EQ(bar()->drawSlots().count(), 7);
    EXPECT_EQ(bar()->realRangeSlot(), -1);
    auto *timer = dynamic_cast<CTimer *>(bar()->scrollTimer());
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(timer->getName(), "scroll-timer");
    // A rate of 16 frames gives a window timer of 63 ms.
    EXPECT_DOUBLE_EQ(timer->getPeriod(), 1.0 / 16);
    // 1/16 s is 62.5 ms, which comes out as 63.
    EXPECT_EQ(CTimer::elapseOf(timer->getPeriod()), 63u);
}

TEST_F(ScrollerBars, WithoutATimerTemplateInitFails) {
    BarSetup setup;
    // With an empty tag no template is found, so the load reports an error containing "does not
    // exist".
    setup.timerTag = "";
    EXPECT_NE(loadBar(setup).find("does not exist"), std::string::npos);
}

TEST_F(ScrollerBars, TheThumbIsNeverShorterThanFortyPixels) {
    struct Case {
        double length;
        double ratio;
        double thumbRatio;
        double bodyLength;
    };
    // 20 pixels (200 x 0.1) grows to 40, a ratio of 0.2. 100 pixels stays at 0.5. On 400 pixels,
    // 20 grows to 40, a ratio of 0.1. On a 30-pixel bar the 40-pixel minimum cannot fit, so the
    // thumb fills the bar: a ratio of 1 and 30 pixels.
    const Case cases[] = {
        {200, 0.1, 0.2, 40}, {200, 0.5, 0.5, 100}, {400, 0.05, 0.1, 40}, {30, 0.1, 1.0, 30}, {30, 0.5, 1.0, 30},
    };
    for (const Case &c : cases) {
        BarSetup setup;
        setup.length = c.length;
        ASSERT_EQ(loadBar(setup), "");
        place(0.0, c.ratio);
        EXPECT_NEAR(bar()->thumbRatio(), c.thumbRatio, kTight) << c.length << " " << c.ratio;
        EXPECT_NEAR(bar()->zone(CScrollerBar::kBody).width, c.bodyLength, 1e-9) << c.length << " " << c.ratio;
        // The body's cross size is always the bar's full thickness.
        EXPECT_EQ(bar()->zone(CScrollerBar::kBody).height, 22.0);
        reset();
    }
}

TEST_F(ScrollerBars, ARatioBelowTheMinimumThumbCentresTheThumbOnTheRange) {
    ASSERT_EQ(loadBar(), "");
    // {0.5, 0.1} has its centre at 0.55.
    place(0.5, 0.1);
    // A grip argument of 0 keeps the centre. The ratio of 0.05 gives an offset of 0.55 - 0.025 =
    // 0.525. The 40-pixel thumb (0.2) is centred on 0.55, so it starts at 0.45, which is 90
    // pixels.
    ASSERT_EQ(errorMessage(bar()->setRatio(0.05, 0, false)), "");
    EXPECT_NEAR(bar()->offset(), 0.525, kTight);
    EXPECT_NEAR(bar()->ratio(), 0.05, kTight);
    EXPECT_NEAR(bar()->thumbOffset(), 0.45, kTight);
    EXPECT_NEAR(bar()->thumbRatio(), 0.2, kTight);
    // Whole tenths of a pixel: the body starts at 90 pixels.
    EXPECT_NEAR(bar()->zone(CScrollerBar::kBody).x, 90.0, 1e-9);
}

TEST_F(ScrollerBars, AnEnlargedThumbMovesAtHalfSpeedAndKeepsTheRangeInside) {
    ASSERT_EQ(loadBar(), "");
    // Starting from {0, 1}, a centre-kept ratio of 0.1 leaves the range at {0.45, 0.1}, centre
    // 0.5.
    ASSERT_EQ(errorMessage(bar()->setRatio(0.1, 0, false)), "");
    struct Step {
        double offset;
        double thumbOffset;
    };
    // From the centred thumb {0.4, 0.2} at 0.45: back to 0.3 pulls the thumb to the range's start, on to 0.4
    // and 0.5 moves it half as far.
    const Step steps[] = {{0.3, 0.3}, {0.4, 0.35}, {0.5, 0.4}, {0.9, 0.8}, {0.0, 0.0}};
    for (const Step &step : steps) {
        ASSERT_EQ(errorMessage(bar()->setOffset(step.offset, false, true)), "");
        EXPECT_NEAR(bar()->offset(), step.offset, kTight);
        EXPECT_NEAR(bar()->thumbOffset(), step.thumbOffset, 1e-9) << step.offset;
        // These two checks state the rule every step keeps: the thumb starts no later than the
        // range and ends no earlier.
        EXPECT_LE(bar()->thumbOffset(), bar()->offset() + 1e-9);
        EXPECT_GE(bar()->thumbOffset() + bar()->thumbRatio(), bar()->offset() + bar()->ratio() - 1e-9);
    }
}

TEST_F(ScrollerBars, OffsetsAreClampedToTheContentAndTheWriteBackReachesViewAndUIParameter) {
    BarSetup setup;
    setup.withUIParams = true;
    ASSERT_EQ(loadBar(setup), "");
    place(0.0, 0.1);
    struct Case {
        double request;
        double offset;
    };
    // With a ratio of 0.1 the offset may not exceed 0.9. -0.3 gives 0, 0.95 and 7 give 0.9, and
    // 0.42 passes unchanged.
    const Case cases[] = {{-0.3, 0.0}, {0.95, 0.9}, {0.42, 0.42}, {7.0, 0.9}};
    for (const Case &c : cases) {
        // Each request starts from 0.5, so every case is a real change and gets written back; a
        // change within epsilon would write nothing, as the next case shows.
        ASSERT_EQ(errorMessage(bar()->setOffset(0.5, true, true)), "");
        ASSERT_EQ(errorMessage(bar()->setOffset(c.request, true, true)), "");
        EXPECT_NEAR(bar()->offset(), c.offset, kTight) << c.request;
        // A write-back sets the view's offset-x to exactly the bar's offset.
        EXPECT_NEAR(list()->getAttrReal("offset-x"), c.offset, kTight) << c.request;
        // A simple UI parameter holds its value as a text of four decimals.
        EXPECT_NEAR(paramValue("ui-param-offset"), c.offset, 1e-4) << c.request;
    }
}

TEST_F(ScrollerBars, AChangeWithinEpsilonWritesNothing) {
    BarSetup setup;
    setup.withUIParams = true;
    ASSERT_EQ(loadBar(setup), "");
    place(0.2, 0.5);
    ASSERT_EQ(errorMessage(bar()->setOffset(0.3, true, true)), "");
    ASSERT_NEAR(list()->getAttrReal("offset-x"), 0.3, kTight);
    // Marks in the UI parameters, held back from the bar, show whether anything writes them again.
    for (const char *name : {"ui-param-offset", "ui-param-ratio"}) {
        // The 7s cannot be valid values, so any later write-back would replace them.
        param(name)->deferChanges();
        setParam(name, 7.0);
    }
    const double viewOffset = list()->getAttrReal("offset-x");
    // The offset and ratio requests differ from the current ones only within epsilon.
    ASSERT_EQ(errorMessage(bar()->setOffset(0.3 + 1e-17, true, true)), "");
    ASSERT_EQ(errorMessage(bar()->setRatio(0.5 - 1e-17, 0, true)), "");
    // The marks are still 7 and the view's offset is unchanged, so neither request wrote anything.
    EXPECT_EQ(paramValue("ui-param-offset"), 7.0);
    EXPECT_EQ(paramValue("ui-param-ratio"), 7.0);
    EXPECT_EQ(list()->getAttrReal("offset-x"), viewOffset);
    EXPECT_EQ(bar()->offset(), 0.3);
}

TEST_F(ScrollerBars, ADragCannotPushTheOffsetOutOfTheContent) {
    BarSetup setup;
    setup.length = 100;
    ASSERT_EQ(loadBar(setup), "");
    // On 100 pixels, {0.3, 0.5} puts the body at 30..80, so x = 50 presses on it.
    place(0.3, 0.5);
    ASSERT_EQ(run("mouse-press", {{"x", "50"}, {"y", "10"}}), "");
    EXPECT_EQ(bar()->activeZone(), CScrollerBar::kBody);
    CDragInfo &drag = bar()->dragInfo();
    EXPECT_TRUE(drag.isActive);
    EXPECT_TRUE(drag.isRangeClip);
    // The body can move 30 pixels left to reach 0 and 20 pixels right to reach the bar's end at
    // 100; these limits are relative to the press.
    EXPECT_NEAR(drag.minX, -30.0, 1e-9);
    EXPECT_NEAR(drag.maxX, 20.0, 1e-9);

    // However far the pointer goes right, the offset stops at 0.5.
    CWindowSharedData *shared = bar()->windowSharedData().find();
    ASSERT_NE(shared, nullptr);
    // The drag reads the pointer from the window's shared hid state, so both x and trackX move 500
    // pixels, far past maxX.
    shared->hid.x += 500;
    shared->hid.trackX = shared->hid.x;
    ASSERT_EQ(run("mouse-move", {{"x", "550"}, {"y", "10"}, {"button", "76"}}), "");
    // The clipped drag stops at 1 - 0.5 = 0.5, and the view receives the same value.
    EXPECT_NEAR(bar()->offset(), 0.5, 1e-9);
    EXPECT_NEAR(list()->getAttrReal("offset-x"), 0.5, 1e-9);
    // While the zone is dragged the view's notification changes nothing.
    ASSERT_EQ(errorMessage(list()->setAttrReal("offset-x", 0.1, true)), "");
    ASSERT_EQ(run("update-scroller"), "");
    EXPECT_NEAR(bar()->offset(), 0.5, 1e-9);
    ASSERT_EQ(run("mouse-release"), "");
    EXPECT_EQ(bar()->activeZone(), -1);
    // drag refers to the bar's own drag info, so it shows the state after the release.
    EXPECT_FALSE(drag.isActive);
}

TEST_F(ScrollerBars, EveryThumbDragHidesThePointerAndParksItPastTheBarsEnd) {
    // A thumb drawn longer than its range (0.1 of 200 px) and one that is not (0.5): which one a list gets
    // depends on the editor's scale, since the 40 px minimum is not scaled. Either drag hides the pointer and
    // parks it at the press point once the hand goes past the bar's end.
    for (const double ratio : {0.1, 0.5}) {
        ASSERT_EQ(loadBar(), "");
        place(0.25, ratio);
        CWindowSharedData *shared = bar()->windowSharedData().find();
        ASSERT_NE(shared, nullptr);
        const CRect body = bar()->zone(CScrollerBar::kBody);
        // Five pixels inside the body's start, so the press lands on the thumb whichever of the
        // two ratios is in use.
        const double x = body.x + 5.0;
        // The press point in shared pointer space, which is where the pointer is expected to be
        // parked.
        shared->hid.x = shared->hid.trackX = 300.0;
        shared->hid.y = shared->hid.trackY = 400.0;
        ASSERT_EQ(run("mouse-press", {{"x", std::to_string(x)}, {"y", "10"}}), "");
        EXPECT_EQ(bar()->activeZone(), CScrollerBar::kBody) << ratio;
        EXPECT_TRUE(bar()->isCursorHidden()) << ratio;
        // 500 pixels to the right goes far past the 200-pixel bar's end.
        shared->hid.x = shared->hid.trackX = 800.0;
        ASSERT_EQ(run("mouse-move", {{"x", std::to_string(x + 500.0)}, {"y", "10"}, {"button", "76"}}), "");
        EXPECT_FALSE(shared->hid.isCursorShown) << ratio;
        // After the move the pointer is back at the press point and still hidden.
        EXPECT_EQ(shared->hid.x, 300.0) << ratio;
        EXPECT_EQ(shared->hid.y, 400.0) << ratio;
        ASSERT_EQ(run("mouse-release"), "");
        EXPECT_TRUE(shared->hid.isCursorShown) << ratio;
        reset();
    }
}

TEST_F(ScrollerBars, APressOnTheTrackJumpsAPageAndRepeatsUntilTheRelease) {
    struct Case {
        double x;
        double step;
        double offset;
    };
    // Thumb {0.5, 0.25} on 200 pixels: the body runs from 100 to 150.
    const Case cases[] = {{20, -0.25, 0.25}, {99, -0.25, 0.25}, {190, 0.25, 0.75}};
    for (const Case &c : cases) {
        ASSERT_EQ(loadBar(), "");
        place(0.5, 0.25);
        ASSERT_EQ(run("mouse-press", {{"x", std::to_string(c.x)}, {"y", "10"}}), "");
        // A press on the track takes no zone; the jump is done by the page step instead.
        EXPECT_EQ(bar()->activeZone(), -1) << c.x;
        EXPECT_NEAR(bar()->scrollStep(), c.step, kTight) << c.x;
        EXPECT_NEAR(bar()->offset(), c.offset, kTight) << c.x;
        // The press both makes the first jump and arms a wait of four ticks before repetition.
        EXPECT_EQ(bar()->scrollDelay(), 4);
        ASSERT_EQ(run("mouse-release"), "");
        // The release clears the wait, and the six ticks that follow move nothing.
        EXPECT_EQ(bar()->scrollDelay(), 0);
        for (int i = 0; i < 6; ++i)
            ASSERT_EQ(tick(), "");
        EXPECT_NEAR(bar()->offset(), c.offset, kTight) << c.x;
        reset();
    }
}

TEST_F(ScrollerBars, ARightPressBesideTheThumbStartsNothing) {
    ASSERT_EQ(loadBar(), "");
    place(0.5, 0.25);
    // The same spot a left press would page from; a right press makes neither a jump nor a wait.
    ASSERT_EQ(run("mouse-press-r", {{"x", "20"}, {"y", "10"}}), "");
    EXPECT_EQ(bar()->activeZone(), -1);
    EXPECT_EQ(bar()->scrollDelay(), 0);
    EXPECT_NEAR(bar()->offset(), 0.5, kTight);
}

TEST_F(ScrollerBars, AHeldButtonStepsAtOnceThenFromTheFifthTick) {
    struct Case {
        double start;
        double end;
    };
    // With delta -1 each step is 0.1 here. From 0.75 the step made at once gives 0.65; ticks 5 to
    // 10 add six more steps, ending at 0.05. From 0.5 the same six steps would pass 0, so the
    // offset is clamped there.
    const Case cases[] = {{0.75, 0.05}, {0.5, 0.0}};
    for (const Case &c : cases) {
        ASSERT_EQ(loadBar(), "");
        place(c.start, 0.25);
        ASSERT_EQ(run("scroll-start", {{"delta", "-1"}}), "");
        EXPECT_NEAR(bar()->offset(), c.start - 0.1, kTight);
        std::vector<double> offsets;
        for (int i = 0; i < 10; ++i) {
            ASSERT_EQ(tick(), "");
            offsets.push_back(bar()->offset());
        }
        // The first four ticks only wait, so the offset stays at the step made on start.
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(offsets[i], c.start - 0.1, kTight) << i;
        EXPECT_NEAR(bar()->offset(), c.end, 1e-9) << c.start;
        ASSERT_EQ(run("scroll-stop"), "");
        // After the stop, a further tick changes nothing.
        ASSERT_EQ(tick(), "");
        EXPECT_NEAR(bar()->offset(), c.end, 1e-9);
        reset();
    }
}

TEST_F(ScrollerBars, ASecondStartKeepsOneRepetitionAndOneStopEndsIt) {
    ASSERT_EQ(loadBar(), "");
    // {0, 0.1} leaves room for steps of 0.1 forward.
    place(0.0, 0.1);
    ASSERT_EQ(run("scroll-start", {{"delta", "1"}}), "");
    // While the first waits, the second start's own tick only counts the wait down; the wait starts over.
    ASSERT_EQ(run("scroll-start", {{"delta", "1"}}), "");
    // Only the first start stepped, from 0 to 0.1.
    EXPECT_NEAR(bar()->offset(), 0.1, kTight);
    EXPECT_EQ(bar()->scrollDelay(), 4);
    for (int i = 0; i < 5; ++i)
        ASSERT_EQ(tick(), "");
    // Four ticks of waiting, then one step per tick, not two.
    EXPECT_NEAR(bar()->offset(), 0.2, 1e-9);
    ASSERT_EQ(run("scroll-stop"), "");
    for (int i = 0; i < 5; ++i)
        ASSERT_EQ(tick(), "");
    EXPECT_NEAR(bar()->offset(), 0.2, 1e-9);
}

TEST_F(ScrollerBars, TheWheelScrollsAPlainBarAndZoomsAResizeableOne) {
    struct Case {
        bool isResizeable;
        double offset;
        double ratio;
        const char *delta;
        double newOffset;
        double newRatio;
    };
    // On a plain bar, delta 1 steps back 0.1 (0.05 is clamped to 0) and -1 steps forward to 0.6.
    // On a resizeable bar the wheel changes the ratio by 0.1 about the centre 0.5: 0.6 starts at
    // 0.2, 0.4 at 0.3.
    const Case cases[] = {
        {false, 0.05, 0.25, "1", 0.0, 0.25},
        {false, 0.5, 0.25, "-1", 0.6, 0.25},
        {true, 0.25, 0.5, "1", 0.2, 0.6},
        {true, 0.25, 0.5, "-1", 0.3, 0.4},
    };
    for (const Case &c : cases) {
        BarSetup setup;
        setup.isResizeable = c.isResizeable;
        ASSERT_EQ(loadBar(setup), "");
        place(c.offset, c.ratio);
        ASSERT_EQ(run("mouse-wheel", {{"delta", c.delta}, {"x", "0"}, {"y", "0"}}), "");
        EXPECT_NEAR(bar()->offset(), c.newOffset, kTight) << c.isResizeable << " " << c.delta;
        EXPECT_NEAR(bar()->ratio(), c.newRatio, kTight) << c.isResizeable << " " << c.delta;
        reset();
    }
}

TEST_F(ScrollerBars, ChangeRatioByKeepsTheCentreOnResizeableBarsOnly) {
    struct Case {
        bool isResizeable;
        double newOffset;
        double newRatio;
    };
    // A plain bar ignores the change. On a resizeable bar the centre of {0.2, 0.5}, 0.45, is kept:
    // a ratio of 0.6 starts at 0.15.
    const Case cases[] = {{false, 0.2, 0.5}, {true, 0.15, 0.6}};
    for (const Case &c : cases) {
        BarSetup setup;
        setup.isResizeable = c.isResizeable;
        ASSERT_EQ(loadBar(setup), "");
        place(0.2, 0.5);
        ASSERT_EQ(run("change-ratio-by", {{"delta", "0.1"}}), "");
        EXPECT_NEAR(bar()->offset(), c.newOffset, kTight);
        EXPECT_NEAR(bar()->ratio(), c.newRatio, kTight);
        reset();
    }
}

TEST_F(ScrollerBars, ScrollAndScrollByStopAtTheEnds) {
    ASSERT_EQ(loadBar(), "");
    place(0.3, 0.25);
    struct Case {
        const char *event;
        Attrs params;
        double offset;
    };
    // From {0.3, 0.25} the offset can reach at most 0.75. A scroll with no offset goes to 0. Each
    // scroll-by adds to the offset left by the case before it: 0 + 0.5, then 0.5 + 2 clamped to
    // 0.75, then -9 clamped to 0.
    const Case cases[] = {
        {"scroll", {{"offset", "5"}}, 0.75},    {"scroll", {}, 0.0},
        {"scroll-by", {{"delta", "0.5"}}, 0.5}, {"scroll-by", {{"delta", "2"}}, 0.75},
        {"scroll-by", {{"delta", "-9"}}, 0.0},
    };
    for (const Case &c : cases) {
        ASSERT_EQ(run(c.event, c.params), "");
        EXPECT_NEAR(bar()->offset(), c.offset, kTight) << c.event;
    }
}

TEST_F(ScrollerBars, GripsMoveOneEndOfTheRange) {
    BarSetup setup;
    setup.isResizeable = true;
    ASSERT_EQ(loadBar(setup), "");
    place(0.6, 0.3);
    // The end grip keeps the start and stops at the end of the content.
    ASSERT_EQ(errorMessage(bar()->setRatio(0.9, -1, true)), "");
    EXPECT_NEAR(bar()->offset(), 0.6, kTight);
    EXPECT_NEAR(bar()->ratio(), 0.4, kTight);
    // The start grip keeps the end and stops the start at 0.
    ASSERT_EQ(errorMessage(bar()->setRatio(1.0, 1, true)), "");
    EXPECT_NEAR(bar()->offset(), 0.0, kTight);
    EXPECT_NEAR(bar()->ratio(), 1.0, kTight);
    // The grip change was written back, so the view's ratio follows.
    EXPECT_NEAR(list()->getAttrReal("ratio-x"), 1.0, kTight);
}

TEST_F(ScrollerBars, SnapshotsSwitchBetweenTheStoredViewAndTheWholeContent) {
    BarSetup setup;
    setup.isSnapshotsEnabled = true;
    ASSERT_EQ(loadBar(setup), "");
    ASSERT_EQ(errorMessage(list()->setAttrReal("ratio-x", 0.2, true)), "");
    ASSERT_EQ(errorMessage(list()->setAttrReal("offset-x", 0.3, true)), "");
    // The bar reads the view's single-precision cells, hence the kCell tolerance.
    ASSERT_EQ(errorMessage(bar()->refresh()), "");
    EXPECT_NEAR(bar()->offset(), 0.3, kCell);

    // x = 100 is the middle of the 200-pixel bar.
    ASSERT_EQ(run("mouse-press", {{"x", "100"}, {"y", "10"}, {"is-double-click", "true"}}), "");
    ASSERT_EQ(run("mouse-release"), "");
    // The double-click stores the current view as snapshot 0, moves to snapshot 1, and shows the
    // whole content {0, 1}.
    EXPECT_EQ(bar()->snapshotIndex(), 1);
    EXPECT_NEAR(bar()->snapshot(0).offset, 0.3, kCell);
    EXPECT_NEAR(bar()->snapshot(0).ratio, 0.2, kCell);
    EXPECT_NEAR(list()->viewArea()->cell(CViewArea::kOffsetX), 0.0, kCell);
    EXPECT_NEAR(list()->viewArea()->cell(CViewArea::kRatioX), 1.0, kCell);

    // Switching back stores the whole-content view as snapshot 1 and restores {0.3, 0.2}.
    ASSERT_EQ(run("switch-snapshot"), "");
    EXPECT_EQ(bar()->snapshotIndex(), 0);
    EXPECT_NEAR(bar()->snapshot(1).offset, 0.0, kCell);
    EXPECT_NEAR(bar()->snapshot(1).ratio, 1.0, kCell);
    EXPECT_NEAR(list()->viewArea()->cell(CViewArea::kOffsetX), 0.3, kCell);
    EXPECT_NEAR(list()->viewArea()->cell(CViewArea::kRatioX), 0.2, kCell);
}

TEST_F(ScrollerBars, UIParametersDriveTheViewOnlyWhenBothAreBoundAndTheWholeParameterChanged) {
    BarSetup setup;
    setup.withUIParams = true;
    ASSERT_EQ(loadBar(setup), "");
    // Both children are linked under their ids and count for the bar's activity.
    ASSERT_TRUE(bar()->hasIds());
    ASSERT_TRUE(bar()->areUIParamsBound());
    EXPECT_EQ(bar()->offsetParam(), param("ui-param-offset"));
    EXPECT_EQ(bar()->ratioParam(), param("ui-param-ratio"));
    EXPECT_FALSE(bar()->isDisabled());

    // A change of the ratio, then of the offset, reaches the view through the handler and the bar follows.
    setParam("ui-param-ratio", 0.5);
    setParam("ui-param-offset", 0.25);
    EXPECT_NEAR(list()->getAttrReal("ratio-x"), 0.5, kTight);
    EXPECT_NEAR(list()->getAttrReal("offset-x"), 0.25, kTight);
    EXPECT_NEAR(bar()->ratio(), 0.5, kCell);
    EXPECT_NEAR(bar()->offset(), 0.25, kCell);

    // A change of part of the elements is ignored.
    setParam("ui-param-offset", 0.4);
    // The change info claims only one element changed, and the handler ignores such a change.
    CUIParamChangeInfo partial;
    partial.elementCount = 1;
    partial.param = param("ui-param-offset");
    // This setter returns its error as a pointer, null on success; the view is moved to 0.1 so
    // that any write by the handler would show.
    ASSERT_EQ(list()->setAttrReal("offset-x", 0.1, true), nullptr);
    ASSERT_EQ(errorMessage(bar()->handleRegisteredUIParamChange(&partial)), "");
    EXPECT_NEAR(list()->getAttrReal("offset-x"), 0.1, kTight);

    // A move of the bar goes back into both.
    ASSERT_EQ(errorMessage(bar()->setOffset(0.3, true, true)), "");
    EXPECT_NEAR(paramValue("ui-param-offset"), 0.3, 1e-4);
    EXPECT_NEAR(paramValue("ui-param-ratio"), 0.5, 1e-4);
}

TEST_F(ScrollerBars, WithOnlyTheOffsetParameterTheBarIsNeitherDrivenNorDisabled) {
    BarSetup setup;
    setup.withUIParams = true;
    setup.withoutRatioParam = true;
    ASSERT_EQ(loadBar(setup), "");
    EXPECT_FALSE(bar()->areUIParamsBound());
    EXPECT_FALSE(bar()->isDisabled()) << "a missing UI parameter does not disable the bar";
    place(0.25, 0.5);
    // An unbound parameter's change leaves the bar where place put it.
    setParam("ui-param-offset", 0.1);
    EXPECT_NEAR(bar()->offset(), 0.25, kCell);
    // Nor does the bar write its moves into it.
    ASSERT_EQ(errorMessage(bar()->setOffset(0.4, true, true)), "");
    EXPECT_NEAR(paramValue("ui-param-offset"), 0.1, 1e-4);
}

TEST_F(ScrollerBars, AnInactiveUIParameterDisablesTheBar) {
    ASSERT_EQ(
        load({runTimeTemplate("core:timer", "core:timer"),
              view("list", {{"is-scrollable", "true"}, {"width", "100"}, {"height", "100"}}),
              view("holder", {{"scrolled-view", "^list"}, {"width", "200"}, {"height", "22"}},
                   {element("ui:scroller-bar", "bar", {{"width", "200"}, {"height", "22"}, {"timer-tag", "core:timer"}},
                            // A bridge-mode UI parameter without a bridge is inactive.
                            {element("ui:ui-param", "ui-param-offset"),
                             element("ui:ui-param", "ui-param-ratio", {{"is-simple-attr", "true"}})})})}),
        "");
    EXPECT_TRUE(bar()->isDisabled());
    EXPECT_FALSE(bar()->areUIParamsBound());
}

TEST_F(ScrollerBars, APlainBarShowsItsHolderOnlyWhileThereIsSomethingToScroll) {
    ASSERT_EQ(loadBar(), "");
    // A ratio of 0.5 leaves something to scroll, so the holder is shown.
    place(0.0, 0.5);
    EXPECT_TRUE(at("main.holder")->isStateActive("shown"));
    // A ratio of 1 shows everything, and the holder's shown state goes off.
    ASSERT_EQ(errorMessage(bar()->setRatio(1.0, 0, false)), "");
    EXPECT_FALSE(at("main.holder")->isStateActive("shown"));
}

TEST_F(ScrollerBars, TheBarFollowsTheViewsNotificationAndAViewThatDoesNotScroll) {
    ASSERT_EQ(loadBar(), "");
    ASSERT_EQ(errorMessage(list()->setAttrReal("ratio-x", 0.25, true)), "");
    ASSERT_EQ(errorMessage(list()->setAttrReal("offset-x", 0.5, true)), "");
    // The view pushes its offset and ratio to the bar on its own.
    ASSERT_EQ(errorMessage(list()->updateScroller()), "");
    EXPECT_NEAR(bar()->offset(), 0.5, kCell);
    EXPECT_NEAR(bar()->ratio(), 0.25, kCell);
    EXPECT_TRUE(at("main.holder")->isStateActive("shown"));
    // The view refreshes the bar; nothing is written back.
    EXPECT_NEAR(list()->getAttrReal("offset-x"), 0.5, kTight);

    // The root view does not scroll: the bar shows everything and hides its holder.
    ASSERT_EQ(set("main.holder", "scrolled-view", "^"), "");
    ASSERT_EQ(bar()->scrolledView(), at("main"));
    ASSERT_EQ(errorMessage(bar()->refresh()), "");
    EXPECT_EQ(bar()->offset(), 0.0);
    EXPECT_EQ(bar()->ratio(), 1.0);
    EXPECT_FALSE(at("main.holder")->isStateActive("shown"));
}

TEST_F(ScrollerBars, HoverFollowsThePointerOverTheZones) {
    BarSetup setup;
    setup.isResizeable = true;
    ASSERT_EQ(loadBar(setup), "");
    // {0.25, 0.5} on 200 pixels puts the body at 50..150. x = 100 is on it, x = 10 is on the bare
    // track.
    place(0.25, 0.5);
    ASSERT_EQ(run("mouse-move", {{"x", "100"}, {"y", "10"}}), "");
    EXPECT_EQ(bar()->hoverZone(), CScrollerBar::kBody);
    ASSERT_EQ(run("mouse-move", {{"x", "10"}, {"y", "10"}}), "");
    EXPECT_EQ(bar()->hoverZone(), -1);
    ASSERT_EQ(run("mouse-move", {{"x", "100"}, {"y", "10"}}), "");
    // Leaving the bar clears the hover that the previous move set.
    ASSERT_EQ(run("mouse-exit"), "");
    EXPECT_EQ(bar()->hoverZone(), -1);
}

TEST_F(ScrollerBars, InAPopupAMoveWithTheButtonHeldDragsUntilThePointerLeavesOrAPress) {
    BarSetup setup;
    setup.isPopup = true;
    ASSERT_EQ(loadBar(setup), "");
    place(0.25, 0.5);
    // This is the same held-button value as the other left-button drags. In a popup, a move with
    // it held starts a drag without any press.
    ASSERT_EQ(run("mouse-move", {{"x", "100"}, {"y", "10"}, {"button", "76"}}), "");
    EXPECT_TRUE(bar()->isDragFromMove());
    EXPECT_EQ(bar()->activeZone(), CScrollerBar::kBody);
    // A drag started by a move leaves the pointer visible, unlike a pressed thumb drag.
    EXPECT_FALSE(bar()->isCursorHidden());
    EXPECT_TRUE(bar()->dragInfo().isActive);
    ASSERT_EQ(run("mouse-exit"), "");
    EXPECT_FALSE(bar()->isDragFromMove());
    EXPECT_EQ(bar()->activeZone(), -1);
    EXPECT_FALSE(bar()->dragInfo().isActive);

    // A press ends the move's drag first and starts its own.
    ASSERT_EQ(run("mouse-move", {{"x", "100"}, {"y", "10"}, {"button", "76"}}), "");
    // The press is at the same spot, so the active zone it takes is again the body.
    ASSERT_EQ(run("mouse-press", {{"x", "100"}, {"y", "10"}}), "");
    EXPECT_FALSE(bar()->isDragFromMove());
    EXPECT_TRUE(bar()->isPressed());
    EXPECT_EQ(bar()->activeZone(), CScrollerBar::kBody);
    // With the press held, moves drag without starting over.
    ASSERT_EQ(run("mouse-move", {{"x", "100"}, {"y", "10"}, {"button", "76"}}), "");
    EXPECT_FALSE(bar()->isDragFromMove());
    ASSERT_EQ(run("mouse-release"), "");
    EXPECT_FALSE(bar()->isPressed());
    EXPECT_EQ(bar()->activeZone(), -1);
}

TEST_F(ScrollerBars, APanDragTakesTheBodyWhereverItStartsAndHidesThePointer) {
    ASSERT_EQ(loadBar(), "");
    place(0.25, 0.5);
    // x = 5 is on the track, before the body at 50..150, yet a pan takes the body and makes no
    // page step.
    ASSERT_EQ(run("mouse-press", {{"x", "5"}, {"y", "10"}, {"is-pan", "true"}}), "");
    EXPECT_EQ(bar()->activeZone(), CScrollerBar::kBody);
    EXPECT_EQ(bar()->hoverZone(), CScrollerBar::kBody);
    EXPECT_TRUE(bar()->isCursorHidden());
    EXPECT_EQ(bar()->scrollDelay(), 0);
    for (int i = 0; i < 10; ++i)
        ASSERT_EQ(run("mouse-move", {{"x", "5"}, {"y", "10"}, {"is-pan", "true"}}), "");
    // Every pan move is counted and keeps the hover on the body.
    EXPECT_EQ(bar()->panMoveCount(), 10);
    EXPECT_EQ(bar()->hoverZone(), CScrollerBar::kBody);
    ASSERT_EQ(run("mouse-release", {{"is-pan", "true"}}), "");
    EXPECT_EQ(bar()->activeZone(), -1);
    EXPECT_EQ(bar()->hoverZone(), -1);
}

TEST_F(ScrollerBars, ARightDragOnAResizeableBodyZoomsAboutTheCentre) {
    BarSetup setup;
    setup.isResizeable = true;
    ASSERT_EQ(loadBar(setup), "");
    place(0.25, 0.5);
    // x = 100 lies on the body at 50..150 of the resizeable bar.
    ASSERT_EQ(run("mouse-press-r", {{"x", "100"}, {"y", "10"}}), "");
    ASSERT_EQ(bar()->activeZone(), CScrollerBar::kBody);
    CWindowSharedData *shared = bar()->windowSharedData().find();
    ASSERT_NE(shared, nullptr);
    // Twenty pixels right on 200 widens the range by a tenth of the content, centre kept.
    shared->hid.x += 20;
    shared->hid.trackX = shared->hid.x;
    // This button value differs from the one used for left-button drags above.
    ASSERT_EQ(run("mouse-move", {{"x", "120"}, {"y", "10"}, {"button", "82"}}), "");
    EXPECT_NEAR(bar()->ratio(), 0.6, 1e-9);
    EXPECT_NEAR(bar()->offset(), 0.2, 1e-9);
    ASSERT_EQ(run("mouse-release-r"), "");
    EXPECT_EQ(bar()->activeZone(), -1);
}

TEST_F(ScrollerBars, TheRealRangeMarkerShowsTheVisibleRangeInsideAnEnlargedThumb) {
    struct Case {
        bool isVertical;
        CRect marker;
        CRect body;
    };
    // Offset 0.525 and ratio 0.05 on 200 x 22: the thumb is {0.45, 0.2}, the range 105 .. 115.
    const Case cases[] = {
        {false, {105, 8.8, 10, 4.4}, {90, 0, 40, 22}},
        {true, {8.8, 105, 4.4, 10}, {0, 90, 22, 40}},
    };
    for (const Case &c : cases) {
        BarSetup setup;
        setup.isShowRealRange = true;
        setup.isVertical = c.isVertical;
        ASSERT_EQ(loadBar(setup), "");
        EXPECT_EQ(bar()->drawSlots().count(), 8);
        // The marker only exists with is-show-real-range set; it takes the slot after the seven
        // usual ones.
        ASSERT_EQ(bar()->realRangeSlot(), 7);
        place(0.5, 0.1);
        ASSERT_EQ(errorMessage(bar()->setRatio(0.05, 0, false)), "");
        // The marker's rectangle is compared relative to the view's total rectangle, while the
        // body zone is already relative to the bar.
        const CRect total = bar()->viewArea()->totalRect();
        const CRect &marker = bar()->drawSlots()[bar()->realRangeSlot()]->requested;
        EXPECT_NEAR(marker.x - total.x, c.marker.x, 1e-9) << c.isVertical;
        EXPECT_NEAR(marker.y - total.y, c.marker.y, 1e-9) << c.isVertical;
        EXPECT_NEAR(marker.width, c.marker.width, 1e-9) << c.isVertical;
        EXPECT_NEAR(marker.height, c.marker.height, 1e-9) << c.isVertical;
        const CRect &body = bar()->zone(CScrollerBar::kBody);
        EXPECT_NEAR(body.x, c.body.x, 1e-9) << c.isVertical;
        EXPECT_NEAR(body.y, c.body.y, 1e-9) << c.isVertical;
        EXPECT_NEAR(body.width, c.body.width, 1e-9) << c.isVertical;
        EXPECT_NEAR(body.height, c.body.height, 1e-9) << c.isVertical;
        reset();
    }
}

} // namespace tarn::test
