// The layout pass of CViewArea: the work lists, the rebuild of an area's arrangement (content box, compact
// sizes, inline rows, docked and overlay children) and visibility.
#include "Core/Application.h"
#include "Core/DebugLog.h"
#include "UI/CViewArea.h"
#include "UI/CViewAreaUpdateHandler.h"

namespace tarn {

namespace {

using Op = CViewAreaSolver::Opcode;

// The unit name and the numbers below are passed to withLocation to build the location chain of a
// failure in the pass.
const char kUnit[] = "Sources/UI/CViewArea";
// The locations by which the pass's failures are known.
constexpr int32_t kUpdateLayoutLine = 931;
constexpr int32_t kRectUpdateLine = 1728;
constexpr int32_t kRepeatAfterRectsLine = 1747;
constexpr int32_t kContentSizeLine = 1763;
constexpr int32_t kRepeatAfterContentSizeLine = 1766;

enum Box : int32_t { kBoxLeft = 0, kBoxTop = 1, kBoxWidth = 2, kBoxHeight = 3 };

} // namespace

// Example with kMaxChunk 64, carried 0 and 100 terms: the first chunk pushes 64 values, K(64) and
// kMaxN; the second pushes 36 values and K(37), because the first maximum is still on the stack.
// With carried 1 and no terms, K(1) and kMaxN take the maximum of the carried value alone.
template <class Term>
void CViewArea::pushMaxOf(CViewAreaFormula &f, int32_t carried, int32_t count, Term term) const {
    // One opcode 6 over all values would need them all on the stack at once; folding chunks, each with the
    // maximum so far, gives the same value within a bounded depth. Up to a chunk the words are the plain form.
    int32_t done = 0;
    do {
        // Each chunk leaves room for the carried values, so no more than kMaxChunk values are ever
        // on the stack for one kMaxN.
        const int32_t take = count - done < kMaxChunk - carried ? count - done : kMaxChunk - carried;
        for (int32_t i = 0; i < take; ++i)
            term(f, done + i);
        done += take;
        pushConstant(f, take + carried);
        pushOp(f, Op::kMaxN);
        carried = 1;
    } while (done < count);
}

CError *CViewArea::unwind(CError *error, int32_t line, const CArray<int32_t> &repeats) {
    // The location of the failing step is added first, then the repetition lines from the latest
    // back to the first.
    error = withLocation(error, kUnit, line);
    for (int32_t i = repeats.count() - 1; i >= 0; --i)
        error = withLocation(error, kUnit, repeats[i]);
    return error;
}

CError *CViewArea::updateLayout() { return withLocation(runLayoutPass(), kUnit, kUpdateLayoutLine); }

CError *CViewArea::runLayoutPass() {
    // The pass repeats while reporting rectangles queues more of them or content sizes are asked for; it
    // loops rather than recursing, and the lines of the repetitions are kept for an error's location chain.
    CArray<int32_t> repeats;
    // Each round rebuilds dirty areas, then reports rectangles, then asks for content sizes. Each
    // step can queue work for an earlier one, so the pass ends only in a round where none of the
    // three lists has work.
    for (int32_t round = 0; round < kPassRoundLimit; ++round) {
        if (m_solver->hasDirty()) {
            // takeDirty hands the list over; beginWalk and endWalk bracket the walk over it, and
            // null entries are skipped.
            CViewAreaSolver::AreaList dirty = m_solver->takeDirty();
            m_solver->beginWalk(&dirty);
            for (int32_t i = 0; i < dirty.count(); ++i)
                if (dirty[i] != nullptr)
                    dirty[i]->rebuild();
            m_solver->endWalk(&dirty);
        }
        if (m_solver->hasRectUpdates()) {
            CViewAreaSolver::AreaList changed = m_solver->takeRectUpdates();
            // Every area in the batch is flagged before any is updated; an area whose flag has
            // been cleared before its turn is skipped.
            for (CViewArea *area : changed)
                area->m_isQueued = true;
            m_solver->beginWalk(&changed);
            for (int32_t i = 0; i < changed.count(); ++i) {
                CViewArea *area = changed[i];
                if (area == nullptr || !area->m_isQueued)
                    continue;
                if (CError *error = updateRects(area)) {
                    // The walk is ended before returning so the solver does not keep the list
                    // registered after a failure.
                    m_solver->endWalk(&changed);
                    return unwind(error, kRectUpdateLine, repeats);
                }
            }
            m_solver->endWalk(&changed);
            // Rectangles queued while reporting are handled in a new round before any content size
            // is asked for.
            if (m_solver->hasRectUpdates()) {
                repeats.append(kRepeatAfterRectsLine);
                continue;
            }
        }
        if (m_solver->hasContentSizeUpdates()) {
            CViewAreaSolver::AreaList sized = m_solver->takeContentSizeUpdates();
            m_solver->beginWalk(&sized);
            for (int32_t i = 0; i < sized.count(); ++i) {
                CViewArea *area = sized[i];
                // Areas without an update handler cannot report a content size and are skipped.
                if (area == nullptr || area->m_handler == nullptr)
                    continue;
                if (CError *error = area->m_handler->updateContentSize()) {
                    m_solver->endWalk(&sized);
                    return unwind(error, kContentSizeLine, repeats);
                }
            }
            m_solver->endWalk(&sized);
            // A content size update can change cells and queue more work, so another round always
            // follows.
            repeats.append(kRepeatAfterContentSizeLine);
            continue;
        }
        return nullptr;
    }
    // Reached only after kPassRoundLimit rounds; the pass logs the stop and returns no error, and
    // the queued work stays for the next pass.
    debugLog(emptyString, "Layout pass stopped after %i rounds; the remaining work waits for the next pass",
             static_cast<int>(kPassRoundLimit));
    return nullptr;
}

// Visibility.

void CViewArea::applyShown(bool effective) {
    // Stopping when nothing changes ends the recursion through the children.
    if (effective == m_isEffectiveShown)
        return;
    m_isEffectiveShown = effective;
    for (CViewArea *child : m_children)
        child->updateVisibility();
    // The parent is queued for a rebuild because its rows, flow count and compact sizes count only
    // shown children; the root has no parent to queue.
    if (m_parent != nullptr)
        m_solver->queueDirty(m_parent);
}

void CViewArea::setShown(bool shown) {
    // setShown does nothing on the root, so the root stays shown.
    if (m_parent == nullptr)
        return;
    m_isOwnShown = shown;
    applyShown(m_parent->m_isEffectiveShown && shown);
}

void CViewArea::updateVisibility() {
    // A child is shown only when its own flag is set and its parent is shown; the root always
    // counts as shown.
    applyShown(m_parent == nullptr ? true : (m_parent->m_isEffectiveShown && m_isOwnShown));
}

// The rebuild of one area.

void CViewArea::rebuild() {
    // Rows come first because the compact size formulas read the rows' cells. Docked children then
    // consume the content box inside the inner border, inline rows take what remains, and the box
    // is rebuilt from the area's whole extent for the overlay and scroller children.
    freeRows();
    buildRows();
    // The compact cell gets a formula only while m_isAutoCompactWidth is set; otherwise it keeps
    // its current value.
    if (m_isAutoCompactWidth)
        buildCompactWidth();
    if (m_isAutoCompactHeight)
        buildCompactHeight();
    int32_t flowChildren = 0;
    for (const CViewArea *child : m_children)
        if (child->isFlowChild())
            ++flowChildren;
    // kFlowCount counts the shown children placed inline, full, top, bottom, left or right.
    setConstant(kFlowCount, flowChildren);
    buildContentBox(true);
    resetChildFormulas();
    layoutDocked();
    layoutInline();
    buildContentBox(false);
    layoutOverlays();
}

void CViewArea::freeRows() {
    // Row cells are taken from the solver at each rebuild, so they are returned before new rows
    // are built.
    for (const InlineRow &row : m_rows) {
        m_solver->freeCell(row.mainCell);
        m_solver->freeCell(row.crossCell);
    }
    m_rows.clear();
}

// A row starts at the first shown inline child and again after any inline child marked
// m_isNewInlineRow. A hidden marked child still passes its break to the next shown one. Example: A
// inline, B inline hidden and marked, C inline gives rows [A] and [C].
void CViewArea::buildRows() {
    bool newRowDue = true;
    int32_t first = -1;
    int32_t last = -1;
    for (int32_t j = 0; j < m_children.count(); ++j) {
        const CViewArea *child = m_children[j];
        if (child->m_placement != kInline)
            continue;
        if (child->m_isNewInlineRow)
            newRowDue = true;
        if (!child->m_isEffectiveShown)
            continue;
        if (newRowDue) {
            if (first >= 0)
                buildInlineRow(first, last);
            first = j;
            newRowDue = false;
        }
        // A row's first and last are indices in m_children, so non-inline or hidden children
        // between them are filtered out again by each reader.
        last = j;
    }
    if (first >= 0)
        buildInlineRow(first, last);
}

void CViewArea::buildInlineRow(int32_t first, int32_t last) {
    const Axis &main = m_isInlineVertical ? kAxisY : kAxisX;
    const Axis &cross = m_isInlineVertical ? kAxisX : kAxisY;
    CArray<CViewArea *> members;
    for (int32_t j = first; j <= last; ++j)
        if (m_children[j]->m_placement == kInline && m_children[j]->m_isEffectiveShown)
            members.append(m_children[j]);

    InlineRow row{first, last, CViewAreaSolver::kNoCell, CViewAreaSolver::kNoCell};
    const float *value = nullptr;
    // Each row takes two solver cells: mainCell holds the row's length along the main axis and
    // crossCell its thickness across it.
    row.mainCell = m_solver->allocCell(this, &value);
    row.crossCell = m_solver->allocCell(this, &value);
    m_rows.append(row);

    CViewAreaFormula mainSize;
    // The main size is the sum of each member's size plus both outer borders. Example: widths 40
    // and 60 with outer borders of 2 on each side give (40 + 4) + (60 + 4) = 108.
    for (int32_t i = 0; i < members.count(); ++i) {
        const CViewArea *c = members[i];
        c->pushCell(mainSize, main.size);
        if (i > 0)
            pushOp(mainSize, Op::kAdd);
        c->pushCell(mainSize, main.outerStart);
        pushOp(mainSize, Op::kAdd);
        c->pushCell(mainSize, main.outerEnd);
        pushOp(mainSize, Op::kAdd);
    }
    m_solver->setCellFormula(row.mainCell, mainSize);

    CViewAreaFormula crossSize;
    // The cross size is the largest member extent, outer borders included.
    pushMaxOf(crossSize, 0, members.count(), [&](CViewAreaFormula &f, int32_t i) {
        const CViewArea *c = members[i];
        c->pushCell(f, cross.size);
        c->pushCell(f, cross.outerStart);
        pushOp(f, Op::kAdd);
        c->pushCell(f, cross.outerEnd);
        pushOp(f, Op::kAdd);
    });
    m_solver->setCellFormula(row.crossCell, crossSize);
}

bool CViewArea::addRowMaxTerm(CViewAreaFormula &f) const {
    // Without rows the term is K(0), and false tells the caller there were no rows.
    if (m_rows.isEmpty()) {
        pushConstant(f, 0.0);
        return false;
    }
    pushMaxOf(f, 0, m_rows.count(), [&](CViewAreaFormula &words, int32_t i) {
        words.append(Op::kPushCell);
        words.append(m_rows[i].mainCell);
    });
    return true;
}

bool CViewArea::addRowSumTerm(CViewAreaFormula &f) const {
    if (m_rows.isEmpty()) {
        pushConstant(f, 0.0);
        return false;
    }
    for (int32_t i = 0; i < m_rows.count(); ++i) {
        f.append(Op::kPushCell);
        f.append(m_rows[i].crossCell);
        if (i > 0)
            pushOp(f, Op::kAdd);
    }
    return true;
}

void CViewArea::buildCompactSize(bool width) {
    const Axis &axis = width ? kAxisX : kAxisY;
    if (m_children.isEmpty()) {
        setConstant(axis.compact, 0.0);
        return;
    }
    CViewAreaFormula f;
    // Rows along the axis give their largest main size; rows stacked across it add up.
    const bool rowsAlongAxis = width != m_isInlineVertical;
    const bool hasRows = rowsAlongAxis ? addRowMaxTerm(f) : addRowSumTerm(f);

    const CViewArea *lastDocked = nullptr;
    // Only when there are no rows does the last shown docked child, whatever its side, count as
    // lying side by side.
    if (!hasRows)
        for (const CViewArea *child : m_children)
            if (child->m_isEffectiveShown && child->m_placement >= kFull && child->m_placement <= kRight)
                lastDocked = child;

    const auto pushExtent = [&](CViewAreaFormula &words, const CViewArea *c) {
        // A full-compact child contributes its compact size plus its inner borders instead of its
        // size cell.
        if (c->*axis.mode == kFullCompact) {
            c->pushCell(words, axis.compact);
            c->pushCell(words, axis.innerStart);
            pushOp(words, Op::kAdd);
            c->pushCell(words, axis.innerEnd);
            pushOp(words, Op::kAdd);
        } else {
            c->pushCell(words, axis.size);
        }
    };
    const auto pushOuter = [&](CViewAreaFormula &words, const CViewArea *c) {
        c->pushCell(words, axis.outerStart);
        pushOp(words, Op::kAdd);
        c->pushCell(words, axis.outerEnd);
        pushOp(words, Op::kAdd);
    };
    // Side by side across the axis: left, right (top, bottom for the height), full, and the last docked child.
    const int32_t sideA = width ? kLeft : kTop;
    const int32_t sideB = width ? kRight : kBottom;
    const int32_t spanA = width ? kTop : kLeft;
    const int32_t spanB = width ? kBottom : kRight;
    CArray<const CViewArea *> spanning;
    for (const CViewArea *c : m_children) {
        if (!c->m_isEffectiveShown)
            continue;
        // Children lying side by side along the axis are added to the running sum, each with its
        // outer borders.
        if (c->m_placement == sideA || c->m_placement == sideB || c->m_placement == kFull || c == lastDocked) {
            pushExtent(f, c);
            pushOp(f, Op::kAdd);
            pushOuter(f, c);
        }
        // Children stacked across the axis are kept for the maximum, except those whose size mode
        // along this axis is balanced or fraction.
        if ((c->m_placement == spanA || c->m_placement == spanB) && c->*axis.mode != kBalanced &&
            c->*axis.mode != kFraction)
            spanning.append(c);
    }
    // The running sum is the carried value, so the compact size is the larger of that sum and each
    // spanning child's extent. Example: rows 100 plus a left child of 30 with outer borders of 1
    // give 132, and a top child 150 wide gives 150.
    pushMaxOf(f, 1, spanning.count(), [&](CViewAreaFormula &words, int32_t i) {
        pushExtent(words, spanning[i]);
        pushOuter(words, spanning[i]);
    });
    setFormula(axis.compact, f);
}

void CViewArea::buildContentBox(bool insideInnerBorder) {
    // Box starts are rounded only when uiScale lies outside 0.9 to 1.1.
    const bool round = uiScale < 0.9 || uiScale > 1.1;
    for (int32_t side = 0; side < 4; ++side) {
        CViewAreaFormula &f = m_box[side];
        f.clear();
        const bool horizontal = side == kBoxLeft || side == kBoxWidth;
        const Axis &axis = horizontal ? kAxisX : kAxisY;
        const int32_t position = horizontal ? kX : kY;
        // The scrolled viewport: (size - scroller room) / ratio.
        const auto pushViewport = [&] {
            pushCell(f, axis.size);
            pushCell(f, axis.scroller);
            pushOp(f, Op::kSubtract);
            pushCell(f, axis.ratio);
            pushOp(f, Op::kDivide);
        };
        if (side == kBoxLeft || side == kBoxTop) {
            pushCell(f, position);
            if (m_isScrollable) {
                // Scrolling moves the start by offset × viewport. Example: offset 0.5, size 200,
                // scroller 20 and ratio 0.25 give a viewport of 720, so the content starts 360
                // before the area's own position.
                pushCell(f, axis.offset);
                pushCell(f, axis.size);
                pushCell(f, axis.scroller);
                pushOp(f, Op::kSubtract);
                pushOp(f, Op::kMultiply);
                pushCell(f, axis.ratio);
                pushOp(f, Op::kDivide);
                pushOp(f, Op::kSubtract);
            }
            // Inside the inner border the start moves by the start border, and the extent loses
            // both borders.
            if (insideInnerBorder) {
                pushCell(f, axis.innerStart);
                pushOp(f, Op::kAdd);
            }
            if (round)
                pushOp(f, Op::kRound);
        } else {
            if (m_isScrollable)
                pushViewport();
            else
                pushCell(f, axis.size);
            if (insideInnerBorder) {
                pushCell(f, axis.innerStart);
                pushOp(f, Op::kSubtract);
                pushCell(f, axis.innerEnd);
                pushOp(f, Op::kSubtract);
            }
        }
    }
}

void CViewArea::resetChildFormulas() {
    // The cells are cleared for every child, hidden ones too, so a child that is no longer placed
    // keeps no formula from an earlier arrangement; every child is queued for a rectangle report.
    static constexpr int32_t kPlacedCells[] = {
        kX, kY, kOfferedX, kOfferedY, kOfferedWidth, kOfferedHeight, kAvailableWidth, kAvailableHeight};
    for (CViewArea *child : m_children) {
        for (int32_t n : kPlacedCells)
            m_solver->clearCellFormula(child->cellIndex(n));
        m_solver->queueRectUpdate(child);
    }
}

// Inline rows.

void CViewArea::alignInlineRows() {
    // Cross-axis alignment of the row block: 0 centres the rows and 1 moves them to the end.
    // Example: box top 10, height 100 and rows 30 and 20 thick give 10 + round(50 / 2) = 35.
    const int32_t alignment = m_isInlineVertical ? m_inlineAlignmentH : m_inlineAlignmentV;
    if (alignment != 0 && alignment != 1)
        return;
    if (m_rows.isEmpty())
        return; // the box is built anew before anything else reads it
    const int32_t start = m_isInlineVertical ? kBoxLeft : kBoxTop;
    const int32_t extent = m_isInlineVertical ? kBoxWidth : kBoxHeight;
    CViewAreaFormula f(m_box[start]);
    f.appendFormula(m_box[extent]);
    for (const InlineRow &row : m_rows) {
        f.append(Op::kPushCell);
        f.append(row.crossCell);
        pushOp(f, Op::kSubtract);
    }
    if (alignment == 0) {
        pushOp(f, Op::kHalf);
        pushOp(f, Op::kRound);
    }
    pushOp(f, Op::kAdd);
    m_box[start] = f;
}

void CViewArea::layoutInline() {
    alignInlineRows();
    const bool vertical = m_isInlineVertical;
    const Axis &main = vertical ? kAxisY : kAxisX;
    const Axis &cross = vertical ? kAxisX : kAxisY;
    const int32_t mainPosition = vertical ? kY : kX;
    const int32_t crossPosition = vertical ? kX : kY;
    const int32_t mainStart = vertical ? kBoxTop : kBoxLeft;
    const int32_t mainExtent = vertical ? kBoxHeight : kBoxWidth;
    const int32_t crossStart = vertical ? kBoxLeft : kBoxTop;
    const int32_t crossExtent = vertical ? kBoxWidth : kBoxHeight;
    const int32_t offeredCrossStart = vertical ? kOfferedX : kOfferedY;
    const int32_t offeredCrossExtent = vertical ? kOfferedWidth : kOfferedHeight;
    const int32_t rowAlignment = vertical ? m_inlineAlignmentV : m_inlineAlignmentH;
    // Each inline child gets the box as it was before any row shrank it as its available size.
    const CViewAreaFormula keptWidth(m_box[kBoxWidth]);
    const CViewAreaFormula keptHeight(m_box[kBoxHeight]);

    for (const InlineRow &row : m_rows) {
        CViewAreaFormula position(m_box[mainStart]);
        // Main-axis alignment of the row: 0 adds half the free length and 1 adds all of it; any
        // other value leaves the row at the box start.
        if (rowAlignment == 0 || rowAlignment == 1) {
            position.appendFormula(m_box[mainExtent]);
            position.append(Op::kPushCell);
            position.append(row.mainCell);
            pushOp(position, Op::kSubtract);
            if (rowAlignment == 0)
                pushOp(position, Op::kHalf);
            pushOp(position, Op::kAdd);
        }
        CViewArea *lastPlaced = nullptr;
        for (int32_t j = row.first; j <= row.last; ++j) {
            CViewArea *c = m_children[j];
            if (c->m_placement != kInline || !c->m_isEffectiveShown)
                continue;
            // The offered box is the box as it stands for this row, its cross start already moved
            // past the earlier rows.
            c->setFormula(kOfferedX, m_box[kBoxLeft]);
            c->setFormula(kOfferedY, m_box[kBoxTop]);
            c->setFormula(kOfferedWidth, m_box[kBoxWidth]);
            c->setFormula(kOfferedHeight, m_box[kBoxHeight]);
            c->setFormula(kAvailableWidth, keptWidth);
            c->setFormula(kAvailableHeight, keptHeight);

            // The child's main position is the running position plus its own start border,
            // rounded.
            CViewAreaFormula along(position);
            c->pushCell(along, main.outerStart);
            pushOp(along, Op::kAdd);
            pushOp(along, Op::kRound);
            c->setFormula(mainPosition, along);

            const int32_t alignment = vertical ? c->m_alignmentH : c->m_alignmentV;
            CViewAreaFormula across(m_box[crossStart]);
            c->pushCell(across, cross.outerStart);
            pushOp(across, Op::kAdd);
            // Per child, 0 centres the child in the row's thickness and 1 moves it to the far
            // side. Example: a row 30 thick and a child 20 thick without borders give an offset of
            // 5 when centred.
            if (alignment == 0 || alignment == 1) {
                across.append(Op::kPushCell);
                across.append(row.crossCell);
                c->pushCell(across, cross.size);
                c->pushCell(across, cross.outerStart);
                pushOp(across, Op::kAdd);
                c->pushCell(across, cross.outerEnd);
                pushOp(across, Op::kAdd);
                pushOp(across, Op::kSubtract);
                if (alignment == 0)
                    pushOp(across, Op::kHalf);
                pushOp(across, Op::kAdd);
            }
            pushOp(across, Op::kRound);
            c->setFormula(crossPosition, across);

            // The running position becomes this child's end, outer border included, so the next
            // child's position is a formula on this child's cells.
            position.clear();
            c->pushCell(position, mainPosition);
            c->pushCell(position, main.size);
            pushOp(position, Op::kAdd);
            c->pushCell(position, main.outerEnd);
            pushOp(position, Op::kAdd);
            lastPlaced = c;
        }
        // After a row, the box's cross start and extent are rewritten on the last placed child's
        // offered cells, which still hold the box as it was for this row, moved by the row's
        // thickness.
        if (lastPlaced != nullptr) {
            CViewAreaFormula &start = m_box[crossStart];
            start.clear();
            lastPlaced->pushCell(start, offeredCrossStart);
            start.append(Op::kPushCell);
            start.append(row.crossCell);
            pushOp(start, Op::kAdd);
            CViewAreaFormula &extent = m_box[crossExtent];
            extent.clear();
            lastPlaced->pushCell(extent, offeredCrossExtent);
            extent.append(Op::kPushCell);
            extent.append(row.crossCell);
            pushOp(extent, Op::kSubtract);
        }
    }
}

// Docked children.

void CViewArea::layoutDocked() {
    // The group sizes start as the box and become the available size of each docked child.
    CViewAreaFormula groupWidth(m_box[kBoxWidth]);
    CViewAreaFormula groupHeight(m_box[kBoxHeight]);
    bool inGroup = false;
    bool groupVertical = false;
    int32_t groupWidthMode = 0;
    int32_t groupHeightMode = 0;
    for (CViewArea *c : m_children) {
        const int32_t p = c->m_placement;
        if (!c->m_isEffectiveShown || p < kFull || p > kRight)
            continue;
        // Consecutive children of one orientation and size modes share the box that was there before the
        // first of them; a full child neither starts nor ends such a group.
        const bool sideways = p == kLeft || p == kRight;
        // Example: two top children with equal size modes share the box from before the first of
        // them, so both are offered the same available height.
        bool anew = p == kFull;
        if (p != kFull) {
            if (!inGroup || sideways != groupVertical || c->m_widthMode != groupWidthMode ||
                c->m_heightMode != groupHeightMode)
                anew = true;
            inGroup = true;
            groupVertical = sideways;
            groupWidthMode = c->m_widthMode;
            groupHeightMode = c->m_heightMode;
        }
        if (anew) {
            groupWidth = m_box[kBoxWidth];
            groupHeight = m_box[kBoxHeight];
        }
        // A docked child is offered what is left of the box after the docked children before it.
        c->setFormula(kOfferedX, m_box[kBoxLeft]);
        c->setFormula(kOfferedY, m_box[kBoxTop]);
        c->setFormula(kOfferedWidth, m_box[kBoxWidth]);
        c->setFormula(kOfferedHeight, m_box[kBoxHeight]);
        c->setFormula(kAvailableWidth, groupWidth);
        c->setFormula(kAvailableHeight, groupHeight);

        const auto pushExtentW = [&](CViewAreaFormula &f) {
            c->pushCell(f, kWidth);
            c->pushCell(f, kOuterLeft);
            pushOp(f, Op::kAdd);
            c->pushCell(f, kOuterRight);
            pushOp(f, Op::kAdd);
        };
        const auto pushExtentH = [&](CViewAreaFormula &f) {
            c->pushCell(f, kHeight);
            c->pushCell(f, kOuterTop);
            pushOp(f, Op::kAdd);
            c->pushCell(f, kOuterBottom);
            pushOp(f, Op::kAdd);
        };

        // The remaining box is rewritten on this child's cells. Example: offered width 300 and a
        // left child 50 wide with outer borders of 2 move the next box's left by 54 and leave a
        // width of 246.
        m_box[kBoxLeft].clear();
        c->pushCell(m_box[kBoxLeft], kOfferedX);
        if (p == kLeft) {
            pushExtentW(m_box[kBoxLeft]);
            pushOp(m_box[kBoxLeft], Op::kAdd);
        }
        m_box[kBoxTop].clear();
        c->pushCell(m_box[kBoxTop], kOfferedY);
        if (p == kTop) {
            pushExtentH(m_box[kBoxTop]);
            pushOp(m_box[kBoxTop], Op::kAdd);
        }
        m_box[kBoxWidth].clear();
        c->pushCell(m_box[kBoxWidth], kOfferedWidth);
        if (p == kLeft || p == kRight) {
            pushExtentW(m_box[kBoxWidth]);
            pushOp(m_box[kBoxWidth], Op::kSubtract);
        }
        m_box[kBoxHeight].clear();
        c->pushCell(m_box[kBoxHeight], kOfferedHeight);
        if (p == kTop || p == kBottom) {
            pushExtentH(m_box[kBoxHeight]);
            pushOp(m_box[kBoxHeight], Op::kSubtract);
        }

        // x: c19 c9 + [c21 EW [round] - [half] +] round
        CViewAreaFormula x;
        c->pushCell(x, kOfferedX);
        c->pushCell(x, kOuterLeft);
        pushOp(x, Op::kAdd);
        const bool alignsH = p == kFull || p == kTop || p == kBottom;
        // A right child always goes to the end. Top, bottom and full children honour alignment 0
        // by adding half the free width and 1 by adding all of it. Example: offered x 0, width 300
        // and a centred child 100 wide give x = 100.
        if (p == kRight || (alignsH && (c->m_alignmentH == 0 || c->m_alignmentH == 1))) {
            c->pushCell(x, kOfferedWidth);
            pushExtentW(x);
            // For a right child the extent is rounded before it is subtracted.
            if (p == kRight)
                pushOp(x, Op::kRound);
            pushOp(x, Op::kSubtract);
            if (alignsH && c->m_alignmentH == 0)
                pushOp(x, Op::kHalf);
            pushOp(x, Op::kAdd);
        }
        pushOp(x, Op::kRound);
        c->setFormula(kX, x);

        CViewAreaFormula y;
        c->pushCell(y, kOfferedY);
        c->pushCell(y, kOuterTop);
        pushOp(y, Op::kAdd);
        const bool alignsV = p == kFull || p == kLeft || p == kRight;
        // The same rule holds vertically: a bottom child always goes to the end, and full, left
        // and right children honour alignment 0 or 1.
        if (p == kBottom || (alignsV && (c->m_alignmentV == 0 || c->m_alignmentV == 1))) {
            c->pushCell(y, kOfferedHeight);
            pushExtentH(y);
            if (p == kBottom)
                pushOp(y, Op::kRound);
            pushOp(y, Op::kSubtract);
            if (alignsV && c->m_alignmentV == 0)
                pushOp(y, Op::kHalf);
            pushOp(y, Op::kAdd);
        }
        pushOp(y, Op::kRound);
        c->setFormula(kY, y);
    }
}

// Overlay, window-overlay, match and scroller children.

void CViewArea::layoutOverlays() {
    for (CViewArea *c : m_children) {
        const int32_t p = c->m_placement;
        // Handles the shown overlay, window overlay, match and scroller children; hidden children
        // keep the cleared cells.
        if (!c->m_isEffectiveShown || p < kOverlay || p > kScrollerP)
            continue;
        CViewAreaFormula f;
        const auto setFrom = [&](CViewArea *target, int32_t n, const CViewArea *source, int32_t m) {
            f.clear();
            source->pushCell(f, m);
            target->setFormula(n, f);
        };
        // source.cA source.cB -
        const auto setDifference = [&](int32_t n, int32_t a, int32_t b) {
            f.clear();
            pushCell(f, a);
            pushCell(f, b);
            pushOp(f, Op::kSubtract);
            c->setFormula(n, f);
        };
        if (p == kOverlay || p == kWindowOverlay || p == kMatch) {
            // An overlay gets the box rebuilt from the area's whole extent, so docked and inline
            // children take nothing from it; window overlays and matches take the root's
            // rectangle.
            if (p == kOverlay) {
                c->setFormula(kOfferedX, m_box[kBoxLeft]);
                c->setFormula(kOfferedY, m_box[kBoxTop]);
                c->setFormula(kOfferedWidth, m_box[kBoxWidth]);
                c->setFormula(kOfferedHeight, m_box[kBoxHeight]);
                c->setFormula(kAvailableWidth, m_box[kBoxWidth]);
                c->setFormula(kAvailableHeight, m_box[kBoxHeight]);
            } else {
                setFrom(c, kOfferedX, m_root, kX);
                setFrom(c, kOfferedY, m_root, kY);
                setFrom(c, kOfferedWidth, m_root, kWidth);
                setFrom(c, kOfferedHeight, m_root, kHeight);
                setFrom(c, kAvailableWidth, m_root, kWidth);
                setFrom(c, kAvailableHeight, m_root, kHeight);
            }
            if (p == kMatch) {
                // A match child with a target copies the target's position and size; without one,
                // only its offered and available cells are set.
                if (CViewArea *m = c->m_matchTarget) {
                    setFrom(c, kX, m, kX);
                    setFrom(c, kY, m, kY);
                    setFrom(c, kWidth, m, kWidth);
                    setFrom(c, kHeight, m, kHeight);
                }
                continue;
            }
            // Overlays sit at the offered start plus their outer borders, with no alignment.
            f.clear();
            c->pushCell(f, kOfferedX);
            c->pushCell(f, kOuterLeft);
            pushOp(f, Op::kAdd);
            c->setFormula(kX, f);
            f.clear();
            c->pushCell(f, kOfferedY);
            c->pushCell(f, kOuterTop);
            pushOp(f, Op::kAdd);
            c->setFormula(kY, f);
            continue;
        }
        // The scroll bars stand on the container's own edges, not on its scrolled content.
        setFrom(c, kOfferedX, this, kX);
        setFrom(c, kOfferedY, this, kY);
        if (p == kScrollerH) {
            // The horizontal bar is offered the width less kScrollerWidth; the vertical bar is
            // offered the height less kScrollerHeight.
            setDifference(kOfferedWidth, kWidth, kScrollerWidth);
            setFrom(c, kOfferedHeight, this, kHeight);
            setDifference(kAvailableWidth, kWidth, kScrollerWidth);
            setFrom(c, kAvailableHeight, this, kHeight);
        } else if (p == kScrollerV) {
            setFrom(c, kOfferedWidth, this, kWidth);
            setDifference(kOfferedHeight, kHeight, kScrollerHeight);
            setFrom(c, kAvailableWidth, this, kWidth);
            setDifference(kAvailableHeight, kHeight, kScrollerHeight);
        } else {
            setFrom(c, kOfferedWidth, this, kWidth);
            setFrom(c, kOfferedHeight, this, kHeight);
            setFrom(c, kAvailableWidth, this, kWidth);
            setFrom(c, kAvailableHeight, this, kHeight);
        }
        // x: c19 [c21 + c2 -]; y: c20 [c22 + c3 -]
        f.clear();
        c->pushCell(f, kOfferedX);
        // The horizontal bar starts at the area's left edge and every other scroller part ends at
        // its right edge. Example: x 0, width 200 and a part 12 wide give x = 188.
        if (p != kScrollerH) {
            c->pushCell(f, kOfferedWidth);
            pushOp(f, Op::kAdd);
            c->pushCell(f, kWidth);
            pushOp(f, Op::kSubtract);
        }
        c->setFormula(kX, f);
        f.clear();
        c->pushCell(f, kOfferedY);
        // Vertically, the vertical bar starts at the top edge and every other part ends at the
        // bottom edge.
        if (p != kScrollerV) {
            c->pushCell(f, kOfferedHeight);
            pushOp(f, Op::kAdd);
            c->pushCell(f, kHeight);
            pushOp(f, Op::kSubtract);
        }
        c->setFormula(kY, f);
    }
}

} // namespace tarn
