// The knob against an engine in the same process: the frame that shows the value, the radial scale, presses
// in the zones, linear and radial drags, resets, the wheel, the scale labels, linked knobs, multichange, and
// the end of a gesture when the knob is released, cancelled or disabled.
#include "UI/Controls/CKnob.h"

#include "Support/DrawnImageSet.h"
#include "Support/ScratchFolder.h"
#include "Support/TemplateElement.h"
#include "Support/UIParamEngine.h"
#include "Support/ViewTree.h"
#include "Support/WindowTree.h"

#include "Platform/Cursor.h"
#include "UI/CUIParam.h"
#include "UI/CValueList.h"
#include "UI/CViewArea.h"
#include "UI/CWindowSharedData.h"
#include "UI/Controls/CKnobLabels.h"
#include "UI/Controls/CUIParamController.h"

#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <string>
#include <vector>

namespace tarn::test {
namespace {

using Names = std::vector<std::string>;

// A knob of the editor's main panel: 70 x 74, centre (35, 33.3), radii 18.9 and 30.8.
constexpr double kCenterX = 35.0;
// 74 x 0.45 = 33.3, and 70 x 0.5 = 35 for x; the radii 18.9 and 30.8 are 0.27 and 0.44 of the
// width 70.
constexpr double kCenterY = 33.3;

// radial sets the global "radial-knob-mode" and labels sets "show-knob-labels".
struct Settings {
    bool radial = false;
    bool labels = true;
};

class Knob : public UIParamEngine {
protected:
    void SetUp() override {
        UIParamEngine::SetUp();
        registerViewTestTypes();
    }

    // Each knob gets its own parameter bridged to ui.<bridgeName>, a controller with sensitivity 1
    // and a labels overlay with an empty scale. The zone runs clockwise from 0.89 to 0.60 of a
    // turn, a span of 1 - 0.89 + 0.60 = 0.71.
    static TestElement knob(const char *name, const char *bridgeName, Attrs more = {}) {
        Attrs attrs = {{"width", "70"},          {"height", "74"},
                       {"center-x", "0.5"},      {"center-y", "0.45"},
                       {"inner-radius", "0.27"}, {"outer-radius", "0.44"},
                       {"zone-start", "0.89"},   {"zone-end", "0.60"},
                       {"image-set", "ui.pics"}, {"active-audio-groups", "ui.active"}};
        // The extra attributes come after the defaults, adding keys such as "linked-knob" or
        // "knob-multichange".
        attrs.insert(attrs.end(), more.begin(), more.end());
        return view(
            name, {{"placement", "inline"}, {"width", "70"}, {"height", "74"}},
            {element("ui:knob", "knob-base", attrs,
                     {uiParam("ui-param", {{"bridge", std::string("ui.") + bridgeName}}),
                      element("ui:ui-param-controller", "ui-param-controller",
                              {{"ui-param", "^ui-param"}, {"sensitivity", "1"}, {"active-audio-groups", "ui.active"}}),
                      element("ui:knob-labels", "knob-labels",
                              {{"knob-labels-label-tag", "ui:knob-labels-label"},
                               {"placement", "overlay"},
                               {"width", "70"},
                               {"height", "74"}},
                              {element("ui:value-list-manual", "scale")})})});
    }

    // Two knobs side by side in "ui.main": "a" on the gain, "b" on the frequency.
    std::string open(Settings settings = {}, Attrs moreA = {}, std::vector<TestElement> extra = {}) {
        // 85 frames numbered 0 to 84, so a value in 0..1 maps onto frame indices 0 to 84.
        DrawnImageSet set;
        for (int32_t i = 0; i < 85; ++i)
            set.addSolid(i, 2, 2);
        set.range("", 0, 84);
        const std::string file = (scratch / "knob.is").string();
        if (std::string written = set.writeTo(file); !written.empty())
            return written;
        std::vector<TestElement> panel = {knob("a", "gain", moreA), knob("b", "freq")};
        for (TestElement &e : extra)
            panel.push_back(std::move(e));
        // Both precision settings are 0, which is where one pixel of drag is worth 0.05 and one
        // wheel step 0.2 in the tests below.
        std::string result = openEditor(
            {element("test:dynamic-palette", "palette"), element("ui:window-shared-data", "window-shared-data"),
             element("core:object", "global-settings",
                     {{"drag-precision", "0"},
                      {"mouse-wheel-precision", "0"},
                      {"radial-knob-mode", settings.radial ? "1" : "0"},
                      {"show-knob-labels", settings.labels ? "1" : "0"}}),
             element("imageset", "pics", {{"file", file}}),
             templateElement("ui:knob-labels-label", "ui:textview", element("ui:textview", "")),
             element("ui:value-list-manual", "active"),
             view("main", {{"is-root-view", "true"}, {"width", "400"}, {"height", "300"}}, std::move(panel))});
        if (!result.empty())
            return result;
        a = knobAt("a");
        b = knobAt("b");
        shared = dynamic_cast<CWindowSharedData *>(editor->findObject("ui.window-shared-data"));
        // The cursor starts at a known point, because moveBy moves relative to wherever it
        // currently is.
        moveCursor(shared, 300, 300);
        // A layout pass gives the knob its size, from which centre and radii are derived.
        return errorMessage(dynamic_cast<CView *>(editor->findObject("ui.main"))->viewArea()->updateLayout());
    }

