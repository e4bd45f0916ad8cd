// The layout pass: rebuilds, inline rows, docked and overlay children, compact sizes, visibility, content
// sizes, its error locations and its bounds.
#include "UI/CViewArea.h"

#include "Support/DebugLogCapture.h"
#include "Support/LayoutTree.h"
#include "Support/StreamTestSupport.h"
#include "Support/UIScaleOverride.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarn::test {
namespace {

using Lines = std::vector<std::string>;
using A = CViewArea;

struct Position {
    float x, y, width, height;
    bool operator==(const Position &) const = default;
};

Position placeOf(const CViewArea *area) {
    return {area->cell(A::kX), area->cell(A::kY), area->cell(A::kWidth), area->cell(A::kHeight)};
}

void PrintTo(const Position &p, std::ostream *os) {
    *os << "(" << p.x << ", " << p.y << ", " << p.width << " x " << p.height << ")";
}

CViewArea *sized(LayoutTree &tree, CViewArea *parent, int32_t placement, double width, double height) {
    CViewArea *area = tree.add(parent, placement);
    area->setWidth(width);
    area->setHeight(height);
    return area;
}

// A root whose content box is left 10, top 20, width 200, height 100.
CViewArea *boxRoot(LayoutTree &tree) {
    CViewArea *root = tree.add(nullptr);
    root->setWidth(220);
    root->setHeight(130);
    root->setInnerBorderLeft(10);
    root->setInnerBorderTop(20);
    root->setInnerBorderRight(10);
    root->setInnerBorderBottom(10);
    return root;
}

TEST(CViewAreaLayout, ARowIsCentredAndItsChildrenAligned) {
    LayoutTree tree;
    CViewArea *root = boxRoot(tree);
    root->setInlineAlignmentH(0);
    root->setInlineAlignmentV(-1);
    CViewArea *a = sized(tree, root, A::kInline, 30, 10);
    a->setAlignmentV(1);
    CViewArea *b = sized(tree, root, A::kInline, 50, 20);
    b->setAlignmentV(-1);
    ASSERT_TRUE(LayoutTree::layout(root));
    EXPECT_EQ(placeOf(a), (Position{70, 30, 30, 10}));
    EXPECT_EQ(placeOf(b), (Position{100, 20, 50, 20}));
    ASSERT_EQ(root->inlineRowCount(), 1);
    // Docked children come first, wherever they stand: the row moves below a top child.
    sized(tree, root, A::kTop, 10, 10);
    ASSERT_TRUE(LayoutTree::layout(root));
    EXPECT_EQ(b->cell(A::kY), 30.0f);
}

TEST(CViewAreaLayout, TheBoxLeftByARowFollowsIt) {
    LayoutTree tree;
    CViewArea *root = boxRoot(tree);
    root->setInlineAlignmentH(0);
    root->setInlineAlignmentV(-1);
    CViewArea *a = sized(tree, root, A::kInline, 30, 10);
    a->setAlignmentV(1);
    sized(tree, root, A::kInline, 50, 20);
    // A second row measures the box the first one left: offered top 40, height 80.
    CViewArea *next = sized(tree, root, A::kInline, 10, 10);
    next->setNewInlineRow(true);
    ASSERT_TRUE(LayoutTree::layout(root));
    EXPECT_EQ(next->cell(A::kOfferedY), 40.0f);
    EXPECT_EQ(next->cell(A::kOfferedHeight), 80.0f);
    // Every inline child sees the same available size.
    EXPECT_EQ(next->cell(A::kAvailableHeight), 100.0f);
    EXPECT_EQ(root->inlineRowCount(), 2);
}

TEST(CViewAreaLayout, RowsAlignedToTheBottomStartBelowTheFreeSpace) {
    LayoutTree tree;
    CViewArea *root = boxRoot(tree);
    root->setInlineAlignmentV(1);
    CViewArea *first = sized(tree, root, A::kInline, 30, 20);
    CViewArea *hiddenBreak = sized(tree, root, A::kInline, 5, 5);
    hiddenBreak->setNewInlineRow(true);
    hiddenBreak->setShown(false);
    CViewArea *second = sized(tree, root, A::kInline, 30, 30);
    ASSERT_TRUE(LayoutTree::layout(root));
    // The hidden child's break moves to the next visible inline child.
    EXPECT_EQ(root->inlineRowCount(), 2);
    EXPECT_EQ(first->cell(A::kY), 20.0f + 50.0f);
    EXPECT_EQ(second->cell(A::kY), 20.0f + 70.0f);
    // Centred rows take half the free space.
    root->setInlineAlignmentV(0);
    ASSERT_TRUE(LayoutTree::layout(root));
    EXPECT_EQ(first->cell(A::kY), 20.0f + 25.0f);
}

TEST(CViewAreaLayout, VerticalFlowExchangesTheAxes) {
    LayoutTree tree;
    CViewArea *root = boxRoot(tree);
    root->setInlineVertical(true);
    root->setInlineAlignmentV(1); // along the column: to the bottom
    root->setInlineAlignmentH(-1);
    CViewArea *a = sized(tree, root, A::kInline, 30, 10);
    a->setAlignmentH(-1);
    CViewArea *b = sized(tree, root, A::kInline, 50, 20);
    b->setAlignmentH(1);
    ASSERT_TRUE(LayoutTree::layout(root));
    EXPECT_EQ(placeOf(a), (Position{10, 90, 30, 10}));
    EXPECT_EQ(placeOf(b), (Position{10, 100, 50, 20}));
    // Compact sizes: the widest column across, the column's length along.
    EXPECT_EQ(root->cell(A::kCompactWidth), 50.0f);
    EXPECT_EQ(root->cell(A::kCompactHeight), 30.0f);
}

TEST(CViewAreaLayout, DockedChildrenTakeTheirShareInDocumentOrder) {
    LayoutTree tree;
    CViewArea *root = tree.add(nullptr);
    root->setWidth(300);
    root->setHeight(200);
    root->setInlineAlignmentH(-1);
    root->setInlineAlignmentV(-1);
    CViewArea *top = sized(tree, root, A::kTop, 300, 40);
    CViewArea *left = sized(tree, root, A::kLeft, 50, 20);
    left->setAlignmentV(-1);
    CViewArea *bottom = sized(tree, root, A::kBottom, 10, 30);
    CViewArea *right = tree.add(root, A::kRight);
    right->setWidthFraction(20.4 / 250.0);
    right->setHeight(10);
    CViewArea *inlined = sized(tree, root, A::kInline, 10, 10);
    ASSERT_TRUE(LayoutTree::layout(root));
    EXPECT_EQ(top->cell(A::kY), 0.0f);
    EXPECT_EQ(left->cell(A::kOfferedY), 40.0f);
    EXPECT_EQ(left->cell(A::kOfferedHeight), 160.0f);
    EXPECT_EQ(left->cell(A::kX), 0.0f);
    EXPECT_EQ(left->cell(A::kY), 40.0f);
    EXPECT_EQ(bottom->cell(A::kOfferedX), 50.0f);
    EXPECT_EQ(bottom->cell(A::kOfferedWidth), 250.0f);
    EXPECT_EQ(bottom->cell(A::kY), 170.0f);
    EXPECT_EQ(right->cell(A::kOfferedHeight), 130.0f);
    EXPECT_NEAR(right->cell(A::kWidth), 20.4f, 1e-4);
    EXPECT_EQ(right->cell(A::kX), 280.0f);
    // The inline child gets what is left: x 50, y 40, in a box 250 - 20.4 wide.
    EXPECT_EQ(inlined->cell(A::kX), 50.0f);
    EXPECT_EQ(inlined->cell(A::kY), 40.0f);
    EXPECT_EQ(root->cell(A::kFlowCount), 5.0f);
}

TEST(CViewAreaLayout, AGroupOfDockedChildrenSharesTheBoxBeforeIt) {
    LayoutTree tree;
    CViewArea *root = tree.add(nullptr);
    root->setWidth(200);
    root->setHeight(100);
    CViewArea *first = tree.add(root, A::kLeft);
    first->setWidthFraction(0.5);
    CViewArea *second = tree.add(root, A::kLeft);
    second->setWidthFraction(0.5);
    ASSERT_TRUE(LayoutTree::layout(root));
    EXPECT_EQ(first->cell(A::kWidth), 100.0f);
    EXPECT_EQ(second->cell(A::kWidth), 100.0f);
    EXPECT_EQ(second->cell(A::kX), 100.0f);

    // A top child between them starts a new group: the second measures the box the first left.
    LayoutTree split;
    CViewArea *r = split.add(nullptr);
    r->setWidth(200);
    r->setHeight(100);
    CViewArea *l1 = split.add(r, A::kLeft);
    l1->setWidthFraction(0.5);
    sized(split, r, A::kTop, 10, 10);
    CViewArea *l2 = split.add(r, A::kLeft);
    l2->setWidthFraction(0.5);
    ASSERT_TRUE(LayoutTree::layout(r));
    EXPECT_EQ(l2->cell(A::kWidth), 50.0f);

    // A full child is placed by both alignments and takes nothing.
    LayoutTree full;
    CViewArea *f = full.add(nullptr);
    f->setWidth(200);
    f->setHeight(100);
    CViewArea *centred = sized(full, f, A::kFull, 51, 20);
    CViewArea *after = sized(full, f, A::kTop, 10, 10);
    ASSERT_TRUE(LayoutTree::layout(f));
    EXPECT_EQ(centred->cell(A::kX), 75.0f); // round(74.5)
    EXPECT_EQ(centred->cell(A::kY), 40.0f);
    EXPECT_EQ(after->cell(A::kY), 0.0f);
}

TEST(CViewAreaLayout, OverlaysMatchesAndScrollBarsTakeNoShare) {
    LayoutTree tree;
    CViewArea *root = tree.add(nullptr);
    root->setWidth(300);
    root->setHeight(200);
    CViewArea *list = sized(tree, root, A::kLeft, 100, 150);
    list->setAlignmentV(-1);
    CViewArea *scroll = tree.add(list, A::kFull, true);
    scroll->setWidthFraction(1);
    scroll->setHeightFraction(1);
    scroll->setScrollerWidth(8);
    scroll->setScrollerHeight(6);
    scroll->setRatioY(0.5);
    scroll->setOffsetY(0.25);
    CViewArea *bar = tree.add(scroll, A::kScrollerV);
    bar->setWidth(8);
    bar->setHeightFraction(1);
    CViewArea *item = sized(tree, scroll, A::kTop, 20, 10);
    CViewArea *overlay = sized(tree, root, A::kOverlay, 5, 5);
    overlay->setOuterBorderLeft(3.25);
    CViewArea *window = sized(tree, list, A::kWindowOverlay, 5, 5);
    ASSERT_TRUE(LayoutTree::layout(root));
    EXPECT_EQ(placeOf(bar), (Position{92, 0, 8, 144}));
    // The content scrolls: the viewport (144 high) over a ratio of 0.5, a quarter of it up.
    EXPECT_EQ(item->cell(A::kOfferedHeight), 288.0f);
    EXPECT_EQ(item->cell(A::kY), -72.0f);
    EXPECT_EQ(overlay->cell(A::kX), 3.25f);
    EXPECT_EQ(window->cell(A::kOfferedWidth), 300.0f);
    EXPECT_EQ(root->cell(A::kFlowCount), 1.0f);
}

TEST(CViewAreaLayout, CompactSizesAddSideBySideAndSpanAcross) {
    LayoutTree tree;
    CViewArea *root = tree.add(nullptr);
    EXPECT_TRUE(LayoutTree::layout(root));
    EXPECT_EQ(root->cell(A::kCompactWidth), 0.0f);
    CViewArea *left = sized(tree, root, A::kLeft, 40, 10);
    left->setOuterBorderRight(2);
    sized(tree, root, A::kRight, 30, 10);
    CViewArea *wideTop = sized(tree, root, A::kTop, 100, 5);
    CViewArea *fractionTop = tree.add(root, A::kTop);
    fractionTop->setWidthFraction(1);
    CViewArea *hidden = sized(tree, root, A::kLeft, 500, 10);
    hidden->setShown(false);
    sized(tree, root, A::kOverlay, 900, 900);
    ASSERT_TRUE(LayoutTree::layout(root));
    EXPECT_EQ(root->cell(A::kCompactWidth), 100.0f);
    wideTop->setWidth(50);
    ASSERT_TRUE(LayoutTree::layout(root));
    // The last docked child (the fraction top) is in the sum as well, at its width of 0 here.
    EXPECT_EQ(root->cell(A::kCompactWidth), 72.0f);
    EXPECT_EQ(root->cell(A::kFlowCount), 4.0f);
}

// A maximum over hundreds of children or rows is folded in chunks: the values come out as one opcode 6
// over all of them would give, and no formula leaves the stack.
TEST(CViewAreaLayout, ManyChildrenAndRowsFoldTheirMaxima) {
    LayoutTree tree;
    CViewArea *root = tree.add(nullptr);
    root->setWidth(1000);
    root->setHeight(1000);
    CViewArea *row = tree.add(root, A::kTop);
    row->setHeightCompact();
    CViewArea *rows = tree.add(root, A::kTop);
    rows->setInlineVertical(true);
    CViewArea *tops = tree.add(root, A::kTop);
    for (int i = 0; i < 300; ++i) {
        sized(tree, row, A::kInline, 1, 1 + (i * 37) % 290);
        CViewArea *column = sized(tree, rows, A::kInline, 1, 1 + (i * 53) % 280);
        column->setNewInlineRow(true);
        sized(tree, tops, A::kTop, 1 + (i * 41) % 270, 1);
    }
    ASSERT_TRUE(LayoutTree::layout(root));
    EXPECT_EQ(row->cell(A::kCompactHeight), 290.0f);
    EXPECT_EQ(row->cell(A::kHeight), 290.0f);
    EXPECT_EQ(rows->inlineRowCount(), 300);
    EXPECT_EQ(rows->cell(A::kCompactHeight), 280.0f);
    EXPECT_EQ(tops->cell(A::kCompactWidth), 270.0f);
}

TEST(CViewAreaLayout, HidingAndShowingFollowsTheOwnFlags) {
    LayoutTree tree;
    CViewArea *root = tree.add(nullptr);
    CViewArea *panel = tree.add(root, A::kTop);
    CViewArea *shown = tree.add(panel, A::kTop);
    CViewArea *ownHidden = tree.add(panel, A::kTop);
    CViewArea *leaf = tree.add(shown, A::kTop);
    ownHidden->setShown(false);
    CViewAreaSolver &solver = *root->solver();
    solver.takeDirty();
    panel->setShown(false);
    EXPECT_FALSE(leaf->isShown());
    CViewAreaSolver::AreaList dirty = solver.takeDirty();
    EXPECT_EQ(dirty.count(), 3); // root, panel and shown, each once
    panel->setShown(true);
    EXPECT_TRUE(leaf->isShown());
    EXPECT_FALSE(ownHidden->isShown());
    root->setShown(false);
    EXPECT_TRUE(root->isShown());
}

TEST(CViewAreaLayout, EachContentSizeRequestCostsOneMorePass) {
    LayoutTree tree;
    CViewArea *root = tree.add(nullptr);
    root->setWidth(200);
    root->setHeight(100);
    CViewArea *text = tree.add(root, A::kTop);
    text->setWidthCompact();
    text->setHeightCompact();
    // A text view that measures itself once: the new compact size lands in the next round.
    tree.handler(text).onContentSize = [&] {
        text->setCompactWidth(64);
        text->setCompactHeight(12);
    };
    ASSERT_TRUE(LayoutTree::layout(root));
    root->solver()->queueContentSizeUpdate(text);
    ASSERT_TRUE(LayoutTree::layout(root));
    EXPECT_EQ(tree.handler(text).contentSizeCalls, 1);
    EXPECT_EQ(tree.handler(text).last().total.width, 64.0);
    EXPECT_EQ(root->cell(A::kCompactHeight), 12.0f);
}

// A content size that never settles cannot hang the editor: the pass stops after its round limit, logs, and
// leaves the rest queued for the next pass.
TEST(CViewAreaLayout, AContentSizePingPongStopsAtTheRoundLimit) {
    LayoutTree tree;
    CViewArea *root = tree.add(nullptr);
    CViewArea *text = tree.add(root, A::kTop);
    text->setWidthCompact();
    int flips = 0;
    tree.handler(text).onContentSize = [&] {
        text->setCompactWidth(++flips % 2 == 0 ? 10 : 20);
        text->solver()->queueContentSizeUpdate(text);
    };
    text->solver()->queueContentSizeUpdate(text);
    DebugLogCapture log;
    ASSERT_TRUE(LayoutTree::layout(root));
    EXPECT_EQ(log.lines(), Lines{"Layout pass stopped after 1000 rounds; the remaining work waits for the next pass"});
    EXPECT_TRUE(root->solver()->hasContentSizeUpdates());
    EXPECT_GE(flips, 300);
    tree.handler(text).onContentSize = nullptr;
    ASSERT_TRUE(LayoutTree::layout(root));
    EXPECT_FALSE(root->solver()->hasContentSizeUpdates());
}

TEST(CViewAreaLayout, AFailingHandlerStopsThePassWithItsLocations) {
    LayoutTree tree;
    CViewArea *root = tree.add(nullptr);
    root->setWidth(100);
    root->setHeight(100);
    CViewArea *a = sized(tree, root, A::kTop, 10, 10);
    CViewArea *b = sized(tree, root, A::kTop, 10, 10);
    tree.handler(a).fail = true;
    EXPECT_EQ(entries(root->updateLayout()),
              (Lines{"handler failed", "tests/UI/Handler( 1 )", "Sources/UI/CViewArea( 2996 )",
                     "Sources/UI/CViewArea( 1728 )", "Sources/UI/CViewArea( 931 )"}));
    EXPECT_TRUE(tree.handler(b).calls.empty());

    // A failure in a repeated round carries the repetition's line too.
    tree.handler(a).fail = false;
    ASSERT_TRUE(LayoutTree::layout(root));
    tree.handler(a).onContentSize = [&] {
        tree.handler(b).fail = true;
        b->setHeight(20);
    };
    root->solver()->queueContentSizeUpdate(a);
    EXPECT_EQ(entries(root->updateLayout()),
              (Lines{"handler failed", "tests/UI/Handler( 1 )", "Sources/UI/CViewArea( 2996 )",
                     "Sources/UI/CViewArea( 1728 )", "Sources/UI/CViewArea( 1766 )", "Sources/UI/CViewArea( 931 )"}));
}

// Outside 0.9 to 1.1 of ui-scale the content box starts on whole pixels.
TEST(CViewAreaLayout, TheContentBoxIsRoundedAtLargerScales) {
    for (double scale : {1.5, 1.05}) {
        SCOPED_TRACE(scale);
        UIScaleOverride override(scale);
        LayoutTree tree;
        CViewArea *root = tree.add(nullptr);
        root->setWidth(300);
        root->setHeight(200);
        CViewArea *panel = sized(tree, root, A::kOverlay, 100, 100);
        panel->setOuterBorderLeft(10.3);
        panel->setOuterBorderTop(4.6);
        CViewArea *inner = sized(tree, panel, A::kOverlay, 10, 10);
        ASSERT_TRUE(LayoutTree::layout(root));
        if (scale > 1.1) {
            EXPECT_EQ(inner->cell(A::kOfferedX), 10.0f);
            EXPECT_EQ(inner->cell(A::kOfferedY), 5.0f);
        } else {
            EXPECT_EQ(inner->cell(A::kOfferedX), 10.3f);
            EXPECT_EQ(inner->cell(A::kOfferedY), 4.6f);
        }
    }
}

} // namespace
} // namespace tarn::test
