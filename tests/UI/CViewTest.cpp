// Views loaded from small compiled descriptions: placement attributes, area binding and z-index, opacities
// and redraw marks, control events with the hover state, cursor services, graphic attributes, init and
// tear-down. A tree holds "ui.palette" (a dynamic palette), "ui.window-shared-data" and the root view "main".
#include "Support/DebugLogCapture.h"
#include "Support/ObjectTreeFixture.h"
#include "Support/SharedTreeLoader.h"
#include "Support/UIScaleOverride.h"
#include "Support/ViewTree.h"

#include "Core/CObjectClass.h"
#include "Core/CResourceReader.h"
#include "Other/CBrushSet.h"
#include "Other/CDynamicPalette.h"
#include "Platform/Cursor.h"
#include "Platform/ThreadId.h"
#include "UI/CView.h"
#include "UI/CViewArea.h"
#include "UI/CViewAreaSolver.h"
#include "UI/CViewColorSet.h"
#include "UI/CWindowSharedData.h"
#include "UI/RenderClock.h"

#include <numbers>
#include <string>
#include <vector>

namespace tarn::test {
namespace {

// Each case rescales the UI, then reads one border text into left, top, right and bottom. A bare
// number sets all four sides and a side letter sets just that side. A '*' prefix adds to the sides
// already read, so in the first case left goes 3, 0, 1 and bottom goes 3, 4, 3. A side with no
// number reads 0.
TEST_F(Views, BordersReadTheirTokensScaleAndRoundEach) {
    ASSERT_EQ(load({view("a")}), "");
    struct Case {
        double scale;
        const char *text;
        bool round;
        double left, top, right, bottom;
    } cases[] = {
        {1.0, "3 B4 LR0 *LT1 *RB-1", true, 1, 4, -1, 3},
        {1.0, "TL1 BR-1", true, 1, 1, -1, -1},
        {1.0, "L5.4 R5", true, 5, 0, 5, 0},
        {1.0, "+2  *3", true, 5, 5, 5, 5},
        {1.0, "T", true, 0, 0, 0, 0},
        {1.25, "3 B4 LR0", true, 0, 4, 0, 5},
        {1.5, "1.25", false, 1.875, 1.875, 1.875, 1.875},
    };
    for (const Case &c : cases) {
        UIScaleOverride scale(c.scale);
        double l, t, r, b;
        at("main.a")->parseBorder(c.text, l, t, r, b, c.round, true);
        EXPECT_EQ(std::vector<double>({l, t, r, b}), std::vector<double>({c.left, c.top, c.right, c.bottom}))
            << c.text << " at " << c.scale;
    }
    // A foreign mark stops the parse; what was read stays, and the fault is logged with the view's name.
    logLines.clear();
    double l, t, r, b;
    // The bare 4 is applied before the parse meets X at offset 2, so all four sides keep 4. The
    // offset appears in parentheses in the log line.
    at("main.a")->parseBorder("4 X2 L1", l, t, r, b, true, true);
    EXPECT_EQ(std::vector<double>({l, t, r, b}), std::vector<double>({4, 4, 4, 4}));
    EXPECT_EQ(logLines, std::vector<std::string>({"Invalid border syntax: '4 X2 L1' (2) // main.a"}));
}

// Width, opacity and draw-opacity texts are set one at a time, and the resulting cell or value is
// checked. A text outside the grammar falls back rather than failing the set.
TEST_F(Views, ValueTextsFollowTheNumberGrammarWithTheirFallbacks) {
    ASSERT_EQ(load({view("a", {{"placement", "top"}}), view("s", {{"placement", "top"}, {"is-scrollable", "true"}})}),
              "");
    CProbeView *a = at("main.a");
    struct Case {
        const char *attr;
        const char *text;
        double expected;
    } widths[] = {{"width", "100%", 400}, {"width", "100 %", 0}, {"width", "12px", 0}, {"width", "50", 50}};
    for (const Case &c : widths) {
        ASSERT_EQ(set("main.a", c.attr, c.text), "");
        // The layout is recomputed before each width is read, because set only stores the
        // attribute.
        ASSERT_EQ(errorMessage(a->viewArea()->updateLayout()), "");
        EXPECT_EQ(cell(a, CViewArea::kWidth), c.expected) << c.text;
    }
    // Opacity clamps 150% to 1 and reads "abc" as 0. Draw-opacity takes no percent form, and both
    // "abc" and "50%" leave it at 1.
    Case opacities[] = {{"opacity", "150%", 1},         {"opacity", "abc", 0},      {"opacity", "50%", 0.5},
                        {"draw-opacity", "0.25", 0.25}, {"draw-opacity", "abc", 1}, {"draw-opacity", "50%", 1}};
    for (const Case &c : opacities) {
        ASSERT_EQ(set("main.a", c.attr, c.text), "");
        EXPECT_EQ(str(CString(c.attr)) == "opacity" ? a->opacity() : a->drawOpacity(), c.expected) << c.text;
    }
    {
        // The scale applies to the scroller width, where 10 becomes 12.5, but not to the scroll
        // offset, which stays 10.
        UIScaleOverride scale(1.25);
        ASSERT_EQ(set("main.s", "scroller-width", "10"), "");
        ASSERT_EQ(set("main.s", "offset-x", "10"), "");
        EXPECT_EQ(cell(at("main.s"), CViewArea::kScrollerWidth), 12.5f);
        EXPECT_EQ(cell(at("main.s"), CViewArea::kOffsetX), 10.0f);
    }
    // Alignment words are case-sensitive, so a capitalised word is rejected with the attribute
    // name in the message.
    EXPECT_EQ(set("main.a", "alignment-h", "Left"), "Invalid alignment-h 'Left'.");
    // Match without a placement-match target fails with an empty name, and the earlier top
    // placement stays in force.
    EXPECT_EQ(set("main.a", "placement", "match"), "Invalid match ''.");
    EXPECT_EQ(a->viewArea()->placement(), CViewArea::kTop);
    EXPECT_EQ(set("main.a", "placement", "sideways"), "Invalid placement 'sideways'.");
    // Placement on the root view is ignored, whatever the word.
    EXPECT_EQ(set("main", "placement", "sideways"), "");

    // After inline with a full-compact width, both the attribute text and the area read back as
    // top.
    ASSERT_EQ(set("main.a", "placement", "inline"), "");
    ASSERT_EQ(set("main.a", "width", "full-compact"), "");
    EXPECT_EQ(str(a->getAttrString("placement")), "top");
    EXPECT_EQ(a->viewArea()->placement(), CViewArea::kTop);
}

// The matching view copies the whole total rectangle of its sibling, including the 120 width, and
// its own width of 5 has no effect.
TEST_F(Views, MatchTakesTheRectangleOfTheNamedViewAndIgnoresSizes) {
    ASSERT_EQ(load({view("a", {{"placement", "left"}, {"width", "120"}}),
                    view("m", {{"placement-match", "^.a"}, {"placement", "match"}, {"width", "5"}})}),
              "");
    const CRect matched = at("main.m")->lastTotalRect();
    const CRect target = at("main.a")->lastTotalRect();
    EXPECT_EQ(matched.width, 120);
    EXPECT_EQ(std::vector<double>({matched.x, matched.y, matched.width, matched.height}),
              std::vector<double>({target.x, target.y, target.width, target.height}));
}

// The expected values read as i*100000 + i + 1000 for the i-th child of the root, with 1500 in
// place of 1000 for a dynamic view. An explicit number is added on top: "#10" adds 16 and an
// unparsable "1g" adds nothing. A "^" form is relative to the parent, and an unresolved target
// keeps the plain band and is logged.
TEST_F(Views, ZIndexBandsAndTheRelativeForm) {
    DebugLogCapture log;
    ASSERT_EQ(load({view("p", {{"z-index-static-childs", "0"}}, {view("below", {{"z-index", "-1 ^"}})}),
                    view("q", {{"is-dynamic", "true"}}, {view("kid")}), view("third"), view("ten", {{"z-index", "10"}}),
                    view("hex", {{"z-index", "#10"}}), view("bad", {{"z-index", "1g"}}),
                    view("lost", {{"z-index", "3 ^.nowhere"}}),
                    view("neg", {{"z-index", "-6"}}, {view("five", {{"z-index", "5 ^"}})})}),
              "");
    struct Case {
        const char *path;
        int32_t z;
    } cases[] = {
        {"main", 0},
        {"main.p", 101001},
        {"main.p.below", 101000},
        {"main.q", 201502},
        {"main.q.kid", 201502 + 1 + 1500},
        {"main.third", 301003},
        {"main.ten", 401004 + 10},
        {"main.hex", 501005 + 16},
        {"main.bad", 601006},
        {"main.lost", 701007},
        {"main.neg", 801008 - 6},
        // 801002 + 5 is not -1: the relative form holds.
        {"main.neg.five", 801007},
    };
    for (const Case &c : cases)
        EXPECT_EQ(at(c.path)->zIndex(), c.z) << c.path;
    // A child of a dynamic view is dynamic itself, which is why its band step is 1500.
    EXPECT_TRUE(at("main.q.kid")->isDynamic());
    EXPECT_NE(std::find(log.lines().begin(), log.lines().end(), "Z-index target not found: ^.nowhere // main.lost"),
              log.lines().end());
}

// Unclip levels count up by one per generation from a positive parent: 1, 2, 3. A -1 and a 0 are
// copied unchanged to the child.
TEST_F(Views, ZIndexOfMinusOneFallsBackToTheBandAndUnclipLevelsInherit) {
    ASSERT_EQ(
        load({view("p", {{"unclip-level", "1"}, {"z-index", "-6"}}, {view("five", {{"z-index", "5 ^"}}, {view("c")})}),
              view("n", {{"unclip-level", "-1"}}, {view("c")}), view("z", {}, {view("c")})}),
        "");
    // The parent holds 100000 + 1 + 1000 - 6 = 100995; 5 above it is a plain relative index.
    EXPECT_EQ(at("main.p.five")->zIndex(), 101000);
    // The child of p, at level 1, is at 2, and its own child is at 3.
    EXPECT_EQ(at("main.p.five")->viewArea()->unclipLevel(), 2);
    EXPECT_EQ(at("main.p.five.c")->viewArea()->unclipLevel(), 3);
    EXPECT_EQ(at("main.n.c")->viewArea()->unclipLevel(), -1);
    EXPECT_EQ(at("main.z.c")->viewArea()->unclipLevel(), 0);
}

TEST_F(Views, ZIndexSumOfMinusOneTakesTheDefaultBand) {
    // A root child at -6 relative to the root's 0, then 5 above it: -1, so the default band.
    ASSERT_EQ(load({view("p", {{"z-index", "-6 ^"}}, {view("five", {{"z-index", "5 ^"}})})}), "");
    // Relative to the root's 0, the view holds -6 with no band added.
    EXPECT_EQ(at("main.p")->zIndex(), -6);
    // The sum -6 + 5 is -1, so the child takes the parent-based default, parent + 1 + 1000,
    // instead.
    EXPECT_EQ(at("main.p.five")->zIndex(), -6 + 1 + 1000);
}

// Each case loads a fresh 150-wide scrollable view. Compact 300 gives a ratio of 0.5 and clamps
// offset 0.8 down to that ratio. Compact widths of 0.5 and 150.7 both give 1 with offset 0.
TEST_F(Views, AutoRatioOfAScrollableView) {
    struct Case {
        const char *compact;
        const char *offset;
        double ratio;
        double offsetAfter;
    } cases[] = {{"300", "0.8", 0.5, 0.5}, {"0.5", "0", 1, 0}, {"150.7", "0", 1, 0}};
    for (const Case &c : cases) {
        // The loader and the fixture are reset in each iteration, because the tree is rebuilt for
        // every case.
        loader = DescriptionLoader();
        ASSERT_EQ(load({view("s", {{"placement", "left"},
                                   {"width", "150"},
                                   {"is-scrollable", "true"},
                                   {"is-auto-ratio", "true"},
                                   {"compact-width", c.compact},
                                   {"offset-x", c.offset}})}),
                  "");
        CProbeView *s = at("main.s");
        EXPECT_DOUBLE_EQ(s->getAttrReal("ratio-x"), c.ratio) << c.compact;
        EXPECT_DOUBLE_EQ(s->getAttrReal("offset-x"), c.offsetAfter) << c.compact;
        TearDown();
        SetUp();
    }
}

TEST_F(Views, RedrawMarksGoToTheSolversReportedList) {
    // p is offset by an outer border of 100 left and 50 top, and both p and c are at half opacity.
    ASSERT_EQ(
        load({view("p", {{"placement", "overlay"}, {"outer-border", "L100 T50"}, {"opacity", "0.5"}},
                   {view("c", {{"opacity", "0.5"}, {"placement", "full"}}, {view("g", {{"is-disabled", "true"}})})})}),
        "");
    // This call drains the count of redraw reports made during load, so later calls see only new
    // reports.
    reportedCount();
    CProbeView *p = at("main.p");
    p->clearDirty();
    p->invalidateRect({10, 10, 20, 20});
    // A rectangle about a millionth of a pixel wide adds no entry, so only the first rectangle
    // stays.
    p->invalidateRect({0, 0, 0.000001, 5});
    ASSERT_EQ(p->dirtyRects().count(), 1);
    const CRect kept = *p->dirtyRects()[0];
    // The stored rectangle is shifted by the outer border: 10 + 100 and 10 + 50.
    EXPECT_EQ(std::vector<double>({kept.x, kept.y, kept.width, kept.height}), std::vector<double>({110, 60, 20, 20}));
    p->invalidate();
    p->invalidate();
    // Invalidating an already fully dirty view reports to the solver only once.
    EXPECT_EQ(reportedCount(), 1);
    // Fully dirty with a rectangle: further rectangles are not collected.
    p->invalidateRect({1, 1, 2, 2});
    EXPECT_EQ(p->dirtyRects().count(), 1);

    // Total opacity multiplies down the chain: 0.5 times 0.5 gives 0.25. Raising p to 1 leaves c's
    // own 0.5.
    EXPECT_DOUBLE_EQ(at("main.p.c")->totalOpacity(), 0.25);
    ASSERT_EQ(set("main.p", "opacity", "1"), "");
    EXPECT_DOUBLE_EQ(at("main.p.c")->totalOpacity(), 0.5);
    EXPECT_DOUBLE_EQ(at("main.p.c")->totalDrawOpacity(), 1.0);
    reportedCount();
    ASSERT_EQ(set("main.p", "opacity", "1"), "");
    // Setting an unchanged opacity makes no report.
    EXPECT_EQ(reportedCount(), 0);
    // g is disabled itself. c is not, even though its child is.
    EXPECT_TRUE(CViewBasePlacement::isEffectivelyDisabled(at("main.p.c.g")));
    EXPECT_FALSE(CViewBasePlacement::isEffectivelyDisabled(at("main.p.c")));

    // Disabling twice runs "mouse-exit" once and marks the subtree.
    CProbeView *c = at("main.p.c");
    c->commands.clear();
    ASSERT_EQ(errorMessage(c->setDisabled(true)), "");
    ASSERT_EQ(errorMessage(c->setDisabled(true)), "");
    EXPECT_EQ(c->commands, std::vector<std::string>({"mouse-exit"}));
    // The second setDisabled runs nothing new. The two reports are one per view of c's subtree, c
    // and g.
    EXPECT_EQ(reportedCount(), 2);
}

// When the exit command fails, the disabled flag and the dirty marks of p and its child are still
// applied. The error's last entry carries the view's name.
TEST_F(Views, AFailingExitWhileDisablingStillMarksTheSubtree) {
    ASSERT_EQ(load({view("p", {}, {view("c")})}), "");
    CProbeView *p = at("main.p");
    p->failing = "mouse-exit";
    p->clearDirty();
    at("main.p.c")->clearDirty();
    reportedCount();
    const std::vector<std::string> entries = errorEntries(p->setDisabled(true));
    EXPECT_TRUE(p->isDisabled());
    EXPECT_TRUE(p->isFullyDirty());
    EXPECT_TRUE(at("main.p.c")->isFullyDirty());
    EXPECT_EQ(reportedCount(), 2);
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(entries.back(), "Sources/UI/CViewBasePlacement( 231 ) // main.p");
}

// Hover becomes active only after mouse-enter's commands succeed. During mouse-exit it is still
// active, which is what the "+hover" suffix records, and it clears afterwards.
TEST_F(Views, MouseEnterSetsHoverAfterItsCommandsAndNotWhenOneFails) {
    ASSERT_EQ(load({view("a"), view("b")}), "");
    ASSERT_EQ(errorMessage(at("main.a")->runEvent("mouse-enter")), "");
    EXPECT_EQ(at("main.a")->commands.back(), "mouse-enter");
    EXPECT_TRUE(at("main.a")->isStateActive("hover"));
    ASSERT_EQ(errorMessage(at("main.a")->runEvent("mouse-exit")), "");
    EXPECT_EQ(at("main.a")->commands.back(), "mouse-exit+hover");
    EXPECT_FALSE(at("main.a")->isStateActive("hover"));

    at("main.b")->failing = "mouse-enter";
    // When the command fails, hover stays off, and the error chain runs from the probe's entry
    // through the event dispatch, with the view named on one entry.
    const std::vector<std::string> entries = errorEntries(at("main.b")->runEvent("mouse-enter"));
    EXPECT_FALSE(at("main.b")->isStateActive("hover"));
    ASSERT_GE(entries.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(entries.begin(), entries.begin() + 4),
              std::vector<std::string>({"command failed", "tests/UI/Probe( 1 )",
                                        "Sources/UI/CViewBaseCtlEvents( 96 ) // main.b",
                                        "Sources/UI/Controls/../CViewBaseCtlEvents( 171 )"}));
}

TEST_F(Views, CursorServicesWithAndWithoutSharedData) {
    ASSERT_EQ(load({view("a")}), "");
    CPoint point{5, 5};
    // Without a cursor position available, the call returns false and writes -1 to both
    // coordinates.
    EXPECT_FALSE(at("main.a")->getCursorPos(point, false));
    EXPECT_EQ(point.x, -1);
    EXPECT_EQ(point.y, -1);
    const int32_t count = platform::cursorDisplayCount();
    // Hiding twice lowers the platform display count only once, so the view tracks whether it has
    // already hidden the cursor. One show restores the count.
    at("main.a")->showCursor(false);
    at("main.a")->showCursor(false);
    EXPECT_EQ(platform::cursorDisplayCount(), count - 1);
    at("main.a")->showCursor(true);
    EXPECT_EQ(platform::cursorDisplayCount(), count);

    // A negative x is clamped, so the shared data records 0.
    at("main.a")->setScreenCursorPos({-1, 5}, true);
    auto *shared = dynamic_cast<CWindowSharedData *>(root->findObject("ui.window-shared-data"));
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(shared->hid.x, 0);
    at("main.a")->setScreenCursorPos({10.5, 20.4}, true);
    int32_t x = 0, y = 0;
    platform::lastCursorPos(x, y);
    // The platform gets 10.5 and 20.4 rounded to 11 and 20, while the shared tracking keeps 20.4
    // unrounded.
    EXPECT_EQ(std::vector<int32_t>({x, y}), std::vector<int32_t>({11, 20}));
    EXPECT_EQ(shared->hid.trackY, 20.4);
    EXPECT_TRUE(CView::ignoreNextMouseMove);
    // The flag is static and stays set after the move, so it is cleared here to keep it from
    // reaching later tests.
    CView::ignoreNextMouseMove = false;
}

// The third argument of load leaves out ui.window-shared-data. Hiding still updates the area,
// while showCursor and setScreenCursorPos leave the platform and the position unchanged.
TEST_F(Views, WithoutWindowSharedDataRelayoutAndCursorServicesDoNothing) {
    ASSERT_EQ(load({view("a", {{"placement", "top"}, {"height", "20"}})}, {}, false), "");
    const int32_t count = platform::cursorDisplayCount();
    at("main.a")->showCursor(false);
    EXPECT_EQ(platform::cursorDisplayCount(), count);
    at("main.a")->setScreenCursorPos({3, 4}, false);
    EXPECT_EQ(at("main.a")->getScreenCursorPos().x, 0);
    ASSERT_EQ(set("main.a", "is-hidden", "true"), "");
    EXPECT_FALSE(at("main.a")->viewArea()->isShown());
    EXPECT_EQ(at("main.a")->lastTotalRect().height, 0);
    EXPECT_EQ(errorMessage(at("main.a")->relayout()), "");
}

TEST_F(Views, AFailingIsHiddenOverrideGainsThePlacementHeadersLine) {
    ASSERT_EQ(load({view("a")}), "");
    at("main.a")->failHidden = true;
    // The probe's is-hidden override fails. Its two entries come first, and the placement table
    // adds exactly one entry of its own, not one per dispatch level.
    const std::vector<std::string> entries = errorEntries(at("main.a")->setAttr("is-hidden", "true", true));
    // The override's own entries, then exactly one entry of the table's thunk.
    ASSERT_GE(entries.size(), 3u);
    EXPECT_EQ(entries[0], "hidden failed");
    EXPECT_EQ(entries[1], "tests/UI/Probe( 2 )");
    EXPECT_EQ(entries[2], "Sources/UI/Controls/../CViewBasePlacement( 457 )");
    EXPECT_EQ(std::count(entries.begin(), entries.end(), entries[2]), 1);
}

TEST_F(Views, IsVisibleWritesIsHidden) {
    ASSERT_EQ(load({view("a", {{"placement", "top"}, {"height", "20"}})}), "");
    // is-visible is stored inverted into is-hidden.
    ASSERT_EQ(set("main.a", "is-visible", "false"), "");
    EXPECT_EQ(at("main.a")->getAttrInt("is-hidden"), 1);
    EXPECT_FALSE(at("main.a")->viewArea()->isShown());
    // A non-boolean word reads as false here, so the view is shown again.
    ASSERT_EQ(set("main.a", "is-hidden", "no-flag"), "");
    EXPECT_TRUE(at("main.a")->viewArea()->isShown());
}

TEST_F(Views, TheShippedBrushSetGivesTheBrushNearestToOne) {
    // The resource index is built first, so that the relative file path of the brush set can
    // resolve.
    CResourceReader::buildIndex();
    CObject *brushes = add(shared, "brushset", "brushes");
    ASSERT_EQ(errorMessage(brushes->setAttr("file", "../../../Gfx/Brushes/brushes.bs", true)), "");
    ASSERT_EQ(load({view("a", {{"brush-set", "shared::brushes"}})}), "");
    // A brush set is not accepted where an image set is named. The failed set leaves imageSet
    // null.
    EXPECT_EQ(set("main.a", "image-set", "shared::brushes"),
              "Name attribute 'image-set' refers to object 'shared::brushes' ('brushes') of incompatible type.");
    EXPECT_EQ(at("main.a")->imageSet(), nullptr);
    ASSERT_NE(at("main.a")->brush(), nullptr);
    // Of the sizes in the shipped file, 1.48 is the one nearest to 1.
    EXPECT_DOUBLE_EQ(at("main.a")->brush()->size, 1.48);
}

TEST_F(Views, GradientPositionFollowsTheRenderClock) {
    // The root's "window" names the object whose "render" drives the animation.
    setRenderClock(2.0);
    ASSERT_EQ(load({view("a", {}, {view("c")})}), "");
    ASSERT_EQ(set("main", "window", "ui"), "");
    CObject *window = root->findObject("ui");
    CProbeView *a = at("main.a");
    ASSERT_EQ(set("main.a", "is-gradient-animated", "true"), "");
    // Turning animation on for a view turns it on for its child too.
    EXPECT_TRUE(at("main.a.c")->isGradientAnimated());
    ASSERT_EQ(errorMessage(window->notify("render")), "");
    EXPECT_NEAR(a->colorSet()->gradientPosition(), 0.0, 1e-12);
    // After pi²/20 seconds have passed, the position has reached 1.
    setRenderClock(2.0 + std::numbers::pi * std::numbers::pi / 20.0);
    ASSERT_EQ(errorMessage(window->notify("render")), "");
    EXPECT_NEAR(a->colorSet()->gradientPosition(), 1.0, 1e-12);
    // Switching on again keeps the phase.
    ASSERT_EQ(set("main.a", "is-gradient-animated", "1"), "");
    // Setting an already animated view again leaves the start time at 2.0.
    EXPECT_EQ(a->gradientStartTime(), 2.0);
    // Off: the next frame puts the position back to 0 and ends the subscription; no later frame reaches it.
    ASSERT_EQ(set("main.a", "is-gradient-animated", "false"), "");
    // Switching off does not change the position at once; the next render does.
    EXPECT_NEAR(a->colorSet()->gradientPosition(), 1.0, 1e-12);
    ASSERT_EQ(errorMessage(window->notify("render")), "");
    EXPECT_EQ(a->colorSet()->gradientPosition(), 0.0);
    a->clearDirty();
    ASSERT_EQ(errorMessage(window->notify("render")), "");
    // After the reset frame the view no longer listens, so a further render marks nothing dirty.
    EXPECT_FALSE(a->isFullyDirty());
    // The render clock is process-wide, so it is put back to 0 for other tests.
    setRenderClock(0.0);
}

TEST_F(Views, ColourSlotsSharedSetsAndTheRootsPalette) {
    // A "." in the slot list gives an empty slot name. The state "Hover" maps to state 1.
    ASSERT_EQ(load({view("a", {{"color-slots", "a|.|c"}, {"color-state", "Hover"}}),
                    view("b", {{"shared-color", "^.a"}, {"color", "Other"}})}),
              "");
    CViewColorSet *set = at("main.a")->colorSet();
    ASSERT_EQ(set->slotNameCount(), 3);
    EXPECT_EQ(std::vector<std::string>({str(*set->slotName(0)), str(*set->slotName(1)), str(*set->slotName(2))}),
              std::vector<std::string>({"a", "", "c"}));
    EXPECT_EQ(set->currentState(), 1);
    // b borrows a's set through shared-color. The set's base stays Panel, so b's own color has not
    // replaced it.
    EXPECT_EQ(at("main.b")->colorSet(), set);
    EXPECT_EQ(str(set->baseName()), "Panel");
    // Every set points at the root view's set, which carries the dynamic palette of ui.palette.
    EXPECT_EQ(set->rootColors(), at("main")->colorSet());
    EXPECT_NE(at("main")->colorSet()->dynamicPalette(), nullptr);
    // The borrower goes; the lender keeps its set.
    releaseObject(at("main.b"));
    EXPECT_EQ(at("main.a")->colorSet(), set);
    EXPECT_EQ(str(set->baseName()), "Panel");
}

TEST_F(Views, ARootWithoutAnyPaletteFailsAtItsLine) {
    // A bare root view with no tree around it has no palette to find, so load fails with an entry
    // tagged main.
    TestElement description;
    description.children.push_back(view("main", {{"is-root-view", "true"}}));
    const std::vector<std::string> entries = errorEntries(loader.load(root, description));
    EXPECT_NE(std::find(entries.begin(), entries.end(), "Sources/UI/CView( 69 ) // main"), entries.end());
}

// There are six top rows of five inline knobs, each 40x30 with an outer border of 2, plus a
// half-opaque overlay that watches the root.
TEST_F(Views, AFewDozenViewsLoadLayOutAndRelease) {
    std::vector<TestElement> rows;
    for (int r = 0; r < 6; ++r) {
        std::vector<TestElement> knobs;
        for (int k = 0; k < 5; ++k)
            knobs.push_back(view(("k" + std::to_string(k)).c_str(),
                                 {{"placement", "inline"}, {"width", "40"}, {"height", "30"}, {"outer-border", "2"}}));
        rows.push_back(view(("row" + std::to_string(r)).c_str(),
                            {{"placement", "top"},
                             {"width", "full"},
                             {"height", "compact"},
                             {"inner-border", "L4 R4"},
                             {"inline-alignment-h", "left"}},
                            knobs));
    }
    rows.push_back(view("overlay", {{"placement", "overlay"}, {"opacity", "50%"}, {"watch", "^"}}));
    ASSERT_EQ(load(rows), "");
    CProbeView *knob = at("main.row2.k3");
    ASSERT_NE(knob, nullptr);

    // Rows of 34 below each other; knobs of 44 side by side after the row's 4-pixel border.
    EXPECT_EQ(knob->lastTotalRect().y, 2 * 34 + 2);
    // The row's left inner border of 4, three knobs of 44 before it, and the knob's own left
    // border of 2 give its x.
    EXPECT_EQ(knob->lastTotalRect().x, 4 + 3 * 44 + 2);
    // The second draw slot keeps the requested width of 40, before the border is added.
    EXPECT_EQ(knob->drawSlots().count(), 2);
    EXPECT_EQ(knob->drawSlots()[1]->requested.width, 40);
    EXPECT_EQ(knob->rootCView(), at("main"));
    EXPECT_EQ(knob->parentCView(), at("main.row2"));
    // The root's layout pass ran before it told its listeners that it is ready.
    EXPECT_EQ(at("main.overlay")->widthAtReady, 400);
}

// a and b point at each other and c at itself, so the result is passed along until it comes back
// to where it started. That stop is logged once per run. d has no target, so it handles the result
// alone and logs nothing.
TEST_F(Views, PopupResultsPassOnAndStopWhenTheyComeBackRound) {
    ASSERT_EQ(load({view("a", {{"popup-result-target", "^.b"}}), view("b", {{"popup-result-target", "^.a"}}),
                    view("c", {{"popup-result-target", "."}}), view("d")}),
              "");
    logLines.clear();
    CAttrMap params;
    params.findOrInsert("value")->value.setInt(3);
    ASSERT_EQ(errorMessage(at("main.a")->runEvent("popup-result", params)), "");
    EXPECT_EQ(at("main.a")->commands, std::vector<std::string>({"popup-result"}));
    EXPECT_EQ(at("main.b")->commands, std::vector<std::string>({"popup-result"}));
    ASSERT_EQ(errorMessage(at("main.c")->runEvent("popup-result", params)), "");
    EXPECT_EQ(at("main.c")->commands, std::vector<std::string>({"popup-result"}));
    ASSERT_EQ(errorMessage(at("main.d")->runEvent("popup-result", params)), "");
    EXPECT_EQ(logLines, std::vector<std::string>({"Infinite loop caused by popup-result-target // main.a",
                                                  "Infinite loop caused by popup-result-target // main.c"}));

    CAttrMap created;
    created.findOrInsert("window")->value.setFromText("ui.popup-1");
    created.findOrInsert("is-popup")->value.setBool(true);
    // popup-created stores the window name and the open flag on the view that receives it.
    ASSERT_EQ(errorMessage(at("main.d")->runEvent("popup-created", created)), "");
    EXPECT_EQ(str(at("main.d")->popupName()), "ui.popup-1");
    EXPECT_TRUE(at("main.d")->isPopupOpen());
}

} // namespace
} // namespace tarn::test

namespace tarn::test {
namespace {

// A slot element under a view replaces the name at its index, here y with "Indicator", and leaves
// the others and the base colour as they are.
TEST_F(Views, ColourSlotElementsOverrideTheSlotListAndNeedAView) {
    ASSERT_EQ(load({view("a", {{"color", "ButtonAB"}, {"color-slots", "x|y"}},
                         {element("ui:view-color-slot", "s", {{"slot-index", "1"}, {"color", "Indicator"}})})}),
              "");
    const CViewColorSet *set = at("main.a")->colorSet();
    EXPECT_EQ(str(*set->slotName(0)), "x");
    EXPECT_EQ(str(*set->slotName(1)), "Indicator");
    EXPECT_EQ(str(set->baseName()), "ButtonAB");

    // The fixture is rebuilt so that the second description loads into an empty tree.
    TearDown();
    SetUp();
    const std::vector<std::string> entries = errorEntries(loader.load(root, [] {
        TestElement description;
        description.children.push_back(
            element("core:object", "holder", {}, {element("ui:view-color-slot", "s", {{"slot-index", "0"}})}));
        return description;
    }()));
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(entries[0], "Parent object is not a view.");
}

} // namespace
} // namespace tarn::test
