// Drag tracking over the editor's shared cursor position: steps and totals, fine precision, range-clip and
// clamping limits, one-sided limits from the position, locks, leaders, hiding, parking, holding the cursor in
// the window and centring it, tablet mode, and the registration for program cursor moves.
#include "UI/CDragInfo.h"

#include "Support/WindowTree.h"

#include "Platform/Cursor.h"
#include "UI/CView.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarn::test {
namespace {

class DragInfo : public WindowTrees {
protected:
    // The cursor starts at (500, 500) so every anchor and total below is measured from that point.
    void SetUp() override {
        WindowTrees::SetUp();
        // main at screen (100, 200); box at (50, 40) in it, 100 x 80.
        ASSERT_EQ(loadWindows({boxWindow()}), "");
        box = viewAt("main.box");
        moveTo(500, 500);
    }
    // The tracker outlives the tree here, unlike in its owners: it lets go of the tree first.
    void TearDown() override {
        // The drag ends and the settings link is dropped before the tree they point into is torn
        // down.
        drag.endDrag();
        drag.settings.unbind();
        WindowTrees::TearDown();
    }
    void moveTo(double x, double y) { moveCursor(shared(), x, y); }
    // Adds a "global-settings" object under "ui" and sets each attribute, expecting each set to
    // succeed.
    CObject *settings(std::vector<std::pair<const char *, const char *>> values) {
        CObject *object = add(root->findObject("ui"), "core:object", "global-settings");
        for (const auto &[name, value] : values)
            EXPECT_EQ(errorMessage(object->setAttr(name, value, true)), "");
        return object;
    }
    // Reads the position last given to the platform cursor, which can differ from the shared
    // tracked position.
    static std::vector<int32_t> systemCursor() {
        int32_t x = 0;
        int32_t y = 0;
        platform::lastCursorPos(x, y);
        return {x, y};
    }

