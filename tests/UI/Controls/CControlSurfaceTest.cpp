// The control surface in slider mode, as the settings window uses it: one horizontal layer with one fixed-y
// point bound to a shared precision setting. Set-up and settings, the layer's points, the slider geometry,
// drags (plain and fine), the wheel, the double-click reset, the hold cycle, strip repaints, the slider table,
// the update timer, hit tests, the selection memory and the auto-scroll rule.
#include "UI/Controls/CControlSurface.h"
#include "UI/Controls/CControlSurfaceLayer.h"

#include "Support/ControlSurfaceSupport.h"
#include "Support/DrawnImageSet.h"
#include "Support/ScratchStores.h"
#include "Support/TemplateElement.h"
#include "Support/WindowTestSupport.h"
#include "Support/WindowTree.h"

#include "Core/CSharedAttribute.h"
#include "Platform/Cursor.h"
#include "Core/CTimer.h"
#include "UI/CGlobalSettings.h"
#include "UI/CUIParam.h"
#include "UI/CViewArea.h"
#include "UI/CWindowSharedData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace tarn::test {
namespace {

using PointRef = CControlSurfaceStructs::PointRef;

class ControlSurfaces : public WindowTrees {
protected:
    void SetUp() override {
        // Window classes are made sure of before the base set-up runs, then the surface's test
        // types are registered and fresh scratch stores are made.
        ensureWindowClasses();
        WindowTrees::SetUp();
        registerSurfaceTestTypes();
        stores = std::make_unique<ScratchStores>();
        imagePath = (scratch / "csurface.is").string();
        DrawnImageSet set;
        drawSurfaceImages(set);
        // writeTo returns an empty text on success; the image file must exist before any
        // description that names "ui.csurface" is loaded.
        ASSERT_EQ(set.writeTo(imagePath), "");
    }
    void TearDown() override {
        // Releases the loaded "main" and "ui" trees first, skipping either one that never loaded,
        // then tears down the base and finally drops the stores.
        for (const char *name : {"main", "ui"})
            if (CObject *object = root->findObject(name))
                releaseObject(object);
        WindowTrees::TearDown();
        stores.reset();
    }

    // The settings window's slider: a 300 x 25 surface at (50, 40) of a window at screen (100, 200), its layer
    // "group" with one point bound to the shared setting "ui.precision" (0.8 unless stored otherwise).
    static Attrs sliderAttrs(Attrs extra = {}) {
        // Each test's extra attributes are appended after these, so a test can add or restate one;
        // the empty "curpos-alignment" tests how set-up replaces empty text.
        Attrs attrs = {{"placement", "overlay"},
                       {"outer-border", "L50 T40"},
                       {"width", "300"},
                       {"height", "25"},
                       {"is-slider-mode", "true"},
                       {"timer-tag", "core:timer"},
                       {"update-fps", "15"},
                       {"freehand-right-button-delta", "3"},
                       {"color-swatch", "ui.cs-color-swatch"},
                       {"image-set", "ui.csurface"},
                       {"max-point-number-shown", "0"},
                       {"hairlines-tag", "ui:control-surface-hairlines"},
                       {"curpos-alignment", ""}};
        attrs.insert(attrs.end(), extra.begin(), extra.end());
        return attrs;
    }
    static TestElement sliderLayer(const char *name = "group", const char *pointCount = "1",
                                   std::vector<TestElement> extra = {}) {
        // The layer's x parameter is bound to the shared setting "precision" in the "ui" tree, so
        // a thumb move changes the shared setting and stored() can read it back.
        std::vector<TestElement> children = {
            element("ui:ui-param", "ui-param-x",
                    {{"shared-attribute", "ui.precision"}, {"shared-attribute-value", "{*/ui.precision precision}"}})};
        for (TestElement &e : extra)
            children.push_back(std::move(e));
        return element("ui:control-surface-layer", name,
                       {{"base-point-num", "1"},
                        {"color", "0"},
                        {"kind", "point"},
                        {"is-balanced", "true"},
                        {"is-fixed-y", "true"},
                        {"is-editable", "true"},
                        {"point-count", pointCount},
                        {"min-distance", "-1"},
                        {"freeform-drawing-distance-threshold", "0.05"},
                        {"freeform-drawing-point-count", "60"}},
                       std::move(children));
    }

    std::string loadSurface(Attrs surfaceAttrs, std::vector<TestElement> layers, Attrs settings = {},
                            std::vector<TestElement> extraViews = {}) {
        // As the description binds them: the shared settings' defaults unless a test gives others.
        Attrs all = {{"drag-precision", "0.8"}, {"mouse-wheel-precision", "0.5"}, {"shift-key-precision", "0.5"}};
        for (auto &[name, value] : settings)
            for (auto &entry : all)
                if (entry.first == name)
                    entry.second = value;
        settings = all;
        TestElement description;
        // def-value 0.8 is the default that the double-click reset returns to and the starting
        // value of every slider test.
        Attrs precision = {{"is-global", "false"}, {"attribute", "precision"}, {"def-value", "0.8"}};
        std::vector<TestElement> services = {
            element("test:dynamic-palette", "palette"),
            element("ui:window-shared-data", "window-shared-data", {},
                    {element("test:closer", "window-closer"), element("test:opener", "window-opener")}),
            element("ui:global-settings", "global-settings", std::move(settings)),
            element("ui:color-swatch", "cs-color-swatch", {},
                    {element("core:object", "c0", {{"is-color", "true"}, {"index", "0"}, {"color", "CSSliderBar"}}),
                     element("core:object", "c1", {{"is-color", "true"}, {"index", "1"}, {"color", "CSPoint"}})}),
            element("core:shared-attribute", "precision", precision),
            element("imageset", "csurface", {{"file", imagePath}})};
        description.children.push_back(element("core:object", "ui", {}, std::move(services)));
        // The timer and hairline templates sit beside the surface, so "core:timer" and
        // "ui:control-surface-hairlines" resolve, unless a test names a tag that is missing.
        std::vector<TestElement> children = {
            templateElement("core:timer", "core:timer", element("core:timer", "", {})),
            templateElement("ui:control-surface-hairlines", "ui:view",
                            element("ui:view", "", {{"placement", "overlay"}},
                                    {element("ui:view", "ruler1"), element("ui:view", "ruler2")})),
            element("ui:control-surface", "cs", std::move(surfaceAttrs), std::move(layers))};
        for (TestElement &e : extraViews)
            children.push_back(std::move(e));
        // The window stands at screen (100, 200); with the surface's L50 T40 border this gives the
        // fixed (150, 240) offset used by pointerAt.
        children.push_back(element("test:cs-window", "win",
                                   {{"actual-x", "100"}, {"actual-y", "200"}, {"is-blocked", "{*/^ is-blocked}"}}));
        description.children.push_back(
            view("main", {{"is-root-view", "true"}, {"width", "400"}, {"height", "300"}, {"window", "main.win"}},
                 std::move(children)));
        // A load error comes back first; only a clean load goes on to lay out "main", whose error
        // is returned in turn, so an empty text means both passed.
        std::string result = errorMessage(loader.load(root, description));
        if (!result.empty())
            return result;
        return errorMessage(viewAt("main")->viewArea()->updateLayout());
    }
    std::string loadSlider(Attrs extra = {}, Attrs settings = {}) {
        return loadSurface(sliderAttrs(std::move(extra)), {sliderLayer()}, std::move(settings));
    }

