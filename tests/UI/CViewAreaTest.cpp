// View areas: their cells, the placement setters with the formulas they emit, and how areas leave the
// solver's lists and their match targets when destroyed.
#include "UI/CViewArea.h"

#include "Support/DebugLogCapture.h"
#include "Support/LayoutTree.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace tarn::test {
namespace {

using Lines = std::vector<std::string>;
using Op = CViewAreaSolver::Opcode;
using Words = std::vector<uint16_t>;

// Expected words: c(area, n) reads a cell, K(area, v) a pooled constant (looked up in the area's pool).
struct Expect {
    // Builds the word list a setter should produce for area, so each test compares a whole formula
    // word by word.
    explicit Expect(const CViewArea *of) : area(of) {}
    const CViewArea *area;
    Words words;
    Expect &c(const CViewArea *of, int32_t n) {
        words.push_back(Op::kPushCell);
        // cellIndex turns an area's cell number into its solver index, which lets a formula name
        // another area's cell, as c(parent, 12) does.
        words.push_back(of->cellIndex(n));
        return *this;
    }
    Expect &c(int32_t n) { return c(area, n); }
    Expect &K(float v) {
        words.push_back(Op::kPushConstant);
        // addConstant returns the existing entry for a near-equal value, so this finds the index
        // the setter pooled instead of opening a new one.
        words.push_back(static_cast<uint16_t>(area->solver()->addConstant(v)));
        return *this;
    }
    Expect &o(uint16_t code) {
        words.push_back(code);
        return *this;
    }
};

TEST(CViewArea, ANewAreaHasItsCellsWithMaximaAndRatios) {
    LayoutTree tree;
    CViewArea *root = tree.add(nullptr);
    CViewArea *plain = tree.add(root);
    CViewArea *scrolled = tree.add(root, true);
    // A scrollable area has six cells beyond a plain area's 25.
    EXPECT_EQ(plain->cellCount(), 25);
    EXPECT_EQ(scrolled->cellCount(), 31);
    for (int32_t n = 0; n < 31; ++n) {
        SCOPED_TRACE(n);
        // Max width and max height start at 9999, the two ratios at 1, and every other cell at 0.
        const float expected = (n == CViewArea::kMaxWidth || n == CViewArea::kMaxHeight) ? 9999.0f
                               : (n == CViewArea::kRatioX || n == CViewArea::kRatioY)    ? 1.0f
                                                                                         : 0.0f;
        // Only the scrollable area has cells 25 to 30.
        if (n < 25) {
            EXPECT_EQ(plain->cell(n), expected);
        }
        EXPECT_EQ(scrolled->cell(n), expected);
    }
    // The root takes kFull, while a new child starts with no placement.
    EXPECT_EQ(root->placement(), CViewArea::kFull);
    EXPECT_EQ(plain->placement(), CViewArea::kPlacementNone);
    EXPECT_EQ(plain->root(), root);
    EXPECT_EQ(plain->solver(), root->solver());
    // The parent is queued dirty once for both children.
    CViewAreaSolver::AreaList dirty = root->solver()->takeDirty();
    ASSERT_EQ(dirty.count(), 1);
    EXPECT_EQ(dirty[0], root);
}

TEST(CViewArea, ANumberIsClampedByTheLimitsAndRounded) {
    struct Case {
        double width, min, max;
        float expected;
    };
    // 120 is cut to the max of 100. With min 150 above max 100, the max wins. 20 rises to the min
    // of 50, -5 becomes 0, and 20.5 rounds up to 21.
    const Case cases[] = {
        {120, 0, 100, 100.0f}, {120, 150, 100, 100.0f}, {20, 50, 100, 50.0f}, {-5, 0, 100, 0.0f}, {20.5, 0, 100, 21.0f},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.width);
        LayoutTree tree;
        CViewArea *root = tree.add(nullptr);
        CViewArea *area = tree.add(root);
        area->setMinWidth(c.min);
        area->setMaxWidth(c.max);
        area->setWidth(c.width);
        EXPECT_EQ(area->cell(CViewArea::kWidth), c.expected);
        // A plain number sets the width mode to kNumber.
        EXPECT_EQ(area->widthMode(), CViewArea::kNumber);
        // The height is the same setter on the other axis.
        area->setMinHeight(c.min);
        area->setMaxHeight(c.max);
        // Passing c.width to setHeight reuses each width case on the vertical axis.
        area->setHeight(c.width);
        EXPECT_EQ(area->cell(CViewArea::kHeight), c.expected);
    }
}

