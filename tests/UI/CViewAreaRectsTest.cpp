// Area rectangles: clipping by the ancestors the unclip-level selects, spread, scrolled totals, reports
// only on change, and the default handler's log line.
#include "UI/CViewArea.h"

#include "Support/DebugLogCapture.h"
#include "Support/LayoutTree.h"
#include "Support/StreamTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarn::test {
namespace {

using Lines = std::vector<std::string>;
using A = CViewArea;

// Renders a rectangle through CViewArea::rectToText as text, so each assertion compares the
// readable two-decimal form instead of four separate floats.
std::string textOf(const CRect &r) { return text(CViewArea::rectToText(r)); }

// A parent at (200, 150), 100 x 100 with inner border 5, inside a 1000 x 1000 root; its child at
// (180, 240), 80 x 60.
struct ClipFixture {
    LayoutTree tree;
    CViewArea *root = nullptr;
    CViewArea *parent = nullptr;
    CViewArea *child = nullptr;

    explicit ClipFixture(bool overlay) {
        root = tree.add(nullptr);
        root->setWidth(1000);
        root->setHeight(1000);
        parent = tree.add(root, A::kOverlay);
        parent->setOuterBorderLeft(200);
        parent->setOuterBorderTop(150);
        parent->setWidth(100);
        parent->setHeight(100);
        // Calls each of the four inner-border setters through a member pointer, giving the parent
        // a 5-wide inner border on every side, so its inner area spans 205..295 across and
        // 155..245 down.
        for (auto set :
             {&A::setInnerBorderLeft, &A::setInnerBorderTop, &A::setInnerBorderRight, &A::setInnerBorderBottom})
            (parent->*set)(5);
        // The flag picks the child's placement, which moves the corner its outer borders count
        // from. Both choices land the box at (180, 240): 205 - 25 and 155 + 85 for full, 200 - 20
        // and 150 + 90 for overlay. Only the clipping differs.
        child = tree.add(parent, overlay ? A::kOverlay : A::kFull);
        child->setAlignmentH(-1);
        child->setAlignmentV(-1);
        // Full: the box starts inside the inner border (205, 155); overlay: at the parent's corner.
        child->setOuterBorderLeft(overlay ? -20 : -25);
        child->setOuterBorderTop(overlay ? 90 : 85);
        child->setWidth(80);
        child->setHeight(60);
    }
};

TEST(CViewAreaRects, AncestorsClipAsTheUnclipLevelSelects) {
    {
        ClipFixture f(false);
        ASSERT_TRUE(LayoutTree::layout(f.root));
        EXPECT_EQ(textOf(f.parent->totalRect()), "(200.00 150.00; 100.00 x 100.00)");
        // The child spans 180..260 across and 240..300 down. The parent's inner area, 205..295 by
        // 155..245, cuts it to 205..260 by 240..245, a 55 x 5 clip.
        EXPECT_EQ(textOf(f.child->clipRect()), "(205.00 240.00; 55.00 x 5.00)");
        EXPECT_EQ(textOf(f.child->totalRect()), "(180.00 240.00; 80.00 x 60.00)");
        // At unclip-level 1, and at -2 below, the clip equals the total rectangle: the parent's
        // inner area no longer cuts it, and the 1000 x 1000 root holds it whole.
        f.child->setUnclipLevel(1);
        ASSERT_TRUE(LayoutTree::layout(f.root));
        EXPECT_EQ(textOf(f.child->clipRect()), "(180.00 240.00; 80.00 x 60.00)");
        f.child->setUnclipLevel(-2);
        ASSERT_TRUE(LayoutTree::layout(f.root));
        EXPECT_EQ(textOf(f.child->clipRect()), "(180.00 240.00; 80.00 x 60.00)");
        // Moved right of the parent's inner area: a clip of width 0 at its right inner edge.
        f.child->setUnclipLevel(0);
        // A left border of 200 puts the box at 205 + 200 = 405, past the inner right edge at 295.
        // The clip collapses to width 0 at 295 but keeps its 5-high vertical overlap.
        f.child->setOuterBorderLeft(200);
        ASSERT_TRUE(LayoutTree::layout(f.root));
        EXPECT_EQ(textOf(f.child->clipRect()), "(295.00 240.00; 0.00 x 5.00)");
    }
    {
        ClipFixture f(true);
        ASSERT_TRUE(LayoutTree::layout(f.root));
        // As an overlay, the child is cut by the parent's outer box, 200..300 by 150..250,
        // instead. That leaves 200..260 by 240..250, which is 60 x 10.
        EXPECT_EQ(textOf(f.child->clipRect()), "(200.00 240.00; 60.00 x 10.00)");
    }
}

TEST(CViewAreaRects, AScrollBarIsClippedBesideTheViewport) {
    LayoutTree tree;
    CViewArea *root = tree.add(nullptr);
    root->setWidth(300);
    root->setHeight(200);
    // The trailing true makes the area scrollable, which the bar's scroller placement below needs.
    CViewArea *scroll = tree.add(root, A::kOverlay, true);
    scroll->setWidth(100);
    scroll->setHeight(100);
    scroll->setScrollerWidth(10);
    scroll->setRatioX(0.5);
    scroll->setOffsetX(0.25);
    scroll->setInnerBorderLeft(2);
    CViewArea *bar = tree.add(scroll, A::kScrollerV);
    bar->setWidth(10);
    bar->setHeightFraction(1);
    CViewArea *item = tree.add(scroll, A::kOverlay);
    item->setWidth(500);
    item->setHeight(20);
    ASSERT_TRUE(LayoutTree::layout(root));
    // The viewport is 90 wide; the content twice that, starting a quarter of it (45) to the left.
    EXPECT_EQ(textOf(scroll->clipRect()), "(0.00 0.00; 90.00 x 100.00)");
    EXPECT_EQ(textOf(scroll->totalRect()), "(-45.00 0.00; 180.00 x 100.00)");
    // The bar fills the 10-wide strip that the scroller width takes from the right of the 100-wide
    // view, just past the 90-wide viewport.
    EXPECT_EQ(textOf(bar->clipRect()), "(90.00 0.00; 10.00 x 100.00)");
    // The 500-wide item is cut to the viewport's 90 across and keeps its own height of 20.
    EXPECT_EQ(textOf(item->clipRect()), "(0.00 0.00; 90.00 x 20.00)");
    // Unclip-level -1: only the scroll view clips.
    item->setUnclipLevel(-1);
    ASSERT_TRUE(LayoutTree::layout(root));
    EXPECT_EQ(textOf(item->clipRect()), "(0.00 0.00; 90.00 x 20.00)");
}

TEST(CViewAreaRects, SpreadWidensTheReportedRectangles) {
    LayoutTree tree;
    CViewArea *root = tree.add(nullptr);
    root->setWidth(300);
    root->setHeight(200);
    CViewArea *a = tree.add(root, A::kOverlay);
    a->setOuterBorderLeft(10);
    a->setOuterBorderTop(10);
    a->setWidth(50);
    a->setHeight(20);
    // The first layout reports the unspread rectangles, so the second pass has the one-pixel
    // spread as a change to report.
    ASSERT_TRUE(LayoutTree::layout(root));
    a->setSpreadBottom(1);
    ASSERT_TRUE(LayoutTree::layout(root));
    // The height of 20 grows by the bottom spread of 1 to 21 in both reported rectangles, while x,
    // y and width stay the same.
    EXPECT_EQ(textOf(tree.handler(a).last().total), "(10.00 10.00; 50.00 x 21.00)");
    EXPECT_EQ(textOf(tree.handler(a).last().clip), "(10.00 10.00; 50.00 x 21.00)");
}

TEST(CViewAreaRects, HandlersHearOnlyOfChangesUnlessForced) {
    LayoutTree tree;
    CViewArea *root = tree.add(nullptr);
    root->setWidth(300);
    root->setHeight(200);
    CViewArea *a = tree.add(root, A::kTop);
    a->setHeight(20);
    ASSERT_TRUE(LayoutTree::layout(root));
    RecordingHandler &h = tree.handler(a);
    const size_t calls = h.calls.size();
    // The first layout made exactly one call. takeReported then empties the solver's reported
    // list, so later checks start from nothing.
    EXPECT_EQ(calls, 1u);
    CViewAreaSolver::AreaList reported = root->solver()->takeReported();
    EXPECT_EQ(reported.count(), 2);
    // Queued again with nothing changed: no call.
    root->solver()->queueRectUpdate(a);
    ASSERT_TRUE(LayoutTree::layout(root));
    EXPECT_EQ(h.calls.size(), calls);
    // The same unclip-level still reports once.
    a->setUnclipLevel(0);
    ASSERT_TRUE(LayoutTree::layout(root));
    EXPECT_EQ(h.calls.size(), calls + 1);
    // Hidden: empty rectangles, every time, and not reported to the renderer.
    root->solver()->takeReported();
    a->setShown(false);
    ASSERT_TRUE(LayoutTree::layout(root));
    // Hiding gives zero rectangles to the handler and to totalRect alike, instead of keeping the
    // last shown values.
    EXPECT_EQ(textOf(h.last().total), "(0.00 0.00; 0.00 x 0.00)");
    EXPECT_EQ(textOf(h.last().clip), "(0.00 0.00; 0.00 x 0.00)");
    EXPECT_EQ(textOf(a->totalRect()), "(0.00 0.00; 0.00 x 0.00)");
    // The reported list was emptied just before hiding, so it holds only what the hidden pass
    // queued, and a must not be in it.
    for (CViewArea *area : root->solver()->takeReported())
        EXPECT_NE(area, a);
}

TEST(CViewAreaRects, RectanglesReadWithTwoDecimals) {
    EXPECT_EQ(textOf(CRect{12, 8.5, 100, 20.25}), "(12.00 8.50; 100.00 x 20.25)");
    // Halves go away from zero in the text: -0.125 reads -0.13 and 0.005 reads 0.01, while a
    // million keeps every digit.
    EXPECT_EQ(textOf(CRect{-0.125, 0.005, 1e6, 0}), "(-0.13 0.01; 1000000.00 x 0.00)");
}

TEST(CViewAreaRects, TheDefaultHandlerLogsWhenSwitchedOn) {
    CViewAreaUpdateHandler handler;
    handler.name = "panel.knob";
    DebugLogCapture log;
    // With isLogOn false the handler writes nothing. It returns null whether or not it logs.
    EXPECT_EQ(handler.handleViewAreaUpdate(CRect{1, 2, 3, 4}, CRect{1, 2, 3, 4}), nullptr);
    EXPECT_EQ(log.lines(), Lines{});
    handler.isLogOn = true;
    // A clip equal to the total is written as Clip=no. The logContext set next is appended as a
    // trailing // part.
    EXPECT_EQ(handler.handleViewAreaUpdate(CRect{1, 2, 3, 4}, CRect{1, 2, 3, 4}), nullptr);
    handler.logContext = "editor";
    EXPECT_EQ(handler.handleViewAreaUpdate(CRect{1, 2, 3, 4}, CRect{1, 2, 3, 2}), nullptr);
    EXPECT_EQ(log.lines(),
              (Lines{"handleViewAreaUpdate \"panel.knob\" Total=(1.00 2.00; 3.00 x 4.00) Clip=no",
                     "handleViewAreaUpdate \"panel.knob\" Total=(1.00 2.00; 3.00 x 4.00) Clip=(1.00 2.00; 3.00 x "
                     "2.00) // editor"}));
    EXPECT_EQ(handler.updateContentSize(), nullptr);
}

} // namespace
} // namespace tarn::test
