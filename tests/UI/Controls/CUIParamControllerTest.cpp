// The UI-parameter controller against an engine in the same process: linear and scaling drags with the
// pointer, end-stop tracking, discrete snapping and wheel steps, multichange over groups, leaders, resets,
// the scaling events, the update timer and the closing of gestures.
#include "UI/Controls/CUIParamController.h"

#include "Support/TemplateElement.h"
#include "Support/UIParamEngine.h"
#include "Support/ViewTree.h"
#include "Support/WindowTestSupport.h"
#include "Support/WindowTree.h"

#include "UI/CUIParam.h"
#include "UI/CValueList.h"
#include "UI/CWindowSharedData.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarn::test {
namespace {

using Names = std::vector<std::string>;

// Fixture holding one editor per test or per case: open() builds the tree and caches the
// controller "ctl", its parameter p and the shared window data, and cases that reopen release the
// editor and null it so the next open() starts from a fresh tree.
class UIParamController : public UIParamEngine {
protected:
    void SetUp() override {
        ensureWindowClasses();
        UIParamEngine::SetUp();
        registerViewTestTypes();
    }

    // "steps" moves in whole steps over 0 .. 4, "octave" over -2 .. 2.
    std::vector<TestElement> moreParams() override {
        // Both ranges span four plain units, so one unit is 0.25 normalised; the defaults 2 and 0
        // both sit at 0.5, the start the discrete cases use.
        return {number("steps", "Steps", "0", "4", "2", false, "step"),
                number("octave", "Octave", "-2", "2", "0", false, "step")};
    }

    // A root view "ui.main" holding an owner with the UI parameters "p" (on the bridge given) and "names" (the
    // three elements of the group names), and the controllers "ctl" and "follower" on them.
    std::string open(const char *bridgeName = "gain", Attrs controller = {}) {
        // With drag precision 0 in the global settings below and sensitivity 1, a pixel is worth
        // the 0.05 the tests assume; "ui.active" is the value list that multichange reads its
        // groups from, and the timer tag names the "core:timer" template declared in the tree.
        Attrs ctl = {{"ui-param", "ui.main.owner.p"},
                     {"sensitivity", "1"},
                     {"active-audio-groups", "ui.active"},
                     {"timer-tag", "core:timer"}};
        // Caller attributes come after the defaults; the last test relies on its "ui-param"
        // winning over the default one.
        ctl.insert(ctl.end(), controller.begin(), controller.end());
        // p and q both bridge to this path, so the follower on q and the controller on p move the
        // same engine value.
        const std::string path = std::string("ui.") + bridgeName;
        // "follower" gets sensitivity 3 so that taking the leader's sensitivity shows, "scaler"
        // drives the three-element "names" parameter, and all precisions are 0 so drag and wheel
        // steps have fixed sizes.
        std::string result = openEditor(
            {templateElement("core:timer", "core:timer", element("core:timer", "")),
             element("test:dynamic-palette", "palette"), element("ui:window-shared-data", "window-shared-data"),
             element("core:object", "global-settings",
                     {{"drag-precision", "0"}, {"mouse-wheel-precision", "0"}, {"shift-key-precision", "0"}}),
             bridge("names", "group-names"), bridge("steps", "steps"), bridge("octave", "octave"),
             element("ui:value-list-manual", "active"),
             view("main", {{"is-root-view", "true"}, {"width", "400"}, {"height", "300"}},
                  {element("test:param-owner", "owner", {},
                           {uiParam("p", {{"bridge", path}}), uiParam("q", {{"bridge", path}}),
                            uiParam("names", {{"bridge", "ui.names"}})}),
                   element("ui:ui-param-controller", "ctl", ctl),
                   element("ui:ui-param-controller", "follower",
                           {{"ui-param", "ui.main.owner.q"}, {"sensitivity", "3"}}),
                   element("ui:ui-param-controller", "scaler",
                           {{"ui-param", "ui.main.owner.names"}, {"sensitivity", "1"}})})});
        // These lookups run even when the open failed; callers check the returned error text
        // before using them.
        ctl_ = controllerAt("ctl");
        p = paramAt("ui.main.owner.p");
        shared = dynamic_cast<CWindowSharedData *>(editor->findObject("ui.window-shared-data"));
        // The cursor starts at (200, 150) so that move() steps from known coordinates; shared is
        // null if the tree failed to load.
        if (shared != nullptr)
            moveCursor(shared, 200, 150);
        return result;
    }