    CKnob *knobAt(const char *name) {
        return dynamic_cast<CKnob *>(editor->findObject((std::string("ui.main.") + name + ".knob-base").c_str()));
    }
    // Flags arrive as text, so "true" or "1" are parsed by the attribute value itself.
    static CAttrMap mouse(double x, double y, Attrs flags = {}) {
        CAttrMap params;
        params.findOrInsert("x")->value.setReal(x);
        params.findOrInsert("y")->value.setReal(y);
        for (const auto &[name, value] : flags)
            params.findOrInsert(name.c_str())->value.setFromText(CString(value.c_str()));
        return params;
    }
    // "mouse-press-r" can be passed as the event to press with the right button.
    std::string press(CKnob *k, double x, double y, Attrs flags = {}, const char *event = "mouse-press") {
        CAttrMap params = mouse(x, y, std::move(flags));
        return errorMessage(k->runEvent(event, params));
    }
    // The pointer moves by dy (negative: up) and the knob hears it with the left button.
    std::string moveBy(CKnob *k, double dy, Attrs flags = {{"button", "76"}}) {
        moveCursor(shared, shared->hid.x, shared->hid.y + dy);
        CAttrMap params = mouse(kCenterX, kCenterY, std::move(flags));
        return errorMessage(k->runEvent("mouse-move", params));
    }
    std::string release(CKnob *k) { return errorMessage(k->runEvent("mouse-release")); }
    // One edit gesture, so the value reaches the knob through the parameter's echo, as a host
    // change would.
    void preset(CKnob *k, double v) {
        CUIParam *p = k->uiParam();
        p->beginEdit(false, -1, nullptr);
        CUIParamValue value = record(v);
        p->setNormalizedValue(k->element(), &value);
        p->endEdit();
    }
    // Reads the first component of the normalized value for the knob's own element.
    double value(CKnob *k) { return k->uiParam()->getNormalizedValue(k->element()).value[0]; }