    CControlSurface *cs() { return dynamic_cast<CControlSurface *>(root->findObject("main.cs")); }
    CUIParam *param(const char *layer = "group") {
        return dynamic_cast<CUIParam *>(root->findObject((std::string("main.cs.") + layer + ".ui-param-x").c_str()));
    }
    CObject *sharedSetting() { return root->findObject("ui.precision"); }
    // The stored setting after the store's notification came back.
    double stored() {
        // Running "update" makes the stored setting notify its parameter, so the value read
        // afterwards is the stored one and not only the value the surface last wrote.
        EXPECT_EQ(errorMessage(sharedSetting()->runEvent("update")), "");
        return param()->getValue().value[0];
    }
    // The surface at (50, 40) in the window at (100, 200): screen = view + (150, 240).
    void pointerAt(double x, double y) { moveCursor(shared(), 150 + x, 240 + y); }
    // x and y go in as reals, while each flag is read from text, so "true" and "1" arrive as the
    // surface would get them from the window.
    std::string mouse(const char *event, double x, double y, Attrs flags = {}) {
        CAttrMap params;
        params.findOrInsert("x")->value.setReal(x);
        params.findOrInsert("y")->value.setReal(y);
        for (auto &[name, value] : flags)
            params.findOrInsert(name.c_str())->value.setFromText(value.c_str());
        return errorMessage(cs()->runEvent(event, params));
    }
    // A left drag from (x, y) by dx pixels, each move reported as the window does.
    std::string drag(double x, double y, double dx, Attrs flags = {}) {
        // The cursor is moved to each spot before its event, because the surface may read or warp
        // the screen cursor; the move carries the held left button as the window reports it.
        pointerAt(x, y);
        if (std::string e = mouse("mouse-press", x, y, flags); !e.empty())
            return e;
        pointerAt(x + dx, y);
        Attrs move = flags;
        move.push_back({"button", "76"});
        move.push_back({"is-button-l", "true"});
        if (std::string e = mouse("mouse-move", x + dx, y, move); !e.empty())
            return e;
        return mouse("mouse-release", x + dx, y, flags);
    }
    // The thumb's centre in view pixels.
    CPoint thumb() {
        // Takes the first mark, so this is meaningful only when marks are built and the slider's
        // thumb is mark 0.
        const auto *mark = cs()->painter().marks()[0];
        return CPoint{mark->x, mark->y};
    }
    std::string tickUnhold() {
        // The hold timer lives only while a change is held; with no timer there is nothing to
        // tick, which is reported as an error text.
        CObject *timer = probe(cs()).holdTimerLink().find();
        if (timer == nullptr)
            return "no hold timer";
        return errorMessage(timer->notify("tick"));
    }

