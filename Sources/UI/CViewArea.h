#pragma once
// The layout node of one view: a fixed set of cells in the tree's CViewAreaSolver (position, size, borders,
// limits, the box the parent offers), the placement attributes that become constants and formulas on those
// cells, and the layout pass that arranges children, reports rectangles and asks for content sizes.
#include "Core/CArray.h"
#include "Core/CCheckedObject.h"
#include "Core/CError.h"
#include "Core/CString.h"
#include "UI/CRect.h"
#include "UI/CViewAreaFormula.h"
#include "UI/CViewAreaSolver.h"

#include <cstdint>

namespace tarn {

class CViewAreaUpdateHandler;

class CViewArea : public CCheckedObject {
    friend class CViewAreaSolver;

public:
    // Positions in the cell table.
    enum Cell : int32_t {
        kX = 0,
        kY = 1,
        kWidth = 2,
        kHeight = 3,
        kInnerBottom = 4,
        kInnerLeft = 5,
        kInnerRight = 6,
        kInnerTop = 7,
        kOuterBottom = 8,
        kOuterLeft = 9,
        kOuterRight = 10,
        kOuterTop = 11,
        kFlowCount = 12,
        kCompactWidth = 13,
        kCompactHeight = 14,
        kMinWidth = 15,
        kMinHeight = 16,
        kMaxWidth = 17,
        kMaxHeight = 18,
        kOfferedX = 19,
        kOfferedY = 20,
        kOfferedWidth = 21,
        kOfferedHeight = 22,
        kAvailableWidth = 23,
        kAvailableHeight = 24,
        kOffsetX = 25,
        kOffsetY = 26,
        kRatioX = 27,
        kRatioY = 28,
        kScrollerWidth = 29,
        kScrollerHeight = 30,
    };
    static constexpr int32_t kCells = 25;
    static constexpr int32_t kScrollableCells = 31;

    enum Placement : int32_t {
        kPlacementNone = 0,
        kInline = 1,
        kFull = 2,
        kTop = 3,
        kBottom = 4,
        kLeft = 5,
        kRight = 6,
        kOverlay = 7,
        kWindowOverlay = 8,
        kMatch = 9,
        kScrollerH = 10,
        kScrollerV = 11,
        kScrollerP = 12,
    };
    enum SizeMode : int32_t {
        kModeNone = 0,
        kBalanced = 1,
        kCompact = 2,
        kFullCompact = 3,
        kNumber = 4,
        kFraction = 5
    };

    // Where the pass gives up repeating itself: far above what any real tree needs (a few rounds), low enough
    // that a view whose content size never settles cannot hang the editor.
    static constexpr int32_t kPassRoundLimit = 1000;
    // Maxima over more values are folded in chunks of this many, so a formula never needs more stack.
    static constexpr int32_t kMaxChunk = 64;

    CViewArea(CViewAreaUpdateHandler *handler, CViewArea *parent, bool isScrollable);
    ~CViewArea() override;
    CViewArea(const CViewArea &) = delete;
    CViewArea &operator=(const CViewArea &) = delete;