    ScratchFolder scratch;
    CKnob *a = nullptr;
    CKnob *b = nullptr;
    CWindowSharedData *shared = nullptr;
};

TEST_F(Knob, TheGeometryFollowsTheViewAndTheFrameFollowsTheValue) {
    ASSERT_EQ(open(), "");
    EXPECT_NEAR(a->centerX(), kCenterX, 1e-4);
    EXPECT_NEAR(a->centerY(), kCenterY, 1e-4);
    EXPECT_NEAR(a->innerRadius(), 18.9, 1e-4);
    EXPECT_NEAR(a->outerRadius(), 30.8, 1e-4);
    struct Case {
        double value;
        int32_t frame;
    };
    // The frame is the value times 84 rounded to the nearest: 0.5 gives 42, 0.506 gives 42.504 and
    // so 43, and 0.1 gives 8.4 and so 8.
    for (const Case c : {Case{0.5, 42}, Case{0.506, 43}, Case{0.0, 0}, Case{1.0, 84}, Case{0.1, 8}}) {
        preset(a, c.value);
        EXPECT_NEAR(a->displayedValue(), c.value, 1e-12) << "the echo reached the knob";
        EXPECT_EQ(a->frameIndex(), c.frame) << c.value;
    }
}

TEST_F(Knob, TheRadialScaleRunsClockwiseFromZoneStartToZoneEnd) {
    ASSERT_EQ(open(), "");
    struct Case {
        const char *where;
        double x;
        double y;
        double value;
    };
    // Measured in turns clockwise from the left: left is 0, up 0.25, right 0.5, down 0.75. From
    // the start at 0.89, left is 0.11 into the 0.71 span and up is 0.36. Straight down lies
    // outside the zone, 0.14 from the start and 0.15 from the end, so it takes 0; a little to the
    // right is nearer the end and takes 1.
    const std::vector<Case> cases = {
        {"left", 0.0, kCenterY, 0.11 / 0.71},
        {"up", kCenterX, 0.0, 0.36 / 0.71},
        {"right", 70.0, kCenterY, 0.61 / 0.71},
        {"straight down, nearer the start", kCenterX, 70.0, 0.0},
        {"down and a little right, nearer the end", kCenterX + 10.0, 70.0, 1.0},
    };
    for (const Case &c : cases)
        EXPECT_NEAR(a->radialValue(c.x, c.y), c.value, 1e-9) << c.where;
    // The same three points as decimals.
    EXPECT_NEAR(a->radialValue(0.0, kCenterY), 0.155, 5e-4);
    EXPECT_NEAR(a->radialValue(kCenterX, 0.0), 0.507, 5e-4);
    EXPECT_NEAR(a->radialValue(70.0, kCenterY), 0.859, 5e-4);
}

TEST_F(Knob, ALinearDragChangesTheParameterInOneHostEditAndUndoEntry) {
    ASSERT_EQ(open(), "");
    preset(a, 0.5);
    const size_t entries = history().size();
    host.log.clear();
    // Every press below lands on the centre, inside the inner radius, which starts a linear drag.
    ASSERT_EQ(press(a, kCenterX, kCenterY), "");
    EXPECT_EQ(a->dragMode(), CKnob::kDragLinear);
    // 4 pixels up at 0.05 each: 0.5 becomes 0.7, frame 0.7 x 84 = 58.8, shown as 59.
    ASSERT_EQ(moveBy(a, -4), "");
    EXPECT_NEAR(value(a), 0.7, 1e-9);
    EXPECT_NEAR(a->displayedValue(), 0.7, 1e-9);
    EXPECT_EQ(a->frameIndex(), 59);
    // 16 more pixels would reach 1.5; the value stops at 1.
    ASSERT_EQ(moveBy(a, -16), "");
    EXPECT_EQ(value(a), 1.0);
    ASSERT_EQ(release(a), "");
    EXPECT_EQ(a->dragMode(), CKnob::kDragNone);
    // Two moves still make a single begin and end pair toward the host.
    EXPECT_EQ(host.log, (Names{"begin plugin.modMain.gain 0 0", "end plugin.modMain.gain 0 0"}));
    EXPECT_EQ(history().size(), entries + 1);
    ASSERT_EQ(moveBy(a, 10), "");
    EXPECT_EQ(value(a), 1.0) << "moves after the release do nothing";
}

TEST_F(Knob, WherePressesLandDecidesTheGesture) {
    using Point = std::function<std::pair<double, double>(CKnob *)>;
    // Points are taken from the knob's own geometry so they follow the view's size.
    const Point centre = [](CKnob *k) { return std::make_pair(k->centerX(), k->centerY()); };
    const Point onInner = [](CKnob *k) { return std::make_pair(k->centerX(), k->centerY() - k->innerRadius()); };
    const Point inRing = [](CKnob *k) { return std::make_pair(k->centerX() + 25.0, k->centerY()); };
    const Point onOuter = [](CKnob *k) { return std::make_pair(k->centerX(), k->centerY() - k->outerRadius()); };
    const Point innerUp = [](CKnob *k) { return std::make_pair(k->centerX(), k->centerY() - 10.0); };
    const Point corner = [](CKnob *) { return std::make_pair(0.0, 0.0); };
    struct Case {
        const char *what;
        bool radial;
        Point point;
        Attrs flags;
        int32_t mode;
        double valueAfter;
    };
    // A point exactly on the inner radius already counts as the ring, while one exactly on the
    // outer radius is outside and starts nothing. The ring starts a radial drag only in radial
    // mode, and then jumps straight to the pointer's angle. A level meter may start a linear drag
    // from outside; a double click starts no drag and sets 0.1.
    const std::vector<Case> cases = {
        {"inner zone", false, centre, {}, CKnob::kDragLinear, 0.5},
        {"on the inner radius: the ring", true, onInner, {}, CKnob::kDragRadial, 0.36 / 0.71},
        {"ring without radial mode", false, inRing, {}, CKnob::kDragLinear, 0.5},
        {"ring with radial mode", true, inRing, {}, CKnob::kDragRadial, 0.61 / 0.71},
        {"inner zone with radial mode", true, innerUp, {}, CKnob::kDragLinear, 0.5},
        {"on the outer radius", false, onOuter, {}, CKnob::kDragNone, 0.5},
        {"outside, from a level meter", false, corner, {{"is-from-level-meter", "true"}}, CKnob::kDragLinear, 0.5},
        {"double click", false, centre, {{"is-double-click", "true"}}, CKnob::kDragNone, 0.1},
    };
    for (const Case &c : cases) {
        // A new editor for each case, since the radial setting is read from the global settings at
        // open time.
        ASSERT_EQ(open({c.radial, true}), "");
        preset(a, 0.5);
        const auto [x, y] = c.point(a);
        ASSERT_EQ(press(a, x, y, c.flags), "") << c.what;
        EXPECT_EQ(a->dragMode(), c.mode) << c.what;
        EXPECT_NEAR(value(a), c.valueAfter, 1e-9) << c.what;
        ASSERT_EQ(release(a), "");
        releaseObject(editor);
        editor = nullptr;
    }
}

// The press lands in the ring at (62, 33.3), 27 from the centre; the move to the left edge takes
// the angle of the event's coordinates, 0.11 of the 0.71 span.
TEST_F(Knob, ARadialDragFollowsThePointersAngle) {
    ASSERT_EQ(open({true, true}), "");
    preset(a, 0.5);
    ASSERT_EQ(press(a, 70.0 - 8.0, kCenterY), "");
    CAttrMap params = mouse(5.0, kCenterY, {{"button", "76"}});
    ASSERT_EQ(errorMessage(a->runEvent("mouse-move", params)), "");
    EXPECT_NEAR(value(a), 0.11 / 0.71, 1e-9);
    ASSERT_EQ(release(a), "");
}

// One wheel step up gives 0.5 + 0.2 = 0.7 on "a" alone; with Ctrl a step down brings "a" back to
// 0.5 and takes the linked "b" from 0.25 to 0.05.
TEST_F(Knob, TheWheelStepsTheValueAndCtrlStepsTheLinkedKnobsToo) {
    ASSERT_EQ(open({}, {{"linked-knob", "^b"}}), "");
    preset(a, 0.5);
    preset(b, 0.25);
    CAttrMap wheel = mouse(kCenterX, kCenterY, {{"delta", "1"}});
    ASSERT_EQ(errorMessage(a->runEvent("mouse-wheel", wheel)), "");
    EXPECT_NEAR(value(a), 0.7, 1e-9);
    EXPECT_NEAR(value(b), 0.25, 1e-9);
    CAttrMap both = mouse(kCenterX, kCenterY, {{"delta", "-1"}, {"is-ctrl", "true"}});
    ASSERT_EQ(errorMessage(a->runEvent("mouse-wheel", both)), "");
    EXPECT_NEAR(value(a), 0.5, 1e-9);
    EXPECT_NEAR(value(b), 0.05, 1e-9);
}

// Entering the knob switches the labels' "show" state only when the global setting is on; leaving
// always switches it off.
TEST_F(Knob, TheLabelsShowWhileThePointerIsOverTheKnobWhenTheSettingIsOn) {
    for (const bool setting : {true, false}) {
        ASSERT_EQ(open({false, setting}), "");
        auto *labels = dynamic_cast<CKnobLabels *>(editor->findObject("ui.main.a.knob-base.knob-labels"));
        ASSERT_NE(labels, nullptr);
        ASSERT_EQ(errorMessage(a->runEvent("mouse-enter")), "");
        EXPECT_EQ(labels->isStateActive("show"), setting);
        EXPECT_FALSE(a->isStateActive("hover")) << "the knob's handler replaces the view's";
        ASSERT_EQ(errorMessage(a->runEvent("mouse-exit")), "");
        EXPECT_FALSE(labels->isStateActive("show"));
        releaseObject(editor);
        editor = nullptr;
    }
}

// The list also names the knob itself and a name that does not exist; the load still succeeds and
// only "b" follows.
TEST_F(Knob, CtrlOrTheRightButtonDrivesTheLinkedKnobs) {
    ASSERT_EQ(open({}, {{"linked-knob", "^b ^a ^missing"}}), "");
    preset(a, 0.5);
    preset(b, 0.5);
    const size_t entries = history().size();
    ASSERT_EQ(press(a, kCenterX, kCenterY, {}, "mouse-press-r"), "");
    EXPECT_TRUE(a->isLinkedDragActive());
    EXPECT_EQ(b->dragMode(), CKnob::kDragLinear);
    // Both knobs gain 0.2 for 4 pixels up.
    ASSERT_EQ(moveBy(a, -4, {{"button", "82"}}), "");
    EXPECT_NEAR(value(a), 0.7, 1e-9);
    EXPECT_NEAR(value(b), 0.7, 1e-9) << "the follower moves with the leader";
    // With Ctrl the follower runs the other way from where it stood: "a" goes 0.7 to 0.8, "b" goes
    // 0.7 to 0.6.
    ASSERT_EQ(moveBy(a, -2, {{"button", "82"}, {"is-ctrl", "true"}}), "");
    EXPECT_NEAR(value(a), 0.8, 1e-9);
    EXPECT_NEAR(value(b), 0.6, 1e-9) << "Ctrl turns the follower's direction, from where it was";
    ASSERT_EQ(errorMessage(a->runEvent("mouse-release-r")), "");
    EXPECT_EQ(b->dragMode(), CKnob::kDragNone);
    EXPECT_FALSE(a->isLinkedDragActive());
    // Three entries: the leader's whole gesture, and the follower's split at the point where Ctrl
    // turned it.
    EXPECT_EQ(history().size(), entries + 3) << "the leader's gesture, and the follower's before and after the turn";

    // Without Ctrl the left button drags alone.
    ASSERT_EQ(press(a, kCenterX, kCenterY), "");
    EXPECT_EQ(b->dragMode(), CKnob::kDragNone);
    ASSERT_EQ(moveBy(a, 2), "");
    EXPECT_NEAR(value(b), 0.6, 1e-9);
    ASSERT_EQ(release(a), "");
}

// Five entries go into the active-groups list, but only three items appear: the entries "One" and
// "a;b;c" make none.
TEST_F(Knob, AltShowsTheValuesOfTheActiveGroupsAndDragsThemAlong) {
    std::vector<TestElement> extra = {templateElement("multichange-item", "test:probe-view", view("")),
                                      view("multi",
                                           {{"multichange-item-tag", "multichange-item"}, {"placement", "overlay"}},
                                           {view("items", {{"placement", "inline"}})})};
    ASSERT_EQ(open({}, {{"knob-multichange", "ui.main.multi"}}, std::move(extra)), "");
    CStringList groups;
    for (const char *item : {"Main;1", "Side;3", "Odd;x", "One", "a;b;c"})
        groups.add(CString(item));
    ASSERT_EQ(errorMessage(dynamic_cast<CValueList *>(editor->findObject("ui.active"))->setValues(groups)), "");
    preset(a, 0.5);
    CUIParam *p = a->uiParam();
    p->beginEdit(false, -1, nullptr);
    CUIParamValue v = record(0.2);
    // The value at element 0, group 2, is set to 0.2, apart from the 0.5 preset on the knob's own
    // element.
    p->setNormalizedValue(0, &v, 2);
    p->endEdit();

    ASSERT_EQ(press(a, kCenterX, kCenterY, {{"is-alt", "true"}}), "");
    EXPECT_TRUE(a->isMultichangeShown());
    EXPECT_TRUE(a->controller()->isMultichange);
    CObject *items = editor->findObject("ui.main.multi.items");
    ASSERT_EQ(items->getChildCount(), 3);
    Names shown;
    for (int32_t i = 0; i < 3; ++i)
        shown.push_back(str(items->getChild(i)->getAttrString("group-name")) + "=" +
                        str(items->getChild(i)->getAttrString("value")));
    // Side shows 2 while Main and Odd show 5, the same as the knob's own 0.5.
    EXPECT_EQ(shown, (Names{"Main=5", "Side=2", "Odd=5"})) << "an unparsed group shows the current one";
    ASSERT_EQ(moveBy(a, -2), "");
    EXPECT_NEAR(value(a), 0.6, 1e-9);
    // Two pixels up move "a" from 0.5 to 0.6 and, in the same drag, the group at (0, 2) from 0.2
    // to 0.3.
    EXPECT_NEAR(p->getNormalizedValue(0, 2).value[0], 0.3, 1e-9) << "the listed group moves along";
    ASSERT_EQ(release(a), "");
    EXPECT_FALSE(a->isMultichangeShown());
    EXPECT_FALSE(a->controller()->isMultichange);
}

// A gesture ends however the knob stops taking input: the pointer comes back, the edit reaches the host and
// the undo history, and the next press starts afresh.
TEST_F(Knob, AGestureEndsWhenTheKnobIsReleasedCancelledOrDisabledMeanwhile) {
    struct Case {
        const char *how;
        std::function<std::string(CKnob *)> stop;
    };
    // Four ways to stop: disabling the knob, setting a negative element, disabling an ancestor and
    // then releasing, and cancelling. With the ancestor, the gesture keeps running until the
    // release.
    const std::vector<Case> cases = {
        {"disabled by its attribute", [](CKnob *k) { return errorMessage(k->setAttr("is-disabled", "true", true)); }},
        {"a negative element", [](CKnob *k) { return errorMessage(k->setAttr("element", "-1", true)); }},
        {"an ancestor disabled, then released",
         [this](CKnob *k) {
             std::string e = errorMessage(editor->findObject("ui.main.a")->setAttr("is-disabled", "true", true));
             EXPECT_NE(k->dragMode(), CKnob::kDragNone) << "the gesture still runs";
             return e.empty() ? release(k) : e;
         }},
        {"cancelled", [](CKnob *k) { return errorMessage(k->runEvent("mouse-cancel")); }},
    };
    for (const Case &c : cases) {
        ASSERT_EQ(open(), "");
        preset(a, 0.5);
        const size_t entries = history().size();
        host.log.clear();
        // The drag hides the cursor by one step, so the count read here must come back once the
        // gesture ends.
        const int32_t cursorShown = platform::cursorDisplayCount();
        ASSERT_EQ(press(a, kCenterX, kCenterY), "");
        ASSERT_EQ(moveBy(a, -4), "");
        EXPECT_EQ(platform::cursorDisplayCount(), cursorShown - 1) << c.how;
        ASSERT_EQ(c.stop(a), "") << c.how;
        EXPECT_EQ(a->dragMode(), CKnob::kDragNone) << c.how;
        EXPECT_FALSE(a->controller()->isDragging()) << c.how;
        EXPECT_EQ(platform::cursorDisplayCount(), cursorShown) << c.how << ": the cursor is shown again";
        // Whatever stops it, the gesture ends with one begin and end pair to the host, one undo
        // entry and an edit nesting of 0.
        EXPECT_EQ(host.log, (Names{"begin plugin.modMain.gain 0 0", "end plugin.modMain.gain 0 0"})) << c.how;
        EXPECT_EQ(history().size(), entries + 1) << c.how;
        EXPECT_EQ(a->uiParam()->getEditNesting(), 0) << c.how;
        releaseObject(editor);
        editor = nullptr;
    }
}

TEST_F(Knob, ADisabledKnobIgnoresPressesAndTheWheel) {
    ASSERT_EQ(open(), "");
    preset(a, 0.5);
    // A negative element disables the knob; element 0 enables it again.
    ASSERT_EQ(errorMessage(a->setAttr("element", "-1", true)), "");
    EXPECT_TRUE(a->isDisabled());
    ASSERT_EQ(press(a, kCenterX, kCenterY), "");
    EXPECT_EQ(a->dragMode(), CKnob::kDragNone);
    CAttrMap wheel = mouse(kCenterX, kCenterY, {{"delta", "1"}});
    ASSERT_EQ(errorMessage(a->runEvent("mouse-wheel", wheel)), "");
    ASSERT_EQ(errorMessage(a->setAttr("element", "0", true)), "");
    EXPECT_FALSE(a->isDisabled());
    // Neither the press nor the wheel changed the value while it was disabled.
    EXPECT_NEAR(value(a), 0.5, 1e-9);
}

TEST_F(Knob, AKnobWithoutItsControllerFailsToLoad) {
    TestElement lone = element("ui:knob", "lone", {}, {uiParam("ui-param", {{"bridge", "ui.gain"}})});
    const std::string result =
        openEditor({element("test:dynamic-palette", "palette"), element("ui:window-shared-data", "window-shared-data"),
                    view("main", {{"is-root-view", "true"}}, {std::move(lone)})});
    // The controller is looked up at load time, so a knob without one fails to load, with a
    // message naming ".ui-param-controller".
    EXPECT_NE(result.find("Unable to find object '.ui-param-controller'"), std::string::npos) << result;
}

} // namespace
} // namespace tarn::test