    CView *box = nullptr;
    CDragInfo drag;
};

// One horizontal step: the relative move, then the deltaX, posX and totalX expected after it.
struct Step {
    double moveX;
    double deltaX;
    double posX;
    double totalX;
};

// Each step moves the shared cursor relative to where it is now, with y held, then updates without
// fine precision and checks the three values together.
void runSteps(DragInfo *, CDragInfo &drag, CWindowSharedData *shared, const std::vector<Step> &steps) {
    for (const Step &s : steps) {
        moveCursor(shared, shared->hid.x + s.moveX, shared->hid.y);
        drag.update(false);
        EXPECT_EQ(std::vector<double>({drag.deltaX, drag.posX, drag.totalX}),
                  std::vector<double>({s.deltaX, s.posX, s.totalX}))
            << "after " << s.moveX;
    }
}

// Tracing x: +12 gives 12, -30 gives -18, 0 leaves -18, and +7.5 gives -10.5. With no limits, the
// position always equals the total.
TEST_F(DragInfo, WithoutLimitsThePositionIsTheTotalAndDeltasAreTheMovement) {
    ASSERT_EQ(errorMessage(drag.beginDrag(box, nullptr, false, false, false)), "");
    EXPECT_TRUE(drag.isActive);
    EXPECT_EQ(std::vector<double>({drag.anchorX, drag.anchorY, drag.lastX, drag.lastY}),
              std::vector<double>({500, 500, 500, 500}));
    runSteps(this, drag, shared(),
             {{12, 12, 12, 12}, {-30, -30, -18, -18}, {0, 0, -18, -18}, {7.5, 7.5, -10.5, -10.5}});
    moveTo(shared()->hid.x, 530);
    drag.update(false);
    EXPECT_EQ(std::vector<double>({drag.deltaY, drag.posY, drag.totalY}), std::vector<double>({30, 30, 30}));
    // The distance is the length of the x and y offsets, -10.5 and 30.
    EXPECT_NEAR(drag.getDistance(), std::sqrt(10.5 * 10.5 + 30 * 30), 1e-12);
}

TEST_F(DragInfo, FineStepsAreScaledByTheShiftKeyPrecision) {
    ASSERT_EQ(errorMessage(drag.beginDrag(box, nullptr, false, false, false)), "");
    moveTo(515, 500);
    drag.update(true);
    // At the default precision, a fine step scales by about 0.258, so 15 pixels give about 3.87.
    // At precision 1 the factor is 0.1, so 15 pixels give 1.5. A normal step is never scaled.
    EXPECT_NEAR(drag.deltaX, 15 * 0.2581988897471611, 1e-12) << "the default precision 0.5";
    settings({{"shift-key-precision", "1"}});
    moveTo(530, 500);
    drag.update(true);
    EXPECT_NEAR(drag.deltaX, 1.5, 1e-12);
    moveTo(545, 500);
    drag.update(false);
    EXPECT_EQ(drag.deltaX, 15);
}

// Range 0 to 100. At +30 from 90, the total reaches 120 but the position stops at 100 with delta
// 10. It stays at 100 until the total falls back below 100 (90 gives 80). Below 0 the same holds:
// the total must climb back past 0. The step that crosses back (+15) then moves the position 15
// from the limit, even though the total is only 10.
TEST_F(DragInfo, RangeClipCutsAtTheLimitAndWaitsForTheTotalToComeBack) {
    ASSERT_EQ(errorMessage(drag.beginDrag(box, nullptr, false, false, false)), "");
    drag.setAxisRange(0, 100);
    EXPECT_TRUE(drag.isRangeClip);
    runSteps(this, drag, shared(),
             {{90, 90, 90, 90},
              {30, 10, 100, 120},
              {20, 0, 100, 140},
              {-30, 0, 100, 110},
              {-20, -20, 80, 90},
              {-100, -80, 0, -10},
              {5, 0, 0, -5},
              {15, 15, 15, 10}});
}

// With maxX 50, the step +30 from 40 stops the position at 50 while the delta still reports 30.
// The step -10 then brings the position down to 40 at once, not waiting for the total of 70.
TEST_F(DragInfo, ClampingFollowsTheCursorBackAtOnce) {
    ASSERT_EQ(errorMessage(drag.beginDrag(box, nullptr, false, false, false)), "");
    drag.hasMaxX = true;
    drag.maxX = 50;
    runSteps(this, drag, shared(), {{40, 40, 40, 40}, {30, 30, 50, 70}, {-10, -10, 40, 60}});
}

// A positive position becomes a maximum. Zero and negative positions become a minimum on the
// dragged axis. After setAxisLimitFromPosition, range clipping is off.
TEST_F(DragInfo, APositionLimitIsAMaximumAboveThePressPointAndAMinimumOtherwise) {
    struct Case {
        bool vertical;
        double pos;
        std::vector<bool> flags; // minX minY maxX maxY
        double limit;
    } cases[] = {{false, 0, {true, false, false, false}, 0},
                 {false, 25, {false, false, true, false}, 25},
                 {false, -4, {true, false, false, false}, -4},
                 {true, 0, {false, true, false, false}, 0},
                 {true, 12, {false, false, false, true}, 12}};
    for (const Case &c : cases) {
        ASSERT_EQ(errorMessage(drag.beginDrag(box, nullptr, c.vertical, false, false)), "");
        drag.setAxisRange(-1000, 1000);
        (c.vertical ? drag.posY : drag.posX) = c.pos;
        drag.setAxisLimitFromPosition();
        EXPECT_FALSE(drag.isRangeClip);
        EXPECT_EQ(std::vector<bool>({drag.hasMinX, drag.hasMinY, drag.hasMaxX, drag.hasMaxY}), c.flags) << c.pos;
        const double limit = c.flags[0] ? drag.minX : c.flags[1] ? drag.minY : c.flags[2] ? drag.maxX : drag.maxY;
        EXPECT_EQ(limit, c.limit);
    }
}

// The item spans 100 to 120 across and 50 to 60 down; the bounds span 30 to 230 and 40 to 140. For
// the bounds to keep touching the item, x may shift from 100 - 230 = -130 to 120 - 30 = 90, and y
// from 50 - 140 = -90 to 60 - 40 = 20.
TEST_F(DragInfo, BoundsLimitsKeepTheBoundsTouchingTheItem) {
    drag.setBoundsLimits(CRect{100, 50, 20, 10}, CRect{30, 40, 200, 100});
    EXPECT_EQ(std::vector<double>({drag.minX, drag.minY, drag.maxX, drag.maxY}),
              std::vector<double>({-130, -90, 90, 20}));
    EXPECT_TRUE(drag.hasMinX && drag.hasMinY && drag.hasMaxX && drag.hasMaxY);
}

// While locked, the position stays 7 and the delta stays 0, but the total still grows: 30, then
// 230.
TEST_F(DragInfo, ALockedAxisHoldsItsValueWhileTheTotalCounts) {
    ASSERT_EQ(errorMessage(drag.beginDrag(box, nullptr, false, false, false)), "");
    drag.setAxisRange(0, 100);
    drag.isLockX = true;
    drag.lockPosX = 7;
    runSteps(this, drag, shared(), {{30, 0, 7, 30}, {200, 0, 7, 230}});
    // Unlocked, the step is cut at the limit from the held value.
    drag.isLockX = false;
    // The total of 220 is above the range, so the position goes straight to 100, a delta of 93
    // from the held 7.
    runSteps(this, drag, shared(), {{-10, 93, 100, 220}});
}

// The follower is begun after the cursor moved to (600, 600), yet it takes the leader's anchor of
// (500, 500).
TEST_F(DragInfo, AFollowerMirrorsItsLeadersStepsUnderItsOwnLimits) {
    settings({{"shift-key-precision", "1"}});
    CDragInfo follower;
    ASSERT_EQ(errorMessage(drag.beginDrag(box, nullptr, false, false, false)), "");
    moveTo(600, 600);
    ASSERT_EQ(errorMessage(follower.beginDrag(box, &drag, true, false, false)), "");
    EXPECT_EQ(std::vector<double>({follower.anchorX, follower.anchorY}), std::vector<double>({500, 500}));
    follower.hasMaxY = true;
    follower.maxY = 5;
    // The leader's fine step is 100 × 0.1 = 10 on each axis. The follower, updated without
    // precision, copies that 10 and not the raw 100, and its own maxY cuts its y at 5.
    drag.update(true);
    follower.update(false);
    EXPECT_NEAR(follower.deltaX, 10, 1e-12);
    EXPECT_NEAR(follower.posY, 5, 1e-12);
    EXPECT_NEAR(drag.posY, 10, 1e-12);
    EXPECT_EQ(follower.lastX, drag.lastX);
    follower.endDrag();
    EXPECT_EQ(follower.leader, nullptr);
}

// With hiding and parking requested, nothing is hidden at begin. The first update hides the cursor
// once, and a second update does not hide it again.
TEST_F(DragInfo, HiddenAndParkedCursorsComeBackAtTheAnchorOutsideTabletMode) {
    const int32_t shown = platform::cursorDisplayCount();
    ASSERT_EQ(errorMessage(drag.beginDrag(box, nullptr, false, true, true)), "");
    EXPECT_EQ(platform::cursorDisplayCount(), shown) << "hidden from the first step";
    moveTo(540, 520);
    drag.update(false);
    EXPECT_EQ(platform::cursorDisplayCount(), shown - 1);
    drag.update(false);
    EXPECT_EQ(platform::cursorDisplayCount(), shown - 1);
    // Ending shows the cursor and returns both the system and the shared position to the anchor.
    // Position and delta go to 0, while the total of 40 is kept.
    drag.endDrag();
    EXPECT_EQ(platform::cursorDisplayCount(), shown);
    EXPECT_EQ(systemCursor(), std::vector<int32_t>({500, 500}));
    EXPECT_EQ(std::vector<double>({shared()->hid.x, shared()->hid.y}), std::vector<double>({500, 500}));
    EXPECT_EQ(std::vector<double>({drag.posX, drag.deltaX, drag.totalX}), std::vector<double>({0, 0, 40}));
    EXPECT_FALSE(drag.isActive);
    // An idle tracker ends nothing.
    moveTo(700, 700);
    drag.endDrag();
    EXPECT_EQ(systemCursor(), std::vector<int32_t>({500, 500}));

    // In tablet mode, nothing is hidden or moved. The shared position stays where the hand left
    // it, and the system cursor stays where the earlier park put it.
    settings({{"tablet-mode", "true"}});
    moveTo(500, 500);
    ASSERT_EQ(errorMessage(drag.beginDrag(box, nullptr, false, true, true)), "");
    moveTo(540, 520);
    drag.update(false);
    drag.confineCursor(true);
    drag.confineCursor(false);
    drag.centerCursor(CRect{0, 0, 10, 10});
    drag.endDrag();
    EXPECT_EQ(platform::cursorDisplayCount(), shown);
    EXPECT_EQ(std::vector<double>({shared()->hid.x, shared()->hid.y}), std::vector<double>({540, 520}));
    EXPECT_EQ(systemCursor(), std::vector<int32_t>({500, 500}));
}

TEST_F(DragInfo, TheCursorStaysInTheWindowAndTheNextStepMeasuresFromItsEdge) {
    // main on screen: 100 to 499 across, 200 to 499 down; the box inside it, 150 to 250 across.
    CView::ignoreNextMouseMove = false;
    moveTo(200, 300);
    ASSERT_EQ(errorMessage(drag.beginDrag(box, nullptr, false, false, false)), "");
    // Out of the box, still in the window: the pointer is left where it is.
    moveTo(300, 300);
    drag.update(false);
    // The system pointer is moved elsewhere to show that confineCursor leaves it alone while the
    // tracked position is inside the window.
    platform::setCursorPos(1, 1);
    drag.confineCursor(false);
    EXPECT_EQ(systemCursor(), std::vector<int32_t>({1, 1}));
    EXPECT_FALSE(CView::ignoreNextMouseMove);
    // Past the right edge: held at the window's last pixel, the whole step counted.
    moveTo(560, 300);
    drag.update(false);
    // The delta is 560 - 300 = 260 and the position is 560 - 200 = 360, even though the pointer is
    // then held at 499.
    EXPECT_EQ(std::vector<double>({drag.deltaX, drag.posX}), std::vector<double>({260, 360}));
    drag.confineCursor(false);
    EXPECT_EQ(systemCursor(), std::vector<int32_t>({499, 300}));
    EXPECT_EQ(std::vector<double>({drag.lastX, drag.lastY}), std::vector<double>({499, 300}));
    EXPECT_TRUE(CView::ignoreNextMouseMove);
    CView::ignoreNextMouseMove = false;
    // The hand goes on past the edge: the step measures from the edge; above the top the pointer comes down.
    moveTo(505, 150);
    drag.update(false);
    // x measures from the held edge: 505 - 499 = 6, giving 366. y measures from 300: -150. The
    // pointer is then brought to the top edge, 200.
    EXPECT_EQ(std::vector<double>({drag.deltaX, drag.posX, drag.deltaY, drag.posY}),
              std::vector<double>({6, 366, -150, -150}));
    drag.confineCursor(false);
    EXPECT_EQ(systemCursor(), std::vector<int32_t>({499, 200}));
    moveTo(40, 900);
    drag.update(false);
    drag.confineCursor(false);
    EXPECT_EQ(systemCursor(), std::vector<int32_t>({100, 499}));
    // The step from (499, 200) to (40, 900) adds -459 and 700. The pointer is held at the window's
    // left and bottom edges, (100, 499).
    EXPECT_EQ(std::vector<double>({drag.posX, drag.posY}), std::vector<double>({366 - 459, -150 + 700}));
    // Parking goes back to the anchor, and the next step measures from it.
    drag.confineCursor(true);
    EXPECT_EQ(systemCursor(), std::vector<int32_t>({200, 300}));
    EXPECT_EQ(std::vector<double>({drag.lastX, drag.lastY}), std::vector<double>({200, 300}));
}

TEST_F(DragInfo, TrackersRegisterOnceForProgramCursorMoves) {
    CDragInfo other;
    ASSERT_EQ(errorMessage(drag.beginDrag(box, nullptr, false, false, false)), "");
    // A second begin on the same tracker must not register it a second time.
    ASSERT_EQ(errorMessage(drag.beginDrag(box, nullptr, false, false, false)), "");
    ASSERT_EQ(errorMessage(other.beginDrag(box, nullptr, false, false, false)), "");
    EXPECT_TRUE(shared()->hasWarpHandler(&drag));
    moveTo(520, 510);
    drag.update(false);
    other.update(false);
    drag.endDrag();
    EXPECT_FALSE(shared()->hasWarpHandler(&drag));
    EXPECT_TRUE(shared()->hasWarpHandler(&other));
    // A program move reaches the registered tracker only.
    box->setScreenCursorPos(CPoint{10, 10}, false);
    // The program move changed only other's last position; drag, already ended, keeps 520.
    EXPECT_EQ(std::vector<double>({other.lastX, drag.lastX}), std::vector<double>({500, 520}));
    {
        // A tracker that goes out of scope while active and registered; the following program move
        // must not reach it.
        CDragInfo leaving;
        ASSERT_EQ(errorMessage(leaving.beginDrag(box, nullptr, false, false, false)), "");
        EXPECT_TRUE(shared()->hasWarpHandler(&leaving));
    }
    box->setScreenCursorPos(CPoint{20, 20}, false);
    other.endDrag();
}

TEST_F(DragInfo, CentringMovesTheCursorToTheRectangleAndTakesItAsTheAnchor) {
    ASSERT_EQ(errorMessage(drag.beginDrag(box, nullptr, false, false, false)), "");
    drag.centerCursor(CRect{10, 20, 30, 40});
    // The window at (100, 200), the box at (50, 40) in it.
    EXPECT_EQ(systemCursor(), std::vector<int32_t>({175, 280}));
    EXPECT_EQ(std::vector<double>({drag.anchorX, drag.anchorY}), std::vector<double>({175, 280}));
    EXPECT_EQ(drag.getDistance(), 0);
    // A move to a negative screen point is refused: the anchor is the unchanged cursor.
    drag.centerCursor(CRect{-400, 0, 10, 10});
    EXPECT_EQ(std::vector<double>({drag.anchorX, drag.anchorY}), std::vector<double>({175, 280}));
    CDragInfo idle;
    EXPECT_EQ(idle.getDistance(), 0);
}

} // namespace
} // namespace tarn::test