    // Placement setters: the numbers arrive parsed and, where the attribute is absolute, scaled.
    void setAlignmentH(int32_t code);
    void setAlignmentV(int32_t code);
    void setInlineAlignmentH(int32_t code);
    void setInlineAlignmentV(int32_t code);
    void setInlineVertical(bool vertical);
    void setNewInlineRow(bool newRow);
    void setPlacement(int32_t code);
    // The area a match child takes its rectangle from; null for none. An area of another tree is refused.
    void setMatchTarget(CViewArea *target);
    void setInnerBorderLeft(double value);
    void setInnerBorderRight(double value);
    void setInnerBorderTop(double value);
    void setInnerBorderBottom(double value);
    void setOuterBorderLeft(double value);
    void setOuterBorderRight(double value);
    void setOuterBorderTop(double value);
    void setOuterBorderBottom(double value);
    void setCompactWidth(double value);
    void setCompactHeight(double value);
    void setMinWidth(double value);
    void setMinHeight(double value);
    void setMaxWidth(double value);
    void setMaxHeight(double value);
    void setMinWidthFraction(double fraction);
    void setMinHeightFraction(double fraction);
    void setMaxWidthFraction(double fraction);
    void setMaxHeightFraction(double fraction);
    void setMinWidthBalanced();
    void setMinHeightBalanced();
    void setMinWidthCompact();
    void setMinHeightCompact();
    void setWidth(double value);
    void setHeight(double value);
    void setWidthFraction(double fraction);
    void setHeightFraction(double fraction);
    void setWidthBalanced();
    void setHeightBalanced();
    void setWidthCompact();
    void setHeightCompact();
    void setWidthFullCompact();
    void setHeightFullCompact();
    void setScrollerWidth(double value);
    void setScrollerHeight(double value);
    void setOffsetX(double value);
    void setOffsetY(double value);
    void setMinRatioX(double value);
    void setMinRatioY(double value);
    void setRatioX(double value);
    void setRatioY(double value);
    void setSpreadLeft(double value);
    void setSpreadRight(double value);
    void setSpreadTop(double value);
    void setSpreadBottom(double value);
    void setUnclipLevel(int32_t level);
    // Makes the next rectangle update report even unchanged rectangles (views that queue their own area).
    void setForceReport() { m_isForceReport = true; }

    // The layout pass over the whole tree.
    CError *updateLayout();
    CError *runLayoutPass();
    void setShown(bool shown);
    void updateVisibility();
    CError *updateRects(CViewArea *area);

    // "(x y; width x height)" with two decimals each.
    static CString rectToText(const CRect &rect);
    // Equal within 2^-52 in all four values.
    static bool sameRect(const CRect &a, const CRect &b);

    CViewAreaSolver *solver() const { return m_solver; }
    CViewArea *parent() const { return m_parent; }
    CViewArea *root() const { return m_root; }
    CViewAreaUpdateHandler *handler() const { return m_handler; }
    const CArray<CViewArea *> &children() const { return m_children; }
    float cell(int32_t n) const { return *m_values[n]; }
    uint16_t cellIndex(int32_t n) const { return static_cast<uint16_t>(m_cells[n]); }
    int32_t cellCount() const { return m_isScrollable ? kScrollableCells : kCells; }
    int32_t placement() const { return m_placement; }
    int32_t widthMode() const { return m_widthMode; }
    int32_t heightMode() const { return m_heightMode; }
    double minRatioX() const { return m_minRatioX; }
    double minRatioY() const { return m_minRatioY; }
    int32_t unclipLevel() const { return m_unclipLevel; }
    bool isScrollable() const { return m_isScrollable; }
    bool isShown() const { return m_isEffectiveShown; }
    bool isOwnShown() const { return m_isOwnShown; }
    bool isScrollerPart() const { return m_isScrollerPart; }
    CViewArea *matchTarget() const { return m_matchTarget; }
    const CRect &totalRect() const { return m_totalRect; }
    const CRect &clipRect() const { return m_clipRect; }
    int32_t inlineRowCount() const { return m_rows.count(); }

private:
    // The cells and fields of one axis: every size setter is told once, and its vertical twin reads the same
    // words through the vertical table.
    struct Axis {
        int32_t size;
        int32_t available;
        int32_t outerStart;
        int32_t outerEnd;
        int32_t innerStart;
        int32_t innerEnd;
        int32_t compact;
        int32_t min;
        int32_t max;
        int32_t scroller;
        int32_t offset;
        int32_t ratio;
        int32_t CViewArea::*mode;
        bool CViewArea::*isAutoCompact;
        double CViewArea::*minRatio;
    };
    static const Axis kAxisX;
    static const Axis kAxisY;
    struct InlineRow {
        int32_t first;
        int32_t last;
        uint16_t mainCell;
        uint16_t crossCell;
    };

    // Word builders.
    void pushCell(CViewAreaFormula &f, int32_t n) const;
    void pushConstant(CViewAreaFormula &f, double value) const;
    static void pushOp(CViewAreaFormula &f, uint16_t op) { f.append(op); }
    // Pushes one value per term and folds their largest with opcode 6, in chunks when there are many.
    // carried values already on the stack belong to the maximum.
    template <class Term>
    void pushMaxOf(CViewAreaFormula &f, int32_t carried, int32_t count, Term term) const;
    // One pass round's end: the error with this step's line, then the lines of the repetitions before it.
    static CError *unwind(CError *error, int32_t line, const CArray<int32_t> &repeats);
    void setFormula(int32_t n, const CViewAreaFormula &f);
    void setConstant(int32_t n, double value);