TEST(CViewArea, FractionsAndBalancedSizesDivideTheAvailableWidth) {
    struct Case {
        const char *what;
        std::function<void(CViewArea *)> set;
        float expected;
    };
    // Half of the available 301 is 150.5; less the outer left border of 1 that gives 149.5, left
    // unrounded. 1.5 is capped at full, giving 301 - 1 = 300.
    const Case cases[] = {
        {"50 percent", [](CViewArea *a) { a->setWidthFraction(0.5); }, 149.5f},
        {"150 percent acts as full", [](CViewArea *a) { a->setWidthFraction(1.5); }, 300.0f},
        {"full", [](CViewArea *a) { a->setWidthFraction(1.0); }, 300.0f},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        LayoutTree tree;
        CViewArea *root = tree.add(nullptr);
        root->setWidth(301);
        CViewArea *child = tree.add(root, CViewArea::kFull);
        child->setOuterBorderLeft(1);
        c.set(child);
        ASSERT_TRUE(LayoutTree::layout(root));
        // The available width is the root's whole 301, before the child's outer border is taken
        // off.
        EXPECT_EQ(child->cell(CViewArea::kAvailableWidth), 301.0f);
        EXPECT_EQ(child->cell(CViewArea::kWidth), c.expected);
    }

    // Three balanced siblings share 300; one without flow siblings takes it all.
    LayoutTree tree;
    CViewArea *root = tree.add(nullptr);
    root->setWidth(300);
    std::vector<CViewArea *> columns;
    for (int i = 0; i < 3; ++i) {
        columns.push_back(tree.add(root, CViewArea::kLeft));
        columns.back()->setWidthBalanced();
    }
    ASSERT_TRUE(LayoutTree::layout(root));
    // Three kLeft siblings give a flow count of 3, so each balanced width is 300 / 3 = 100, and
    // the third column starts at 2 * 100.
    EXPECT_EQ(root->cell(CViewArea::kFlowCount), 3.0f);
    for (CViewArea *column : columns)
        EXPECT_EQ(column->cell(CViewArea::kWidth), 100.0f);
    EXPECT_EQ(columns[2]->cell(CViewArea::kX), 200.0f);

    LayoutTree alone;
    CViewArea *top = alone.add(nullptr);
    top->setWidth(300);
    CViewArea *overlay = alone.add(top, CViewArea::kOverlay);
    overlay->setWidthBalanced();
    ASSERT_TRUE(LayoutTree::layout(top));
    // An overlay adds nothing to the flow count. With a count of 0 the guarded divide falls back
    // to the undivided 300.
    EXPECT_EQ(top->cell(CViewArea::kFlowCount), 0.0f);
    EXPECT_EQ(overlay->cell(CViewArea::kWidth), 300.0f);
}

