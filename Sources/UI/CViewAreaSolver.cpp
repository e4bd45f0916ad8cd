/*
 * Keeps layout values in cells, each computed by a small stack program over constants and other
 * cells, and passes every change on to the cells that read it. Cells sit in fixed pages and are
 * addressed by a 16-bit index, whose high bits select the page and whose low nine bits select the
 * slot. A free list runs through nextFree to reuse released cells. Each cell lists the cells whose
 * formulas read it. Assigning a new value re-evaluates those cells recursively and queues the
 * owning area for a rectangle update. Areas wait in four lists, each marked by a bit on the area
 * so that no area is added to the same list twice.
 */
#include "UI/CViewAreaSolver.h"

#include "Core/DebugLog.h"
#include "Core/PoolAlloc.h"
#include "UI/CViewArea.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

namespace tarn {

namespace {

// What a refused cell's holder reads.
const float kRefusedCellValue = 0.0f;
// Opcode 6 folds the largest value with this floor.
constexpr float kMaxFloor = -1e20f;

} // namespace

// Rounds halves away from zero: 2.5 becomes 3, -2.5 becomes -3, and 2.4 becomes 2.
float roundHalfAway(float value) {
    // From 2^23 on every float is whole; NaN and infinities pass unchanged as well.
    if (!(std::fabs(value) < 8388608.0f))
        return value;
    const float whole = std::trunc(value);
    // Exact below 2^23, so 0.49999997 stays below the half.
    if (std::fabs(value - whole) >= 0.5f)
        return whole + (value < 0.0f ? -1.0f : 1.0f);
    return whole;
}

CViewAreaSolver::CViewAreaSolver() = default;

// Pages are released from last to first. Any dependents list that has grown past the inline slots
// is freed before the cell's destructor runs.
CViewAreaSolver::~CViewAreaSolver() {
    for (int32_t page = m_pageCount - 1; page >= 0; --page) {
        CViewAreaCell *cells = m_pages[page];
        for (int32_t i = kPageCells - 1; i >= 0; --i) {
            dropFormula(cells[i]);
            if (cells[i].dependents != cells[i].dependentsInline)
                poolFree(cells[i].dependents);
            cells[i].~CViewAreaCell();
        }
        poolFree(cells);
        m_pages[page] = nullptr;
    }
}

// The page is index >> 9 and the slot is index & 0x1FF, so index 1030 is page 2, slot 6. kNoCell
// and indices at or past the capacity give nullptr.
CViewAreaCell *CViewAreaSolver::cell(uint16_t index) {
    if (index == kNoCell || index >= m_capacity)
        return nullptr;
    return &m_pages[index >> 9][index & 0x1FF];
}

const CViewAreaCell *CViewAreaSolver::cell(uint16_t index) const {
    if (index == kNoCell || index >= m_capacity)
        return nullptr;
    return &m_pages[index >> 9][index & 0x1FF];
}

// Reads 0 for an index that has no cell.
float CViewAreaSolver::cellValue(uint16_t index) const {
    const CViewAreaCell *c = cell(index);
    return c != nullptr ? c->value : 0.0f;
}

// Takes the head of the free list, adding a fresh page when the list is empty. At the page limit
// it returns kNoCell and points *value at a shared zero, so the holder still has something to
// read.
uint16_t CViewAreaSolver::allocCell(CViewArea *owner, const float **value) {
    if (m_freeHead == kNoCell) {
        if (m_pageCount >= kMaxPages) {
            debugLog(emptyString, "Too many layout cells (limit %i)", static_cast<int>(kNoCell));
            *value = &kRefusedCellValue;
            return kNoCell;
        }
        auto *cells = static_cast<CViewAreaCell *>(poolAlloc(sizeof(CViewAreaCell) * kPageCells));
        if (cells == nullptr)
            std::abort();
        const int32_t first = m_capacity;
        for (int32_t i = 0; i < kPageCells; ++i) {
            CViewAreaCell *c = new (&cells[i]) CViewAreaCell();
            const int32_t next = first + i + 1;
            // Index 0xFFFF marks the end of the list and is never handed out.
            c->nextFree = (i == kPageCells - 1 || next >= kNoCell) ? kNoCell : static_cast<uint16_t>(next);
        }
        m_pages[m_pageCount++] = cells;
        m_capacity = m_pageCount * kPageCells;
        m_freeHead = static_cast<uint16_t>(first);
    }
    const uint16_t index = m_freeHead;
    CViewAreaCell &c = *cell(index);
    m_freeHead = c.nextFree;
    // The slot is reset in full, including a dependents block that was grown earlier, so nothing
    // from its last owner is carried over.
    c.formula.drop();
    c.formula.setCapacity(CViewAreaFormula::kInlineWords);
    if (c.dependents != c.dependentsInline)
        poolFree(c.dependents);
    c.dependents = c.dependentsInline;
    c.dependentCapacity = 4;
    c.dependentCount = 0;
    c.owner = owner;
    c.value = 0.0f;
    c.live = true;
    *value = &c.value;
    return index;
}

void CViewAreaSolver::dropFormula(CViewAreaCell &c) { c.formula.drop(); }

// Ignores invalid or already-free indices, so freeing twice does nothing.
void CViewAreaSolver::freeCell(uint16_t index) {
    CViewAreaCell *c = cell(index);
    if (c == nullptr || !c->live)
        return;
    // Every reader loses its formula and with it every registration it holds, here and at the other cells
    // it read: a registration left behind would re-evaluate whoever gets its index next.
    while (c->dependentCount > 0) {
        const uint16_t d = c->dependents[0];
        CViewAreaCell *dependent = cell(d);
        if (dependent != nullptr) {
            linkCellRefs(d, true);
            dropFormula(*dependent);
            dependent->value = 0.0f;
        }
        // Unlinking the dependent's references usually removes it from this list already. When its
        // formula did not read this cell, it is removed here, so the loop always shrinks the list.
        if (c->dependentCount > 0 && c->dependents[0] == d)
            removeDependent(*c, d);
    }
    linkCellRefs(index, true);
    dropFormula(*c);
    if (c->dependents != c->dependentsInline) {
        poolFree(c->dependents);
        c->dependents = c->dependentsInline;
        c->dependentCapacity = 4;
    }
    c->value = 0.0f;
    c->owner = nullptr;
    c->live = false;
    c->nextFree = m_freeHead;
    m_freeHead = index;
}

// Duplicates are ignored. The list grows by two slots at a time: 4, then 6, then 8. The first time
// it grows, the inline entries are copied into the new heap block.
void CViewAreaSolver::addDependent(CViewAreaCell &c, uint16_t dependent) {
    for (uint16_t i = 0; i < c.dependentCount; ++i)
        if (c.dependents[i] == dependent)
            return;
    if (c.dependentCount == c.dependentCapacity) {
        const uint16_t capacity = static_cast<uint16_t>(c.dependentCapacity + 2);
        auto *block = static_cast<uint16_t *>(c.dependents == c.dependentsInline
                                                  ? poolAlloc(sizeof(uint16_t) * capacity)
                                                  : poolRealloc(c.dependents, sizeof(uint16_t) * capacity));
        if (block == nullptr)
            std::abort();
        if (c.dependents == c.dependentsInline)
            std::memcpy(block, c.dependentsInline, sizeof(c.dependentsInline));
        c.dependents = block;
        c.dependentCapacity = capacity;
    }
    c.dependents[c.dependentCount++] = dependent;
}

// Removes only the first match and keeps the order of the rest.
void CViewAreaSolver::removeDependent(CViewAreaCell &c, uint16_t dependent) {
    for (uint16_t i = 0; i < c.dependentCount; ++i)
        if (c.dependents[i] == dependent) {
            std::memmove(c.dependents + i, c.dependents + i + 1, sizeof(uint16_t) * (c.dependentCount - i - 1));
            --c.dependentCount;
            return;
        }
}

// Walks the formula's words. A constant's operand is skipped so that it is not read as a cell
// index. Because addDependent drops duplicates, a formula that reads one cell twice registers once
// and is removed once.
void CViewAreaSolver::linkCellRefs(uint16_t index, bool remove) {
    CViewAreaCell *c = cell(index);
    if (c == nullptr)
        return;
    const uint16_t *words = c->formula.words();
    const int32_t count = c->formula.count();
    for (int32_t i = 0; i < count; ++i) {
        if (words[i] == kPushConstant) {
            ++i;
        } else if (words[i] == kPushCell && i + 1 < count) {
            CViewAreaCell *read = cell(words[++i]);
            if (read == nullptr)
                continue;
            if (remove)
                removeDependent(*read, index);
            else
                addDependent(*read, index);
        }
    }
}

// The old references are dropped before the words are replaced, so cells the old formula read stop
// re-evaluating this one. The new formula is then linked and run at level 0.
void CViewAreaSolver::setCellFormula(uint16_t index, const CViewAreaFormula &formula) {
    CViewAreaCell *c = cell(index);
    if (c == nullptr || !c->live)
        return;
    linkCellRefs(index, true);
    c->formula.resize(formula.count());
    c->formula.setCount(0);
    c->formula.appendFormula(formula);
    linkCellRefs(index, false);
    evaluateCell(index, 0);
}

// With the formula gone, later changes to the cells it read no longer touch this value. The value
// is narrowed to float.
void CViewAreaSolver::setCellConstant(uint16_t index, double value) {
    CViewAreaCell *c = cell(index);
    if (c == nullptr || !c->live)
        return;
    linkCellRefs(index, true);
    dropFormula(*c);
    assignCell(index, static_cast<float>(value), 0);
}

// The current value is kept. Only the formula and its registrations go away.
void CViewAreaSolver::clearCellFormula(uint16_t index) {
    CViewAreaCell *c = cell(index);
    if (c == nullptr || !c->live)
        return;
    linkCellRefs(index, true);
    dropFormula(*c);
}

// A stack machine over m_stack. Any missing operand, too few values, a full stack or an unknown
// constant slot returns false. The program must also leave exactly one value. On false,
// evaluateCell keeps the old value.
bool CViewAreaSolver::run(const CViewAreaFormula &formula, float &result) {
    const uint16_t *words = formula.words();
    const int32_t count = formula.count();
    float *stack = m_stack;
    int32_t top = 0; // number of values on the stack
    for (int32_t i = 0; i < count; ++i) {
        const uint16_t op = words[i];
        switch (op) {
        case kPushConstant:
            if (i + 1 >= count || top >= kStackSize || words[i + 1] >= m_pool.count())
                return false;
            stack[top++] = m_pool[words[++i]];
            break;
        case kPushCell: {
            if (i + 1 >= count || top >= kStackSize)
                return false;
            const CViewAreaCell *c = cell(words[++i]);
            if (c == nullptr)
                return false;
            stack[top++] = c->value;
            break;
        }
        case kHalf:
        case kFloor:
        case kRound:
            if (top < 1)
                return false;
            if (op == kHalf)
                stack[top - 1] = stack[top - 1] * 0.5f;
            else if (op == kFloor)
                stack[top - 1] = std::floor(stack[top - 1]);
            else
                stack[top - 1] = roundHalfAway(stack[top - 1]);
            break;
        case kDivide:
        case kMax:
        case kMin:
        case kSubtract:
        case kMultiply:
        case kAdd: {
            if (top < 2)
                return false;
            const float a = stack[top - 2];
            const float b = stack[top - 1];
            float r;
            if (op == kDivide)
                r = a / b;
            else if (op == kMax)
                r = a > b ? a : b;
            else if (op == kMin)
                r = a < b ? a : b;
            else if (op == kSubtract)
                r = a - b;
            else if (op == kMultiply)
                r = a * b;
            else
                r = a + b;
            stack[top - 2] = r;
            --top;
            break;
        }
        case kGuardedDivide:
        case kClamp: {
            if (top < 3)
                return false;
            const float x = stack[top - 3];
            const float y = stack[top - 2];
            const float z = stack[top - 1];
            float r;
            // Guarded divide: x=10, y=0, z=5 gives 5, because y is within kTolerance of zero.
            // Clamp raises x to y, then caps it at z: x=12, y=0, z=10 gives 10.
            if (op == kGuardedDivide) {
                r = std::fabs(y) > kTolerance ? x / y : z;
            } else {
                const float raised = y > x ? y : x;
                r = z < raised ? z : raised;
            }
            stack[top - 3] = r;
            top -= 2;
            break;
        }
        // The top value is a count n of the values beneath it. The stack [3,7,5,2] takes 7 and 5,
        // leaves [3,7], and n = 0 just replaces the count with 0.
        case kMaxN: {
            if (top < 1)
                return false;
            const float rounded = roundHalfAway(stack[top - 1]);
            if (!(rounded >= 0.0f) || rounded > static_cast<float>(top - 1))
                return false;
            const int32_t n = static_cast<int32_t>(rounded);
            if (n == 0) {
                stack[top - 1] = 0.0f;
                break;
            }
            float largest = kMaxFloor;
            for (int32_t k = top - 1 - n; k < top - 1; ++k)
                if (stack[k] > largest)
                    largest = stack[k];
            top -= n;
            stack[top - 1] = largest;
            break;
        }
        default:
            break; // later opcodes are skipped
        }
    }
    if (top != 1)
        return false;
    result = stack[0];
    return true;
}

// An empty formula counts as 0. Each step down the chain of dependents raises level by one.
void CViewAreaSolver::evaluateCell(uint16_t index, int32_t level) {
    CViewAreaCell *c = cell(index);
    if (c == nullptr || !c->live)
        return;
    if (c->formula.count() == 0) {
        assignCell(index, 0.0f, level + 1);
        return;
    }
    float result = 0.0f;
    if (run(c->formula, result))
        assignCell(index, result, level + 1);
}

void CViewAreaSolver::assignCell(uint16_t index, float value, int32_t level) {
    CViewAreaCell *c = cell(index);
    if (c == nullptr || !c->live)
        return;
    // A change within kTolerance stops the chain here, so cells that read each other settle
    // instead of re-evaluating without end.
    if (std::fabs(c->value - value) <= kTolerance)
        return;
    // Past kLevelLimit the new value is logged and dropped, and the cell keeps its old value.
    if (level > kLevelLimit) {
        debugLog(emptyString, "Too many recursions (level %i)", static_cast<int>(level));
        return;
    }
    c->value = value;
    // Evaluations may move the page's cells' lists but never the cell itself: pages stay put.
    for (uint16_t i = 0; i < c->dependentCount; ++i)
        evaluateCell(c->dependents[i], level);
    if (c->owner != nullptr)
        queueRectUpdate(c->owner);
}

// Reuses any stored constant within kTolerance. When the pool is full, it returns the closest
// stored value instead: with the pool [0, 10] full, 12 gives index 1.
int32_t CViewAreaSolver::addConstant(float value) {
    const int32_t count = m_pool.count();
    int32_t nearest = 0;
    for (int32_t i = 0; i < count; ++i) {
        if (std::fabs(m_pool[i] - value) <= kTolerance)
            return i;
        if (std::fabs(m_pool[i] - value) < std::fabs(m_pool[nearest] - value))
            nearest = i;
    }
    if (count >= kMaxConstants) {
        debugLog(emptyString, "Too many layout constants (limit %i)", static_cast<int>(kMaxConstants));
        return nearest;
    }
    m_pool.append(value);
    return count;
}

void CViewAreaSolver::queue(AreaList &list, CViewArea *area, uint8_t bit) {
    if (area == nullptr || (area->m_solverLists & bit) != 0)
        return;
    area->m_solverLists = static_cast<uint8_t>(area->m_solverLists | bit);
    list.append(area);
}

// The bit is cleared as the list is taken, so an area can be queued again while the taken list is
// being worked through.
CViewAreaSolver::AreaList CViewAreaSolver::take(AreaList &list, uint8_t bit) {
    AreaList taken(std::move(list));
    for (CViewArea *area : taken)
        area->m_solverLists = static_cast<uint8_t>(area->m_solverLists & ~bit);
    return taken;
}

void CViewAreaSolver::queueDirty(CViewArea *area) { queue(m_dirty, area, kDirtyBit); }
void CViewAreaSolver::queueRectUpdate(CViewArea *area) { queue(m_changed, area, kChangedBit); }
void CViewAreaSolver::queueContentSizeUpdate(CViewArea *area) { queue(m_contentSize, area, kContentSizeBit); }
void CViewAreaSolver::queueReported(CViewArea *area) { queue(m_reported, area, kReportedBit); }

CViewAreaSolver::AreaList CViewAreaSolver::takeDirty() { return take(m_dirty, kDirtyBit); }
CViewAreaSolver::AreaList CViewAreaSolver::takeRectUpdates() { return take(m_changed, kChangedBit); }
CViewAreaSolver::AreaList CViewAreaSolver::takeContentSizeUpdates() { return take(m_contentSize, kContentSizeBit); }
CViewAreaSolver::AreaList CViewAreaSolver::takeReported() { return take(m_reported, kReportedBit); }

// Registers a list that a caller is iterating, so that forgetArea can null its entries rather than
// shift them. Walkers must therefore skip null entries.
void CViewAreaSolver::beginWalk(AreaList *list) { m_walked.append(list); }

void CViewAreaSolver::endWalk(AreaList *list) {
    const int32_t at = m_walked.indexOf(list);
    if (at >= 0)
        m_walked.remove(at);
}

void CViewAreaSolver::forgetArea(CViewArea *area) {
    // Each bit allows at most one entry per list, so removing the first match is enough.
    for (AreaList *list : {&m_dirty, &m_contentSize, &m_reported, &m_changed}) {
        const int32_t at = list->indexOf(area);
        if (at >= 0)
            list->remove(at);
    }
    area->m_solverLists = 0;
    for (AreaList *walked : m_walked)
        for (CViewArea *&entry : *walked)
            if (entry == area)
                entry = nullptr;
}

} // namespace tarn
