/*
 * Builds the layout formulas for one area of a view tree. The root creates a solver, and every
 * descendant shares it. Each area takes one solver cell per layout quantity. A cell holds either a
 * constant or a postfix formula of 16-bit words, where a cell or constant operand follows its
 * opcode as an index. The two axis tables let one private setter write the matching cells for
 * either width or height. Size setters rewrite cells directly. Arrangement settings instead mark
 * the parent (which arranges its children) or the area itself dirty, while spreads and the unclip
 * level only queue a rectangle update.
 */
#include "UI/CViewArea.h"

#include "Core/DebugLog.h"
#include "UI/CViewAreaUpdateHandler.h"

namespace tarn {

namespace {

using Op = CViewAreaSolver::Opcode;

// A fraction as the size setters take it: 0 to 1, anything else (NaN too) pulled into that range.
double clampFraction(double fraction) { return fraction > 0.0 ? (fraction < 1.0 ? fraction : 1.0) : 0.0; }

// Negative values and NaN both become 0, so a width of -3 is stored as 0.
double atLeastZero(double value) { return value > 0.0 ? value : 0.0; }

// A minimum ratio is a fraction that never reaches zero.
double clampMinRatio(double value) {
    const double clamped = clampFraction(value);
    // The result always lies between 0.0001 and 1. For example, 0.00001 gives 0.0001, 2 gives 1,
    // and NaN falls to 0 and then to 0.0001.
    return clamped > 0.0001 ? clamped : 0.0001;
}

} // namespace

// Each field names the cell index of one quantity on this axis, plus member pointers to the axis'
// own mode, auto-compact flag and minimum ratio. This lets every axis setter below be written once
// and read through this->*.
const CViewArea::Axis CViewArea::kAxisX = {.size = kWidth,
                                           .available = kAvailableWidth,
                                           .outerStart = kOuterLeft,
                                           .outerEnd = kOuterRight,
                                           .innerStart = kInnerLeft,
                                           .innerEnd = kInnerRight,
                                           .compact = kCompactWidth,
                                           .min = kMinWidth,
                                           .max = kMaxWidth,
                                           .scroller = kScrollerWidth,
                                           .offset = kOffsetX,
                                           .ratio = kRatioX,
                                           .mode = &CViewArea::m_widthMode,
                                           .isAutoCompact = &CViewArea::m_isAutoCompactWidth,
                                           .minRatio = &CViewArea::m_minRatioX};
const CViewArea::Axis CViewArea::kAxisY = {.size = kHeight,
                                           .available = kAvailableHeight,
                                           .outerStart = kOuterTop,
                                           .outerEnd = kOuterBottom,
                                           .innerStart = kInnerTop,
                                           .innerEnd = kInnerBottom,
                                           .compact = kCompactHeight,
                                           .min = kMinHeight,
                                           .max = kMaxHeight,
                                           .scroller = kScrollerHeight,
                                           .offset = kOffsetY,
                                           .ratio = kRatioY,
                                           .mode = &CViewArea::m_heightMode,
                                           .isAutoCompact = &CViewArea::m_isAutoCompactHeight,
                                           .minRatio = &CViewArea::m_minRatioY};

// A root owns the solver and always has the full placement. A child shares its parent's solver and
// root, and the parent is queued dirty so that it arranges the newcomer.
CViewArea::CViewArea(CViewAreaUpdateHandler *handler, CViewArea *parent, bool isScrollable)
    : m_isScrollable(isScrollable), m_handler(handler), m_parent(parent) {
    if (parent == nullptr) {
        m_placement = kFull;
        m_root = this;
        m_solver = new CViewAreaSolver();
    } else {
        m_root = parent->m_root;
        m_solver = parent->m_solver;
        parent->m_children.append(this);
        m_solver->queueDirty(parent);
        // A child starts with its parent's scroller-part and effective-shown flags, so a subtree
        // under a scroller part is marked as one.
        m_isScrollerPart = parent->m_isScrollerPart;
        m_isEffectiveShown = parent->m_isEffectiveShown;
    }
    const int32_t count = cellCount();
    // Each cell is tied to its slot in m_values, which is where the solver writes that cell's
    // solved value.
    for (int32_t n = 0; n < count; ++n)
        m_cells[n] = m_solver->allocCell(this, &m_values[n]);
    // 9999 serves as the default maximum for both axes, so the clamp in pushClampRound bounds
    // sizes even when no maximum was set.
    setConstant(kMaxWidth, 9999.0);
    setConstant(kMaxHeight, 9999.0);
    if (m_isScrollable) {
        // A scrollable area starts with a ratio of at least 1, raised to the axis' minimum ratio
        // if that is larger.
        setConstant(kRatioX, m_minRatioX > 1.0 ? m_minRatioX : 1.0);
        setConstant(kRatioY, m_minRatioY > 1.0 ? m_minRatioY : 1.0);
    }
}

CViewArea::~CViewArea() {
    // Teardown unlinks the area from every structure that holds it before its cells are freed: the
    // solver's queues, the target it matches, the areas that match it, its parent's child list,
    // and its children's parent pointers.
    m_solver->forgetArea(this);
    if (m_matchTarget != nullptr) {
        const int32_t at = m_matchTarget->m_matchedBy.indexOf(this);
        if (at >= 0)
            m_matchTarget->m_matchedBy.remove(at);
    }
    // Whoever matched this area forgets it; its parent arranges it again without the target.
    for (CViewArea *matcher : m_matchedBy) {
        matcher->m_matchTarget = nullptr;
        if (matcher->m_parent != nullptr)
            m_solver->queueDirty(matcher->m_parent);
    }
    if (m_parent != nullptr) {
        const int32_t at = m_parent->m_children.indexOf(this);
        if (at >= 0)
            m_parent->m_children.remove(at);
        m_solver->queueDirty(m_parent);
    }
    // Children stay alive but become parentless, so no child is left pointing at a destroyed
    // parent.
    for (CViewArea *child : m_children)
        child->m_parent = nullptr;
    freeRows();
    const int32_t count = cellCount();
    for (int32_t n = 0; n < count; ++n)
        m_solver->freeCell(static_cast<uint16_t>(m_cells[n]));
    // Only the root deletes the solver, because every other area borrows it.
    if (m_root == this)
        delete m_solver;
}

// Word builders.

void CViewArea::pushCell(CViewAreaFormula &f, int32_t n) const {
    // A cell operand takes two words: the opcode, then the cell index truncated to 16 bits.
    f.append(Op::kPushCell);
    f.append(static_cast<uint16_t>(m_cells[n]));
}

void CViewArea::pushConstant(CViewAreaFormula &f, double value) const {
    f.append(Op::kPushConstant);
    // A constant is stored in the solver as a float and referenced by the index addConstant
    // returns, so precision beyond float is lost. setConstant, by contrast, hands the double
    // straight to the cell.
    f.append(static_cast<uint16_t>(m_solver->addConstant(static_cast<float>(value))));
}

void CViewArea::setFormula(int32_t n, const CViewAreaFormula &f) {
    m_solver->setCellFormula(static_cast<uint16_t>(m_cells[n]), f);
}

void CViewArea::setConstant(int32_t n, double value) {
    m_solver->setCellConstant(static_cast<uint16_t>(m_cells[n]), value);
}

// c.min c.max clamp [round]
void CViewArea::pushClampRound(CViewAreaFormula &f, const Axis &axis, bool round) const {
    // Every size formula ends by clamping to the min and max cells. Rounding is optional and is
    // skipped for fractions.
    pushCell(f, axis.min);
    pushCell(f, axis.max);
    pushOp(f, Op::kClamp);
    if (round)
        pushOp(f, Op::kRound);
}

// c.available P.c12 c.available gdiv c.outerStart - c.outerEnd -
void CViewArea::pushBalanced(CViewAreaFormula &f, const Axis &axis) const {
    // The formula divides available by the parent's flow-count cell through the guarded divide,
    // which also takes available as an operand. The outer borders on both ends are then
    // subtracted.
    pushCell(f, axis.available);
    m_parent->pushCell(f, kFlowCount);
    pushCell(f, axis.available);
    pushOp(f, Op::kGuardedDivide);
    pushCell(f, axis.outerStart);
    pushOp(f, Op::kSubtract);
    pushCell(f, axis.outerEnd);
    pushOp(f, Op::kSubtract);
}

// c.compact c.innerStart + c.innerEnd + [c.scroller +]
void CViewArea::pushCompactContent(CViewAreaFormula &f, const Axis &axis) const {
    // A compact size is the compact content plus the inner borders, plus the scroller cell when
    // the area is scrollable.
    pushCell(f, axis.compact);
    pushCell(f, axis.innerStart);
    pushOp(f, Op::kAdd);
    pushCell(f, axis.innerEnd);
    pushOp(f, Op::kAdd);
    if (m_isScrollable) {
        pushCell(f, axis.scroller);
        pushOp(f, Op::kAdd);
    }
}

// Size setters, told once for both axes.

void CViewArea::setSizeNumber(const Axis &axis, double value) {
    // The mode is recorded per axis through the member pointer before the formula replaces the
    // size cell.
    this->*axis.mode = kNumber;
    CViewAreaFormula f;
    // A fixed size is clamped to zero or above and then rounded. For example, 120.4 with min 0 and
    // max 9999 resolves to 120.
    pushConstant(f, atLeastZero(value));
    pushClampRound(f, axis, true);
    setFormula(axis.size, f);
}

void CViewArea::setSizeFraction(const Axis &axis, double fraction) {
    this->*axis.mode = kFraction;
    CViewAreaFormula f;
    // The size is available times fraction, minus the outer borders. For example, available 400
    // with fraction 0.25 and borders 4 and 6 gives 100 - 4 - 6 = 90.
    pushCell(f, axis.available);
    pushConstant(f, clampFraction(fraction));
    pushOp(f, Op::kMultiply);
    pushCell(f, axis.outerStart);
    pushOp(f, Op::kSubtract);
    pushCell(f, axis.outerEnd);
    pushOp(f, Op::kSubtract);
    // A fractional size is clamped but left unrounded.
    pushClampRound(f, axis, false);
    setFormula(axis.size, f);
}

void CViewArea::setSizeBalanced(const Axis &axis) {
    this->*axis.mode = kBalanced;
    CViewAreaFormula f;
    // A root has no parent to share with, so its balanced size starts from 0 and then only the
    // clamp and rounding apply.
    if (m_parent == nullptr)
        pushConstant(f, 0.0);
    else
        pushBalanced(f, axis);
    pushClampRound(f, axis, true);
    setFormula(axis.size, f);
}

void CViewArea::setSizeCompact(const Axis &axis) {
    this->*axis.mode = kCompact;
    CViewAreaFormula f;
    pushCompactContent(f, axis);
    pushClampRound(f, axis, true);
    setFormula(axis.size, f);
}

void CViewArea::setSizeFullCompact(const Axis &axis) {
    // A root has no parent whose content it could fill: it sizes itself to its own content.
    if (m_parent == nullptr) {
        setSizeCompact(axis);
        return;
    }
    this->*axis.mode = kFullCompact;
    CViewAreaFormula f;
    // The size is the larger of the parent's compact size and the space left after the outer
    // borders. For example, parent compact 120, available 200 and borders 5 and 5 give max(120,
    // 190) = 190, plus the scroller cell if scrollable.
    m_parent->pushCell(f, axis.compact);
    pushCell(f, axis.available);
    pushCell(f, axis.outerStart);
    pushOp(f, Op::kSubtract);
    pushCell(f, axis.outerEnd);
    pushOp(f, Op::kSubtract);
    pushOp(f, Op::kMax);
    if (m_isScrollable) {
        pushCell(f, axis.scroller);
        pushOp(f, Op::kAdd);
    }
    pushClampRound(f, axis, true);
    setFormula(axis.size, f);
}

void CViewArea::setLimitFraction(const Axis &axis, int32_t cell, double fraction) {
    CViewAreaFormula f;
    // This is the same expression as setSizeFraction but without the clamp, since it writes the
    // min or max cell that the clamp itself reads.
    pushCell(f, axis.available);
    pushConstant(f, clampFraction(fraction));
    pushOp(f, Op::kMultiply);
    pushCell(f, axis.outerStart);
    pushOp(f, Op::kSubtract);
    pushCell(f, axis.outerEnd);
    pushOp(f, Op::kSubtract);
    setFormula(cell, f);
}

void CViewArea::setMinBalanced(const Axis &axis) {
    CViewAreaFormula f;
    // On a root the min cell receives an empty formula.
    if (m_parent != nullptr)
        pushBalanced(f, axis);
    setFormula(axis.min, f);
}

void CViewArea::setMinCompact(const Axis &axis) {
    CViewAreaFormula f;
    pushCompactContent(f, axis);
    setFormula(axis.min, f);
}

void CViewArea::setRatio(const Axis &axis, double value) {
    // Ratios exist only on scrollable areas, and calls on any other area are ignored.
    if (!m_isScrollable)
        return;
    // The requested ratio is floored at the axis' minimum ratio. A minimum changed later does not
    // alter this cell; it takes effect only at the next setRatioX or setRatioY.
    const double floor = this->*axis.minRatio;
    setConstant(axis.ratio, value > floor ? value : floor);
}

// The public setters.

void CViewArea::setAlignmentH(int32_t code) {
    // An unchanged code returns early, so the parent is not queued dirty for nothing.
    if (code == m_alignmentH)
        return;
    m_alignmentH = code;
    // Alignment places this area inside its parent, so it is the parent that must be arranged
    // again.
    if (m_parent != nullptr)
        m_solver->queueDirty(m_parent);
}

void CViewArea::setAlignmentV(int32_t code) {
    if (code == m_alignmentV)
        return;
    m_alignmentV = code;
    if (m_parent != nullptr)
        m_solver->queueDirty(m_parent);
}

void CViewArea::setInlineAlignmentH(int32_t code) {
    // Inline settings steer how this area arranges its own children, so the area itself is queued
    // dirty, even when the value is unchanged.
    m_inlineAlignmentH = code;
    m_solver->queueDirty(this);
}

void CViewArea::setInlineAlignmentV(int32_t code) {
    m_inlineAlignmentV = code;
    m_solver->queueDirty(this);
}

void CViewArea::setInlineVertical(bool vertical) {
    m_isInlineVertical = vertical;
    m_solver->queueDirty(this);
}

void CViewArea::setNewInlineRow(bool newRow) {
    m_isNewInlineRow = newRow;
    if (m_parent != nullptr)
        m_solver->queueDirty(m_parent);
}

void CViewArea::setPlacement(int32_t code) {
    // A root keeps its full placement, and any placement given to it is ignored.
    if (m_parent == nullptr)
        return;
    m_placement = code;
    // The codes from kScrollerH to kScrollerP are scroller parts. They need a scrollable parent;
    // without one the area is placed inline, and the problem is written to the debug log.
    if (code >= kScrollerH && code <= kScrollerP) {
        m_isScrollerPart = true;
        if (!m_parent->m_isScrollable) {
            debugLog(emptyString, "Invalid placement %i, parent view does not support scrolling",
                     static_cast<int>(code));
            m_placement = kInline;
        }
    }
    m_solver->queueDirty(m_parent);
}

void CViewArea::setMatchTarget(CViewArea *target) {
    // A target must be another area in the same tree, and any other target is treated as null.
    // Setting the current target again does nothing.
    if (target != nullptr && (target->m_root != m_root || target == this)) {
        debugLog(emptyString, "Invalid match target: not a layout area of the same tree");
        target = nullptr;
    }
    if (target == m_matchTarget)
        return;
    // The old target is unlinked before the new one is linked, which keeps m_matchedBy in step
    // with m_matchTarget on both sides.
    if (m_matchTarget != nullptr) {
        const int32_t at = m_matchTarget->m_matchedBy.indexOf(this);
        if (at >= 0)
            m_matchTarget->m_matchedBy.remove(at);
    }
    m_matchTarget = target;
    if (target != nullptr)
        target->m_matchedBy.append(this);
    if (m_parent != nullptr)
        m_solver->queueDirty(m_parent);
}

// Borders are stored exactly as given, without the zero floor that the size limits apply.
void CViewArea::setInnerBorderLeft(double value) { setConstant(kInnerLeft, value); }
void CViewArea::setInnerBorderRight(double value) { setConstant(kInnerRight, value); }
void CViewArea::setInnerBorderTop(double value) { setConstant(kInnerTop, value); }
void CViewArea::setInnerBorderBottom(double value) { setConstant(kInnerBottom, value); }
void CViewArea::setOuterBorderLeft(double value) { setConstant(kOuterLeft, value); }
void CViewArea::setOuterBorderRight(double value) { setConstant(kOuterRight, value); }
void CViewArea::setOuterBorderTop(double value) { setConstant(kOuterTop, value); }
void CViewArea::setOuterBorderBottom(double value) { setConstant(kOuterBottom, value); }

void CViewArea::setCompactWidth(double value) {
    // An explicit compact width switches off the automatic compact width for that axis.
    m_isAutoCompactWidth = false;
    setConstant(kCompactWidth, atLeastZero(value));
}

void CViewArea::setCompactHeight(double value) {
    m_isAutoCompactHeight = false;
    setConstant(kCompactHeight, atLeastZero(value));
}

// Limits take constants floored at 0. Their fraction forms instead write a formula that depends on
// available.
void CViewArea::setMinWidth(double value) { setConstant(kMinWidth, atLeastZero(value)); }
void CViewArea::setMinHeight(double value) { setConstant(kMinHeight, atLeastZero(value)); }
void CViewArea::setMaxWidth(double value) { setConstant(kMaxWidth, atLeastZero(value)); }
void CViewArea::setMaxHeight(double value) { setConstant(kMaxHeight, atLeastZero(value)); }
void CViewArea::setMinWidthFraction(double fraction) { setLimitFraction(kAxisX, kMinWidth, fraction); }
void CViewArea::setMinHeightFraction(double fraction) { setLimitFraction(kAxisY, kMinHeight, fraction); }
void CViewArea::setMaxWidthFraction(double fraction) { setLimitFraction(kAxisX, kMaxWidth, fraction); }
void CViewArea::setMaxHeightFraction(double fraction) { setLimitFraction(kAxisY, kMaxHeight, fraction); }
void CViewArea::setMinWidthBalanced() { setMinBalanced(kAxisX); }
void CViewArea::setMinHeightBalanced() { setMinBalanced(kAxisY); }
void CViewArea::setMinWidthCompact() { setMinCompact(kAxisX); }
void CViewArea::setMinHeightCompact() { setMinCompact(kAxisY); }
void CViewArea::setWidth(double value) { setSizeNumber(kAxisX, value); }
void CViewArea::setHeight(double value) { setSizeNumber(kAxisY, value); }
void CViewArea::setWidthFraction(double fraction) { setSizeFraction(kAxisX, fraction); }
void CViewArea::setHeightFraction(double fraction) { setSizeFraction(kAxisY, fraction); }
void CViewArea::setWidthBalanced() { setSizeBalanced(kAxisX); }
void CViewArea::setHeightBalanced() { setSizeBalanced(kAxisY); }
void CViewArea::setWidthCompact() { setSizeCompact(kAxisX); }
void CViewArea::setHeightCompact() { setSizeCompact(kAxisY); }
void CViewArea::setWidthFullCompact() { setSizeFullCompact(kAxisX); }
void CViewArea::setHeightFullCompact() { setSizeFullCompact(kAxisY); }

void CViewArea::setScrollerWidth(double value) {
    // Scroller sizes and offsets are ignored on an area that is not scrollable.
    if (m_isScrollable)
        setConstant(kScrollerWidth, value);
}

void CViewArea::setScrollerHeight(double value) {
    if (m_isScrollable)
        setConstant(kScrollerHeight, value);
}

void CViewArea::setOffsetX(double value) {
    if (m_isScrollable)
        setConstant(kOffsetX, value);
}

void CViewArea::setOffsetY(double value) {
    if (m_isScrollable)
        setConstant(kOffsetY, value);
}

// Setting a minimum ratio only stores it. It is read at the next setRatio call and at
// construction.
void CViewArea::setMinRatioX(double value) { m_minRatioX = clampMinRatio(value); }
void CViewArea::setMinRatioY(double value) { m_minRatioY = clampMinRatio(value); }

void CViewArea::setRatioX(double value) { setRatio(kAxisX, value); }
void CViewArea::setRatioY(double value) { setRatio(kAxisY, value); }

void CViewArea::setSpreadLeft(double value) {
    // Spreads are stored as floats outside the solver cells, so only the rectangle is queued for
    // an update, not a new arrangement.
    m_spreadLeft = static_cast<float>(value);
    m_solver->queueRectUpdate(this);
}

void CViewArea::setSpreadRight(double value) {
    m_spreadRight = static_cast<float>(value);
    m_solver->queueRectUpdate(this);
}

void CViewArea::setSpreadTop(double value) {
    m_spreadTop = static_cast<float>(value);
    m_solver->queueRectUpdate(this);
}

void CViewArea::setSpreadBottom(double value) {
    m_spreadBottom = static_cast<float>(value);
    m_solver->queueRectUpdate(this);
}

void CViewArea::setUnclipLevel(int32_t level) {
    m_unclipLevel = level;
    // Changing the unclip level forces the area's next rectangle to be reported.
    m_isForceReport = true;
    m_solver->queueRectUpdate(this);
}

} // namespace tarn