TEST(CViewArea, SettersEmitTheirWordsInOrder) {
    LayoutTree tree;
    CViewArea *root = tree.add(nullptr);
    CViewArea *parent = tree.add(root, CViewArea::kFull);
    CViewArea *a = tree.add(parent, CViewArea::kFull);
    // The cases run in order on these shared areas. The mode checks after the loop read what the
    // last width or height setter left on each area.
    CViewArea *s = tree.add(parent, CViewArea::kFull, true);
    using A = CViewArea;
    struct Case {
        const char *what;
        CViewArea *area;
        std::function<void(CViewArea *)> set;
        int32_t cell;
        Words expected;
    };
    // A fraction above 1 is pooled as 1, as the max-height case shows for 2.0. Width formulas end
    // in a clamp between cells 15 and 17 and a round; the fractional height clamps between 16 and
    // 18 without rounding.
    const Case cases[] = {
        {"F1 min width", a, [](A *x) { x->setMinWidthFraction(0.25); }, A::kMinWidth,
         Expect(a).c(23).K(0.25f).o(Op::kMultiply).c(9).o(Op::kSubtract).c(10).o(Op::kSubtract).words},
        {"F1 max height (vertical twin)", a, [](A *x) { x->setMaxHeightFraction(2.0); }, A::kMaxHeight,
         Expect(a).c(24).K(1.0f).o(Op::kMultiply).c(11).o(Op::kSubtract).c(8).o(Op::kSubtract).words},
        {"F2 min width", a, [](A *x) { x->setMinWidthBalanced(); }, A::kMinWidth,
         Expect(a).c(23).c(parent, 12).c(23).o(Op::kGuardedDivide).c(9).o(Op::kSubtract).c(10).o(Op::kSubtract).words},
        {"F2 min height", a, [](A *x) { x->setMinHeightBalanced(); }, A::kMinHeight,
         Expect(a).c(24).c(parent, 12).c(24).o(Op::kGuardedDivide).c(11).o(Op::kSubtract).c(8).o(Op::kSubtract).words},
        {"F2 on the root is empty", root, [](A *x) { x->setMinWidthBalanced(); }, A::kMinWidth, Words{}},
        {"F3 min width", a, [](A *x) { x->setMinWidthCompact(); }, A::kMinWidth,
         Expect(a).c(13).c(5).o(Op::kAdd).c(6).o(Op::kAdd).words},
        {"F3 min height, scrollable", s, [](A *x) { x->setMinHeightCompact(); }, A::kMinHeight,
         Expect(s).c(14).c(7).o(Op::kAdd).c(4).o(Op::kAdd).c(30).o(Op::kAdd).words},
        {"W4 width", a, [](A *x) { x->setWidth(-4); }, A::kWidth,
         Expect(a).K(0).c(15).c(17).o(Op::kClamp).o(Op::kRound).words},
        {"W5 height", a, [](A *x) { x->setHeightFraction(0.5); }, A::kHeight,
         Expect(a)
             .c(24)
             .K(0.5f)
             .o(Op::kMultiply)
             .c(11)
             .o(Op::kSubtract)
             .c(8)
             .o(Op::kSubtract)
             .c(16)
             .c(18)
             .o(Op::kClamp)
             .words},
        {"W1 width", a, [](A *x) { x->setWidthBalanced(); }, A::kWidth,
         Expect(a)
             .c(23)
             .c(parent, 12)
             .c(23)
             .o(Op::kGuardedDivide)
             .c(9)
             .o(Op::kSubtract)
             .c(10)
             .o(Op::kSubtract)
             .c(15)
             .c(17)
             .o(Op::kClamp)
             .o(Op::kRound)
             .words},
        {"W1 on the root", root, [](A *x) { x->setWidthBalanced(); }, A::kWidth,
         Expect(root).K(0).c(15).c(17).o(Op::kClamp).o(Op::kRound).words},
        {"W2 width, scrollable", s, [](A *x) { x->setWidthCompact(); }, A::kWidth,
         Expect(s)
             .c(13)
             .c(5)
             .o(Op::kAdd)
             .c(6)
             .o(Op::kAdd)
             .c(29)
             .o(Op::kAdd)
             .c(15)
             .c(17)
             .o(Op::kClamp)
             .o(Op::kRound)
             .words},
        {"W3 height", a, [](A *x) { x->setHeightFullCompact(); }, A::kHeight,
         Expect(a)
             .c(parent, 14)
             .c(24)
             .c(11)
             .o(Op::kSubtract)
             .c(8)
             .o(Op::kSubtract)
             .o(Op::kMax)
             .c(16)
             .c(18)
             .o(Op::kClamp)
             .o(Op::kRound)
             .words},
        {"W3 width, scrollable", s, [](A *x) { x->setWidthFullCompact(); }, A::kWidth,
         Expect(s)
             .c(parent, 13)
             .c(23)
             .c(9)
             .o(Op::kSubtract)
             .c(10)
             .o(Op::kSubtract)
             .o(Op::kMax)
             .c(29)
             .o(Op::kAdd)
             .c(15)
             .c(17)
             .o(Op::kClamp)
             .o(Op::kRound)
             .words},
        {"W3 on the root acts as compact", root, [](A *x) { x->setWidthFullCompact(); }, A::kWidth,
         Expect(root).c(13).c(5).o(Op::kAdd).c(6).o(Op::kAdd).c(15).c(17).o(Op::kClamp).o(Op::kRound).words},
    };
    // On the root, a balanced width has no parent to divide, so it falls back to the number 0, and
    // full-compact sums the same cells as compact. A scrollable area adds cell 29 across or cell
    // 30 down to its compact sums.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        c.set(c.area);
        EXPECT_EQ(formulaWords(c.area, c.cell), c.expected);
    }
    // The root's last width setter was full-compact, yet its mode reads kCompact, matching the
    // compact formula it emitted.
    EXPECT_EQ(root->widthMode(), CViewArea::kCompact);
    EXPECT_EQ(s->widthMode(), CViewArea::kFullCompact);
    EXPECT_EQ(a->heightMode(), CViewArea::kFullCompact);
}