    // Null when the name is missing or is not a controller.
    CUIParamController *controllerAt(const char *name) {
        return dynamic_cast<CUIParamController *>(editor->findObject((std::string("ui.main.") + name).c_str()));
    }
    // Moves the pointer by dy pixels (negative: up) and lets the controller follow.
    void move(double dy, bool endStop = false, CUIParamController *c = nullptr) {
        // The move is relative to the current pointer, so successive calls add up within one
        // gesture; the drag goes to ctl_ unless another controller is given.
        moveCursor(shared, shared->hid.x, shared->hid.y + dy);
        (c != nullptr ? c : ctl_)->drag(false, false, endStop);
    }
    // Sets normalised values of a UI parameter outside any controller gesture, one group after the other.
    void preset(CUIParam *param, std::vector<double> values, int32_t group = -1) {
        // One edit bracket around all elements keeps the preset apart from the gesture the test
        // then measures; element e gets values[e], and the group is passed on as given.
        param->beginEdit(false, -1, nullptr);
        for (size_t e = 0; e < values.size(); ++e) {
            CUIParamValue v = record(values[e]);
            param->setNormalizedValue(static_cast<int32_t>(e), &v, group);
        }
        param->endEdit();
    }
    double value(CUIParam *param, int32_t element = 0, int32_t group = -1) {
        // First component of the element's normalised value in the given group.
        return param->getNormalizedValue(element, group).value[0];
    }
    void setActiveGroups(std::vector<const char *> items) {
        // Fills the manual list "ui.active" that the controller's active-audio-groups names; a
        // failed ASSERT returns only from this helper, so the test goes on.
        CStringList list;
        for (const char *item : items)
            list.add(CString(item));
        ASSERT_EQ(errorMessage(dynamic_cast<CValueList *>(editor->findObject("ui.active"))->setValues(list)), "");
    }

