#pragma once
// The cell system behind the layout of one view tree: cells of 32-bit floats that hold a constant or a small
// stack program over other cells, re-evaluated whenever a cell they read moves by more than the tolerance;
// the owner area of every changed cell is queued for the layout pass. It also holds the pass's work lists.
#include "Core/CArray.h"
#include "UI/CViewAreaFormula.h"

#include <cstdint>

namespace tarn {

class CViewArea;

// One cell of a page.
struct CViewAreaCell {
    CViewAreaFormula formula;
    CViewArea *owner = nullptr;
    uint16_t nextFree = 0xFFFF;
    float value = 0.0f;
    // The cells whose formulas read this one, each once.
    uint16_t dependentsInline[4] = {};
    uint16_t *dependents = dependentsInline;
    uint16_t dependentCapacity = 4;
    uint16_t dependentCount = 0;
    bool live = false;
};

class CViewAreaSolver {
public:
    // Formula opcodes; 0 and 13 take one operand word.
    enum Opcode : uint16_t {
        kPushConstant = 0,
        kDivide = 1,
        kGuardedDivide = 2,
        kHalf = 3,
        kFloor = 4,
        kMax = 5,
        kMaxN = 6,
        kMin = 7,
        kClamp = 8,
        kSubtract = 9,
        kMultiply = 10,
        kAdd = 11,
        kRound = 12,
        kPushCell = 13,
    };

    static constexpr uint16_t kNoCell = 0xFFFF;
    static constexpr int32_t kPageCells = 512;
    static constexpr int32_t kMaxPages = 128;
    static constexpr int32_t kStackSize = 256;
    static constexpr int32_t kLevelLimit = 200;
    static constexpr int32_t kMaxConstants = 65536;
    // The nearest float to 1e-4: the divide guard, the change threshold and the pooling distance.
    static constexpr float kTolerance = 0.0001f;

    using AreaList = CArray<CViewArea *>;

    CViewAreaSolver();
    ~CViewAreaSolver();
    CViewAreaSolver(const CViewAreaSolver &) = delete;
    CViewAreaSolver &operator=(const CViewAreaSolver &) = delete;

    // Takes a free cell for owner and points *value at its value. When every index is live the cell is
    // refused: a debug-log line, kNoCell, and *value points at a constant 0 that no operation changes.
    uint16_t allocCell(CViewArea *owner, const float **value);
    // Releases a cell; the cells that read it lose their formulas (unlinked everywhere) and become 0.
    void freeCell(uint16_t index);
    void setCellFormula(uint16_t index, const CViewAreaFormula &formula);
    void setCellConstant(uint16_t index, double value);
    // Drops a cell's formula and its registrations, keeping its value.
    void clearCellFormula(uint16_t index);
    void evaluateCell(uint16_t index, int32_t level);
    void assignCell(uint16_t index, float value, int32_t level);
    void linkCellRefs(uint16_t index, bool remove);
    int32_t addConstant(float value);

    void queueDirty(CViewArea *area);
    void queueRectUpdate(CViewArea *area);
    void queueContentSizeUpdate(CViewArea *area);
    void queueReported(CViewArea *area);

    // Detaches a list: the solver starts a new one for areas queued from now on.
    AreaList takeDirty();
    AreaList takeRectUpdates();
    AreaList takeContentSizeUpdates();
    AreaList takeReported();
    bool hasDirty() const { return !m_dirty.isEmpty(); }
    bool hasRectUpdates() const { return !m_changed.isEmpty(); }
    bool hasContentSizeUpdates() const { return !m_contentSize.isEmpty(); }
    bool hasReported() const { return !m_reported.isEmpty(); }

    // A detached list that the layout pass is walking: an area destroyed meanwhile leaves a null in its place.
    void beginWalk(AreaList *list);
    void endWalk(AreaList *list);
    // Takes a destroyed area out of every list, walked ones included.
    void forgetArea(CViewArea *area);

    // The cell of an index; null for kNoCell and indices beyond the pages.
    CViewAreaCell *cell(uint16_t index);
    const CViewAreaCell *cell(uint16_t index) const;
    float cellValue(uint16_t index) const;
    int32_t capacity() const { return m_capacity; }
    int32_t pageCount() const { return m_pageCount; }
    int32_t constantCount() const { return m_pool.count(); }
    float constant(int32_t index) const { return m_pool[index]; }

private:
    enum ListBit : uint8_t { kDirtyBit = 1, kChangedBit = 2, kContentSizeBit = 4, kReportedBit = 8 };
    void queue(AreaList &list, CViewArea *area, uint8_t bit);
    AreaList take(AreaList &list, uint8_t bit);
    void dropFormula(CViewAreaCell &c);
    void addDependent(CViewAreaCell &c, uint16_t dependent);
    static void removeDependent(CViewAreaCell &c, uint16_t dependent);
    // Runs a formula; false when it is malformed or leaves other than one value.
    bool run(const CViewAreaFormula &formula, float &result);

    CArray<float> m_pool;
    uint16_t m_freeHead = kNoCell;
    AreaList m_dirty;
    AreaList m_contentSize;
    AreaList m_reported;
    float m_stack[kStackSize] = {};
    AreaList m_changed;
    int32_t m_capacity = 0;
    int32_t m_pageCount = 0;
    CViewAreaCell *m_pages[kMaxPages] = {};
    CArray<AreaList *> m_walked;
};

// Rounds half away from zero, exactly for every float.
float roundHalfAway(float value);

} // namespace tarn