TEST(CViewArea, FullCompactOnTheRootSizesItToItsContent) {
    LayoutTree tree;
    CViewArea *root = tree.add(nullptr);
    root->setCompactWidth(50);
    root->setInnerBorderLeft(5);
    root->setInnerBorderRight(6);
    root->setWidthFullCompact();
    // With no parent, full-compact sizes the root to its compact width plus its inner borders: 50
    // + 5 + 6 = 61.
    EXPECT_EQ(root->cell(CViewArea::kWidth), 61.0f);
}

TEST(CViewArea, ConstantSettersStoreTheirCells) {
    LayoutTree tree;
    CViewArea *root = tree.add(nullptr);
    CViewArea *a = tree.add(root);
    CViewArea *s = tree.add(root, true);
    a->setCompactWidth(-3);
    a->setMinHeight(-1);
    a->setInnerBorderLeft(-2);
    a->setOuterBorderBottom(4.5);
    // Compact width and min height are clamped to 0 from below, while borders keep negative and
    // fractional values unrounded.
    EXPECT_EQ(a->cell(CViewArea::kCompactWidth), 0.0f);
    EXPECT_EQ(a->cell(CViewArea::kMinHeight), 0.0f);
    EXPECT_EQ(a->cell(CViewArea::kInnerLeft), -2.0f);
    EXPECT_EQ(a->cell(CViewArea::kOuterBottom), 4.5f);

    a->setMinRatioX(-3);
    // Min ratios are held between 0.0001 and 1: -3 rises to 0.0001 and 7 falls to 1.
    EXPECT_EQ(a->minRatioX(), 0.0001);
    a->setMinRatioY(7);
    EXPECT_EQ(a->minRatioY(), 1.0);
    s->setRatioX(0.00001);
    // A ratio is likewise floored at 0.0001, and just below it is raised to the min ratio of 0.5.
    EXPECT_EQ(s->cell(CViewArea::kRatioX), 0.0001f);
    s->setMinRatioY(0.5);
    s->setRatioY(0.25);
    EXPECT_EQ(s->cell(CViewArea::kRatioY), 0.5f);
    s->setScrollerWidth(12);
    s->setOffsetX(0.25);
    EXPECT_EQ(s->cell(CViewArea::kScrollerWidth), 12.0f);
    EXPECT_EQ(s->cell(CViewArea::kOffsetX), 0.25f);
    // Scroll setters of an area that does not scroll do nothing.
    a->setScrollerWidth(12);
    a->setOffsetX(3);
    a->setRatioX(0.5);
    // The scroll setters above add no scroll cells to the plain area, which keeps 25.
    EXPECT_EQ(a->cellCount(), 25);
}

TEST(CViewArea, AlignmentQueuesTheParentOnlyWhenItChanges) {
    LayoutTree tree;
    CViewArea *root = tree.add(nullptr);
    CViewArea *a = tree.add(root);
    CViewAreaSolver &solver = *root->solver();
    solver.takeDirty();
    a->setAlignmentH(0);
    // Setting 0 queues nothing, so 0 matches what the area already holds.
    EXPECT_FALSE(solver.hasDirty());
    a->setAlignmentH(1);
    CViewAreaSolver::AreaList dirty = solver.takeDirty();
    ASSERT_EQ(dirty.count(), 1);
    EXPECT_EQ(dirty[0], root);
    // Inline alignment queues the area itself rather than its parent.
    a->setInlineAlignmentV(0);
    dirty = solver.takeDirty();
    ASSERT_EQ(dirty.count(), 1);
    EXPECT_EQ(dirty[0], a);
}

TEST(CViewArea, AScrollerPlacementNeedsAScrollableParent) {
    LayoutTree tree;
    CViewArea *root = tree.add(nullptr);
    CViewArea *a = tree.add(root);
    DebugLogCapture log;
    a->setPlacement(CViewArea::kScrollerV);
    EXPECT_EQ(log.lines(), Lines{"Invalid placement 11, parent view does not support scrolling"});
    // The refused placement falls back to kInline but still marks the area as a scroller part.
    EXPECT_EQ(a->placement(), CViewArea::kInline);
    EXPECT_TRUE(a->isScrollerPart());
    // Areas created below copy the flag.
    EXPECT_TRUE(tree.add(a)->isScrollerPart());
    // The root ignores placements.
    root->setPlacement(CViewArea::kTop);
    EXPECT_EQ(root->placement(), CViewArea::kFull);
}