    // Setters told once for both axes.
    void setSizeNumber(const Axis &axis, double value);
    void setSizeFraction(const Axis &axis, double fraction);
    void setSizeBalanced(const Axis &axis);
    void setSizeCompact(const Axis &axis);
    void setSizeFullCompact(const Axis &axis);
    void setLimitFraction(const Axis &axis, int32_t cell, double fraction);
    void setMinBalanced(const Axis &axis);
    void setMinCompact(const Axis &axis);
    void pushBalanced(CViewAreaFormula &f, const Axis &axis) const;
    void pushCompactContent(CViewAreaFormula &f, const Axis &axis) const;
    void pushClampRound(CViewAreaFormula &f, const Axis &axis, bool round) const;
    void setRatio(const Axis &axis, double value);

    // The rebuild of one area's arrangement and its steps.
    void rebuild();
    void freeRows();
    void buildRows();
    void buildInlineRow(int32_t first, int32_t last);
    void buildCompactSize(bool width);
    void buildCompactWidth() { buildCompactSize(true); }
    void buildCompactHeight() { buildCompactSize(false); }
    // The rows' largest main size, or the sum of their cross sizes; K(0) and false without rows.
    bool addRowMaxTerm(CViewAreaFormula &f) const;
    bool addRowSumTerm(CViewAreaFormula &f) const;
    void buildContentBox(bool insideInnerBorder);
    void resetChildFormulas();
    void alignInlineRows();
    void layoutInline();
    void layoutDocked();
    void layoutOverlays();
    bool isFlowChild() const { return m_isEffectiveShown && m_placement >= kInline && m_placement <= kRight; }
    void applyShown(bool effective);

    // Rectangles.
    void computeRects(CRect &clip, CRect &total) const;
    void cutByAncestor(CRect &k, const CViewArea *child) const;
    CError *clipByLevel(CRect &rect, int32_t n, bool &ancestorUpdated);
    CError *clipByScrollers(CRect &rect, bool &ancestorUpdated);

    int32_t m_alignmentH = 0;
    int32_t m_alignmentV = 0;
    CArray<CViewArea *> m_children;
    // Left, top, width, height of the box offered to the children.
    CViewAreaFormula m_box[4];
    CViewAreaSolver *m_solver = nullptr;
    CRect m_clipRect;
    bool m_isScrollable = false;
    int32_t m_inlineAlignmentH = 0;
    int32_t m_inlineAlignmentV = 0;
    CArray<InlineRow> m_rows;
    bool m_isAutoCompactWidth = true;
    bool m_isAutoCompactHeight = true;
    bool m_isInlineVertical = false;
    bool m_isNewInlineRow = false;
    bool m_isScrollerPart = false;
    bool m_isForceReport = false;
    bool m_isQueued = false;
    bool m_isOwnShown = true;
    bool m_isEffectiveShown = true;
    // Which of the solver's lists hold the area (the solver's bits).
    uint8_t m_solverLists = 0;
    CViewArea *m_matchTarget = nullptr;
    // The areas whose match target this area is, so that they forget it when it goes.
    CArray<CViewArea *> m_matchedBy;
    double m_minRatioX = 0.0001;
    double m_minRatioY = 0.0001;
    CViewAreaUpdateHandler *m_handler = nullptr;
    CViewArea *m_parent = nullptr;
    int32_t m_placement = 0;
    CViewArea *m_root = nullptr;
    int32_t m_widthMode = 0;
    int32_t m_heightMode = 0;
    float m_spreadBottom = 0.0f;
    float m_spreadLeft = 0.0f;
    float m_spreadRight = 0.0f;
    float m_spreadTop = 0.0f;
    CRect m_totalRect;
    int32_t m_unclipLevel = 0;
    int32_t m_cells[kScrollableCells] = {};
    const float *m_values[kScrollableCells] = {};
};

} // namespace tarn