    // Null until open() has run.
    CUIParamController *ctl_ = nullptr;
    CUIParam *p = nullptr;
    CWindowSharedData *shared = nullptr;
};

TEST_F(UIParamController, ALinearDragFollowsThePointerAndBecomesOneHostEditAndUndoEntry) {
    ASSERT_EQ(open(), "");
    preset(p, {0.5});
    // The count is taken after the preset so only the gesture's own entry is counted; the host log
    // is cleared for the same reason.
    const size_t entries = history().size();
    host.log.clear();

    ctl_->beginDrag(CUIParamController::kModeLinear, 0, 1, nullptr);
    EXPECT_TRUE(ctl_->isDragging());
    // 4 px up at 0.05 per pixel gives 0.5 + 0.2 = 0.7, and the engine's gain follows at once.
    move(-4);
    EXPECT_NEAR(value(p), 0.7, 1e-9) << "0.05 per pixel at drag precision 0";
    EXPECT_NEAR(engineValues("gain", 0)[0], 7.0, 1e-9);
    move(-16);
    EXPECT_EQ(value(p), 1.0) << "1.5 is clamped";
    // The value follows the whole pointer offset from the press, not the clamped value: 20 px up
    // then 12 down is 8 px up, so 0.5 + 0.4 = 0.9.
    move(12);
    EXPECT_NEAR(value(p), 0.9, 1e-9) << "without end-stop tracking the overshoot is undone first";
    ctl_->endDrag(true);

    EXPECT_FALSE(ctl_->isDragging());
    // One drag makes one undo entry and one begin/end pair with the host, and leaves no edit open.
    EXPECT_EQ(history().size(), entries + 1);
    EXPECT_EQ(history().back(), "V Param change (1)");
    EXPECT_EQ(host.log, (Names{"begin plugin.modMain.gain 0 0", "end plugin.modMain.gain 0 0"}));
    EXPECT_EQ(p->getEditNesting(), 0);
}

TEST_F(UIParamController, EndStopTrackingTurnsBackAtOnceAfterAnOvershoot) {
    struct Case {
        bool endStop;
        double afterTurn;
    };
    // From 0.9 the first 4 px already reach the top and 30 more overshoot; with tracking the 4 px
    // back leave the end at once (0.9), while without it the net 30 px up still clamp to 1.0.
    for (const Case c : {Case{true, 0.9}, Case{false, 1.0}}) {
        ASSERT_EQ(open(), "");
        preset(p, {0.9});
        ctl_->beginDrag(CUIParamController::kModeLinear, 0, 1, nullptr);
        move(-4, c.endStop);
        move(-30, c.endStop);
        EXPECT_EQ(value(p), 1.0);
        move(4, c.endStop);
        EXPECT_NEAR(value(p), c.afterTurn, 1e-9) << "end-stop tracking " << c.endStop;
        ctl_->endDrag(true);
        // Released and nulled so the next pass opens a fresh editor.
        releaseObject(editor);
        editor = nullptr;
    }
}

TEST_F(UIParamController, AScalingDragMovesTheValuesRoundTheirMiddle) {
    struct Case {
        std::vector<double> values;
        double anchor;
        std::vector<double> scaled;
    };
    // k x d = 0.5: ten pixels down at 0.05 per pixel.
    const std::vector<Case> cases = {
        {{0.2, 0.8, 0.5}, 0.5, {0.35, 0.65, 0.5}},
        {{0.3, 0.6, 0.45}, 0.45, {0.375, 0.525, 0.45}},
    };
    // Each value moves toward the anchor by k x d of its distance: 0.2 + (0.5 - 0.2) x 0.5 = 0.35
    // and 0.6 + (0.45 - 0.6) x 0.5 = 0.525; in both cases the anchor equals the midpoint of the
    // lowest and highest value, and the value sitting on it stays.
    for (const Case &c : cases) {
        ASSERT_EQ(open(), "");
        CUIParamController *scaler = controllerAt("scaler");
        CUIParam *names = paramAt("ui.main.owner.names");
        preset(names, c.values);
        ASSERT_EQ(names->getElementCount(), 3);
        // Elements -1, -1 are passed here, and all three elements are scaled.
        scaler->beginDrag(CUIParamController::kModeScale, -1, -1, nullptr);
        EXPECT_NEAR(scaler->anchor(), c.anchor, 1e-9);
        move(10, false, scaler);
        for (int32_t e = 0; e < 3; ++e)
            EXPECT_NEAR(value(names, e), c.scaled[e], 1e-9) << "element " << e;
        scaler->endDrag(false);
        releaseObject(editor);
        editor = nullptr;
    }
}

// The tree is built here rather than by open() because is-axis-zero must be in the description;
// with the anchor at 0.5 instead of 0.45, 0.3 becomes 0.3 + 0.2 x 0.5 = 0.4 and 0.6 becomes 0.55.
TEST_F(UIParamController, TheAxisZeroOptionAnchorsScalingAtTheMiddle) {
    // The option is read once at init, so it is given in the description.
    std::string result = openEditor(
        {element("test:dynamic-palette", "palette"), element("ui:window-shared-data", "window-shared-data"),
         element("core:object", "global-settings", {{"drag-precision", "0"}}), bridge("names", "group-names"),
         view("main", {{"is-root-view", "true"}},
              {element("test:param-owner", "owner", {}, {uiParam("names", {{"bridge", "ui.names"}})}),
               element("ui:ui-param-controller", "scaler",
                       {{"ui-param", "ui.main.owner.names"}, {"sensitivity", "1"}, {"is-axis-zero", "true"}})})});
    ASSERT_EQ(result, "");
    // open() is not used, so the shared data and the cursor start are set here for move().
    shared = dynamic_cast<CWindowSharedData *>(editor->findObject("ui.window-shared-data"));
    moveCursor(shared, 200, 150);
    CUIParam *names = paramAt("ui.main.owner.names");
    preset(names, {0.3, 0.6, 0.45});
    CUIParamController *scaler = controllerAt("scaler");
    scaler->beginDrag(CUIParamController::kModeScale, -1, -1, nullptr);
    EXPECT_EQ(scaler->anchor(), 0.5);
    move(10, false, scaler);
    EXPECT_NEAR(value(names, 0), 0.4, 1e-9);
    EXPECT_NEAR(value(names, 1), 0.55, 1e-9);
    scaler->endDrag(false);
}

TEST_F(UIParamController, DragsOfADiscreteParameterSnapToWholeSteps) {
    struct Case {
        double pixelsUp;
        double expected;
    };
    // From plain 2 (0.5) of 0 .. 4.
    for (const Case c : {Case{2, 0.5}, Case{2.5, 0.75}, Case{-3, 0.25}, Case{-2.5, 0.5}, Case{0.4, 0.5}}) {
        // One step is 0.25, five pixels at 0.05 per pixel, and the result rounds to the nearest
        // step with halves going up: 2.5 px up gives 0.625 and snaps to 0.75, 2.5 px down gives
        // 0.375 and snaps to 0.5, and 2 px up gives 0.6 and stays at 0.5.
        ASSERT_EQ(open("steps"), "");
        preset(p, {0.5});
        ctl_->beginDrag(CUIParamController::kModeLinear, 0, 1, nullptr);
        move(-c.pixelsUp);
        EXPECT_EQ(value(p), c.expected) << c.pixelsUp << " px up";
        ctl_->endDrag(true);
        releaseObject(editor);
        editor = nullptr;
    }
}

TEST_F(UIParamController, AWheelStepOfADiscreteParameterIsOnePlainUnitFromTheCurrentValue) {
    struct Case {
        const char *bridge;
        double start;
        double delta;
        double expected;
    };
    // A step is one plain unit, 0.25: a delta of -3 on "octave" still moves one unit, and steps
    // past an end stay clamped at 1.0 or 0.0.
    const std::vector<Case> cases = {
        {"steps", 0.5, 1.0, 0.75}, {"steps", 0.5, -1.0, 0.25}, {"steps", 0.5, 0.005, 0.25}, {"steps", 0.5, 0.02, 0.75},
        {"steps", 1.0, 1.0, 1.0},  {"octave", 0.25, 1.0, 0.5}, {"octave", 0.75, -3.0, 0.5}, {"octave", 0.0, -1.0, 0.0},
    };
    for (const Case &c : cases) {
        ASSERT_EQ(open(c.bridge), "");
        preset(p, {c.start});
        ctl_->wheel(c.delta, 0, 1, false);
        EXPECT_EQ(value(p), c.expected) << c.bridge << " from " << c.start << " by " << c.delta;
        releaseObject(editor);
        editor = nullptr;
    }
}

TEST_F(UIParamController, WheelStepsOfAContinuousParameterMergeIntoOneUndoEntry) {
    ASSERT_EQ(open(), "");
    preset(p, {0.5});
    // Counted after the preset, so the three wheel calls below must share one entry.
    const size_t entries = history().size();
    ctl_->wheel(1.0, 0, 1, false);
    EXPECT_NEAR(value(p), 0.7, 1e-9) << "0.2 per step at wheel precision 0";
    ctl_->wheel(-1.0, 0, 1, true);
    EXPECT_NEAR(value(p), 0.7 - 0.2 * 2.0 / 3.0, 1e-9) << "fine steps are two thirds";
    ctl_->wheel(-1.0, 0, 1, false);
    EXPECT_EQ(history().size(), entries + 1) << "successive steps on one element merge";
    EXPECT_EQ(p->getEditNesting(), 0);
}

TEST_F(UIParamController, AWheelTurnCountsBeforeTheFirstMoveButNotDuringAnOpenDrag) {
    ASSERT_EQ(open(), "");
    preset(p, {0.5});
    // A wheel turn after the press but before any move changes the value, and the drag then builds
    // on it (2 px up from 0.7 gives 0.8); once the drag has moved, its open gesture makes the
    // wheel do nothing.
    ctl_->beginDrag(CUIParamController::kModeLinear, 0, 1, nullptr);
    ctl_->wheel(1.0, 0, 1, false);
    EXPECT_NEAR(value(p), 0.7, 1e-9);
    move(-2);
    EXPECT_NEAR(value(p), 0.8, 1e-9) << "the drag continues from the stepped value";
    ctl_->wheel(-1.0, 0, 1, false);
    EXPECT_NEAR(value(p), 0.8, 1e-9) << "the drag's gesture is open";
    ctl_->endDrag(true);
}

TEST_F(UIParamController, MultichangeMovesEveryListedGroupByTheSameAmount) {
    ASSERT_EQ(open(), "");
    // Groups 0, 1 and 2 start at 0.3, 0.9 and 0.1.
    preset(p, {0.3}, 0);
    preset(p, {0.9}, 1);
    preset(p, {0.1}, 2);
    // The list holds the current group too, and entries that name no group.
    setActiveGroups({"Main;1", "Side;2", "Back;3", "Spare;x", "Solo", ";;"});
    ctl_->isMultichange = true;
    const size_t entries = history().size();
    ctl_->beginDrag(CUIParamController::kModeLinear, 0, 1, nullptr);
    // Each listed group moves by the drag's 0.2 within one gesture, the undo entry names 1, 2 and
    // 3, and the current group, though listed too, changes once.
    move(-4);
    ctl_->endDrag(true);
    EXPECT_NEAR(value(p, 0, 0), 0.5, 1e-9) << "the current group changes once";
    EXPECT_EQ(value(p, 0, 1), 1.0) << "0.9 + 0.2, clamped";
    EXPECT_NEAR(value(p, 0, 2), 0.3, 1e-9);
    EXPECT_EQ(history().size(), entries + 1) << "one undo entry for all groups";
    EXPECT_EQ(history().back(), "V Param change (1, 2, 3)");

    // A reset follows the list the last change built: every listed group returns to the default.
    ctl_->resetToDefault(-1, -1);
    // 0.1 is the gain parameter's default normalised value, and all three groups come back to it.
    for (int32_t g = 0; g < 3; ++g)
        EXPECT_NEAR(value(p, 0, g), 0.1, 1e-9) << "group " << g;
}

TEST_F(UIParamController, AResetWithoutMultichangeResetsTheCurrentGroupOnly) {
    // Without multichange only group 0, the current one, is reset; group 1 keeps 0.9.
    ASSERT_EQ(open(), "");
    preset(p, {0.6}, 0);
    preset(p, {0.9}, 1);
    ctl_->resetToDefault(-1, -1);
    EXPECT_NEAR(value(p, 0, 0), 0.1, 1e-9);
    EXPECT_NEAR(value(p, 0, 1), 0.9, 1e-9);
    EXPECT_EQ(history().back(), "V Param reset (1)");
}

TEST_F(UIParamController, AbsoluteValuesApplyOnlyInTheAbsoluteMode) {
    ASSERT_EQ(open(), "");
    preset(p, {0.5});
    // Of the cases here, setNormalizedValue applies only in absolute mode, clamped, while the
    // pointer is ignored; outside a gesture and in linear mode it is dropped.
    ctl_->setNormalizedValue(0.9);
    EXPECT_NEAR(value(p), 0.5, 1e-9) << "no gesture";
    ctl_->beginDrag(CUIParamController::kModeLinear, 0, 1, nullptr);
    ctl_->setNormalizedValue(0.9);
    EXPECT_NEAR(value(p), 0.5, 1e-9) << "linear mode";
    ctl_->endDrag(true);
    ctl_->beginDrag(CUIParamController::kModeAbsolute, 0, 1, nullptr);
    move(-20);
    EXPECT_NEAR(value(p), 0.5, 1e-9) << "the pointer does nothing";
    ctl_->setNormalizedValue(1.7);
    EXPECT_EQ(value(p), 1.0);
    ctl_->setNormalizedValue(0.25);
    EXPECT_EQ(value(p), 0.25);
    // Ending with false still closes the edit, so the nesting is back to 0.
    ctl_->endDrag(false);
    EXPECT_EQ(p->getEditNesting(), 0);
}

TEST_F(UIParamController, APressDuringAnOpenGestureClosesItFirst) {
    ASSERT_EQ(open(), "");
    preset(p, {0.5});
    const size_t entries = history().size();
    host.log.clear();
    ctl_->beginDrag(CUIParamController::kModeLinear, 0, 1, nullptr);
    move(-4);
    // The release was lost: a new press arrives.
    ctl_->beginDrag(CUIParamController::kModeLinear, 0, 1, nullptr);
    EXPECT_EQ(p->getEditNesting(), 0) << "the open gesture was closed";
    EXPECT_EQ(history().size(), entries + 1);
    EXPECT_EQ(host.log, (Names{"begin plugin.modMain.gain 0 0", "end plugin.modMain.gain 0 0"}));
    // The second gesture continues from 0.7: 2 px up gives 0.8.
    move(-2);
    EXPECT_NEAR(value(p), 0.8, 1e-9) << "the new gesture starts from the value reached";
    ctl_->endDrag(true);
    ctl_->endDrag(true);
    EXPECT_EQ(history().size(), entries + 2) << "each gesture is one entry; a second release does nothing";
    EXPECT_EQ(p->getEditNesting(), 0);
}

TEST_F(UIParamController, AFollowerOnTheLeadersBridgeJoinsTheLeadersUndoEntry) {
    ASSERT_EQ(open(), "");
    CUIParamController *follower = controllerAt("follower");
    preset(p, {0.5});
    const size_t entries = history().size();
    ctl_->beginDrag(CUIParamController::kModeLinear, 0, 1, nullptr);
    // The leader is given at press time; the follower opens no gesture of its own, so its change
    // joins the leader's single undo entry.
    follower->beginDrag(CUIParamController::kModeLinear, 0, 1, ctl_);
    // One pointer move, then both drags with the leader first; p and q share the gain bridge, and
    // 2 px at the leader's sensitivity 1 give 0.6.
    moveCursor(shared, shared->hid.x, shared->hid.y - 2);
    ctl_->drag(false, false, false);
    follower->drag(false, false, false);
    EXPECT_TRUE(ctl_->isEditOpened());
    EXPECT_FALSE(follower->isEditOpened()) << "no gesture of its own";
    EXPECT_NEAR(value(p), 0.6, 1e-9) << "the follower took the leader's sensitivity and movement";
    follower->endDrag(true);
    ctl_->endDrag(true);
    EXPECT_EQ(history().size(), entries + 1);
}

TEST_F(UIParamController, TheScalingEventsDriveAGestureForOtherObjects) {
    ASSERT_EQ(open(), "");
    CUIParamController *scaler = controllerAt("scaler");
    CUIParam *names = paramAt("ui.main.owner.names");
    preset(names, {0.2, 0.8, 0.5});
    const size_t entries = history().size();

    CAttrMap scale;
    // "scale" scales elements 0 and 1 (count 2) by 0.5 toward their midpoint 0.5, so 0.2 becomes
    // 0.35 and 0.8 becomes 0.65, as one undo entry.
    scale.findOrInsert("scale")->value.setReal(0.5);
    scale.findOrInsert("element")->value.setInt(0);
    scale.findOrInsert("element-count")->value.setInt(2);
    ASSERT_EQ(errorMessage(scaler->runEvent("scale", scale)), "");
    EXPECT_NEAR(value(names, 0), 0.35, 1e-9);
    EXPECT_NEAR(value(names, 1), 0.65, 1e-9);
    EXPECT_NEAR(value(names, 2), 0.5, 1e-9) << "outside the range";
    EXPECT_EQ(history().size(), entries + 1);

    CAttrMap start;
    // start-scale opens a scale-mode gesture, advance-scale follows the pointer, and finish-scale
    // closes it as the second entry.
    ASSERT_EQ(errorMessage(scaler->runEvent("start-scale", start)), "");
    EXPECT_TRUE(scaler->isDragging());
    EXPECT_EQ(scaler->mode(), CUIParamController::kModeScale);
    moveCursor(shared, shared->hid.x, shared->hid.y + 20);
    CAttrMap advance;
    ASSERT_EQ(errorMessage(scaler->runEvent("advance-scale", advance)), "");
    for (int32_t e = 0; e < 3; ++e)
        EXPECT_NEAR(value(names, e), 0.5, 1e-9) << "k x d = 1 pulls every value to the anchor";
    ASSERT_EQ(errorMessage(scaler->runEvent("finish-scale")), "");
    EXPECT_FALSE(scaler->isDragging());
    EXPECT_EQ(history().size(), entries + 2);
}

TEST_F(UIParamController, TheUpdateTimerHoldsDragValuesUntilItsTickOrTheRelease) {
    ASSERT_EQ(open(), "");
    preset(p, {0.5});
    // A positive update-fps creates a child timer "update-timer" at that rate; setting 0 below
    // removes it.
    ASSERT_EQ(errorMessage(ctl_->setAttr("update-fps", "15", true)), "");
    ASSERT_NE(ctl_->updateTimer(), nullptr);
    EXPECT_EQ(str(ctl_->updateTimer()->getName()), "update-timer");
    EXPECT_EQ(ctl_->updateTimer()->getAttrInt("fps"), 15);

    ctl_->beginDrag(CUIParamController::kModeLinear, 0, 1, nullptr);
    // With the timer a move takes effect only on a tick: 2 px up waits, the tick applies 0.6, and
    // the release applies the pending 0.7.
    move(-2);
    EXPECT_NEAR(value(p), 0.5, 1e-9) << "held";
    ASSERT_EQ(errorMessage(ctl_->runEvent("update-timer")), "");
    EXPECT_NEAR(value(p), 0.6, 1e-9);
    move(-2);
    ctl_->endDrag(true);
    EXPECT_NEAR(value(p), 0.7, 1e-9) << "the release applies the last value";

    ASSERT_EQ(errorMessage(ctl_->setAttr("update-fps", "0", true)), "");
    EXPECT_EQ(ctl_->updateTimer(), nullptr);
    ctl_->beginDrag(CUIParamController::kModeLinear, 0, 1, nullptr);
    // Without the timer, 2 px down from 0.7 apply at once.
    move(2);
    EXPECT_NEAR(value(p), 0.6, 1e-9) << "at once without the timer";
    ctl_->endDrag(true);
}

TEST_F(UIParamController, WithoutAUIParameterEveryOperationDoesNothing) {
    // The controller's ui-param names no object, so it has no parameter; p, still found by open(),
    // must keep its untouched value 0.1 after all these calls.
    ASSERT_EQ(open("gain", {{"ui-param", "ui.main.nothing"}}), "");
    ctl_->beginDrag(CUIParamController::kModeLinear, 0, 1, nullptr);
    EXPECT_FALSE(ctl_->isDragging());
    move(-4);
    ctl_->wheel(1.0, 0, 1, false);
    ctl_->resetToDefault(-1, -1);
    ctl_->endDrag(true);
    EXPECT_EQ(ctl_->uiParam(), nullptr);
    EXPECT_NEAR(value(p), 0.1, 1e-9);
}

} // namespace
} // namespace tarn::test