TEST(CViewArea, ADestroyedChildLeavesEveryListAndQueuesItsParent) {
    LayoutTree tree;
    CViewArea *root = tree.add(nullptr);
    CViewArea *a = tree.add(root);
    CViewAreaSolver &solver = *root->solver();
    // a enters the dirty, content-size and reported lists. Dirty is then emptied and refilled, so
    // destroy must find a in a list it re-entered.
    solver.queueDirty(a);
    solver.queueContentSizeUpdate(a);
    solver.queueReported(a);
    solver.takeDirty();
    solver.queueDirty(a);
    tree.destroy(a);
    EXPECT_EQ(root->children().count(), 0);
    // Only root remains dirty: destroying a removes it from the list and queues its parent.
    CViewAreaSolver::AreaList dirty = solver.takeDirty();
    ASSERT_EQ(dirty.count(), 1);
    EXPECT_EQ(dirty[0], root);
    EXPECT_FALSE(solver.hasContentSizeUpdates());
    EXPECT_FALSE(solver.hasReported());
    // The rect updates may hold other areas but never the destroyed one.
    for (CViewArea *area : solver.takeRectUpdates())
        EXPECT_NE(area, a);
}

// A match child refers to its target's cells; when the target goes, the child forgets it and its parent
// arranges it again, rather than reading a released area.
TEST(CViewArea, ADestroyedMatchTargetIsForgotten) {
    LayoutTree tree;
    CViewArea *root = tree.add(nullptr);
    root->setWidth(400);
    root->setHeight(300);
    CViewArea *panel = tree.add(root, CViewArea::kTop);
    panel->setHeight(40);
    CViewArea *target = tree.add(panel, CViewArea::kLeft);
    target->setWidth(70);
    target->setHeight(30);
    CViewArea *follower = tree.add(root, CViewArea::kMatch);
    follower->setMatchTarget(target);
    ASSERT_TRUE(LayoutTree::layout(root));
    // The follower takes the target's width of 70, both in its cell and in its handler's last
    // report.
    EXPECT_EQ(follower->cell(CViewArea::kWidth), 70.0f);
    EXPECT_EQ(tree.handler(follower).last().total.width, 70.0);

    tree.destroy(target);
    EXPECT_EQ(follower->matchTarget(), nullptr);
    // Forgetting the target also clears the follower's width to 0 until it is set again.
    EXPECT_EQ(follower->cell(CViewArea::kWidth), 0.0f);
    ASSERT_TRUE(LayoutTree::layout(root));
    follower->setWidth(20);
    ASSERT_TRUE(LayoutTree::layout(root));
    EXPECT_EQ(tree.handler(follower).last().total.width, 20.0);

    // A target of another tree is refused.
    LayoutTree other;
    CViewArea *foreign = other.add(nullptr);
    DebugLogCapture log;
    // A root from another tree is refused with a single log line, and the follower keeps no
    // target.
    follower->setMatchTarget(foreign);
    EXPECT_EQ(follower->matchTarget(), nullptr);
    EXPECT_EQ(log.lines().size(), 1u);
}

// An area released while the pass walks a list that holds it is skipped, not visited.
TEST(CViewArea, AnAreaDestroyedDuringThePassIsSkipped) {
    LayoutTree tree;
    CViewArea *root = tree.add(nullptr);
    root->setWidth(100);
    root->setHeight(100);
    CViewArea *first = tree.add(root, CViewArea::kTop);
    first->setHeight(10);
    CViewArea *second = tree.add(root, CViewArea::kTop);
    second->setHeight(10);
    bool destroyed = false;
    // The flag makes the handler destroy second only on its first call, even if first is updated
    // again during the pass.
    tree.handler(first).onUpdate = [&] {
        if (!destroyed) {
            destroyed = true;
            tree.destroy(second);
        }
    };
    ASSERT_TRUE(LayoutTree::layout(root));
    EXPECT_TRUE(destroyed);
    // The pass finishes after the removal and leaves only first under root.
    EXPECT_EQ(root->children().count(), 1);
}

} // namespace
} // namespace tarn::test