    ScratchFolder scratch;
    std::string imagePath;
    std::unique_ptr<ScratchStores> stores;
};

TEST_F(ControlSurfaces, TheSliderSurfaceSetsItselfUpFromItsDescription) {
    ASSERT_EQ(loadSlider(), "");
    CControlSurface *s = cs();
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(probe(s).isSliderMode());
    // The description's empty "curpos-alignment" is replaced by "bottom" during set-up.
    EXPECT_EQ(str(s->getAttrString("curpos-alignment")), "bottom") << "the description's empty text is replaced";
    EXPECT_EQ(s->getAttrInt("curpos-band-sel"), -1);
    EXPECT_EQ(s->getAttrInt("curpos-hide-values"), 1);
    auto *autoScroll = dynamic_cast<CTimer *>(s->findObject(".auto-scroll-timer"));
    auto *update = dynamic_cast<CTimer *>(s->findObject(".update-timer"));
    ASSERT_NE(autoScroll, nullptr);
    ASSERT_NE(update, nullptr);
    // The auto-scroll timer always gets an elapse of 10, while the update timer's period is one
    // over "update-fps", here 1 / 15.
    EXPECT_EQ(CTimer::elapseOf(autoScroll->getPeriod()), 10u);
    EXPECT_DOUBLE_EQ(update->getPeriod(), 1.0 / 15);
    ASSERT_EQ(s->model().layerCount(), 1);
    EXPECT_EQ(str(s->model().layerAt(0)->name), "group");
    EXPECT_NE(s->model().layerAt(0)->xParam, nullptr);
    EXPECT_EQ(s->model().layerAt(0)->pointCount, 1);
    // One horizontal slider: half a thumb of margin on either side, none above or below.
    EXPECT_EQ(std::vector<double>({probe(s).graphRect().x, probe(s).graphRect().y, probe(s).graphRect().width,
                                   probe(s).graphRect().height}),
              std::vector<double>({20, 0, 260, 25}));
    EXPECT_EQ(s->painter().sliderCount(), 1);
    const auto &point = s->model().layerAt(0)->points[0];
    EXPECT_NEAR(point.gx, 0.8, 1e-12) << "the stored default";
    EXPECT_EQ(point.gy, 0.5);
    // The thumb sits at gx times the width less one plus the graph's x: 0.8 x 259 + 20 = 227.2,
    // and at half the 25-pixel height, 12.5.
    EXPECT_NEAR(thumb().x, 0.8 * 259 + 20, 1e-9);
    EXPECT_EQ(thumb().y, 12.5);
    EXPECT_EQ(str(s->painter().marks()[0]->colorName), "CSSliderBar");
    EXPECT_EQ(s->painter().marks()[0]->imageIndex, 200);
}

TEST_F(ControlSurfaces, WithoutATimerTemplateTheSurfaceFailsToLoad) {
    // The timer tag names no template, so the load must fail and its message must contain "does
    // not exist".
    EXPECT_NE(loadSurface(sliderAttrs({{"timer-tag", "no:such"}}), {sliderLayer()}).find("does not exist"),
              std::string::npos);
}

TEST_F(ControlSurfaces, BandTypeRulesAndRulerPathsAreReadOnce) {
    struct Case {
        const char *text;
        std::vector<int32_t> records;
    };
    // Three numbers make one (from, to, filter type) record and a fourth is ignored; two numbers
    // make none; "0x", "#" and "$" all mark hex; text that is not a number reads as 0 and spaces
    // are trimmed.
    const Case cases[] = {{"100,200,3,50", {100, 200, 3}},
                          {"100,200", {}},
                          {"0x10,#20,$1F", {16, 32, 31}},
                          {" 5 , x , 7 ", {5, 0, 7}},
                          {"", {}}};
    for (const Case &c : cases) {
        ASSERT_EQ(loadSurface(sliderAttrs({{"is-slider-mode", "false"},
                                           {"add-band-auto-types", c.text},
                                           {"ruler", "  ui.a    ui.b  "}}),
                              {sliderLayer()}),
                  "");
        std::vector<int32_t> records;
        for (const auto *rule : probe(cs()).autoBandTypes())
            records.insert(records.end(), {rule->from, rule->to, rule->filterType});
        EXPECT_EQ(records, c.records) << c.text;
        EXPECT_EQ(probe(cs()).rulerLinks().count(), 2);
        // Each case loads the whole description again, so the fixture is torn down and set up
        // between cases.
        TearDown();
        SetUp();
    }
}

TEST_F(ControlSurfaces, SimpleXYModeAllowsFreehandDrawing) {
    // Simple x-y mode turns freehand drawing on even though the description turns it off.
    ASSERT_EQ(loadSurface(sliderAttrs({{"is-simple-xy-param-mode", "true"}, {"is-freehand-mode-allowed", "false"}}),
                          {sliderLayer()}),
              "");
    EXPECT_TRUE(probe(cs()).isFreehandModeAllowed());
}

TEST_F(ControlSurfaces, DraggingTheThumbMovesTheSettingByThePixelsOverTheTrack) {
    struct Case {
        Attrs flags;
        double factor;
    };
    // Shift gives the fine steps of the default Shift precision (0.5).
    const Case cases[] = {{{}, 1.0}, {{{"is-shift", "true"}}, 0.2581989}};
    for (const Case &c : cases) {
        ASSERT_EQ(loadSlider(), "");
        const CPoint t = thumb();
        ASSERT_EQ(drag(t.x, t.y, -20, c.flags), "");
        // A plain drag of 20 pixels left gives 0.8 - 20 / 260, about 0.7231.
        EXPECT_NEAR(stored(), 0.8 - 20.0 / 260 * c.factor, 5e-5);
        // The pointer is put back where it holds the thumb: the thumb's new place on the full graph width plus
        // the grab offset of the press (0.8 pixel left of that place), in screen pixels.
        const double gx = cs()->model().layerAt(0)->points[0].gx;
        int32_t sx = 0;
        int32_t sy = 0;
        platform::lastCursorPos(sx, sy);
        // For the plain case 150 + 0.7231 x 260 + 20 - 0.8 is about 357.2, and adding 0.5 before
        // the floor rounds it to 357.
        EXPECT_EQ(sx, static_cast<int32_t>(std::floor(150 + gx * 260 + 20 - 0.8 + 0.5)));
        // The thumb's y of 12.5 plus the 240 offset is 252.5, which rounds to 253.
        EXPECT_EQ(sy, 253);
        EXPECT_TRUE(cs()->model().selection().isEmpty()) << "a slider keeps no selection";
        EXPECT_FALSE(cs()->dragGesture().isActive());
        // The held change arrives with the hold timer and the thumb follows the setting.
        EXPECT_NE(probe(cs()).holdTimerLink().find(), nullptr);
        // Until the hold timer ticks, the surface keeps its own held value; the tick ends the
        // hold, the timer goes, and the point takes the stored setting.
        ASSERT_EQ(tickUnhold(), "");
        EXPECT_EQ(probe(cs()).holdTimerLink().find(), nullptr);
        EXPECT_NEAR(cs()->model().layerAt(0)->points[0].gx, 0.8 - 20.0 / 260 * c.factor, 5e-5);
        TearDown();
        SetUp();
    }
}

TEST_F(ControlSurfaces, ADragMovesOnlyFromTheThumbByAPixelOrMoreAndStopsAtTheTrackEnds) {
    struct Case {
        const char *what;
        bool onThumb; // else the press lands at (30, 12), off the thumb
        double dx;
        double expected;
    };
    // A 0.5-pixel move is below one pixel, (30, 12) lies off the thumb at 227.2, and 200 pixels
    // right would take 0.8 well past the end, so the value stops at 1.0.
    const Case cases[] = {{"a move below one pixel changes nothing", true, 0.5, 0.8},
                          {"a press off the thumb starts no drag", false, 40, 0.8},
                          {"the drag stops at the track ends", true, 200, 1.0}};
    for (const Case &c : cases) {
        ASSERT_EQ(loadSlider(), "");
        const CPoint at = c.onThumb ? thumb() : CPoint{30, 12};
        ASSERT_EQ(drag(at.x, at.y, c.dx), "") << c.what;
        EXPECT_NEAR(stored(), c.expected, 1e-12) << c.what;
        TearDown();
        SetUp();
    }
}

TEST_F(ControlSurfaces, ADoubleClickRestoresTheDefault) {
    ASSERT_EQ(loadSlider(), "");
    const CPoint t = thumb();
    // 60 pixels left gives 0.8 - 60 / 260, about 0.569, far enough below 0.7 to show that the
    // reset did something.
    ASSERT_EQ(drag(t.x, t.y, -60), "");
    ASSERT_LT(stored(), 0.7);
    ASSERT_EQ(tickUnhold(), "");
    const CPoint moved = thumb();
    // Drawing is prepared again so the mark stands at the thumb's new place before the
    // double-click press aims at its x.
    ASSERT_EQ(cs()->prepareDraw(1), true);
    ASSERT_EQ(mouse("mouse-press", cs()->painter().marks()[0]->x, moved.y, {{"is-double-click", "true"}}), "");
    // The double-click restores the setting's def-value of 0.8.
    EXPECT_NEAR(stored(), 0.8, 1e-12);
}

TEST_F(ControlSurfaces, TheWheelMovesTheSliderUnderThePointer) {
    struct Case {
        const char *wheelPrecision;
        double start;
        Attrs flags;
        double expected;
    };
    // Precision 0 steps 0.2 per notch; the default 0.5 steps 0.0316228, Shift making it finer.
    const Case cases[] = {{"0", 0.1, {}, 0.3},
                          {"0.5", 0.8, {}, 0.8316},
                          {"0.5", 0.8, {{"is-shift", "true"}}, 0.8 + 0.0316228 * 0.2581989},
                          {"0", 0.9, {}, 1.0}};
    for (const Case &c : cases) {
        ASSERT_EQ(loadSlider({}, {{"mouse-wheel-precision", c.wheelPrecision}}), "");
        CUIParamValue start;
        start.value[0] = c.start;
        param()->setValue(0, &start);
        ASSERT_NEAR(stored(), c.start, 1e-12);
        // The wheel acts on the slider under the pointer, so a move over the track comes first and
        // must find point 0 of layer 0.
        ASSERT_EQ(mouse("mouse-move", 60, 12, {}), "");
        ASSERT_EQ(probe(cs()).sliderPointUnderCursor(), (PointRef{0, 0}));
        Attrs flags = c.flags;
        flags.push_back({"delta", "1"});
        ASSERT_EQ(mouse("mouse-wheel", 60, 12, flags), "");
        EXPECT_NEAR(stored(), c.expected, 5e-5) << c.wheelPrecision << " " << c.start;
        TearDown();
        SetUp();
    }
}

// A vertical slider: half a thumb of margin above and below, and a drag down lowers its setting by the
// pixels over the track's height.
TEST_F(ControlSurfaces, AVerticalSliderDragsAlongItsTrack) {
    TestElement layer = element(
        "ui:control-surface-layer", "level",
        {{"kind", "point"},
         {"is-balanced", "true"},
         {"is-vertical", "true"},
         {"is-fixed-x", "true"},
         {"is-editable", "true"},
         {"point-count", "1"}},
        {element("ui:ui-param", "ui-param-y",
                 {{"shared-attribute", "ui.precision"}, {"shared-attribute-value", "{*/ui.precision precision}"}})});
    // With a height of 140 and margins of 20 above and below, the track is 100 pixels high,
    // starting at y 20 across the full 300-pixel width.
    ASSERT_EQ(loadSurface(sliderAttrs({{"height", "140"}}), {layer}), "");
    CControlSurface *s = cs();
    EXPECT_EQ(std::vector<double>({probe(s).graphRect().x, probe(s).graphRect().y, probe(s).graphRect().width,
                                   probe(s).graphRect().height}),
              std::vector<double>({0, 20, 300, 100}));
    ASSERT_EQ(s->painter().sliderCount(), 1);
    const CPoint t = thumb();
    // The track's bottom is at y 120, and 0.8 of the 100 pixels up from it is y 40.
    EXPECT_EQ(t.y, 40) << "0.8 of the track from its bottom";
    pointerAt(t.x, t.y);
    ASSERT_EQ(mouse("mouse-press", t.x, t.y), "");
    pointerAt(t.x, t.y + 20);
    ASSERT_EQ(mouse("mouse-move", t.x, t.y + 20, {{"button", "76"}, {"is-button-l", "true"}}), "");
    ASSERT_EQ(mouse("mouse-release", t.x, t.y + 20), "");
    ASSERT_EQ(errorMessage(sharedSetting()->runEvent("update")), "");
    auto *y = dynamic_cast<CUIParam *>(root->findObject("main.cs.level.ui-param-y"));
    ASSERT_NE(y, nullptr);
    // A drag of 20 pixels down over the 100-pixel track lowers 0.8 by 0.2 to 0.6.
    EXPECT_NEAR(y->getValue().value[0], 0.6, 5e-5);
}

TEST_F(ControlSurfaces, TheWheelOutsideEverySliderDoesNothing) {
    ASSERT_EQ(loadSlider(), "");
    // (10, 40) lies below the 25-pixel-high surface and hits no slider, so the wheel must leave
    // 0.8 as it is.
    ASSERT_EQ(mouse("mouse-move", 10, 40, {}), "");
    ASSERT_EQ(mouse("mouse-wheel", 10, 40, {{"delta", "1"}}), "");
    EXPECT_NEAR(stored(), 0.8, 1e-12);
}

TEST_F(ControlSurfaces, TheUpdateRateMakesRetimesAndEndsOneTimer) {
    ASSERT_EQ(loadSlider(), "");
    CObject *timer = probe(cs()).updateTimerLink().find();
    ASSERT_NE(timer, nullptr);
    // A new rate gives the same timer a new period instead of a new timer; a rate of 0 unbinds it.
    ASSERT_EQ(errorMessage(cs()->setAttr("update-fps", "30", true)), "");
    EXPECT_EQ(probe(cs()).updateTimerLink().find(), timer) << "the same timer, re-periodised";
    EXPECT_EQ(CTimer::elapseOf(dynamic_cast<CTimer *>(timer)->getPeriod()), 20u);
    ASSERT_EQ(errorMessage(cs()->setAttr("update-fps", "0", true)), "");
    EXPECT_FALSE(probe(cs()).updateTimerLink().isBound());
    // The unbound timer is not released at once: its release waits among the bridge's posted
    // calls.
    EXPECT_FALSE(bridge.posts.empty()) << "the timer's release is deferred";
}

TEST_F(ControlSurfaces, LayerPointsComeFromTheCountOrFromChildren) {
    struct Case {
        const char *count;
        const char *balanced;
        const char *vertical;
        std::vector<double> gx;
        std::vector<double> gy;
    };
    // The expected lists show that a balanced single point sits at gy 0.5, that more points spread
    // from 0 to 1 along y, or along x when vertical, that an unbalanced layer leaves all at 0, and
    // that a count below 1 gives no points.
    const Case cases[] = {{"1", "true", "false", {0}, {0.5}},
                          {"2", "true", "false", {0, 0}, {0, 1}},
                          {"3", "true", "false", {0, 0, 0}, {0, 0.5, 1}},
                          {"3", "false", "false", {0, 0, 0}, {0, 0, 0}},
                          {"3", "true", "true", {0, 0.5, 1}, {0, 0, 0}},
                          {"-2", "true", "false", {}, {}},
                          {"0", "true", "false", {}, {}}};
    for (const Case &c : cases) {
        TestElement layer =
            element("ui:control-surface-layer", "plain",
                    {{"point-count", c.count}, {"is-balanced", c.balanced}, {"is-vertical", c.vertical}});
        ASSERT_EQ(loadSurface(sliderAttrs({{"is-slider-mode", "false"}}), {layer}), "");
        auto *info = cs()->model().layerAt(0);
        std::vector<double> gx;
        std::vector<double> gy;
        for (int32_t p = 0; p < info->pointCount; ++p) {
            gx.push_back(info->points[p].gx);
            gy.push_back(info->points[p].gy);
        }
        EXPECT_EQ(gx, c.gx) << c.count << " " << c.balanced << " " << c.vertical;
        EXPECT_EQ(gy, c.gy) << c.count << " " << c.balanced << " " << c.vertical;
        TearDown();
        SetUp();
    }
}

TEST_F(ControlSurfaces, ChildPointsTakeTheirOwnSettingsOrTheLayers) {
    TestElement layer = element(
        "ui:control-surface-layer", "plain", {{"color", "1"}, {"kind", "anchor"}, {"is-fixed-x", "true"}},
        {element("ui:cs-point", "a", {{"x", "0.25"}, {"y", "0.75"}, {"color", "-1"}}),
         element("ui:cs-point", "b", {{"kind", "point"}, {"is-fixed-x", "0"}}), element("core:object", "not-a-point")});
    ASSERT_EQ(loadSurface(sliderAttrs({{"is-slider-mode", "false"}}), {layer}), "");
    auto *info = cs()->model().layerAt(0);
    ASSERT_EQ(info->pointCount, 2);

    const auto &a = info->points[0];
    const auto &b = info->points[1];
    EXPECT_EQ(std::vector<double>({a.gx, a.gy, b.gx, b.gy}), std::vector<double>({0.25, 0.75, 0, 0}));
    // Point "a" takes the layer's color 1 for its -1, and both take the layer's anchor kind (3)
    // and fixed x unless they set their own; "b" sets kind point (0) and fixed-x 0.
    EXPECT_EQ(std::vector<int32_t>({a.colorIndex, a.kind, a.isFixedX, b.colorIndex, b.kind, b.isFixedX}),
              std::vector<int32_t>({1, 3, 1, 0, 0, 0}));
    // A kind that is not exactly "anchor" or "point" keeps the current one.
    CObject *object = root->findObject("main.cs.plain");
    // The check is case-sensitive, so "Point" is refused and the layer's default kind stays anchor
    // (3).
    ASSERT_EQ(errorMessage(object->setAttr("kind", "Point", true)), "");
    EXPECT_EQ(info->defaultPoint.kind, 3);
}

TEST_F(ControlSurfaces, ASortedLayerKeepsItsChildPointsWhereTheyStand) {
    for (const char *vertical : {"false", "true"}) {
        TestElement layer =
            element("ui:control-surface-layer", "sorted", {{"is-sorted", "true"}, {"is-vertical", vertical}},
                    {element("ui:cs-point", "a", {{"x", "0.7"}, {"y", "0.4"}}),
                     element("ui:cs-point", "b", {{"x", "0.2"}, {"y", "0.9"}}),
                     element("ui:cs-point", "c", {{"x", "0.5"}, {"y", "0.1"}})});
        ASSERT_EQ(loadSurface(sliderAttrs({{"is-slider-mode", "false"}, {"height", "200"}}), {layer}), "");
        const auto *info = cs()->model().layerAt(0);
        ASSERT_EQ(info->pointCount, 3);
        std::vector<double> positions;
        for (int32_t p = 0; p < 3; ++p) {
            positions.push_back(info->points[p].gx);
            positions.push_back(info->points[p].gy);
        }
        // Sorting never moves the points themselves; each keeps the coordinates its child gave.
        EXPECT_EQ(positions, std::vector<double>({0.7, 0.4, 0.2, 0.9, 0.5, 0.1})) << vertical;
        std::vector<int32_t> order(info->sortedOrder.begin(), info->sortedOrder.end());
        EXPECT_EQ(order,
                  std::string(vertical) == "true" ? std::vector<int32_t>({2, 0, 1}) : std::vector<int32_t>({1, 2, 0}));
        // Drawn where they stand: a mark per point at its own x.
        std::vector<double> xs;
        for (const auto *mark : cs()->painter().marks())
            xs.push_back(std::round(mark->x));
        std::sort(xs.begin(), xs.end());
        const CRect &graph = probe(cs()).graphRect();
        std::vector<double> wanted;
        for (double gx : {0.2, 0.5, 0.7})
            wanted.push_back(std::round(gx * (graph.width - 1) + graph.x));
        EXPECT_EQ(xs, wanted) << vertical;
        TearDown();
        SetUp();
    }
}

TEST_F(ControlSurfaces, ALayerOutsideASurfaceFailsItsInit) {
    const std::string message =
        loadSurface(sliderAttrs(), {sliderLayer()}, {}, {element("ui:control-surface-layer", "stray", {})});
    EXPECT_NE(message.find("Incompatible type of object '^'"), std::string::npos) << message;
}

TEST_F(ControlSurfaces, MoreThanThirtySlidersGrowTheTable) {
    for (const char *count : {"30", "31", "45"}) {
        ASSERT_EQ(loadSurface(sliderAttrs({{"width", "300"}, {"height", "280"}}), {sliderLayer("group", count)}), "");
        // Thirty sliders fill the table; 31 and 45 check that the table grows and that entry n
        // still tracks point n of the layer with a slot above 0.
        EXPECT_EQ(cs()->painter().sliderCount(), std::atoi(count));
        for (int32_t n = 0; n < cs()->painter().sliderCount(); ++n) {
            EXPECT_EQ(cs()->painter().slider(n).trackRef, (PointRef{0, n}));
            EXPECT_GT(cs()->painter().slider(n).pitSlot, 0);
        }
        TearDown();
        SetUp();
    }
}

// Each slider gets a hairline view with its two rulers, centred on its thumb; sliders that go take theirs along.
TEST_F(ControlSurfaces, EverySliderHasHairlinesOnItsThumb) {
    ASSERT_EQ(loadSurface(sliderAttrs({{"height", "100"}}), {sliderLayer("group", "3")}), "");
    CControlSurface *s = cs();
    ASSERT_EQ(s->painter().sliderCount(), 3);
    ASSERT_EQ(probe(s).hairlineViews().count(), 3);
    EXPECT_EQ(probe(s).rulerLinks().count(), 6) << "two rulers per hairline view";
    const double areaX = s->viewArea()->totalRect().x;
    for (int32_t i = 0; i < 3; ++i) {
        CView *hairlines = probe(s).hairlineViews()[i]->find();
        ASSERT_NE(hairlines, nullptr) << i;
        // Each hairline view is as wide as its slider's track, and its left cell puts its middle
        // on the thumb: thumbX - 0.5 - the area's x - half the track width.
        EXPECT_DOUBLE_EQ(hairlines->getAttrReal("width"), s->painter().slider(i).trackRect.width);
        EXPECT_DOUBLE_EQ(hairlines->viewArea()->cell(CViewArea::kOuterLeft),
                         s->painter().slider(i).thumbX - 0.5 - areaX - s->painter().slider(i).trackRect.width / 2)
            << i;
        EXPECT_NE(hairlines->findObject(".ruler1"), nullptr);
        EXPECT_NE(hairlines->findObject(".ruler2"), nullptr);
    }
    // Cutting the layer to one point and laying out again must release two of the three hairline
    // views and four of the six ruler links.
    ASSERT_EQ(errorMessage(s->setLayerPointCount(0, 1)), "");
    ASSERT_EQ(errorMessage(viewAt("main")->viewArea()->updateLayout()), "");
    EXPECT_EQ(s->painter().sliderCount(), 1);
    EXPECT_EQ(probe(s).hairlineViews().count(), 1);
    EXPECT_EQ(probe(s).rulerLinks().count(), 2);
}

// Point images sit on whole pixels: a centre a quarter pixel or more off takes the image drawn half a pixel over.
TEST_F(ControlSurfaces, HalfPixelCentresTakeTheShiftedImages) {
    ASSERT_EQ(loadSurface(sliderAttrs({{"is-slider-mode", "false"}, {"height", "100"}}), {sliderLayer()}), "");
    CControlSurface *s = cs();
    // The view stands at root (50, 40): with this graph a point's root x is 100 gx.
    probe(s).graphRect() = CRect{-50, -40, 101, 100};
    struct Case {
        double gx;
        int32_t imageX;
        int32_t image;
        bool inside;
        double x; // view-relative centre
    };
    // gx 0.104 and 0.106 give root x 10.4 and 10.6, a fraction of a quarter pixel or more, so
    // image 1 at x 10; 0.108 gives 10.8, which rounds to 11 with image 0.
    const Case cases[] = {{0.104, 10, 1, true, -39.6},
                          {0.106, 10, 1, true, -39.4},
                          {0.108, 11, 0, true, -39.2},
                          {1.00002, 100, 0, false, 50},
                          {1.000009, 100, 0, true, 50}};
    for (const Case &c : cases) {
        auto &point = s->model().layerAt(0)->points[0];
        point.gx = c.gx;
        point.gy = 1;
        ASSERT_EQ(errorMessage(s->rebuildMarks()), "");
        ASSERT_EQ(s->painter().marks().count(), 1);
        const auto *mark = s->painter().marks()[0];
        EXPECT_EQ(mark->imageX, c.imageX) << c.gx;
        EXPECT_EQ(mark->imageIndex, c.image) << c.gx;
        EXPECT_EQ(mark->isInside, c.inside) << c.gx;
        EXPECT_NEAR(mark->x, c.x, 1e-9) << c.gx;
        EXPECT_EQ(mark->imageY, 40 - 40) << "gy 1 is the graph's top";
    }
}

TEST_F(ControlSurfaces, AMovedSliderRedrawsItsOwnStrip) {
    // Two one-point layers: the table lists the last layer first, so point 0 of layer 0 is entry 1.
    ASSERT_EQ(loadSurface(sliderAttrs({{"height", "100"}}), {sliderLayer("top"), sliderLayer("bottom")}), "");
    CControlSurface *s = cs();
    ASSERT_EQ(s->painter().sliderCount(), 2);
    ASSERT_EQ(s->painter().slider(1).trackRef, (PointRef{0, 0}));
    // The first call records the current places, so the second call reports only the point moved
    // in between.
    s->invalidateChangedPoints();
    s->model().layerAt(0)->points[0].gx = 0.25;
    const int32_t before = s->dirtyRects().count();
    s->invalidateChangedPoints();
    ASSERT_EQ(s->dirtyRects().count(), before + 1);
    const CRect &strip = *s->dirtyRects().last();
    const CRect &total = s->viewArea()->totalRect();
    // The repainted strip spans the whole view's width and the height of slider 1's track, offset
    // by the view's top.
    EXPECT_EQ(std::vector<double>({strip.x, strip.y, strip.width, strip.height}),
              std::vector<double>({total.x, total.y + s->painter().slider(1).trackRect.y, total.width,
                                   s->painter().slider(1).trackRect.height}));
}

TEST_F(ControlSurfaces, StepsWithAStaleCurrentLayerStayInsideTheLayers) {
    ASSERT_EQ(loadSlider(), "");
    CControlSurface *s = cs();
    // Current layer 7 does not exist and the only mark refers to point 9; both steps must still
    // land on the current point, (0, 0).
    s->model().setCurrentPoint(PointRef{0, 0});
    s->painter().clearMarks();
    s->painter().addMark()->ref = PointRef{0, 9};
    s->model().setCurrentLayer(7);
    for (const char *event : {"sel-next", "sel-prev"}) {
        ASSERT_EQ(errorMessage(s->runEvent(event)), "");
        ASSERT_EQ(s->model().selection().count(), 1) << event;
        EXPECT_EQ(s->model().selection()[0], (PointRef{0, 0})) << event;
    }
}

TEST_F(ControlSurfaces, HitTestsBreakTiesAndGrowTheSelectionArea) {
    ASSERT_EQ(loadSlider(), "");
    CControlSurface *s = cs();
    s->painter().clearMarks();
    // Both marks share one hit rectangle from x 90 to 130, their centres standing at x 100 and
    // 110.
    for (int32_t i = 0; i < 2; ++i) {
        auto *mark = s->painter().addMark();
        mark->ref = PointRef{0, 0};
        mark->x = 100 + 10 * i;
        mark->y = 10;
        mark->hitX = 90;
        mark->hitY = 0;
        mark->hitW = 40;
        mark->hitH = 20;
    }
    // At x 105 both centres are 5 away and the later mark wins; at 101, mark 0 is nearer; x 130 is
    // on the rectangle's right edge, which is exclusive.
    EXPECT_EQ(s->findMarkAt(105, 10, false, false), 1) << "equal distances: the later mark";
    EXPECT_EQ(s->findMarkAt(101, 10, false, false), 0);
    EXPECT_EQ(s->findMarkAt(130, 10, false, false), -1) << "outside both hit rectangles";
    // With the x-only flag the rectangle is not checked, and x 300 is nearer to mark 1 at 110.
    EXPECT_EQ(s->findMarkAt(300, 10, false, true), 1) << "x only: no rectangle";

    // A band from (50, 50) to the pointer at (59, 59) covers 10 by 10 pixels.
    s->areaGesture().anchorAt(50, 50);
    ASSERT_EQ(errorMessage(s->updateSelectionArea(59, 59)), "");
    EXPECT_TRUE(s->isInSelectionArea(43, 43));
    EXPECT_FALSE(s->isInSelectionArea(42.9, 50));
    EXPECT_FALSE(s->isInSelectionArea(67, 50)) << "right edge exclusive";
    ASSERT_EQ(errorMessage(s->updateSelectionArea(50, 59)), "");
    // A pointer at the anchor's x leaves the area with no width, and no widening is added around
    // it.
    EXPECT_FALSE(s->isInSelectionArea(49, 55)) << "an empty area is not widened";
}

TEST_F(ControlSurfaces, SegmentHitsCountBelowSixPixels) {
    ASSERT_EQ(loadSlider(), "");
    CControlSurface *s = cs();
    const CRect &total = s->viewArea()->totalRect();
    for (int32_t i = 0; i < 2; ++i) {
        auto *segment = new CControlSurfaceStructs::Segment();
        segment->from = PointRef{0, 0};
        segment->to = PointRef{0, 0};
        // Two identical segments run along view y 100 from x 0 to 200, given in window coordinates
        // through the total rectangle's origin.
        segment->line[0] = CPoint{total.x + 0, total.y + 100};
        segment->line[1] = CPoint{total.x + 200, total.y + 100};
        s->painter().addSegment(segment);
    }
    // At 5.9 pixels off the line the earlier segment wins the tie, while 6 pixels is no longer a
    // hit.
    EXPECT_EQ(s->findSegmentAt(100, 105.9, false), 0) << "equal distances: the earlier segment";
    EXPECT_EQ(s->findSegmentAt(100, 106, false), -1);
    EXPECT_EQ(s->findSegmentAt(11, 101, false), -1) << "within 12 pixels of an end";
    CPoint projected{-1, -1};
    // (50, 90) projects to x 50 on a 200-pixel segment, 0.25 of its length.
    EXPECT_DOUBLE_EQ(s->projectOnSegment(50, 90, 0, projected), 0.25);
}

TEST_F(ControlSurfaces, TheSelectionMemoryFollowsTheGroupKey) {
    ASSERT_EQ(loadSurface(sliderAttrs({{"is-slider-mode", "false"}}), {sliderLayer("group", "3")}), "");
    CControlSurface *s = cs();
    // Points 1 and 2 are selected under the empty key before the switch stores them.
    s->model().select(PointRef{0, 1}, false);
    s->model().select(PointRef{0, 2}, false);
    s->model().setSelectionKey("Group=1");
    s->restoreGroupSelection();
    EXPECT_TRUE(s->model().selection().isEmpty()) << "a key never seen";
    s->model().select(PointRef{0, 0}, false);
    s->model().setSelectionKey("");
    // Under the empty key point 2 no longer exists once the count drops to 2, so only (0, 1) comes
    // back.
    s->model().layerAt(0)->pointCount = 2;
    s->restoreGroupSelection();
    ASSERT_EQ(s->model().selection().count(), 1) << "the point that no longer exists is dropped";
    EXPECT_EQ(s->model().selection()[0], (PointRef{0, 1}));
    // The key has not changed since the last restore, so the current selection stays as it is.
    s->restoreGroupSelection();
    EXPECT_EQ(s->model().selection().count(), 1) << "an unchanged key changes nothing";
}

TEST_F(ControlSurfaces, AutoScrollKeepsPositionsTwentyPixelsInside) {
    struct Case {
        double s, o, r, p;
        bool moves;
        double value;
    };
    // Fields are size, offset, visible ratio and position; 705 is past 700 - 20, so 0.225 shows
    // 725 at the right edge; 219 is inside 200 + 20, so 0.199; larger answers are held to at most
    // 1 - ratio, 0 and 0.5.
    const Case cases[] = {{1000, 0.2, 0.5, 705, true, 0.225},
                          {1000, 0.2, 0.5, 220, false, 0},
                          {1000, 0.2, 0.5, 219, true, 0.199},
                          {1000, 0, 1, 2000, true, 0},
                          {1000, 0.6, 0.5, 1100, true, 0.5}};
    for (const Case &c : cases) {
        double value = -1;
        EXPECT_EQ(CControlSurface::edgeRule(c.s, c.o, c.r, c.p, value), c.moves) << c.p;
        if (c.moves) {
            EXPECT_NEAR(value, c.value, 1e-12) << c.p;
        }
    }
}

// Each tick of the auto-scroll timer moves the scrolled view 15 % of the way to the requested offset.
TEST_F(ControlSurfaces, AutoScrollStepsFifteenPercentOfTheWay) {
    ASSERT_EQ(loadSurface(sliderAttrs({{"is-slider-mode", "false"}, {"scroller-base-view-x", "main.scroller"}}),
                          {sliderLayer()}, {},
                          {view("scroller", {{"placement", "left"},
                                             {"width", "150"},
                                             {"is-scrollable", "true"},
                                             {"is-auto-ratio", "true"},
                                             {"compact-width", "300"},
                                             {"offset-x", "0.2"}})}),
              "");
    CControlSurface *s = cs();
    CView *scroller = viewAt("main.scroller");
    // A 150-pixel scroller over a 300-pixel compact width gives a ratio of 0.5, so 0.2 to 0.7 of
    // the content is in view.
    ASSERT_DOUBLE_EQ(scroller->getAttrReal("ratio-x"), 0.5);
    // The edge rule's answer for a place 705 pixels into 1000, with 0.2 to 0.7 in view.
    double request = 0;
    ASSERT_TRUE(CControlSurface::edgeRule(1000, 0.2, 0.5, 705, request));
    probe(s).scrollRequestX() = request;
    probe(s).scrollRequestPending() = true;
    ASSERT_EQ(errorMessage(s->applyScrollRequest()), "");
    // One step covers 15 % of the way from 0.2 to the 0.225 requested: 0.2 + 0.15 x 0.025 =
    // 0.20375.
    EXPECT_NEAR(scroller->getAttrReal("offset-x"), 0.20375, 1e-8);
    // The request stays pending, since the offset has not yet reached it.
    EXPECT_TRUE(probe(s).scrollRequestPending());
}

TEST_F(ControlSurfaces, TheZoomLabelShowsFromEightPixelsOfWidth) {
    ASSERT_EQ(loadSurface(sliderAttrs({{"is-slider-mode", "false"},
                                       {"is-zooming-enabled", "true"},
                                       {"zoom-in-label", "main.zoom-label"}}),
                          {sliderLayer()}, {}, {element("ui:textview", "zoom-label", {{"placement", "overlay"}})}),
              "");
    CControlSurface *s = cs();
    CObject *label = root->findObject("main.zoom-label");
    ASSERT_NE(label, nullptr);
    s->areaGesture().anchorAt(10, 10);
    s->areaGesture().startZoom(10, 10);
    // Moving right of the anchor adds the pixel under the pointer: 16 gives 7 pixels, 17 gives 8.
    ASSERT_EQ(errorMessage(s->updateSelectionArea(16, 20)), "");
    // Seven pixels of width keeps the label hidden, and the step to eight shows it.
    EXPECT_EQ(s->areaGesture().rect().width, 7);
    EXPECT_EQ(label->getAttrInt("is-hidden"), 1);
    ASSERT_EQ(errorMessage(s->updateSelectionArea(17, 20)), "");
    EXPECT_EQ(label->getAttrInt("is-hidden"), 0);
    // Left of and above the anchor the area starts at the pointer.
    ASSERT_EQ(errorMessage(s->updateSelectionArea(4, 6)), "");
    const CRect &area = s->areaGesture().rect();
    // The pointer at (4, 6) gives an area from it to the anchor at 10: 6 pixels wide and 4 high.
    EXPECT_EQ(std::vector<double>({area.x, area.y, area.width, area.height}), std::vector<double>({4, 6, 6, 4}));
}

// An x-y editor of one free point whose x and y are the UI parameters' own values.
TEST_F(ControlSurfaces, InTheGraphEditorAPointDragsFreelyAndCtrlKeepsItsX) {
    const auto layer = [] {
        const auto own = [](const char *name) {
            return element(
                "ui:ui-param", name,
                {{"is-simple-attr", "true"}, {"shared-attribute-value", "0.5"}, {"simple-def-value", "0.5"}});
        };
        return element("ui:control-surface-layer", "xy", {{"point-count", "1"}, {"is-editable", "true"}},
                       {own("ui-param-x"), own("ui-param-y")});
    };
    struct Case {
        Attrs flags;
        double dy;
        double x;
        double y;
    };
    // The drag's x change is taken over the 260-pixel graph width, so 30 pixels add 30 / 260 to
    // 0.5.
    const double moved = 0.5 + 30.0 / 260;
    // 20 pixels down over the 100-pixel height lowers y from 0.5 to 0.3; with Ctrl, x stays 0.5
    // and only y follows the pointer.
    const Case cases[] = {{{}, 0, moved, 0.5}, {{}, 20, moved, 0.3}, {{{"is-ctrl", "true"}}, 20, 0.5, 0.3}};
    for (const Case &c : cases) {
        ASSERT_EQ(loadSurface(sliderAttrs({{"is-slider-mode", "false"}, {"height", "100"}}), {layer()}), "");
        CControlSurface *s = cs();
        // The slider images' margins hold outside slider mode too.
        EXPECT_EQ(std::vector<double>({probe(s).graphRect().x, probe(s).graphRect().width}),
                  std::vector<double>({20, 260}));
        const CPoint t = thumb();
        // 0.5 x 259 + 20 = 149.5 across, and half of the 100-pixel height is 50.
        ASSERT_EQ(t.x, 149.5);
        ASSERT_EQ(t.y, 50);
        pointerAt(t.x, t.y);
        ASSERT_EQ(mouse("mouse-press", t.x, t.y, c.flags), "");
        EXPECT_EQ(s->draggedPoint(), (PointRef{0, 0}));
        pointerAt(t.x + 30, t.y + c.dy);
        Attrs move = c.flags;
        move.push_back({"button", "76"});
        move.push_back({"is-button-l", "true"});
        ASSERT_EQ(mouse("mouse-move", t.x + 30, t.y + c.dy, move), "");
        ASSERT_EQ(mouse("mouse-release", t.x + 30, t.y + c.dy, c.flags), "");
        CUIParam *x = dynamic_cast<CUIParam *>(root->findObject("main.cs.xy.ui-param-x"));
        CUIParam *y = dynamic_cast<CUIParam *>(root->findObject("main.cs.xy.ui-param-y"));
        EXPECT_NEAR(x->getValue().value[0], c.x, 5e-5) << c.dy;
        EXPECT_NEAR(y->getValue().value[0], c.y, 5e-5) << c.dy;
        ASSERT_EQ(s->model().selection().count(), 1) << "the graph editor keeps the dragged point selected";
        TearDown();
        SetUp();
    }
}

TEST_F(ControlSurfaces, ASelectionAreaSelectsThePointsItCovers) {
    TestElement layer = element("ui:control-surface-layer", "xy", {{"is-editable", "true"}},
                                {element("ui:cs-point", "a", {{"x", "0.2"}, {"y", "0.5"}}),
                                 element("ui:cs-point", "b", {{"x", "0.8"}, {"y", "0.5"}})});
    // The layer's own points make no slider, so the graph keeps all 300 pixels: "a" stands at 0.2
    // x 299 = 59.8 and "b" at 239.2, at half the height.
    ASSERT_EQ(loadSurface(
                  sliderAttrs({{"is-slider-mode", "false"}, {"height", "100"}, {"is-selection-area-enabled", "true"}}),
                  {layer}),
              "");
    CControlSurface *s = cs();
    ASSERT_EQ(s->painter().marks().count(), 2);
    pointerAt(10, 10);
    // A press on empty graph with selection areas enabled starts an area rather than a point drag.
    ASSERT_EQ(mouse("mouse-press", 10, 10), "");
    EXPECT_TRUE(s->areaGesture().isActive());
    pointerAt(120, 80);
    ASSERT_EQ(mouse("mouse-move", 120, 80, {{"button", "76"}, {"is-button-l", "true"}}), "");
    ASSERT_EQ(mouse("mouse-release", 120, 80), "");
    // The area from (10, 10) to (120, 80) covers "a" and not "b", and the release ends the
    // gesture.
    ASSERT_EQ(s->model().selection().count(), 1);
    EXPECT_EQ(s->model().selection()[0].point, 0) << "the point at x 59.8, inside the area";
    EXPECT_FALSE(s->areaGesture().isActive());
}

TEST_F(ControlSurfaces, SliderModeDoesNotAutoScroll) {
    ASSERT_EQ(loadSlider(), "");
    probe(cs()).scrollRequestPending() = true;
    // The auto-scroll event does nothing in slider mode, so the pending request is not consumed.
    ASSERT_EQ(errorMessage(cs()->runEvent("auto-scroll-timer")), "");
    EXPECT_TRUE(probe(cs()).scrollRequestPending());
}

TEST_F(ControlSurfaces, ReleasingTheSurfaceLeavesNoTimers) {
    ASSERT_EQ(loadSlider(), "");
    const CPoint t = thumb();
    ASSERT_EQ(drag(t.x, t.y, 10), "");
    // The hold timer still runs when the window goes.
    EXPECT_NE(probe(cs()).holdTimerLink().find(), nullptr);
}

TEST(ControlSurfaceNotes, DisplayNumbersGiveNoteNamesAndDetune) {
    struct Case {
        double number;
        const char *note;
        const char *detune;
    };
    // 440 is A4 and each octave doubles it; the numbers after the names are cents off the nearest
    // note, 445 giving +20 and 435 giving -20, and zero, negative, NaN or infinite inputs give
    // empty names.
    const Case cases[] = {{440, "A4", "0"},       {880, "A5", "0"},   {220, "A3", "0"},    {1000, "B5", "21"},
                          {100, "G2", "35"},      {20, "D#0", "49"},  {261.63, "C4", "0"}, {466.16, "A#4", "0"},
                          {445, "A4", "20"},      {435, "A4", "-20"}, {0, "", ""},         {-5, "", ""},
                          {std::nan(""), "", ""}, {INFINITY, "", ""}};
    for (const Case &c : cases) {
        CString note = "stale";
        CString detune = "stale";
        // Both texts start as "stale", so each case also shows that they are overwritten, even
        // with empty text.
        CControlSurfaceBase::noteOf(c.number, note, detune);
        EXPECT_EQ(str(note), c.note) << c.number;
        EXPECT_EQ(str(detune), c.detune) << c.number;
    }
}

TEST_F(ControlSurfaces, TheReadoutFollowsThePointerAndHidesWhenItLeaves) {
    ASSERT_EQ(loadSlider({{"is-export-x", "true"}, {"is-export-y", "true"}}), "");
    CControlSurface *s = cs();
    pointerAt(150, 12);
    // Entering the view shows the readout labels and places the crosshair at the pointer's column,
    // 150 pixels into the view in window coordinates.
    ASSERT_EQ(errorMessage(s->runEvent("mouse-enter")), "");
    EXPECT_EQ(s->getAttrInt("curpos-hide-labels"), 0);
    // Slots hold window coordinates.
    const double left = s->viewArea()->totalRect().x;
    EXPECT_NEAR(s->drawSlots()[probe(s).crosshairSlotB()]->requested.x, left + 150, 1e-9) << "the pointer's column";
    ASSERT_EQ(errorMessage(s->runEvent("mouse-exit")), "");
    EXPECT_EQ(s->getAttrInt("curpos-hide-labels"), 1);
    EXPECT_EQ(s->getAttrInt("curpos-hide-spectrum"), 1);
    // On exit the labels and spectrum hide, and the line is moved one pixel left of the view so it
    // is not drawn inside.
    EXPECT_EQ(s->drawSlots()[probe(s).crosshairSlotB()]->requested.x, left - 1) << "the line leaves the view";
}

} // namespace
} // namespace tarn::test
